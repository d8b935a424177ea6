// The ZT622, ZT622S, ZT624 and ZT626 controllers the operator-windows test's engine reaches:
// four controller emulators (tests/peers/zt622_emu at protocol levels 34 and 28 for the M and
// the S variant, tests/peers/zt624_emu for the ZT624 and the ZT626), each on loopback UDP at a
// free port, made on first use and kept for the program's run. The M variant reports an alarm
// of its room humidity input, so its state command opens the state dialog.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "zt622/zt622_blocks.h"
#include "zt622_emu.h"
#include "zt624_emu.h"

struct opwin_zt62x_peers {
    std::unique_ptr<vqx_test::zt622_emu> m, s;
    std::unique_ptr<vqx_test::zt624_emu> z624, z626;
};

inline opwin_zt62x_peers &opwin_zt62x()
{
    static opwin_zt62x_peers peers;
    static std::once_flag once;
    std::call_once(once, [] {
        auto m = std::make_unique<vqx_test::zt622_emu>(34);
        m->put32(ZT622_BLOCK_STATUS, 20, 0x1); // the room humidity input in alarm
        if (m->start_udp() == 0)
            peers.m = std::move(m);
        auto s = std::make_unique<vqx_test::zt622_emu>(28);
        if (s->start_udp() == 0)
            peers.s = std::move(s);
        auto z4 = std::make_unique<vqx_test::zt624_emu>(624, 2, 0, 3);
        if (z4->start_udp() == 0)
            peers.z624 = std::move(z4);
        auto z6 = std::make_unique<vqx_test::zt624_emu>(626, 9, 7, 4);
        if (z6->start_udp() == 0)
            peers.z626 = std::move(z6);
    });
    return peers;
}

// The engine's path of an emulator (a closed port when it could not start).
template <class Peer> std::string opwin_zt62x_path(const std::unique_ptr<Peer> &peer)
{
    return peer ? peer->inet_path() : std::string("inet:127.0.0.1/9");
}
