#include "alarms/out_relay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "alarm_out_fixture.h"
#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "devices/device.h"
#include "devices/relay_order.h"
#include "devices/zt432.h"
#include "zt432_emu.h"

namespace {

using namespace alarm_out_test;

TEST(AlarmRelayAction, KeywordsAndModes) {
    const struct {
        const char *action;
        int rc;
        const char *keyword;
        bool on_when_alarm;
    } cases[] = {
        {"relay:on", 0, "relay", true},     {"buzzer:off", 0, "buzzer", false},
        {"buzzer:on:c", 0, "buzzer", true}, {"r1a:on", 0, "r1a", true},
        {"r6b:off", 0, "r6b", false},       {"dout2:on", 0, "dout2", true},
        {"r7a:on", 87, "", true},           {"r1c:on", 87, "", true},
        {"relay", 87, "", true},            {"relay:maybe", 87, "", true},
        {"relay:on:x", 87, "", true},       {":on", 87, "", true},
        {"", 87, "", true},
    };
    for (const auto &c : cases) {
        vqxs_alarm_relay_action_t a;
        EXPECT_EQ(vqxs_alarm_relay_action(c.action, &a), c.rc) << c.action;
        if (c.rc != 0) continue;
        EXPECT_EQ(a.keyword, c.keyword) << c.action;
        EXPECT_EQ(a.on_when_alarm, c.on_when_alarm) << c.action;
    }
    vqxs_alarm_relay_action_t a;
    EXPECT_EQ(vqxs_alarm_relay_action(nullptr, &a), 87);
}

// Relay outputs on a fake device: the orders it was given.
class AlarmOutRelay : public AlarmOut {
  protected:
    struct order {
        std::string type, keyword;
        int on;
        uint32_t alarm;
        bool operator==(const order &) const = default;
    };
    std::vector<order> orders() {
        return device_calls<vqxs_relay_order_t, order>(
            9, uint32_t(VQXS_RELAY_ORDER),
            [](const alarm_out_sink::device_call_row &c, const vqxs_relay_order_t &o) {
                return order{c.type, std::string(o.keyword, strnlen(o.keyword, sizeof o.keyword)),
                             o.on, o.alarm_id};
            });
    }
    void notify(uint32_t output, int kind, uint32_t alarm) {
        auto n = alarm_out_notice(kind, 11, alarm);
        ASSERT_EQ(vqxs_alarm_out_notify(pool_, output, &n), 0);
    }
    static std::string output(uint32_t id, const char *type, const std::string &keys) {
        return "/alarm/out/" + std::to_string(id) + "\ntype " + type + "\nid " +
               std::to_string(id) + "\ndevice_id 9\n" + keys;
    }
};

TEST_F(AlarmOutRelay, OnWhileAnyAlarmUsingItIsOnAndTheReverseWithOff) {
    open(output(1, "ZT432", "action r1a:on\n") + output(2, "ZT416", "action relay:off\n"));
    notify(1, VQXS_ALARM_NOTICE_ON, 21);
    notify(1, VQXS_ALARM_NOTICE_ON, 22);
    step();
    notify(1, VQXS_ALARM_NOTICE_OFF, 21);
    step();
    EXPECT_EQ(orders(), (std::vector<order>{{"ZT432", "r1a", 1, 21}}));
    notify(1, VQXS_ALARM_NOTICE_OFF, 22);
    step();
    EXPECT_EQ(orders(), (std::vector<order>{{"ZT432", "r1a", 0, 22}}));
    notify(2, VQXS_ALARM_NOTICE_ON, 23);
    step();
    notify(2, VQXS_ALARM_NOTICE_OFF, 23);
    step();
    EXPECT_EQ(orders(), (std::vector<order>{{"ZT416", "relay", 0, 23}, {"ZT416", "relay", 1, 23}}));
    // After a restart the order of an alarm still on is given again.
    auto resumed = alarm_out_notice(VQXS_ALARM_NOTICE_ON, 11, 24);
    resumed.last_sent = resumed.time - 30;
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 1, &resumed), 0);
    step();
    EXPECT_EQ(orders(), (std::vector<order>{{"ZT432", "r1a", 1, 24}}));
}

TEST_F(AlarmOutRelay, ATestSwitchesFor10SecondsAndPulsesToggleAtTheirInterval) {
    open(output(3, "ZT821", "output 3\n") +
         output(4, "ZT432", "action r2b:on\npulse_mode 1\npulse_interval 2\n"));
    notify(3, VQXS_ALARM_NOTICE_TEST, 0);
    EXPECT_EQ(step(), 10000u);
    EXPECT_EQ(orders(), (std::vector<order>{{"ZT821", "3", 1, 0}}));
    sys_fake_clock_advance(10000);
    EXPECT_EQ(step(), UINT32_MAX);
    EXPECT_EQ(orders(), (std::vector<order>{{"ZT821", "3", 0, 0}}));

    notify(4, VQXS_ALARM_NOTICE_ON, 21);
    EXPECT_EQ(step(), 2000u);
    sys_fake_clock_advance(2000);
    step();
    sys_fake_clock_advance(2000);
    step();
    EXPECT_EQ(orders(), (std::vector<order>{{"ZT432", "r2b", 1, 21},
                                            {"ZT432", "r2b", 0, 0},
                                            {"ZT432", "r2b", 1, 0}}));
    notify(4, VQXS_ALARM_NOTICE_OFF, 21);
    EXPECT_EQ(step(), UINT32_MAX); // no more toggles
    sys_fake_clock_advance(10000);
    step();
    EXPECT_EQ(orders(), (std::vector<order>{{"ZT432", "r2b", 0, 21}}));
}

TEST_F(AlarmOutRelay, RefusalsAreToldAndBadKeysAreConfigurationErrors) {
    open(output(5, "ZT416", "action buzzer:on\n") + output(6, "ZT821", "output 9\n"));
    sink_.answer = [](const alarm_out_sink::device_call_row &, void *, void *) {
        return 0x30000025; // no driver request for it
    };
    for (uint32_t alarm : {21u, 22u}) {
        notify(5, VQXS_ALARM_NOTICE_ON, alarm);
        notify(5, VQXS_ALARM_NOTICE_OFF, alarm);
        step();
        vqxs_alarm_out_stop(pool_, 5, 11, 0);
    }
    notify(6, VQXS_ALARM_NOTICE_ON, 21);
    EXPECT_EQ(step(), UINT32_MAX);
    std::vector<int> told;
    for (auto &r : sink_.outcomes)
        told.push_back(r.status);
    EXPECT_EQ(told, (std::vector<int>{0x30000025, 0x30000025, 0x30000025, 0x30000025,
                                      0x30000009}));
}

// Each kind orders a device of its class: the digital-output kinds name the module's type.
TEST_F(AlarmOutRelay, EachKindOrdersADeviceOfItsClass) {
    const struct {
        const char *kind, *keys, *device_type;
    } cases[] = {
        {"ZT424DOUT", "action dout1:on\n", "ZT424"}, {"ZT438DOUT", "action r6b:on\n", "ZT438"},
        {"ZT432", "action r1a:on\n", "ZT432"},      {"ZT416", "action relay:on\n", "ZT416"},
        {"ZT821", "output 2\n", "ZT821"},           {"ZT681", "", "ZT681"},
    };
    std::string all;
    for (uint32_t i = 0; i < std::size(cases); ++i)
        all += output(10 + i, cases[i].kind, cases[i].keys);
    open(all);
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].kind);
        notify(10 + i, VQXS_ALARM_NOTICE_ON, 21);
        step();
        const std::vector<order> got = orders();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].type, cases[i].device_type);
    }
}

// A ZT420 output orders its buzzer and its relay, each when its key is 1 (the default), with
// its postponement; one switching neither is a configuration error. The class's refusal is
// told for the output as one result.
TEST_F(AlarmOutRelay, AZT420OrdersItsBuzzerAndRelayWithTheirPostponements) {
    open(output(1, "ZT420", "buzzer 1\nbuzzer_postpone 3\nrelay 1\nrelay_postpone 0\n") +
         output(2, "ZT420", "buzzer 0\nrelay_postpone 7\n") +
         output(3, "ZT420", "buzzer 0\nrelay 0\n"));
    struct postponed {
        std::string keyword;
        int on;
        uint32_t postpone;
        bool operator==(const postponed &) const = default;
    };
    auto got = [&] {
        return device_calls<vqxs_relay_order_t, postponed>(
            9, uint32_t(VQXS_RELAY_ORDER),
            [](const alarm_out_sink::device_call_row &c, const vqxs_relay_order_t &o) {
                EXPECT_EQ(c.type, "ZT420");
                return postponed{std::string(o.keyword, strnlen(o.keyword, sizeof o.keyword)),
                                 o.on, o.postpone};
            });
    };
    notify(1, VQXS_ALARM_NOTICE_ON, 21);
    step();
    notify(1, VQXS_ALARM_NOTICE_OFF, 21);
    step();
    EXPECT_EQ(got(), (std::vector<postponed>{
                         {"buzzer", 1, 3}, {"relay", 1, 0}, {"buzzer", 0, 3}, {"relay", 0, 0}}));
    notify(2, VQXS_ALARM_NOTICE_ON, 21);
    step();
    EXPECT_EQ(got(), (std::vector<postponed>{{"relay", 1, 7}}));
    notify(3, VQXS_ALARM_NOTICE_ON, 21);
    step();
    EXPECT_TRUE(got().empty());

    sink_.outcomes.clear();
    sink_.answer = [](const alarm_out_sink::device_call_row &, void *, void *) {
        return 0x30000025; // the module's driver has no request for them
    };
    notify(1, VQXS_ALARM_NOTICE_ON, 22);
    step();
    EXPECT_EQ(got().size(), 2u); // both tried
    ASSERT_EQ(sink_.outcomes.size(), 1u);
    EXPECT_EQ(sink_.outcomes[0].status, 0x30000025);
    EXPECT_EQ(sink_.outcomes[0].what, "buzzer,relay");
}

// General event 12 follows the class's word on the device's own alarm rules whenever the class
// read them, whether it switched the output or refused the order (a class without a request for
// it); an answer whose rules could not be read leaves the event as it is.
TEST_F(AlarmOutRelay, AnOutputTheDevicesOwnRulesAlsoDriveRaisesGeneralEvent12) {
    open(output(1, "ZT432", "action r1a:on\n") + output(2, "ZT416", "action relay:on\n"));
    struct answer {
        int rc;
        int rules; // -1: not read, 0: no own rule drives it, 1: one does
    };
    answer next{0, 1};
    sink_.answer = [&](const alarm_out_sink::device_call_row &, void *param, void *) {
        auto *order = static_cast<vqxs_relay_order_t *>(param);
        order->rules_read = next.rules >= 0 ? 1 : 0;
        order->own_rules = next.rules > 0 ? 1 : 0;
        return next.rc;
    };
    const struct {
        uint32_t output;
        answer given;
        std::vector<int64_t> events; // +device raised, -device cleared
    } cases[] = {
        {1, {0, 1}, {9}},
        {1, {0, -1}, {}},                 // rules not read: still raised
        {1, {0, 0}, {-9}},
        {2, {0x30000025, 1}, {9}},        // refused, yet its own rules drive the relay
        {2, {0x30000025, -1}, {}},
        {2, {0x30000025, 0}, {-9}},
        {2, {0x20000002, -1}, {}},        // the device does not answer: nothing known
    };
    uint32_t alarm = 20;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.output) + " rc " + std::to_string(c.given.rc) + " rules " +
                     std::to_string(c.given.rules));
        next = c.given;
        sink_.general_events.clear();
        notify(c.output, VQXS_ALARM_NOTICE_ON, ++alarm);
        step();
        notify(c.output, VQXS_ALARM_NOTICE_OFF, alarm);
        step();
        EXPECT_EQ(sink_.general_events, c.events);
    }
}

TEST_F(AlarmOutRelay, APostponedOrSilentlyEndedAlarmNoLongerHoldsTheRelay) {
    open(output(1, "ZT432", "action r1a:on\n") + output(2, "ZT432", "action r2a:on\n"));
    notify(1, VQXS_ALARM_NOTICE_ON, 21);
    step();
    ASSERT_EQ(vqxs_alarm_out_stop(pool_, 0, 11, 21), 0);
    step();
    EXPECT_EQ(orders(), (std::vector<order>{{"ZT432", "r1a", 1, 21}, {"ZT432", "r1a", 0, 21}}));
}

// A ZT432 output on the ZT432 class against the module emulator (Modbus in UDP datagrams on
// loopback): each order is request 13's write of holding register 1001, relay 1 of port 1 set
// (bit 0) or reset (bit 1), and a pulsing output toggles it at its interval on the fake clock
// until the alarm ends.
class AlarmOutRelayZT432 : public AlarmOutRelay {
  protected:
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }
    void SetUp() override {
        AlarmOutRelay::SetUp();
        module_.format = 7;
        module_.clock = 1700000000;
        module_.inputs.assign(8, 0);
        ASSERT_EQ(0, server_.start_udp()) << server_.slave().error();
        path_ = "inet:127.0.0.1/" + std::to_string(server_.port());
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        cfg_init(&device_tree_);
        comm_device_init(&line_);
        ASSERT_EQ(0, comm_device_create(&line_, path_.c_str()));
        device_ = std::make_unique<vqxs::device>(zt432_device_query, 9, nullptr, nullptr,
                                                 nullptr, "Panel", "ZT432");
        vqxs_device_attach_t attach{};
        attach.comm = &line_;
        attach.queue = &queue_;
        attach.node = &node_;
        device_->attach(&attach);
        vqxs_device_config_t config{"ZT432", &device_tree_, "device/1", &line_, path_.c_str()};
        ASSERT_EQ(device_->query(VQXS_QUERY_CONFIG, &config), 0);
        ASSERT_EQ(0, comm_device_open(&line_, path_.c_str(), 0));
        opened_ = true;
        vqxs_device_poll_t poll{};
        poll.queue = &queue_;
        poll.node = &node_;
        poll.comm = &line_;
        vqxs_device_request_init(&poll.request, device_.get(), 0, nullptr, nullptr);
        ASSERT_EQ(device_->query(VQXS_QUERY_POLL, &poll), 0);
        // The outputs' device calls reach the class as the manager hands them over.
        sink_.answer = [this](const alarm_out_sink::device_call_row &row, void *param1,
                              void *param2) {
            vqxs_device_request_t request{};
            vqxs_device_request_init(&request, device_.get(), row.code, param1, param2);
            return device_->query(VQXS_QUERY_CALL, &request);
        };
    }
    void TearDown() override {
        AlarmOutRelay::TearDown();
        if (device_ != nullptr) device_->close_driver();
        device_.reset();
        if (opened_) comm_device_destroy(&line_);
        cfg_destroy(&device_tree_);
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
    }
    // Register 1001 as the module holds it, and the writes it took so far.
    uint16_t relays() {
        std::lock_guard<std::mutex> g(module_.m);
        return module_.registers[1001];
    }
    int writes() { return module_.count(0x06) + module_.count(0x10); }

    zt432_emu::module module_;
    zt432_emu::server server_{module_};
    std::string path_;
    access_queue_t queue_{};
    access_request_t node_{};
    cfg_node_t device_tree_{};
    comm_device_t line_{};
    bool opened_ = false;
    std::unique_ptr<vqxs::device> device_;
};

TEST_F(AlarmOutRelayZT432, APulsingOutputTogglesItsRelayAtTheInterval) {
    open(output(1, "ZT432", "action r1a:on\npulse_mode 1\npulse_interval 2\n"));
    const int before = writes();
    notify(1, VQXS_ALARM_NOTICE_ON, 21);
    EXPECT_EQ(step(), 2000u);
    EXPECT_EQ(relays(), 0x01); // set
    sys_fake_clock_advance(1999);
    step();
    EXPECT_EQ(writes(), before + 1); // not yet
    const uint16_t expected[] = {0x02, 0x01, 0x02};
    for (uint16_t value : expected) {
        sys_fake_clock_advance(2000);
        step();
        EXPECT_EQ(relays(), value);
    }
    EXPECT_EQ(writes(), before + 4);
    // The alarm ends while the relay is reset: nothing to order, and no toggle after it.
    notify(1, VQXS_ALARM_NOTICE_OFF, 21);
    EXPECT_EQ(step(), UINT32_MAX);
    sys_fake_clock_advance(10000);
    step();
    EXPECT_EQ(writes(), before + 4);
    EXPECT_EQ(relays(), 0x02);
}

// An enabled alarm rule of the module whose output is the output's relay (code 1: relay 1 of
// port 1) drives it too: general event 12 for the module while the rule stays, cleared at the
// first order after the rule is gone; a rule of another relay (code 2) is no collision.
TEST_F(AlarmOutRelayZT432, AModuleRuleOnTheSameRelayRaisesGeneralEvent12) {
    open(output(1, "ZT432", "action r1a:on\n"));
    const struct {
        uint16_t rule5; // register 3020: rule 5's first word
        std::vector<int64_t> events;
    } cases[] = {
        {0x8002, {}},   // enabled, relay 2 of port 1
        {0x0001, {}},   // relay 1 of port 1, not enabled
        {0x8001, {9}},  // enabled, relay 1 of port 1
        {0x8001, {}},   // still: raised once
        {0x0000, {-9}}, // gone
    };
    uint32_t alarm = 21;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule5);
        {
            std::lock_guard<std::mutex> g(module_.m);
            module_.registers[3020] = c.rule5;
        }
        notify(1, VQXS_ALARM_NOTICE_ON, alarm);
        step();
        notify(1, VQXS_ALARM_NOTICE_OFF, alarm++);
        step();
        std::lock_guard<std::mutex> g(sink_.lock);
        EXPECT_EQ(sink_.general_events, c.events);
        sink_.general_events.clear();
    }
    EXPECT_EQ(relays(), 0x02);
}

} // namespace
