// The floor pre-humidification and heat-pump loops on the fake clock with ZT622 devices polling
// emulated controllers over loopback UDP: the valve time shared among set points of 50 % under
// "max_cnt" 1, the minimum and maximum opening times, a set point of 100 %, a level-23
// controller and "enable" 0, the query-23 records in the current data; the averaged heat-pump
// demand (addresses 0 and 100, level 5) and the demand-bit exchange.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../core/tests/engine_log.h"
#include "base/config.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/fifo.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "devices/col_floor_hum.h"
#include "devices/col_heat_pump.h"
#include "devices/zt622.h"
#include "modbus/modbus.h"
#include "support_device_wiring.h"
#include "vqx_test.h"
#include "zt622/zt622.h"
#include "zt622_emu.h"

namespace {

constexpr uint32_t k_loop_now = 1700000000;

// One emulated controller with its device, wired as its comm group would wire it.
struct loop_controller {
    std::unique_ptr<vqx_test::zt622_emu> emu;
    std::string path;
    comm_device_t comm{};
    access_queue_t queue{};
    access_request_t node{};
    cfg_node_t tree{};
    std::unique_ptr<vqxs::device> device;
    vqx_test::device_wiring wiring() { return {&comm, &queue, &node, nullptr}; }
};

class ControllerLoops : public vqx_test::transports_test {
  protected:
    void SetUp() override {
        home_ = std::make_unique<vqx_test::config_home>("vqx_loops_");
        log_ = std::make_unique<engine_test::log_capture>(SYS_LOG_INFO);
        sys_fake_clock_install(10000, k_loop_now, 0);
    }
    void TearDown() override {
        floor_.reset();
        pump_.reset();
        vqxs::zt62x_group::close_control_log();
        for (auto &c : controllers_) {
            c->device->close_driver();
            c->device.reset();
            comm_device_destroy(&c->comm);
            c->emu->stop();
            cfg_destroy(&c->tree);
            access_request_destroy(&c->node);
            access_queue_destroy(&c->queue);
        }
        controllers_.clear();
        sys_fake_clock_remove();
        log_.reset();
        home_.reset();
    }

    // A ZT622 of the level at the bus address, named for the group's order.
    loop_controller &controller(const char *name, uint32_t level, uint8_t address) {
        auto c = std::make_unique<loop_controller>();
        c->emu = std::make_unique<vqx_test::zt622_emu>(level, true, address);
        c->emu->put32(ZT622_BLOCK_STATUS, 0, k_loop_now);
        c->emu->put8(ZT622_BLOCK_CONTROLLER, 2, address);
        for (size_t i = 0; name[i] != 0 && i < 16; ++i)
            c->emu->put8(ZT622_BLOCK_CONTROLLER, uint32_t(3 + i), uint8_t(name[i]));
        EXPECT_EQ(0, c->emu->start_udp()) << c->emu->slave().error();
        c->path = c->emu->inet_path();
        EXPECT_EQ(access_queue_init(&c->queue), 0);
        EXPECT_EQ(access_request_init(&c->node), 0);
        cfg_init(&c->tree);
        EXPECT_EQ(cfg_set_int_at(&c->tree, "device/1", "address", address), 0);
        EXPECT_EQ(cfg_set_string_at(&c->tree, "device/1", "name", name), 0);
        comm_device_init(&c->comm);
        EXPECT_EQ(0, comm_device_create(&c->comm, c->path.c_str()));
        c->device = std::make_unique<vqxs::device>(zt622_device_query, uint32_t(controllers_.size() + 1),
                                                   nullptr, nullptr, nullptr, name, "ZT622");
        EXPECT_EQ(vqx_test::device_wire(*c->device, c->wiring(), "ZT622", &c->tree, c->path.c_str()),
                  0);
        EXPECT_EQ(0, comm_device_open(&c->comm, c->path.c_str(), 0));
        auto *ctx = static_cast<zt622_ctx_t *>(c->device->driver_ctx);
        // One attempt, and a wait for an answer long enough for an emulator on a loaded machine
        // (the one scripted silence costs it once).
        const uint32_t one = 1, ms = 500;
        EXPECT_EQ(0, dev_request_run<modbus_set_attempts_request>(modbus_driver, ctx->modbus, &one));
        EXPECT_EQ(0, dev_request_run<modbus_set_timeout_request>(modbus_driver, ctx->modbus, &ms));
        controllers_.push_back(std::move(c));
        return *controllers_.back();
    }
    // Takes part in floor pre-humidification with the share set point.
    static void floor_share(loop_controller &c, bool takes_part, uint8_t share) {
        c.emu->put16(ZT622_BLOCK_STATUS, 81, takes_part ? ZT622_FLOOR_HUM_BIT : 0);
        c.emu->put8(ZT622_BLOCK_STATUS, 104, share);
    }
    void poll_all() {
        for (auto &c : controllers_) {
            uint32_t next = 0;
            EXPECT_EQ(vqx_test::device_poll(*c->device, c->wiring(), &next), 0) << c->device->name;
        }
    }
    void config(const char *section, const char *key, int value) {
        cfg_node_t *tree = vqxs_config_lock(home_->cfg());
        cfg_set_int_at(tree, section, key, value);
        vqxs_config_unlock(home_->cfg());
    }
    // The valve orders (register 11) a controller received, in order.
    static std::vector<uint16_t> valve_orders(loop_controller &c) {
        std::vector<uint16_t> out;
        for (const auto &r : c.emu->register_writes())
            if (r.first == 11) out.push_back(r.second);
        return out;
    }
    // One second on the fake clock: every device polls its controller, then the loop steps.
    void floor_step() {
        sys_fake_clock_advance(1000);
        poll_all();
        EXPECT_EQ(floor_->step(1000), 1000u);
    }
    std::string control_log() const {
        std::ifstream in(std::filesystem::path(home_->cfg()->settings.dir_log) / "ctl.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    unsigned open_valves() {
        unsigned n = 0;
        for (auto &c : controllers_) n += floor_->member_data(c->device.get())->valve;
        return n;
    }
    void make_floor() {
        floor_ = std::make_unique<vqxs::col_floor_hum>(home_->cfg(), nullptr);
        for (auto &c : controllers_) floor_->add_device(c->device.get());
        floor_->open_control_log();
    }

    std::unique_ptr<vqx_test::config_home> home_;
    std::unique_ptr<engine_test::log_capture> log_;
    std::vector<std::unique_ptr<loop_controller>> controllers_;
    std::unique_ptr<vqxs::col_floor_hum> floor_;
    std::unique_ptr<vqxs::col_heat_pump> pump_;
};

TEST_F(ControllerLoops, FloorValveTimeGoesOneAtATimeToTheControllerFurthestBehind) {
    config("ctlprehum", "enable", 1);
    config("ctlprehum", "min_time", 10);
    config("ctlprehum", "max_time", 20);
    loop_controller &a = controller("A", 28, 1);
    loop_controller &b = controller("B", 28, 2);
    loop_controller &c = controller("C", 28, 3);
    for (loop_controller *x : {&a, &b, &c}) floor_share(*x, true, 50);
    poll_all();
    make_floor();
    ASSERT_TRUE(floor_->prepare());
    // The first step: all equally behind, the first in name order opens.
    floor_step();
    EXPECT_EQ(valve_orders(a), std::vector<uint16_t>{1});
    EXPECT_TRUE(valve_orders(b).empty());
    EXPECT_EQ(open_valves(), 1u);
    // Held for the minimum time, then the next furthest behind takes over.
    for (int i = 0; i < 9; ++i) {
        floor_step();
        EXPECT_EQ(open_valves(), 1u);
    }
    EXPECT_EQ(valve_orders(a), std::vector<uint16_t>{1});
    floor_step();
    EXPECT_EQ(valve_orders(a), (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(valve_orders(b), std::vector<uint16_t>{1});
    EXPECT_EQ(open_valves(), 1u);
    for (int i = 0; i < 10; ++i) floor_step();
    EXPECT_EQ(valve_orders(c), std::vector<uint16_t>{1});
    EXPECT_EQ(open_valves(), 1u);

    // The query-23 record reaches the current data: A's last open period and its share.
    poll_all();
    zt622_current_t cur{};
    {
        vqxs_device_lock(a.device.get());
        std::memcpy(&cur, a.device->data_record(), sizeof cur);
        vqxs_device_unlock(a.device.get());
    }
    vqxs_zt62x_floor_hum_t shown{};
    std::memcpy(&shown, cur.floor_hum.bytes, sizeof shown);
    EXPECT_EQ(shown.on_time, 10u);
    EXPECT_EQ(shown.request, 1);
    EXPECT_EQ(shown.valve, 0);
    EXPECT_EQ(shown.share, 48) << "10 s open against 11 s closed before it";
    EXPECT_NE(control_log().find("prehum: A state 1 tonoff"), std::string::npos);
}

TEST_F(ControllerLoops, FloorValveHonoursTheMaximumTimeAndASetPointOf100) {
    struct row {
        const char *what;
        uint8_t share;
        std::vector<uint16_t> orders; // after 40 s
    };
    const row rows[] = {
        {"80 %: closed at the maximum time, open again once behind", 80, {1, 0, 1}},
        {"100 %: never closed for its share", 100, {1}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        config("ctlprehum", "enable", 1);
        config("ctlprehum", "min_time", 10);
        config("ctlprehum", "max_time", 20);
        loop_controller &a = controller("A", 28, 1);
        floor_share(a, true, r.share);
        poll_all();
        make_floor();
        ASSERT_TRUE(floor_->prepare());
        for (int i = 0; i < 21; ++i) floor_step();
        EXPECT_EQ(valve_orders(a).size(), r.share == 100 ? 1u : 2u) << "closed at 20 s";
        for (int i = 0; i < 19; ++i) floor_step();
        EXPECT_EQ(valve_orders(a), r.orders);
    }
}

TEST_F(ControllerLoops, FloorLoopLeavesOutLevel23AndDoesNotRunWithoutEnable) {
    config("ctlprehum", "enable", 1);
    loop_controller &old = controller("A", 23, 1);
    loop_controller &b = controller("B", 28, 2);
    floor_share(old, true, 50);
    floor_share(b, false, 50);
    poll_all();
    make_floor();
    ASSERT_TRUE(floor_->prepare());
    for (int i = 0; i < 5; ++i) floor_step();
    EXPECT_TRUE(valve_orders(old).empty());
    EXPECT_TRUE(valve_orders(b).empty()) << "not taking part";
    EXPECT_EQ(floor_->member_data(old.device.get())->request, 0);

    TearDown();
    SetUp();
    loop_controller &c = controller("C", 28, 3);
    floor_share(c, true, 50);
    poll_all();
    make_floor();
    EXPECT_FALSE(floor_->prepare());
    EXPECT_NE(control_log().find("prehum: disabled"), std::string::npos);
}

// An open order lost on the line leaves the valve closed in the loop's view, so the order goes
// again in the next step (the loop never counts a valve open that the controller did not open).
TEST_F(ControllerLoops, FloorValveOrderLostOnTheLineIsSentAgain) {
    config("ctlprehum", "enable", 1);
    loop_controller &a = controller("A", 28, 1);
    floor_share(a, true, 50);
    poll_all();
    make_floor();
    ASSERT_TRUE(floor_->prepare());
    sys_fake_clock_advance(1000);
    poll_all();
    a.emu->slave().script_silence(1);
    EXPECT_EQ(floor_->step(1000), 1000u);
    EXPECT_TRUE(valve_orders(a).empty());
    EXPECT_EQ(floor_->member_data(a.device.get())->valve, 0);
    floor_step();
    EXPECT_EQ(valve_orders(a), std::vector<uint16_t>{1});
    EXPECT_EQ(floor_->member_data(a.device.get())->valve, 1);
}

TEST_F(ControllerLoops, HeatPumpDriverGetsTheAverageOfTheDemandsNamingIt) {
    struct member {
        const char *name;
        uint32_t level;
        uint8_t address;
        uint8_t target; // the controller this one's demand goes to
        uint8_t demand;
    };
    const member members[] = {
        {"A", 28, 1, 0, 0},   {"B", 28, 2, 1, 40}, {"C", 28, 3, 1, 51},
        {"D", 28, 4, 100, 70}, {"E", 5, 5, 1, 90},
    };
    for (const member &m : members) {
        loop_controller &c = controller(m.name, m.level, m.address);
        c.emu->put8(ZT622_BLOCK_STATUS, 73, m.target);
        c.emu->put8(ZT622_BLOCK_STATUS, 43, m.demand); // the air-flow output
        // The value the controller holds: C holds 0 already.
        c.emu->put8(ZT622_BLOCK_STATUS, 103, std::strcmp(m.name, "C") == 0 ? 0 : 9);
    }
    poll_all();
    pump_ = std::make_unique<vqxs::col_heat_pump>(home_->cfg(), nullptr);
    for (auto &c : controllers_) pump_->add_device(c->device.get());
    ASSERT_TRUE(pump_->prepare());
    EXPECT_EQ(pump_->step(1000), 1000u);
    // The value reaches the controllers with their next poll (register 9).
    poll_all();
    auto held = [](loop_controller &c) {
        int v = -1;
        for (const auto &w : c.emu->register_writes())
            if (w.first == 9) v = w.second;
        return v;
    };
    // A: (40 + 51 + 1) / 2 = 46; B and D get 0 (D's target 100 adds nothing anywhere), C holds
    // 0 already; the level-5 controller E reports no target and receives nothing.
    EXPECT_EQ(held(*controllers_[0]), 46);
    EXPECT_EQ(held(*controllers_[1]), 0);
    EXPECT_EQ(held(*controllers_[2]), -1);
    EXPECT_EQ(held(*controllers_[3]), 0);
    EXPECT_EQ(held(*controllers_[4]), -1) << "level 5";
}

TEST_F(ControllerLoops, HeatPumpDemandBitsGoToTheReceivingControllers) {
    loop_controller &gen = controller("A", 28, 1);
    loop_controller &rec = controller("B", 28, 2);
    loop_controller &idle = controller("C", 28, 3);
    gen.emu->put8(ZT622_BLOCK_STATUS, 72, 0x81);  // contributes its first demand bit
    rec.emu->put8(ZT622_BLOCK_STATUS, 72, 0x14);  // first enabled, first received already
    idle.emu->put8(ZT622_BLOCK_STATUS, 72, 0x0c); // nothing received: never told
    poll_all();
    pump_ = std::make_unique<vqxs::col_heat_pump>(home_->cfg(), nullptr);
    for (auto &c : controllers_) pump_->add_device(c->device.get());
    ASSERT_TRUE(pump_->prepare());
    auto flag_writes = [](loop_controller &c) {
        std::vector<uint16_t> out;
        for (const auto &w : c.emu->register_writes())
            if (w.first == 8) out.push_back(w.second);
        return out;
    };
    EXPECT_EQ(pump_->step(1000), 1000u);
    EXPECT_TRUE(flag_writes(rec).empty()) << "the bit it reports is the group's";
    // It reports the second bit received, which no generator gives: told first 1, second 0.
    rec.emu->put8(ZT622_BLOCK_STATUS, 72, 0x3c);
    sys_fake_clock_advance(1000);
    poll_all();
    EXPECT_EQ(pump_->step(1000), 1000u);
    EXPECT_EQ(flag_writes(rec), std::vector<uint16_t>{0x10});
    EXPECT_EQ(pump_->member_data(rec.device.get())->flags, 0x1c);
    EXPECT_TRUE(flag_writes(idle).empty());
    EXPECT_TRUE(flag_writes(gen).empty());
}

} // namespace
