// The configuration rows of an engine child whose devices are Ethernet modules, each served by
// its emulator (tests/peers/zt432_emu) in Modbus over UDP on a free loopback port.
#pragma once

#include <string>

#include "vqxc_server_child.h"
#include "zt432_emu.h"

// The engine's path to the module an emulator serves.
inline std::string zt_net_engine_path(const zt432_emu::server &server)
{
    return "inet:127.0.0.1/" + std::to_string(server.port());
}

// A device's section on an emulator: its type, name, number and path.
inline void zt_net_engine_device(vqxc_test::server_options &o, const char *number, const char *type,
                                 const char *name, const zt432_emu::server &server)
{
    const std::string node = std::string("device/") + number;
    o.rows.push_back({node, "type", type});
    o.rows.push_back({node, "name", name});
    o.rows.push_back({node, "id", number});
    o.rows.push_back({node, "path", zt_net_engine_path(server)});
}
