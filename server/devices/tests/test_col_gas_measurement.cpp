// The gas-measurement exchange loop on the fake clock: the cycle of one source with two
// requesting controllers and an outside-air inlet, step by step, with the control-log lines;
// a withdrawn request, a controller that stops communicating, a source that is no member.
//
// The controllers are devices of a test class: their gas blocks come from a table, request 100
// is recorded and moves the reported valve as a controller would, query 19 is recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../../core/tests/engine_log.h"
#include "base/config.h"
#include "base/status.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "devices/col_gas_measurement.h"
#include "devices/device.h"
#include "vqx_test.h"

namespace {

struct gas_controller {
    uint8_t address = 0;
    vqxs_zt62x_gas_state_t gas{};
    int set_result = 0;
    std::vector<uint32_t> times; // query 19
};

std::mutex g_gas_mutex;
std::map<std::string, gas_controller> g_gas_controllers;

int gas_class_query(vqxs_device_t *device, int32_t code, void *arg) {
    std::lock_guard<std::mutex> hold(g_gas_mutex);
    gas_controller &c = g_gas_controllers[device->name];
    switch (code) {
    case VQXS_QUERY_DESCRIPTOR:
        return 0;
    case VQXS_QUERY_BUS_ADDRESS:
        *static_cast<uint8_t *>(arg) = c.address;
        return 0;
    case VQXS_QUERY_GAS_DATA:
        *static_cast<vqxs_zt62x_gas_state_t *>(arg) = c.gas;
        return 0;
    case VQXS_QUERY_GAS_TIME:
        c.times.push_back(*static_cast<uint32_t *>(arg));
        return 0;
    case VQXS_QUERY_CALL: {
        auto *request = static_cast<vqxs_device_request_t *>(arg);
        if (request->code != vqxs::col_gas_measurement::request_gas_set) return 0x30000025;
        if (c.set_result != 0) return c.set_result;
        // The controller opens what it is told and reports it at its next poll.
        const auto *set = static_cast<const vqxs_zt62x_gas_set_t *>(request->param1);
        c.gas.valve_state = set->internal == 1 ? 1 : set->external == 1 ? 2 : 0;
        return 0;
    }
    default:
        return 0x30000025;
    }
}

class GasLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> hold(g_gas_mutex);
            g_gas_controllers.clear();
        }
        home_ = std::make_unique<vqx_test::config_home>("vqx_gas_");
        log_ = std::make_unique<engine_test::log_capture>(SYS_LOG_INFO);
        sys_fake_clock_install(5000000, 1700000000, 0);
        group_ = std::make_unique<vqxs::col_gas_measurement>(home_->cfg(), nullptr);
        ctl_path_ = (std::filesystem::path(home_->cfg()->settings.dir_log) / "ctl.log").string();
    }

    void TearDown() override {
        group_.reset();
        vqxs::zt62x_group::close_control_log();
        devices_.clear();
        sys_fake_clock_remove();
        log_.reset();
        home_.reset();
    }

    // A communicating controller with its gas block.
    vqxs::device *controller(const std::string &name, uint8_t address, uint8_t co2_source,
                             uint8_t ext_inlet, uint8_t request, uint32_t measure_time) {
        {
            std::lock_guard<std::mutex> hold(g_gas_mutex);
            gas_controller &c = g_gas_controllers[name];
            c.address = address;
            c.gas.co2_source = co2_source;
            c.gas.ext_inlet_source = ext_inlet;
            c.gas.request = request;
            c.gas.measure_time = measure_time;
            c.gas.co2 = vqxs::col_gas_measurement::no_value;
            c.gas.o2 = vqxs::col_gas_measurement::no_value;
        }
        cfg_node_t *tree = vqxs_config_lock(home_->cfg());
        std::string section = "device/" + name;
        cfg_add_section(tree, section.c_str());
        cfg_node_t *node = cfg_find_node(tree, nullptr, section.c_str());
        auto device = std::make_unique<vqxs::device>(
            gas_class_query, static_cast<uint32_t>(devices_.size() + 1), home_->cfg(), tree, node,
            name.c_str(), "ZT620A");
        vqxs_config_unlock(home_->cfg());
        device->status = 0;
        group_->add_device(device.get());
        devices_.push_back(std::move(device));
        return devices_.back().get();
    }

    static void edit(const std::string &name, void (*change)(gas_controller &, int), int value) {
        std::lock_guard<std::mutex> hold(g_gas_mutex);
        change(g_gas_controllers[name], value);
    }

    // Opens the control log and runs the loop's start.
    void begin() {
        group_->open_control_log();
        ASSERT_TRUE(group_->prepare());
    }

    // One second: every controller is polled, then the loop steps. Answers the control-log
    // lines the step wrote.
    std::vector<std::string> step() {
        sys_fake_clock_advance(1000);
        for (const auto &d : devices_) {
            vqxs_device_lock(d.get());
            if (d->status == 0) ++d->poll_count;
            vqxs_device_unlock(d.get());
        }
        EXPECT_EQ(1000u, group_->step(1000));
        std::vector<std::string> all = lines();
        std::vector<std::string> fresh(all.begin() + static_cast<long>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }

    // The control log's lines, each from its message on (the log's own prefix cut off).
    std::vector<std::string> lines() const {
        std::ifstream in(ctl_path_);
        std::vector<std::string> out;
        std::string line;
        while (std::getline(in, line)) {
            // The log's prefix ends with the loop's name.
            size_t at = line.find("col_gas: ");
            if (at != std::string::npos) at += 9;
            out.push_back(at == std::string::npos ? line : line.substr(at));
        }
        return out;
    }

    uint32_t required(const vqxs::device *d) const { return group_->member_data(d)->required; }

    std::unique_ptr<vqx_test::config_home> home_;
    std::unique_ptr<engine_test::log_capture> log_;
    std::string ctl_path_;
    std::vector<std::unique_ptr<vqxs::device>> devices_;
    std::unique_ptr<vqxs::col_gas_measurement> group_;
    size_t seen_ = 0;
};

TEST_F(GasLoop, SourceWithTwoRequestersAndAnOutsideAirInlet) {
    vqxs::device *a = controller("a", 2, 1, 0, 1, 3);
    vqxs::device *b = controller("b", 3, 1, 0, 1, 3);
    controller("s", 1, 0, 0, 0, 0);
    vqxs::device *y = controller("y", 4, 1, 1, 0, 2);
    edit(
        "s", [](gas_controller &c, int v) { c.gas.co2 = static_cast<int16_t>(v); }, 400);
    edit(
        "s", [](gas_controller &c, int v) { c.gas.o2 = static_cast<int16_t>(v); }, 209);
    begin();
    EXPECT_EQ((std::vector<std::string>{"gas: device a address 2", "gas: device b address 3",
                                        "gas: device s address 1", "gas: device y address 4",
                                        "gas: start"}),
              lines());
    seen_ = 5;

    struct row {
        uint32_t a, b, y; // required after the step
        std::vector<std::string> log;
    };
    const row rows[] = {
        // The meter is free: the inlet feeds outside air first; a and b are held closed.
        {0, 0, 2, {"set: y | int OFF | ext ON for 2 sec | OK"}},
        {0, 0, 2, {}},
        // The outside-air phase ends: y gets the outside-air result, the source saves it.
        {0,
         0,
         0,
         {"src: y: src addr 1 co2 400 ppm, o2 20.9 %",
          "set: y | int OFF | ext OFF set 400 ppm set 20.9 % | OK"}},
        // One step without outside air: a, first in list order, takes the meter.
        {1, 0, 0, {"set: a | int ON for 3 sec | ext OFF | OK"}},
        {1, 0, 0, {}},
        {1, 0, 0, {}},
        // a's time is over: its room-air result with the saved outside-air one; b follows in
        // the same pass.
        {0,
         1,
         0,
         {"src: a: src addr 1 co2 410 ppm, o2 20.8 %",
          "set: a | int OFF set 410 ppm set 20.8 % | ext OFF set 400 ppm set 20.9 % | OK",
          "set: b | int ON for 3 sec | ext OFF | OK"}},
        {0, 1, 0, {}},
        {0, 1, 0, {}},
        {0,
         0,
         0,
         {"src: b: src addr 1 co2 410 ppm, o2 20.8 %",
          "set: b | int OFF set 410 ppm set 20.8 % | ext OFF set 400 ppm set 20.9 % | OK"}},
        // The source is free at the start of the step: outside air again.
        {0, 0, 2, {"set: y | int OFF | ext ON for 2 sec | OK"}},
    };
    int n = 0;
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << "step " << ++n);
        if (n == 4) {
            edit(
                "s", [](gas_controller &c, int v) { c.gas.co2 = static_cast<int16_t>(v); }, 410);
            edit(
                "s", [](gas_controller &c, int v) { c.gas.o2 = static_cast<int16_t>(v); }, 208);
        }
        EXPECT_EQ(r.log, step());
        EXPECT_EQ(r.a, required(a));
        EXPECT_EQ(r.b, required(b));
        EXPECT_EQ(r.y, required(y));
    }
    // The remaining time reached each controller whenever it changed, 0 first.
    std::lock_guard<std::mutex> hold(g_gas_mutex);
    EXPECT_EQ((std::vector<uint32_t>{0, 3, 2, 1, 0}), g_gas_controllers["a"].times);
    EXPECT_EQ((std::vector<uint32_t>{0}), g_gas_controllers["s"].times);
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 0, 2}), g_gas_controllers["y"].times);
}

TEST_F(GasLoop, WithdrawnRequestSilentMemberAndForeignSource) {
    vqxs::device *a = controller("a", 2, 1, 0, 1, 5);
    vqxs::device *b = controller("b", 3, 1, 0, 1, 2);
    controller("s", 1, 0, 0, 0, 0);
    controller("f", 5, 9, 0, 1, 2); // its source 9 is no member
    edit(
        "s", [](gas_controller &c, int v) { c.gas.co2 = static_cast<int16_t>(v); }, 400);
    edit(
        "s", [](gas_controller &c, int v) { c.gas.o2 = static_cast<int16_t>(v); }, 209);
    begin();
    seen_ = lines().size();

    // a measures; f measures on its own (its source is nobody else's).
    EXPECT_EQ((std::vector<std::string>{"set: a | int ON for 5 sec | ext OFF | OK",
                                        "set: f | int ON for 2 sec | ext OFF | OK"}),
              step());
    EXPECT_EQ(1u, required(a));

    // a withdraws its request: the phase is cancelled and the valve closed in the same step,
    // without a result; b takes the meter in the same pass.
    edit(
        "a", [](gas_controller &c, int v) { c.gas.request = static_cast<uint8_t>(v); }, 0);
    EXPECT_EQ((std::vector<std::string>{"set: a | int OFF | ext OFF | OK",
                                        "set: b | int ON for 2 sec | ext OFF | OK"}),
              step());
    EXPECT_EQ(0u, group_->member_data(a)->phase_start);

    // f's time is over: the result goes without readings and the missing source is an error.
    // b stops communicating: its phase stands still, neither ending nor sending a result.
    b->status = 7;
    std::vector<std::string> got = step();
    auto has = [](const std::vector<std::string> &v, const std::string &text) {
        for (const std::string &line : v)
            if (line == text) return true;
        return false;
    };
    EXPECT_TRUE(has(got, "set: f: src (addr 9) not available"));
    EXPECT_TRUE(has(got, "set: f | int OFF | ext OFF | OK"));
    {
        // The missing source is written as an error (level 3).
        std::ifstream in(ctl_path_);
        std::string line;
        int errors = 0;
        while (std::getline(in, line))
            if (line.find("ERR ") != std::string::npos &&
                line.find("not available") != std::string::npos)
                ++errors;
        EXPECT_EQ(1, errors);
    }
    uint32_t b_start = group_->member_data(b)->phase_start;
    EXPECT_NE(0u, b_start);
    for (int i = 0; i < 4; ++i) {
        got = step();
        EXPECT_FALSE(has(got, "src: b: src addr 1 co2 400 ppm, o2 20.9 %"));
    }
    EXPECT_EQ(b_start, group_->member_data(b)->phase_start);
    EXPECT_EQ(1u, required(b));
    // Back: its overdue phase ends at once and its result is sent.
    b->status = 0;
    got = step();
    EXPECT_TRUE(has(got, "src: b: src addr 1 co2 400 ppm, o2 20.9 %"));
    EXPECT_TRUE(has(got, "set: b | int OFF set 400 ppm set 20.9 % | ext OFF | OK"));
    EXPECT_EQ(0u, required(b));
}

TEST_F(GasLoop, FailedValveOrderGivesThePhaseUp) {
    vqxs::device *a = controller("a", 2, 1, 0, 1, 5);
    controller("s", 1, 0, 0, 0, 0);
    edit(
        "a", [](gas_controller &c, int v) { c.set_result = v; }, 13);
    begin();
    seen_ = lines().size();
    EXPECT_EQ((std::vector<std::string>{"set: a | int ON for 5 sec | ext OFF | error 13"}), step());
    EXPECT_EQ(0u, required(a));
    EXPECT_EQ(0u, group_->member_data(a)->phase_start);
}

} // namespace
