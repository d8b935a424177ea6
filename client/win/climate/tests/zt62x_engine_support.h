// The engine tests of the ZT622, ZT624 and ZT626: a controller's rows in the configuration of the
// vqxdnt child.
#pragma once

#include <string>

#include "vqxc_server_child.h"

// Device number n of a type at a path and bus address, named name_prefix and its number, with
// no log reading or clock setting of its own (the tests drive those).
inline void zt62x_engine_device(vqxc_test::server_options &o, int n, const char *type,
                                const char *name_prefix, const std::string &path,
                                const char *address)
{
    const std::string section = "device/" + std::to_string(n);
    o.rows.push_back({section, "type", type});
    o.rows.push_back({section, "name", name_prefix + std::to_string(n)});
    o.rows.push_back({section, "id", std::to_string(n)});
    o.rows.push_back({section, "path", path});
    o.rows.push_back({section, "address", address});
    o.rows.push_back({section, "auto_log_read", "0"});
    o.rows.push_back({section, "auto_sync_clock", "0"});
}
