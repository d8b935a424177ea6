// The ZT620 controllers the operator-windows test's engine reaches: the bus emulator of
// tests/peers/zt620_emu on a pseudo terminal of its own (named by a link in a private folder),
// made on first use and kept for the program's run. Its bus is the emulator's demo bus (a ZT620A
// at address 1, a ZT620C at 2, a ZT620D at 3, a ZT620E at 4) with a ZT620B at 5.
#pragma once

#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "vqx_test.h"
#include "zt620_emu.h"
#include "zt620_emu_demo.h"

struct opwin_zt620_peer {
    std::unique_ptr<vqx_test::temp_dir> dir;
    std::unique_ptr<zt620_emu::emu_server> bus;
    std::string link;
};

inline opwin_zt620_peer &opwin_zt620()
{
    static opwin_zt620_peer peer;
    static std::once_flag once;
    std::call_once(once, [] {
        peer.dir = std::make_unique<vqx_test::temp_dir>("opwin-zt620-");
        peer.link = (peer.dir->path() / "bus").string();
        auto bus = std::make_unique<zt620_emu::emu_server>();
        const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
        zt620_emu::add_demo_bus(*bus, now, now - 900);
        bus->add(5, 'B');
        if (bus->start_pty(peer.link))
            peer.bus = std::move(bus);
    });
    return peer;
}

// The engine's path of the bus ("serial:" and the link; a path that is not there when the
// emulator could not start).
inline std::string opwin_zt620_path()
{
    opwin_zt620_peer &p = opwin_zt620();
    return p.bus ? "serial:" + p.link : std::string("serial:/dev/vqx-none");
}
