// What the ZT620 engine suites share: the controllers' emulator serving its demo bus (a ZT620A at
// address 1, a ZT620C at 2, a ZT620D at 3, a ZT620E at 4) on a pty pair for a vqxdnt child, the
// site's rows of the devices on that bus, and the ZT620E's settings as its controller keeps them.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "zt620/zt620e.h"
#include "device_engine_fixture.h"
#include "pty_pair.h"
#include "vqxc_server_child.h"
#include "zt620_emu.h"
#include "zt620_emu_demo.h"

// The emulated bus lives for the suite; the engine child starts once it serves. more adds the
// suite's own controllers to the demo bus before it starts serving.
struct zt620_engine_bus {
    explicit zt620_engine_bus(const std::function<void(zt620_emu::emu_server &)> &more = nullptr)
    {
        const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
        zt620_emu::add_demo_bus(bus, now, now - 900);
        if (more)
            more(bus);
        ok = pair.ok() && bus.start_tty(pair.first());
    }
    ~zt620_engine_bus() { bus.stop(); }
    zt620_engine_bus(const zt620_engine_bus &) = delete;
    zt620_engine_bus &operator=(const zt620_engine_bus &) = delete;

    // f runs on the controller at address under the bus's lock.
    void with(unsigned address, const std::function<void(zt620_emu::emu_controller &)> &f)
    {
        bus.with_bus([&](std::map<unsigned, zt620_emu::emu_controller> &b) { f(b[address]); });
    }
    // How many requests of that bus command the controller at address has handled.
    int count(unsigned address, int command)
    {
        int n = 0;
        with(address, [&](zt620_emu::emu_controller &c) {
            auto it = c.count.find(command);
            n = it != c.count.end() ? it->second : 0;
        });
        return n;
    }
    std::string block(unsigned address, const char *name)
    {
        std::string out;
        with(address, [&](zt620_emu::emu_controller &c) { out = c.blocks[name]; });
        return out;
    }

    vqx_test::pty_pair pair;
    zt620_emu::emu_server bus;
    bool ok = false;
};

// A suite of windows against the engine child polling the bus: each test connects the site and
// shows it to the windows (the suite's destructor closes them before the site is released).
template <class Suite, class Bus = zt620_engine_bus>
class zt620_engine_suite : public device_engine_suite<Suite, Bus, device_engine_doc_ids> {
    using base = device_engine_suite<Suite, Bus, device_engine_doc_ids>;

protected:
    explicit zt620_engine_suite(const char *prefix) : base(prefix), windows_(this->ids_) {}
    void SetUp() override
    {
        ASSERT_TRUE(base::peers_->ok) << "the bus emulator does not serve";
        base::SetUp();
        CSite *site = this->connect();
        ASSERT_TRUE(site->IsConnected());
        windows_.Show(site);
    }

    device_engine_windows windows_;
};

// One device of the site on the bus (its number is its bus address).
struct zt620_engine_device {
    unsigned number;
    const char *type, *name;
};

// The engine's rows: the site, and each device on the serial line tty.
inline vqxc_test::server_options zt620_engine_options(const std::string &tty,
                                                      std::initializer_list<zt620_engine_device> devices)
{
    vqxc_test::server_options o;
    o.rows = {{"site", "name", "Zaklad"}};
    for (const zt620_engine_device &d : devices) {
        const std::string key = "device/" + std::to_string(d.number);
        o.rows.push_back({key, "id", std::to_string(d.number)});
        o.rows.push_back({key, "type", d.type});
        o.rows.push_back({key, "name", d.name});
        o.rows.push_back({key, "path", "serial:" + tty});
        o.rows.push_back({key, "address", std::to_string(d.number)});
    }
    return o;
}

// The ZT620E's settings record as its controller keeps it (layout 6: the fields in order, the
// words most significant byte first).
inline std::string zt620_e_wire(const zt620e_settings_t &s)
{
    std::string w;
    const auto byte = [&](unsigned v) { w.push_back(static_cast<char>(v & 0xFF)); };
    const auto word = [&](unsigned v) {
        byte(v >> 8);
        byte(v);
    };
    for (uint8_t v : s.bytes1_6)
        byte(v);
    for (uint16_t v : s.values1_10)
        word(v);
    for (int16_t v : s.values11_13)
        word(static_cast<uint16_t>(v));
    for (uint8_t v : s.bytes7_11)
        byte(v);
    byte(s.flags);
    for (uint8_t v : s.groups)
        byte(v);
    for (int16_t v : s.values14_16)
        word(static_cast<uint16_t>(v));
    for (uint8_t v : s.bytes12_13)
        byte(v);
    for (int16_t v : s.values17_47)
        word(static_cast<uint16_t>(v));
    return w;
}
