// The configuration of an engine child whose devices are on serial lines, each on the far end of
// a pty pair served by its emulator in the test program: a device's section, and the site with
// panel recorders' sections.
#pragma once

#include <initializer_list>
#include <string>

#include "pty_pair.h"
#include "vqxc_server_child.h"

struct panel_engine_device {
    const char *number, *type, *name;
    const vqx_test::pty_pair &pair;
};

// A device's section on its pty pair: its type, name, number and path.
inline void serial_engine_device(vqxc_test::server_options &o, const char *number, const char *type,
                                 const char *name, const vqx_test::pty_pair &pair)
{
    const std::string node = std::string("device/") + number;
    o.rows.push_back({node, "type", type});
    o.rows.push_back({node, "name", name});
    o.rows.push_back({node, "id", number});
    o.rows.push_back({node, "path", "serial:" + pair.second()});
}

inline vqxc_test::server_options
panel_engine_options(std::initializer_list<panel_engine_device> devices)
{
    vqxc_test::server_options o;
    o.rows = {{"site", "name", "Zaklad"}};
    for (const auto &d : devices) {
        serial_engine_device(o, d.number, d.type, d.name, d.pair);
        const std::string node = std::string("device/") + d.number;
        // The client reads the memory itself; the clock stays as the test sets it.
        o.rows.push_back({node, "auto_log_read", "0"});
        o.rows.push_back({node, "auto_sync_clock", "0"});
    }
    return o;
}
