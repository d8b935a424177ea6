#include "alarms/out_sms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "alarm_out_fixture.h"
#include "common/sys/error.h"
#include "records/gsm_record.h"
#include "records/ztdm9_record.h"
#include "ztdp/ztdm9.h"

namespace {

using namespace alarm_out_test;

TEST(AlarmSmsNumbers, AnSmsActionGivesItsNumbersAndRefusesTheOthers) {
    using V = std::vector<std::string>;
    const struct {
        const char *action;
        int rc;
        V numbers, refused;
    } cases[] = {
        {"sms:+48111 222", 0, {"+48111", "222"}, {}},
        {"sms:  +48 12a3\t*100# ", 0, {"+48", "*100#"}, {"12a3"}},
        {"sms:48\"1;AT", 0, {}, {"48\"1;AT"}},
        {"sms:123456789012345678901", 0, {}, {"123456789012345678901"}},
        {"sms:", 0, {}, {}},
        {"tel:+48111", SYS_ERROR_INVALID_PARAMETER, {}, {}},
        {"", SYS_ERROR_INVALID_PARAMETER, {}, {}},
    };
    for (const auto &c : cases) {
        V numbers{"stale"}, refused{"stale"};
        EXPECT_EQ(vqxs_alarm_sms_numbers(c.action, &numbers, &refused), c.rc) << c.action;
        EXPECT_EQ(numbers, c.numbers) << c.action;
        EXPECT_EQ(refused, c.refused) << c.action;
    }
    EXPECT_EQ(vqxs_alarm_sms_numbers(nullptr, nullptr, nullptr), SYS_ERROR_INVALID_PARAMETER);
}

// GSM outputs on a fake device: what each SMS request carried.
class AlarmOutSms : public AlarmOut {
  protected:
    static std::string output(const std::string &extra) {
        return "/alarm/out/5\ntype GSM\nid 5\nname modem\ndevice_id 7\n"
               "default_action \"sms:+48111 +48222\"\n" +
               extra;
    }
    struct sms_row {
        std::string recipient, text;
    };
    std::vector<sms_row> sent() {
        return device_calls<vqxc_gsm_sms_t, sms_row>(
            7, uint32_t(VQXC_GSM_FUNC_SMS),
            [](const alarm_out_sink::device_call_row &c, const vqxc_gsm_sms_t &sms) {
                EXPECT_EQ(c.type, "GSM");
                EXPECT_EQ(sms.record, 1);
                return sms_row{sms.recipient, sms.text};
            });
    }
    std::vector<int> told() {
        std::lock_guard<std::mutex> g(sink_.lock);
        std::vector<int> v;
        for (auto &o : sink_.outcomes)
            v.push_back(o.status);
        sink_.outcomes.clear();
        return v;
    }
};

TEST_F(AlarmOutSms, EveryNumberGetsTheAlarmsTextOrItsOwn) {
    open(output(""));
    auto n = alarm_out_notice(VQXS_ALARM_NOTICE_ON, 11, 21);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 5, &n), 0);
    step();
    auto rows = sent();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].recipient, "+48111");
    EXPECT_EQ(rows[1].recipient, "+48222");
    EXPECT_EQ(rows[0].text, n.text);
    // The alarm's own numbers and text, the description after it, cut to 160 bytes on a
    // character boundary.
    auto own = alarm_out_notice(VQXS_ALARM_NOTICE_TEST, 11, 0);
    std::string text;
    for (int i = 0; i < 80; ++i)
        text += "ł";
    vqxs_alarm_notice_set_key(&own, "action", "sms:600100200 60a 700");
    vqxs_alarm_notice_set_key(&own, "text", ("x" + text).c_str());
    vqxs_alarm_notice_set_key(&own, "add_default_text", "1");
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 5, &own), 0);
    step();
    rows = sent();
    ASSERT_EQ(rows.size(), 2u); // "60a" never reaches the device
    EXPECT_EQ(rows[0].recipient, "600100200");
    EXPECT_EQ(rows[1].recipient, "700");
    EXPECT_EQ(rows[0].text, "x" + text.substr(0, 158));
    own.text[0] = '\0';
    vqxs_alarm_notice_set_key(&own, "text", "Pompa stoi");
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 5, &own), 0);
    step();
    rows = sent();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, "Pompa stoi");
    told();
}

// A device event's alarm is worded by the device's class for SMS (kind 4), behind the own
// text when "add_default_text" asks; another alarm keeps the notice's description.
TEST_F(AlarmOutSms, ADeviceEventIsWordedByItsClass) {
    sink_.event_texts[VQXS_ALARM_TEXT_SMS] = "Lab: Piec: zanik komunikacji";
    open(output(""));
    auto n = alarm_out_device_notice(VQXS_ALARM_NOTICE_ON, 11, 21);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 5, &n), 0);
    step();
    auto own = n;
    vqxs_alarm_notice_set_key(&own, "text", "Piec");
    vqxs_alarm_notice_set_key(&own, "add_default_text", "1");
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 5, &own), 0);
    step();
    auto plain = alarm_out_notice(VQXS_ALARM_NOTICE_ON, 12, 22);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 5, &plain), 0);
    step();
    auto rows = sent();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].text, "Lab: Piec: zanik komunikacji");
    EXPECT_EQ(rows[2].text, "Piec\nLab: Piec: zanik komunikacji");
    EXPECT_EQ(rows[4].text, plain.text);
    EXPECT_EQ(sink_.text_kinds, (std::vector<int>{VQXS_ALARM_TEXT_SMS, VQXS_ALARM_TEXT_SMS}));
    told();
}

TEST_F(AlarmOutSms, SendMaxCountLimitsTheMessagesOfTwoMinutesAndRepeatSendsAgain) {
    open(output("send_max_count 3\nrepeat 1\n"));
    auto n = alarm_out_notice(VQXS_ALARM_NOTICE_ON, 11, 21);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 5, &n), 0);
    step();
    EXPECT_EQ(sent().size(), 2u);
    EXPECT_EQ(told(), (std::vector<int>{0, 0}));
    // The repeat a minute later: one more fits the three of two minutes.
    sys_fake_clock_advance(60000);
    step();
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_EQ(told(), (std::vector<int>{0, SYS_ERROR_BUSY}));
    // Two minutes after the first ones, they no longer count.
    vqxs_alarm_out_stop(pool_, 5, 11, 21);
    sys_fake_clock_advance(60000);
    auto again = alarm_out_notice(VQXS_ALARM_NOTICE_TEST, 12, 0);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 5, &again), 0);
    step();
    EXPECT_EQ(sent().size(), 2u);
}

TEST_F(AlarmOutSms, TheDevicesAnswerIsTheResultAndAMissingDeviceIsFlagged) {
    open(output(""));
    // The class's answer for a "+CMS ERROR" status word.
    sink_.answer = [](const alarm_out_sink::device_call_row &row, void *, void *word) {
        vqxc_gsm_sms_t sms{};
        memcpy(&sms, row.param1.data(), sizeof sms);
        if (strcmp(sms.recipient, "+48222") != 0) return 0;
        *static_cast<uint32_t *>(word) = 0x7130;
        return 0x30000130;
    };
    auto n = alarm_out_notice(VQXS_ALARM_NOTICE_TEST, 11, 0);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 5, &n), 0);
    EXPECT_EQ(step(), 60000u); // retried as configured
    EXPECT_EQ(told(), (std::vector<int>{0, 0x30000130}));
    EXPECT_EQ(sink_.statuses(), std::vector<int>{0x30000130});
    vqxs_alarm_out_stop(pool_, 5, 11, 0);
    sink_.answer = [](const alarm_out_sink::device_call_row &, void *, void *) {
        return int(SYS_E_INVALID_DEVICE);
    };
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 5, &n), 0);
    step();
    EXPECT_EQ(told(), (std::vector<int>{SYS_E_INVALID_DEVICE, SYS_E_INVALID_DEVICE}));
}

// A report refused by a modem that is not set up yet goes again as soon as the modem says it is
// ready, not after the retry delay: also when it became ready while the refused attempt ran.
// Outputs through another device keep their wait.
TEST_F(AlarmOutSms, AReadyModemTakesTheWaitingRetryAtOnce) {
    open(output("") + "/alarm/out/6\ntype GSM\nid 6\nname other\ndevice_id 8\n"
                      "default_action sms:+48333\n");
    bool ready = false, ready_while_sending = false;
    sink_.answer = [&](const alarm_out_sink::device_call_row &row, void *, void *) {
        if (row.device_id == 7 && !ready && ready_while_sending) {
            ready = true;
            EXPECT_EQ(vqxs_alarm_out_device_ready(pool_, 7), 0);
            return 0x30000130;
        }
        return ready ? 0 : 0x30000130;
    };
    auto calls = [&](int32_t device) {
        std::lock_guard<std::mutex> g(sink_.lock);
        return std::count_if(sink_.device_calls.begin(), sink_.device_calls.end(),
                             [device](const auto &c) { return c.device_id == device; });
    };
    const int F = 0x30000130;
    auto n = alarm_out_notice(VQXS_ALARM_NOTICE_REPORT, 11, 0);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 5, &n), 0);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 6, &n), 0);
    EXPECT_EQ(step(), 60000u);
    EXPECT_EQ(calls(7), 2);
    EXPECT_EQ(calls(8), 1);
    EXPECT_EQ(sink_.statuses(), (std::vector<int>{F, F}));

    // Ready: output 5's retry goes without the clock moving; output 6 still waits its minute.
    ready = true;
    ASSERT_EQ(vqxs_alarm_out_device_ready(pool_, 7), 0);
    EXPECT_EQ(step(), 60000u);
    EXPECT_EQ(calls(7), 4);
    EXPECT_EQ(calls(8), 1);
    EXPECT_EQ(sink_.statuses(), (std::vector<int>{F, F, 0}));

    // Ready while the refused attempt ran: the retry is due at once and goes in the same step.
    vqxs_alarm_out_stop(pool_, 0, 11, 0);
    ready = false;
    ready_while_sending = true;
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 5, &n), 0);
    EXPECT_EQ(step(), UINT32_MAX);
    EXPECT_EQ(calls(7), 8);
    EXPECT_EQ(calls(8), 1);
    EXPECT_EQ(sink_.statuses(), (std::vector<int>{F, F, 0, F, 0}));
    EXPECT_EQ(vqxs_alarm_out_device_ready(nullptr, 7), SYS_ERROR_INVALID_PARAMETER);
}

// What the alarm manager's pending notices rely on: a notice queued with a pending id is
// settled once, when its first delivery ends for good, never for a repeat, and not at all when
// the pool closes before it ended; each number delivered is told; numbers delivered before a
// restart are skipped.
TEST_F(AlarmOutSms, ANoticeIsSettledOnceWhenItsFirstDeliveryEnds) {
    const int F = 0x30000130;
    struct settle_case {
        const char *name;
        uint8_t kind;
        uint32_t delivered_mask;
        std::vector<int> answers;    // the device's answer to each call, in order
        uint64_t run_ms;             // the fake time stepped through after the notice
        size_t calls;                // the SMS requests made
        std::vector<int> settled;    // the statuses the settled hook was told of
        std::vector<uint32_t> parts; // the numbers told delivered
    };
    const settle_case cases[] = {
        {"delivered to both numbers", VQXS_ALARM_NOTICE_REPORT, 0, {0, 0}, 0, 2, {0}, {0, 1}},
        {"the first number went before a restart", VQXS_ALARM_NOTICE_REPORT, 1, {0}, 0, 1, {0},
         {1}},
        {"failed, then its retries failed too", VQXS_ALARM_NOTICE_REPORT, 0, {F, F, F, F, F, F},
         130000, 6, {F}, {}},
        {"the pool closes while it waits for its retry", VQXS_ALARM_NOTICE_REPORT, 0, {F, F},
         30000, 2, {}, {}},
        {"an alarm's repeat is no first delivery", VQXS_ALARM_NOTICE_ON, 0, {0, 0, 0, 0}, 60000, 4,
         {0}, {0, 1, 0, 1}},
    };
    for (const settle_case &c : cases) {
        SCOPED_TRACE(c.name);
        sys_fake_clock_remove();
        sys_fake_clock_install(1000, 1700000000, 0);
        sink_.settled.clear();
        sink_.parts.clear();
        sink_.device_calls.clear();
        size_t call = 0;
        sink_.answer = [&](const alarm_out_sink::device_call_row &, void *, void *) {
            return call < c.answers.size() ? c.answers[call++] : 0;
        };
        open(output("repeat 1\n"));
        auto n = alarm_out_notice(c.kind, 11, 4);
        n.pending_id = 77;
        n.delivered_mask = c.delivered_mask;
        ASSERT_EQ(vqxs_alarm_out_notify(pool_, 5, &n), 0);
        step();
        for (uint64_t t = 0; t < c.run_ms; t += 10000) {
            sys_fake_clock_advance(10000);
            step();
        }
        EXPECT_EQ(sent().size(), c.calls);
        vqxs_alarm_out_pool_close(pool_);
        pool_ = nullptr;
        cfg_destroy(&tree_);
        std::vector<int> settled;
        for (const auto &[id, status] : sink_.settled) {
            EXPECT_EQ(id, 77u);
            settled.push_back(status);
        }
        EXPECT_EQ(settled, c.settled);
        std::vector<uint32_t> parts;
        for (const auto &[id, index] : sink_.parts)
            parts.push_back(index);
        EXPECT_EQ(parts, c.parts);
    }
}

TEST_F(AlarmOutSms, ANoticeWithoutAnyValidNumberIsAConfigurationError) {
    open(output(""));
    auto n = alarm_out_notice(VQXS_ALARM_NOTICE_TEST, 11, 0);
    vqxs_alarm_notice_set_key(&n, "action", "sms:+48 1 x");
    vqxs_alarm_notice_set_key(&n, "action", "sms:abc");
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 5, &n), 0);
    EXPECT_EQ(step(), UINT32_MAX); // no retry
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(told(), (std::vector<int>{SYS_ERROR_INVALID_PARAMETER, 0x30000009}));
}

// A ZT424 module's SMS: one call of the class, which follows the message and answers its final
// state, or fails when it stayed pending.
TEST_F(AlarmOutSms, AModulesSmsIsSentOnlyWhenItsFinalStateIsSent) {
    open("/alarm/out/8\ntype ZT424SMS\nid 8\ndevice_id 7\ndefault_action sms:+48111\n");
    const struct {
        int rc;           // the class's answer
        uint32_t state;   // the final state it answered
        int status;
    } cases[] = {
        {0, 3, 0},
        {0, 4, 0x30000016}, // "failed"
        {0, 7, 0x30000016}, // "no recipient"
        {0x30000012, 1, 0x30000012}, // still waiting at twice the time-out
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        size_t calls = 0;
        sink_.answer = [&](const alarm_out_sink::device_call_row &row, void *param1,
                           void *param2) {
            auto *sms = static_cast<vqxs_ztdm9_sms_t *>(param1);
            EXPECT_EQ(row.type, "ZT424");
            EXPECT_EQ(row.code, 1003u);
            EXPECT_EQ(row.param1.size(), sizeof(vqxs_ztdm9_sms_t));
            EXPECT_STREQ(sms->recipient, "+48111");
            EXPECT_EQ(sms->state, 255);
            EXPECT_EQ(sms->timeout_s, 60u);
            EXPECT_NE(param2, nullptr);
            if (param2) static_cast<ztdm9_sms_reply_t *>(param2)->status = c.state;
            ++calls;
            return c.rc;
        };
        auto n = alarm_out_notice(VQXS_ALARM_NOTICE_TEST, 11, 0);
        ASSERT_EQ(vqxs_alarm_out_notify(pool_, 8, &n), 0);
        step();
        vqxs_alarm_out_stop(pool_, 8, 11, 0);
        EXPECT_EQ(calls, 1u);
        EXPECT_EQ(told(), std::vector<int>{c.status});
        std::lock_guard<std::mutex> g(sink_.lock);
        sink_.device_calls.clear();
    }
}

} // namespace
