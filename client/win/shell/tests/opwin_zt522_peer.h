// The ZT522 logger the operator-windows test's engine child reaches: the logger emulator of
// tests/peers/zt522 on one end of a socat pty pair in the test program, made on first use and
// kept for the program's run. Its memory holds a serial number, two measured channels, the
// humidity sensor and the service readings.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "common/byteorder.h"
#include "pty_pair.h"
#include "zt522_emu.h"

struct opwin_zt522_peer {
    vqx_test::pty_pair pty;
    std::unique_ptr<zt522_test::zt522_emu> logger;
};

inline opwin_zt522_peer &opwin_zt522()
{
    static opwin_zt522_peer peer;
    static std::once_flag once;
    std::call_once(once, [] {
        if (!peer.pty.ok())
            return;
        peer.logger = std::make_unique<zt522_test::zt522_emu>(vqx_test::pty_pair::target(peer.pty.second()));
        std::lock_guard<std::mutex> guard(peer.logger->lock());
        auto &in = peer.logger->internal;
        in[847] = 0x01;                         // the humidity sensor, no radio module
        vqx::put_le16(in.data() + 904, 215);    // temperature 1: 21.5 °C
        for (int k = 0; k < 9; ++k)             // the service readings 12.0, 12.1, ...
            vqx::put_le16(in.data() + 912 + 2 * k, static_cast<uint16_t>(120 + k));
        in[1155] = 0x13;                        // temperatures 1 and 2, input 1 logged
        in[1152] = 5;                           // logging interval
        in[1153] = 10;                          // measurement period
        vqx::put_le16(in.data() + 4096, 5220);  // serial number
    });
    return peer;
}

// The engine's path of the logger ("serial:" and the pty's terminal; a path that is not there
// when socat could not run).
inline std::string opwin_zt522_path()
{
    opwin_zt522_peer &p = opwin_zt522();
    return p.logger ? "serial:" + vqx_test::pty_pair::target(p.pty.first()) : std::string("serial:/dev/vqx-none");
}
