// The ZT432 and ZT434 modules the operator-windows test's engine reaches for their alarms and
// configuration dialogs: the modules' emulator of tests/peers/zt432_emu in Modbus over UDP on
// free loopback ports, made on first use and kept for the program's run (a ZT432 of record
// format 6, so that its alarms are offered, and a ZT434).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "zt432_emu.h"

struct opwin_zt43x_peer {
    zt432_emu::module zt432, zt434;
    std::unique_ptr<zt432_emu::server> zt432_server, zt434_server;
    bool ok = false;
};

inline opwin_zt43x_peer &opwin_zt43x()
{
    static opwin_zt43x_peer peer;
    static std::once_flag once;
    std::call_once(once, [] {
        peer.zt432.format = 6;
        peer.zt432.inputs = {1, 0x01, 0x2C, 4, 0x00, 0x10};
        for (int i = 2; i < 8; ++i)
            peer.zt432.inputs.push_back(0);
        peer.zt434.model = 434;
        peer.zt434.format = 2;
        peer.zt432_server = std::make_unique<zt432_emu::server>(peer.zt432);
        peer.zt434_server = std::make_unique<zt432_emu::server>(peer.zt434);
        peer.zt434_server->set_product("ZT-434");
        peer.ok = peer.zt432_server->start_udp() == 0 && peer.zt434_server->start_udp() == 0;
    });
    return peer;
}

// The engine's path of one of them (a dead port when the emulator could not start).
inline std::string opwin_zt43x_path(bool zt434)
{
    opwin_zt43x_peer &p = opwin_zt43x();
    if (!p.ok)
        return "inet:127.0.0.1/9";
    return "inet:127.0.0.1/" + std::to_string((zt434 ? p.zt434_server : p.zt432_server)->port());
}
