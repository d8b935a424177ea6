// The ZT432 I/O module the operator-windows test's engine reaches: the modules' emulator
// (tests/peers/zt432_emu, record format 9) on loopback UDP at a free port, made on first use
// and kept for the program's run.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "zt432_emu.h"

struct opwin_zt432_peer {
    zt432_emu::module module;
    std::unique_ptr<zt432_emu::server> server;
};

inline opwin_zt432_peer &opwin_zt432()
{
    static opwin_zt432_peer peer;
    static std::once_flag once;
    std::call_once(once, [] {
        peer.module.format = 9;
        // Input 1 a scaled 0-10 V input, input 2 a 0-20 mA input, the others off.
        peer.module.inputs = {9, 0x01, 0x2C, 4, 0x00, 0x10, 0, 0, 0, 0, 0, 0};
        auto server = std::make_unique<zt432_emu::server>(peer.module);
        if (server->start_udp() == 0)
            peer.server = std::move(server);
    });
    return peer;
}

// The engine's path of the emulator (a closed port when it could not start).
inline std::string opwin_zt432_path()
{
    opwin_zt432_peer &peer = opwin_zt432();
    return peer.server ? "inet:127.0.0.1/" + std::to_string(peer.server->port())
                       : std::string("inet:127.0.0.1/9");
}
