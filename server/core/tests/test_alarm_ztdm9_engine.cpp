// Alarm outputs on a ZT424 module end to end: an engine with a ZT424 on the module emulator
// (tests/peers/ztdm9_emu, UDP on loopback) and a variable action whose "ZT424SMS" output sends
// the alarm's text through the module. The module receives the SMS request with the number and
// the text when the alarm comes on, and again for the variable alarm test (command 24); a
// message the module answers as failed is logged as a failure, not as sent. Its "ZT424DOUT"
// output is refused by the class (the module's relay request has no known layout): logged
// once, and nothing reaches the module; while one of the module's own alarms drives the same
// digital output, the general action "Kolizja" is on (general event 12 for the module).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "alarm_engine.h"
#include "alarms/alarm_manager.h"
#include "alarms/alarm_out.h"
#include "engine_log.h"
#include "engine_site.h"
#include "vqx_test.h"
#include "ztdm9_emu.h"

namespace {

using bytes = std::vector<uint8_t>;

class AlarmZtdm9Engine : public engine_test::alarm_engine {
  protected:
    void SetUp() override {
        module_ = std::make_unique<ztdm9_emu::module>("ZT-424");
        module_->config[3] = bytes(924, 0); // block 3 of a ZT424 at level 20
        ztdm9_emu::status_answer a;
        a.mask = 1u | 2u;
        a.blocks = bytes(8, 0); // the state and fault words
        module_->status = {a};
        udp_ = std::make_unique<ztdm9_emu::udp_server>(*module_);
        ASSERT_TRUE(udp_->ok());
        path_ = "inet:127.0.0.1/" + std::to_string(udp_->port());
        const char *rows[][3] = {
            {"device/1", "type", "ZT424"},
            {"device/1", "name", "Mod"},
            {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "auto_log_read", "0"},
            {"device/1", "attempts", attempts_},
            {"device/1", "timeout", timeout_},
            {"alarm/out/1", "type", "ZT424SMS"},
            {"alarm/out/1", "id", "1"},
            {"alarm/out/1", "name", "sms"},
            {"alarm/out/1", "device_id", "5"},
            {"alarm/out/1", "default_action", "sms:+48999"},
            {"alarm/action/1/out_cfg/1", "action", "sms:+48123"},
            {"alarm/action/1/out_cfg/1", "text", "Goraco w hali"},
            {"alarm/out/2", "type", "ZT424DOUT"},
            {"alarm/out/2", "id", "2"},
            {"alarm/out/2", "name", "dout"},
            {"alarm/out/2", "device_id", "5"},
            {"alarm/out/2", "action", "dout1:on"},
            {"alarm/action/1/out_cfg/2", "cfg_id", "2"},
            {"alarm/action/2", "type", "general"},
            {"alarm/action/2", "alarm_name", "Kolizja"},
            {"alarm/action/2", "general_exceptions", all_but_collision().c_str()},
        };
        open(rows);
    }
    void TearDown() override {
        alarm_engine::TearDown();
        udp_.reset();
    }
    std::vector<bytes> sms_requests() {
        std::lock_guard<std::mutex> guard(module_->lock);
        return module_->sms_requests;
    }
    void set_module_state(uint8_t state) {
        std::lock_guard<std::mutex> guard(module_->lock);
        module_->sms_state = state;
    }
    // The recipient and text of an SMS request: {state, recipient (21), text (161), ...}.
    static std::string field(const bytes &request, size_t at, size_t size) {
        if (request.size() < at + size) return "short request";
        const char *p = reinterpret_cast<const char *>(request.data() + at);
        return std::string(p, strnlen(p, size));
    }
    // The module's whole configuration (blocks 0, 3, 4 and 5 of a ZT424 at level 20) with one
    // alarm on the outputs word `outputs`, alarming on; active or not.
    void set_module_alarm(uint16_t outputs, bool active) {
        bytes block4(763, 0);
        const size_t flags_at = 28 * 8 + 7; // 32-bit, big-endian: bit 0 alarming on
        block4[flags_at + 3] = 1;
        block4[flags_at + 4] = active ? 0x80 : 0x00; // alarm 1: control
        block4[flags_at + 8] = uint8_t(outputs >> 8);
        block4[flags_at + 9] = uint8_t(outputs);
        std::lock_guard<std::mutex> guard(module_->lock);
        module_->config[0] = bytes(102, 0);
        module_->config[4] = block4;
        module_->config[5] = bytes(1100, 0);
    }
    // Every general event but 12 is an exception of "Kolizja": it follows the collision alone
    // (the engine's start raises other general events).
    static const std::string &all_but_collision() {
        static const std::string list = [] {
            std::string l;
            for (int e = 0; e < VQXS_ALARM_GENERAL_KINDS; ++e)
                if (e != VQXS_ALARM_OUT_GENERAL_COLLISION) l += std::to_string(e) + ":";
            return l;
        }();
        return list;
    }
    // The general action's alarm variable (a byte), -1 while it is not there.
    int collision() {
        uint32_t word = 0;
        return engine_test::var_word(srv_, "alarm/Kolizja", &word) ? int(word & 0xFF) : -1;
    }
    std::unique_ptr<ztdm9_emu::module> module_;
    std::unique_ptr<ztdm9_emu::udp_server> udp_;
    std::string path_;
    const char *attempts_ = "0"; // the module's attempts per request (0: its default)
    const char *timeout_ = "0";  // the wait for each answer in ms (0: the 4 s of a UDP module)
};

TEST_F(AlarmZtdm9Engine, AnAlarmSendsItsTextThroughTheModuleAndATestSendsAgain) {
    engine_test::log_capture log(SYS_LOG_INFO);
    // T = 30.0: the alarm comes on and the module queues its SMS.
    ASSERT_EQ(set_t(300), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return sms_requests().size() == 1; }));
    bytes request = sms_requests()[0];
    EXPECT_EQ(request[0], 255);
    EXPECT_EQ(field(request, 1, 21), "+48123");
    EXPECT_EQ(field(request, 22, 161), "Goraco w hali");
    // The class followed it to "sent" before the output counted it.
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return log.peek().find("SMS sent to +48123") != std::string::npos; }));
    EXPECT_GE(module_->count(140), 1);

    // The operator's test of the action: one more SMS, whose failure the module answers.
    set_module_state(4);
    ASSERT_EQ(test_action(), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return sms_requests().size() >= 2; }));
    EXPECT_EQ(field(sms_requests()[1], 1, 21), "+48123");
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return log.peek().find("SMS to +48123 failed: failed (state 4)") != std::string::npos;
    })) << log.peek();
}

// An SMS the module keeps queued does not hold the engine's stop for its time-out: the closing
// output ends the class's wait, and the SMS is not taken as sent.
TEST_F(AlarmZtdm9Engine, AStuckModuleSmsEndsWithTheStop) {
    engine_test::log_capture log(SYS_LOG_INFO);
    set_module_state(1); // queued, never sent
    ASSERT_EQ(set_t(300), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return module_->count(140) >= 1; }));
    stop();
    // Ended by the stop, not timed out after twice the module's time-out: cancelled
    // (0x30000021) when the output closes between two polls, or the group's closing status
    // (0x30000020) when a poll was under way as the module's group closed.
    const std::string text = log.peek();
    EXPECT_TRUE(text.find("SMS to +48123 not sent (0x30000021)") != std::string::npos ||
                text.find("SMS to +48123 not sent (0x30000020)") != std::string::npos)
        << text;
    EXPECT_EQ(log.peek().find("SMS sent to +48123"), std::string::npos);
    EXPECT_EQ(log.peek().find("after 120 s"), std::string::npos);
}

TEST_F(AlarmZtdm9Engine, ADigitalOutputOrderIsRefusedOnceAndNeverReachesTheModule) {
    engine_test::log_capture log(SYS_LOG_INFO);
    const char *refused = "ZT424DOUT dout1 of device 5 not switched (0x30000025); said once";
    ASSERT_EQ(set_t(300), 0);
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return log.peek().find(refused) != std::string::npos; })) << log.peek();
    ASSERT_TRUE(vqx_test::wait_until([&] { return sms_requests().size() >= 1; }));
    // Off and on again (the SMS output tells both): the output orders twice more and says
    // nothing new.
    ASSERT_EQ(set_t(200), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return sms_requests().size() >= 2; }));
    ASSERT_EQ(set_t(300), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return sms_requests().size() >= 3; }));
    stop();
    const std::string text = log.text();
    EXPECT_EQ(text.find(refused), text.rfind(refused));
    EXPECT_EQ(module_->count(136), 0); // no relay request
}

// A module alarm on digital output 1 (bit 0 of its outputs word) makes the refused order raise
// general event 12 for the module; an order after that alarm is no longer active, or while an
// alarm drives another output only, clears it. Each step changes the module's configuration
// before the order and waits for the event to follow it, so every order reads the
// configuration of its own step.
TEST_F(AlarmZtdm9Engine, AModuleAlarmOnTheDigitalOutputRaisesGeneralEvent12UntilItIsGone) {
    ASSERT_TRUE(vqx_test::wait_until([&] { return collision() == 0; })) << collision();
    const struct {
        uint16_t outputs;
        bool active;
        uint16_t t; // T in tenths: above 25 degrees the action orders on, below it off
        int collision;
    } steps[] = {
        {0x0001, true, 300, 1},  // output 1 driven by the module too
        {0x0002, true, 200, 0},  // digital output 2 only
        {0x0001, true, 300, 1},  // output 1 again
        {0x0001, false, 200, 0}, // that alarm no longer active
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(std::to_string(step.outputs) + (step.active ? " active, T " : " off, T ") +
                     std::to_string(step.t));
        set_module_alarm(step.outputs, step.active);
        ASSERT_EQ(set_t(step.t), 0);
        ASSERT_TRUE(vqx_test::wait_until([&] { return collision() == step.collision; }))
            << collision();
    }
    stop();
    EXPECT_EQ(module_->count(136), 0); // no relay request
}

// A module that gives no answer while the order asks for its alarm rules: the output asks again
// until it answers, and general event 12 then follows what the rules do (it is not left at the
// word of the last order that got one). One attempt per request, waited for a second, keeps
// the silence short (the emulator on loopback answers within milliseconds when it answers).
class AlarmZtdm9EngineOneAttempt : public AlarmZtdm9Engine {
  protected:
    AlarmZtdm9EngineOneAttempt() {
        attempts_ = "1";
        timeout_ = "1000";
    }
};

TEST_F(AlarmZtdm9EngineOneAttempt, RulesTheModuleLeftUnansweredAreAskedForAgain) {
    engine_test::log_capture log(SYS_LOG_INFO);
    set_module_alarm(0x0001, true);
    ASSERT_TRUE(vqx_test::wait_until([&] { return collision() == 0; })) << collision();
    module_->absent = true;
    ASSERT_EQ(set_t(300), 0);
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            return log.peek().find("ZT424DOUT dout1 of device 5 not switched") !=
                   std::string::npos;
        },
        std::chrono::seconds(60)))
        << log.peek();
    EXPECT_EQ(collision(), 0); // the rules are not known yet
    module_->absent = false;
    ASSERT_TRUE(vqx_test::wait_until([&] { return collision() == 1; }, std::chrono::seconds(60)))
        << collision();
    stop();
    EXPECT_EQ(module_->count(136), 0); // no relay request
}

} // namespace
