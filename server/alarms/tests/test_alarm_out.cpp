/*
 * Drives a pool of alarm outputs from configuration text to delivered e-mails and checks return
 * codes, retry and repeat times, message texts and recorded rows. Most of the flow is open,
 * vqxs_alarm_out_notify to queue a notice, then step(), which makes the attempts that are due and
 * returns the milliseconds to the next one, or UINT32_MAX when nothing waits. The clock is a fake
 * one, so waits pass only when a test advances it. The sink gathers what the pool's hooks report,
 * and the assertions read it. Successful sends go to a local SMTP catcher; the last test lets the
 * pool's own threads deliver.
 */
#include "alarms/alarm_out.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "alarms/email_smtp.h"
#include "common/sys/time.h"
#include "peers.h"
#include "alarm_out_fixture.h"
#include "smtp_catcher.h"

namespace {

using namespace alarm_out_test;

TEST_F(AlarmOut, OutputKindsAndSwitchedOffOutputs) {
    // Five sections, of which three count: 3 (e-mail), 4 (a pager, a type without support) and 5
    // (e-mail, switched off). The section named bez has no id, and the exec section comes too late
    // for id 3.
    open(email_output(3, 25) + "/alarm/out/4\ntype pager\nid 4\nname modem\n" +
         "/alarm/out/5\ntype email\nid 5\noff\nsmtp_host h\n/alarm/out/6\ntype email\nname bez\n" +
         "/alarm/out/7\ntype exec\nid 3\n");
    EXPECT_EQ(vqxs_alarm_out_count(pool_), 3u); // no id, and a repeated id, are skipped
    // The answer has three values: 1 for a supported type, 0 for a configured output of another
    // type, -1 for an unknown id. Testing it for non-zero would therefore take an unknown output
    // for a supported one.
    EXPECT_EQ(vqxs_alarm_out_is_supported(pool_, 3), 1);
    EXPECT_EQ(vqxs_alarm_out_is_supported(pool_, 4), 0);
    EXPECT_EQ(vqxs_alarm_out_is_supported(pool_, 9), -1);
    auto n = alarm_out_notice(VQXS_ALARM_NOTICE_TEST, 11, 0);
    // Each refusal has its own code: 50 for the unsupported type, 1 for the switched-off output
    // and 0x30000002 for an unknown id, which stop answers with too.
    EXPECT_EQ(vqxs_alarm_out_notify(pool_, 4, &n), 50);
    EXPECT_EQ(vqxs_alarm_out_notify(pool_, 5, &n), 1);
    EXPECT_EQ(vqxs_alarm_out_notify(pool_, 9, &n), 0x30000002);
    EXPECT_EQ(vqxs_alarm_out_stop(pool_, 9, 11, 0), 0x30000002);
    std::lock_guard<std::mutex> g(sink_.lock);
    // Output 3 alone is started; the pager and the switched-off output are counted but tell no
    // CREATE event.
    EXPECT_EQ(sink_.host_events, std::vector<int>{VQXS_ALARM_OUT_EVENT_CREATE});
}

TEST_F(AlarmOut, NoticeKeysReplaceAndTakeASection) {
    vqxs_alarm_notice_t n{};
    EXPECT_EQ(vqxs_alarm_notice_set_key(&n, "repeat", "5"), 0);
    // Setting a key that is already there overwrites its value and takes no second slot.
    EXPECT_EQ(vqxs_alarm_notice_set_key(&n, "repeat", "7"), 0);
    EXPECT_EQ(n.key_count, 1u);
    EXPECT_STREQ(vqxs_alarm_notice_key(&n, "repeat"), "7");
    // An empty name and one too long for its field, here 40 characters, are both refused with 87
    // instead of being cut.
    EXPECT_EQ(vqxs_alarm_notice_set_key(&n, "", "x"), 87);
    EXPECT_EQ(vqxs_alarm_notice_set_key(&n, std::string(40, 'k').c_str(), "x"), 87);
    // "repeat" already fills one slot, so counting from 1 adds exactly as many keys as are left.
    // The next new name then finds the table full and gets 8.
    for (int i = 1; i < VQXS_ALARM_NOTICE_KEYS_MAX; ++i)
        EXPECT_EQ(vqxs_alarm_notice_set_key(&n, ("k" + std::to_string(i)).c_str(), "v"), 0);
    EXPECT_EQ(vqxs_alarm_notice_set_key(&n, "one_more", "v"), 8);

    cfg_node_t t;
    cfg_init(&t);
    ASSERT_EQ(cfg_parse_text(&t, "/alarm/action/1/out_cfg/0\ncfg_id 3\nemail_subject Upał\n"
                                 "email_recipient a@vqx.test\n"),
              0);
    vqxs_alarm_notice_t m{};
    EXPECT_EQ(
        vqxs_alarm_notice_take_keys(&m, &t, cfg_find_node(&t, nullptr, "alarm/action/1/out_cfg/0")),
        0);
    // The section has three entries but two become keys: cfg_id is left out, and asking for it
    // gives null.
    EXPECT_EQ(m.key_count, 2u);
    EXPECT_STREQ(vqxs_alarm_notice_key(&m, "email_subject"), "Upał");
    EXPECT_EQ(vqxs_alarm_notice_key(&m, "cfg_id"), nullptr);
    cfg_destroy(&t);
}

TEST_F(AlarmOut, ConfigurationErrorsAreRecordedAsFailedSends) {
    const char *const cases[] = {"mode sendmail\n", "smtp_port 70000\n"};
    for (const char *extra : cases) {
        SCOPED_TRACE(extra);
        // The sink lives through both rounds, so the rows of the first must go before the second
        // counts its own.
        sink_.rows.clear();
        open(email_output(2, 25, extra));
        auto n = alarm_out_notice(VQXS_ALARM_NOTICE_ON, 11, 21);
        std::string subject;
        // The letter takes two bytes in UTF-8, so the subject is 100 bytes long. The row keeps 80
        // of them, which are 40 whole letters.
        for (int i = 0; i < 50; ++i)
            subject += "ł";
        vqxs_alarm_notice_set_key(&n, "email_subject", subject.c_str());
        ASSERT_EQ(vqxs_alarm_out_notify(pool_, 2, &n), 0);
        int attempts = 0;
        EXPECT_EQ(step(&attempts), UINT32_MAX); // no retry: it cannot help
        EXPECT_EQ(attempts, 1);
        ASSERT_EQ(sink_.rows.size(), 1u);
        EXPECT_EQ(sink_.rows[0].table, "Wysłane e-maile");
        EXPECT_EQ(sink_.rows[0].status, 0x30000009);
        // A failed attempt's row puts the error in front of the message body, and that part opens
        // with a bracket.
        EXPECT_EQ(sink_.rows[0].body.rfind("[", 0), 0u);
        // Texts are cut to their fields on a character boundary.
        EXPECT_EQ(sink_.rows[0].subject, subject.substr(0, 80));
        // The pool was opened on this tree, so it is closed first; both are then made again by
        // open in the next round.
        vqxs_alarm_out_pool_close(pool_);
        pool_ = nullptr;
        cfg_destroy(&tree_);
    }
}

TEST_F(AlarmOut, FailedSendIsRetriedAsConfiguredAndEachAttemptRecorded) {
    open(email_output(2, alarm_out_dead_port()));
    auto n = alarm_out_notice(VQXS_ALARM_NOTICE_TEST, 11, 0);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 2, &n), 0);
    EXPECT_EQ(step(), 60000u);
    // One millisecond short of the retry nothing may be sent. The count starts at -1, so the 0
    // read back was written by step and is not a leftover.
    sys_fake_clock_advance(59999);
    int attempts = -1;
    step(&attempts);
    EXPECT_EQ(attempts, 0);
    sys_fake_clock_advance(1);
    EXPECT_EQ(step(&attempts), 60000u);
    EXPECT_EQ(attempts, 1);
    sys_fake_clock_advance(60000);
    EXPECT_EQ(step(&attempts), UINT32_MAX); // the two retries are used up
    EXPECT_EQ(attempts, 1);
    ASSERT_EQ(sink_.rows.size(), 3u);
    for (auto &r : sink_.rows) {
        EXPECT_EQ(r.status, VQXS_EMAIL_TRANSFER_FAILED);
        EXPECT_EQ(r.recipient, "dyzurny@vqx.test");
        EXPECT_EQ(r.subject, "vqx: alarm");
        // npos is greater than 0 as well, so this check alone would also pass when the text is
        // missing; the next one rules that out.
        EXPECT_GT(r.body.find("] Serwer: demo"), 0u); // the error first, then the body
        EXPECT_NE(r.body.find("] Serwer: demo"), std::string::npos);
    }
    // Three attempts have two waits of 60000 ms between them, which makes 120 seconds from the
    // first to the last.
    EXPECT_EQ(sink_.rows[2].t_sent - sink_.rows[0].t_sent, 120);
    EXPECT_EQ(sink_.sent_calls, 3);
}

// Every attempt of a test notice is told to the tested hook with the output, the action, the
// requesting user and the real status; notices of alarms are not.
TEST_F(AlarmOut, TestAttemptsAreToldWithTheUserAndTheirStatus) {
    open(email_output(2, alarm_out_dead_port()));
    // The alarm's notice goes first to show that its failed attempt does not reach the tested
    // hook. The clock then stands still, so the second step deals with the test notice alone.
    auto on = alarm_out_notice(VQXS_ALARM_NOTICE_ON, 11, 21);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 2, &on), 0);
    step();
    EXPECT_TRUE(sink_.tests.empty());
    auto n = alarm_out_notice(VQXS_ALARM_NOTICE_TEST, 12, 0);
    snprintf(n.user, sizeof n.user, "anna");
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 2, &n), 0);
    step();
    ASSERT_EQ(sink_.tests.size(), 1u);
    EXPECT_EQ(sink_.tests[0].output, 2u);
    EXPECT_EQ(sink_.tests[0].action, "T za wysoka");
    EXPECT_EQ(sink_.tests[0].user, "anna");
    EXPECT_EQ(sink_.tests[0].status, VQXS_EMAIL_TRANSFER_FAILED);
    EXPECT_EQ(sink_.tests[0].name, "poczta2");
}

// Adds a local SMTP server to the fixture, for tests that need their mail accepted and want to
// read it back. Without the server's Python module the tests are skipped, not failed.
class AlarmOutCatcher : public AlarmOut {
  protected:
    void SetUp() override {
        // The check precedes the base SetUp, so a skipped test opens nothing. GoogleTest still
        // calls TearDown after a skip.
        if (!vqx_test::smtp_catcher::available()) GTEST_SKIP() << "python3 aiosmtpd missing";
        AlarmOut::SetUp();
        catcher_ = std::make_unique<vqx_test::smtp_catcher>();
        ASSERT_TRUE(catcher_->ok());
    }
    // Made only in SetUp, after the availability check, and new for each test, so message counts
    // start from zero.
    std::unique_ptr<vqx_test::smtp_catcher> catcher_;
};

TEST_F(AlarmOutCatcher, OnRepeatsWhileTheAlarmStaysOnThenOff) {
    open(email_output(2, catcher_->port(), "repeat 5\ndevice_id 0\n"));
    auto on = alarm_out_notice(VQXS_ALARM_NOTICE_ON, 11, 21);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 2, &on), 0);
    // "repeat" is in minutes while step answers in milliseconds: 5 * 60 * 1000 = 300000.
    EXPECT_EQ(step(), 300000u);
    ASSERT_TRUE(catcher_->wait_messages(1));
    sys_fake_clock_advance(300000);
    EXPECT_EQ(step(), 300000u);
    ASSERT_TRUE(catcher_->wait_messages(2));
    auto off = alarm_out_notice(VQXS_ALARM_NOTICE_OFF, 11, 21);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 2, &off), 0);
    EXPECT_EQ(step(), UINT32_MAX); // no more repeats
    ASSERT_TRUE(catcher_->wait_messages(3));
    // Two whole repeat periods pass, so a repeat that outlived the "off" notice would show up as
    // an attempt.
    sys_fake_clock_advance(600000);
    int attempts = -1;
    step(&attempts);
    EXPECT_EQ(attempts, 0);
    auto msgs = catcher_->messages();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_NE(vqx_test::smtp_body(msgs[0]).find("Zdarzenie: poczatek"), std::string::npos);
    EXPECT_NE(vqx_test::smtp_body(msgs[1]).find("Zdarzenie: poczatek"), std::string::npos);
    EXPECT_NE(vqx_test::smtp_body(msgs[2]).find("Zdarzenie: koniec"), std::string::npos);
    EXPECT_EQ(vqx_test::smtp_header(msgs[0], "Subject"), "vqx: alarm");
    EXPECT_EQ(vqx_test::smtp_header(msgs[0], "X-RcptTo"), "dyzurny@vqx.test");
    ASSERT_EQ(sink_.rows.size(), 3u);
    EXPECT_EQ(sink_.rows[0].status, 0);
    EXPECT_EQ(sink_.rows[0].t, 1700000000);
    EXPECT_EQ(sink_.rows[1].t_sent, 1700000300);
    // A sent message's row starts with the body itself, as there is no error to put before it.
    EXPECT_EQ(sink_.rows[2].body.rfind("Serwer: demo", 0), 0u);
}

TEST_F(AlarmOutCatcher, PerAlarmKeysOverrideTheOutputsDefaults) {
    open(email_output(2, catcher_->port(), "repeat 5\ndefault_subject Domyślny\n"));
    auto on = alarm_out_notice(VQXS_ALARM_NOTICE_ON, 11, 21);
    // Both recipients share one message: the semicolon list becomes the comma list of X-RcptTo,
    // while the row keeps the text as it was set.
    vqxs_alarm_notice_set_key(&on, "email_recipient", "a@vqx.test;b@vqx.test");
    vqxs_alarm_notice_set_key(&on, "email_subject", "Upał w hali");
    vqxs_alarm_notice_set_key(&on, "email_body", "Sprawdź wentylację.");
    // With this key the alarm's own body comes first, then an empty line and the default body. The
    // test notice below leaves it out and sends its own text alone.
    vqxs_alarm_notice_set_key(&on, "email_add_default_body", "1");
    vqxs_alarm_notice_set_key(&on, "repeat", "0"); // this alarm does not repeat
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 2, &on), 0);
    EXPECT_EQ(step(), UINT32_MAX);
    auto test = alarm_out_notice(VQXS_ALARM_NOTICE_TEST, 12, 0);
    vqxs_alarm_notice_set_key(&test, "email_body", "Tylko test");
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 2, &test), 0);
    step();
    ASSERT_TRUE(catcher_->wait_messages(2));
    auto msgs = catcher_->messages();
    EXPECT_EQ(vqx_test::smtp_header(msgs[0], "X-RcptTo"), "a@vqx.test, b@vqx.test");
    std::string body = vqx_test::smtp_body(msgs[0]);
    EXPECT_EQ(body.rfind("Sprawdź wentylację.\n\nSerwer: demo", 0), 0u) << body;
    EXPECT_EQ(vqx_test::smtp_body(msgs[1]).rfind("Tylko test\n", 0), 0u);
    ASSERT_EQ(sink_.rows.size(), 2u);
    EXPECT_EQ(sink_.rows[0].subject, "Upał w hali");
    EXPECT_EQ(sink_.rows[0].recipient, "a@vqx.test;b@vqx.test");
    EXPECT_EQ(sink_.rows[1].subject, "Domyślny");
}

// A device event's body is the text its class words for e-mail; the alarm's own body goes
// before it when the alarm asks for the default body too.
TEST_F(AlarmOutCatcher, ADeviceEventsBodyIsItsClasssText) {
    sink_.event_texts[VQXS_ALARM_TEXT_EMAIL] =
        "Serwer: demo\nUrzadzenie: ZT-416\nZdarzenie: zanik komunikacji";
    open(email_output(2, catcher_->port()));
    auto plain = alarm_out_device_notice(VQXS_ALARM_NOTICE_ON, 11, 21);
    auto own = alarm_out_device_notice(VQXS_ALARM_NOTICE_ON, 12, 22);
    vqxs_alarm_notice_set_key(&own, "email_body", "Sprawdź kabel.");
    vqxs_alarm_notice_set_key(&own, "email_add_default_body", "1");
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 2, &plain), 0);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 2, &own), 0);
    step();
    ASSERT_TRUE(catcher_->wait_messages(2));
    auto msgs = catcher_->messages();
    EXPECT_EQ(vqx_test::smtp_body(msgs[0]).rfind("Serwer: demo\nUrzadzenie: ZT-416\n", 0), 0u)
        << vqx_test::smtp_body(msgs[0]);
    EXPECT_EQ(vqx_test::smtp_body(msgs[1]).rfind("Sprawdź kabel.\n\nSerwer: demo\nUrzadzenie", 0),
              0u)
        << vqx_test::smtp_body(msgs[1]);
    ASSERT_EQ(sink_.rows.size(), 2u);
    // The class's text takes the place of the usual default body, so no line about a variable may
    // appear.
    EXPECT_EQ(sink_.rows[0].body.find("Zmienna: T"), std::string::npos);
}

TEST_F(AlarmOutCatcher, ResumedNotificationOnlyRepeatsAndStopEndsIt) {
    open(email_output(2, catcher_->port(), "repeat 10\n"));
    auto on = alarm_out_notice(VQXS_ALARM_NOTICE_ON, 11, 21);
    // With repeats 600 seconds apart and 240 already gone, 360 are left. The first step therefore
    // sends nothing and returns 360000.
    on.last_sent = int32_t(sys_time_now()) - 240; // sent 4 minutes before the restart
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 2, &on), 0);
    int attempts = -1;
    EXPECT_EQ(step(&attempts), 360000u);
    EXPECT_EQ(attempts, 0);
    sys_fake_clock_advance(360000);
    step(&attempts);
    EXPECT_EQ(attempts, 1);
    ASSERT_TRUE(catcher_->wait_messages(1));
    // Postponed: the repeats end without an "off" message.
    EXPECT_EQ(vqxs_alarm_out_stop(pool_, 0, 11, 0), 0);
    // Output number 0 was accepted, unlike the unknown 9 in the first test, and it ended the
    // repeats of output 2.
    EXPECT_EQ(step(), UINT32_MAX);
    EXPECT_EQ(catcher_->messages().size(), 1u);
}

// Works without the fixture, since here the pool runs its own threads and nobody steps it. The
// sink and the tree are declared before the pool is opened and are used until it is closed.
TEST(AlarmOutThreads, EachOutputDeliversOnItsOwnThread) {
    if (!vqx_test::smtp_catcher::available()) GTEST_SKIP() << "python3 aiosmtpd missing";
    vqx_test::smtp_catcher catcher;
    ASSERT_TRUE(catcher.ok());
    cfg_node_t tree;
    cfg_init(&tree);
    std::string text;
    for (uint32_t id : {1u, 2u}) {
        text += "/alarm/out/" + std::to_string(id) + "\ntype email\nid " + std::to_string(id) +
                "\nsmtp_host 127.0.0.1\nsmtp_port " + std::to_string(catcher.port()) +
                "\nfrom_email s@vqx.test\ndefault_recipient r" + std::to_string(id) + "@vqx.test\n";
    }
    ASSERT_EQ(cfg_parse_text(&tree, text.c_str()), 0);
    alarm_out_sink sink;
    vqxs_alarm_out_hooks_t h{};
    h.user = &sink;
    h.write_record = alarm_out_sink::write;
    h.host_event = alarm_out_sink::event;
    vqxs_alarm_out_pool_t *pool = nullptr;
    ASSERT_EQ(vqxs_alarm_out_pool_open(&pool, &tree, &h, nullptr), 0);
    EXPECT_EQ(vqxs_alarm_out_pool_step(pool, nullptr), 0); // threads do the work
    for (uint32_t id : {1u, 2u}) {
        auto n = alarm_out_notice(VQXS_ALARM_NOTICE_TEST, 11, 0);
        ASSERT_EQ(vqxs_alarm_out_notify(pool, id, &n), 0);
    }
    EXPECT_TRUE(catcher.wait_messages(2));
    // A message can reach the catcher before its row is written, so the rows are waited for
    // separately.
    EXPECT_TRUE(vqx_test::wait_until([&] { return sink.row_count() == 2; }));
    vqxs_alarm_out_pool_close(pool);
    cfg_destroy(&tree);
    std::lock_guard<std::mutex> g(sink.lock);
    // The two CREATE events come from the two outputs, while closing the pool adds a single STOP.
    // The list is therefore compared only after the close.
    EXPECT_EQ(sink.host_events,
              (std::vector<int>{VQXS_ALARM_OUT_EVENT_CREATE, VQXS_ALARM_OUT_EVENT_CREATE,
                                VQXS_ALARM_OUT_EVENT_STOP}));
}

} // namespace
