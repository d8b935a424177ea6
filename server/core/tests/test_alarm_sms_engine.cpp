// SMS alarm outputs end to end: an engine with a GSM device on a socat pty pair (the scripted
// AT responder on the other end), a user variable and a variable action whose GSM output sends
// the alarm's text to the numbers of its "sms:" action. The modem gets its PIN, then "AT+CMGS"
// with the alarm's text when the alarm comes on; a number with a letter never reaches it; the
// variable alarm test (command 24) sends once more and records the test and its result with the
// asking user;
// after the stop "Wyslane SMS" and "Testy wyjsc alarmowych" hold the rows, as isql-fb shows.
// A periodical report's test (command 46) sends the report's text alone to the same output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "alarm_engine.h"
#include "alarms/active.h"
#include "common/sys/time.h"
#include "engine_series.h"
#include "at_modem_script.h"
#include "peers.h"
#include "pty_pair.h"
#include "smtp_catcher.h"
#include "vqx_test.h"

namespace {

class AlarmSmsEngine : public engine_test::alarm_engine {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(engine_test::at_modem_start(pty_, &modem_, &path_));
        const char *rows[][3] = {
            {"device/1", "type", "GSM"},
            {"device/1", "name", "Modem"},
            {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "pin", "4321"},
            {"device/1", "smsc", "+48601000310"},
            {"alarm/out/1", "type", "GSM"},
            {"alarm/out/1", "id", "1"},
            {"alarm/out/1", "name", "sms"},
            {"alarm/out/1", "device_id", "5"},
            {"alarm/out/1", "default_action", "sms:+48999"},
            {"alarm/action/1/out_cfg/1", "action", "sms:12a +48123"},
            {"alarm/action/1/out_cfg/1", "text", "Goraco w hali"},
            // A weekly report (not due within a test) with a sheet: its SMS carries no PDF.
            {"alarm/action/2", "type", "periodical_report"},
            {"alarm/action/2", "alarm_name", "Tygodniowy"},
            {"alarm/action/2", "periodical_report_interval", "168"},
            {"alarm/action/2", "periodical_report_sheet_id", "5"},
            {"alarm/action/2/out_cfg/1", "cfg_id", "1"},
        };
        open(rows);
    }
    void TearDown() override {
        alarm_engine::TearDown();
        engine_test::at_modem_stop(modem_);
    }
    std::string script(const std::string &command, const char *last = "\n") {
        return engine_test::at_modem_script(*modem_, command, last);
    }
    // The commands the modem received that begin with text.
    size_t commands_of(const std::string &text) {
        const std::string commands = script("commands", "end\n");
        const std::string line = "cmd " + text;
        size_t count = 0;
        for (size_t at = commands.find(line); at != std::string::npos;
             at = commands.find(line, at + 1))
            ++count;
        return count;
    }
    size_t sms_commands() { return commands_of("AT+CMGS="); }
    vqx_test::pty_pair pty_;
    std::unique_ptr<vqx_test::child_process> modem_;
    std::string path_;
};

TEST_F(AlarmSmsEngine, AnAlarmSendsItsTextAndATestSendsAgain) {
    // The modem is set up with its PIN before any SMS.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return script("commands", "end\n").find("cmd AT+CPIN=\"4321\"") != std::string::npos;
    })) << modem_->output();

    // T = 30.0: the alarm comes on and its SMS goes to the one valid number.
    ASSERT_EQ(set_t(300), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return sms_commands() == 1; })) << modem_->output();
    EXPECT_NE(script("text").find("Goraco w hali"), std::string::npos);
    // The PDU's address is +48123 in semi-octets; "12a" never reached the modem.
    EXPECT_NE(script("pdu").find("05918421F3"), std::string::npos);

    // The operator's test of the variable action: one more SMS, recorded with the user.
    ASSERT_EQ(test_action(), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return sms_commands() == 2; })) << modem_->output();
    EXPECT_EQ(script("commands", "end\n").find("12a"), std::string::npos);

    stop();
    // Both SMS are rows, also when they were sent within one second.
    const std::vector<std::string> sent =
        rows(9, "Wyslane SMS", "status || ';' || device_id || ';' || recipient || ';' || text");
    ASSERT_EQ(sent.size(), 2u);
    for (const std::string &row : sent)
        EXPECT_EQ(row, "0;5;+48123;Goraco w hali");
    // The test's request and the output's result, both with the asking user.
    std::vector<std::string> tests =
        rows(8, "Testy wyjsc alarmowych", "name || ';' || username || ';' || description");
    std::sort(tests.begin(), tests.end());
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(tests[0], "Goraco;anna;Test");
    EXPECT_EQ(tests[1], "Goraco;anna;Test wyjscia alarmowego: wykonany");
}

// The report's test sends its text, the active alarm's line included, cut to 160 characters.
TEST_F(AlarmSmsEngine, AReportTestSendsTheReportTextAlone) {
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return script("commands", "end\n").find("cmd AT+CPIN=\"4321\"") != std::string::npos;
    })) << modem_->output();
    ASSERT_EQ(set_t(300), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return sms_commands() == 1; })) << modem_->output();
    ASSERT_EQ(test_action(46, "Tygodniowy"), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return sms_commands() == 2; })) << modem_->output();
    EXPECT_NE(script("text").find("Raport okresowy: Tygodniowy"), std::string::npos);
    // The modem's default number: the report's output reference has no "action" of its own.
    EXPECT_NE(script("pdu").find("05918499F9"), std::string::npos) << script("pdu");
    stop();
    const std::vector<std::string> sent = rows(9, "Wyslane SMS", "recipient || ';' || text");
    ASSERT_EQ(sent.size(), 2u);
    const std::string &report = sent[1];
    EXPECT_EQ(report.rfind("+48999;Raport okresowy: Tygodniowy\n\nAlarmy:\nGoraco: ", 0), 0u)
        << report;
    EXPECT_LE(report.size() - 7, 160u);
    EXPECT_EQ(report.find("%PDF"), std::string::npos);
}

// A weekly report by e-mail. Three weeks missed while the engine was stopped give one report
// at the start; a restart right after it sends none again (the next message is the test's).
class AlarmReportRestartEngine : public engine_test::alarm_engine {
  protected:
    void SetUp() override {
        if (!vqx_test::smtp_catcher::available()) GTEST_SKIP() << "python3 aiosmtpd missing";
        catcher_ = std::make_unique<vqx_test::smtp_catcher>();
        ASSERT_TRUE(catcher_->ok());
        port_ = std::to_string(catcher_->port());
        const char *rows[][3] = {
            {"alarm/out/1", "type", "email"},
            {"alarm/out/1", "id", "1"},
            {"alarm/out/1", "name", "poczta"},
            {"alarm/out/1", "smtp_host", "127.0.0.1"},
            {"alarm/out/1", "smtp_port", port_.c_str()},
            {"alarm/out/1", "from_email", "serwer@vqx.test"},
            {"alarm/out/1", "default_recipient", "a@vqx.test"},
            {"alarm/action/2", "type", "periodical_report"},
            {"alarm/action/2", "alarm_name", "Tygodniowy"},
            {"alarm/action/2", "periodical_report_interval", "168"},
            {"alarm/action/2/out_cfg/1", "cfg_id", "1"},
        };
        open(rows);
    }
    std::unique_ptr<vqx_test::smtp_catcher> catcher_;
    std::string port_;
};

// The weekly report's kept times in "preport.dat": its runtime record, or one with action 0.
vqxs_alarm_runtime_t almgr_report_runtime(const std::filesystem::path &file) {
    for (const std::string &rec : vqx_test::cache_file_records(file, VQXS_ALARM_STATE_RECORD_SIZE)) {
        vqxs_alarm_runtime_t rt{};
        if (vqxs_alarm_state_decode_runtime(reinterpret_cast<const uint8_t *>(rec.data()), &rt) == 0 &&
            rt.action == 2)
            return rt;
    }
    return vqxs_alarm_runtime_t{};
}

// "preport.dat" holding only that runtime record.
void almgr_report_runtime_write(const std::filesystem::path &file, const vqxs_alarm_runtime_t &rt) {
    uint8_t rec[VQXS_ALARM_STATE_RECORD_SIZE];
    vqxs_alarm_state_encode_runtime(&rt, rec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const char version[2] = {char(VQXS_ALARM_STATE_VERSION >> 8),
                             char(VQXS_ALARM_STATE_VERSION & 0xFF)};
    out.write(version, 2);
    out.write(reinterpret_cast<const char *>(rec), sizeof rec);
}

TEST_F(AlarmReportRestartEngine, AMissedReportGoesOnceAfterTheStartAndNeverTwice) {
    stop();
    const std::filesystem::path file = home_.path(VQXS_PATH_CACHE) / "preport.dat";
    vqxs_alarm_runtime_t rt = almgr_report_runtime(file);
    ASSERT_EQ(rt.action, 2u);
    EXPECT_EQ(rt.last_note, 0u);
    const uint32_t last = sys_time_now() - 3 * 168 * 3600 - 60;
    rt.last_note = last;
    almgr_report_runtime_write(file, rt);
    ASSERT_NO_FATAL_FAILURE(reopen());
    ASSERT_TRUE(catcher_->wait_messages(1));
    stop();
    const uint32_t sent = almgr_report_runtime(file).last_note;
    EXPECT_GT(sent, last + 3 * 168 * 3600);
    ASSERT_NO_FATAL_FAILURE(reopen());
    ASSERT_EQ(test_action(46, "Tygodniowy"), 0);
    ASSERT_TRUE(catcher_->wait_messages(2));
    stop();
    const std::vector<std::string> msgs = catcher_->messages();
    EXPECT_EQ(msgs.size(), 2u);
    for (const std::string &m : msgs)
        EXPECT_NE(vqx_test::smtp_body(m).find("Raport okresowy: Tygodniowy"), std::string::npos);
    EXPECT_EQ(almgr_report_runtime(file).last_note, sent);
}

// The weekly report is due at the start, but the modem is not set up yet (the SIM locked again
// and the modem refusing its set-up): the SMS cannot go. Once the modem takes its set-up the
// report goes at once, well before the output's retry a minute later.
TEST_F(AlarmSmsEngine, AReportDueAtTheStartGoesAsSoonAsTheModemIsReady) {
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return script("commands", "end\n").find("cmd AT+CPIN=\"4321\"") != std::string::npos;
    })) << modem_->output();
    stop();
    const std::filesystem::path file = home_.path(VQXS_PATH_CACHE) / "preport.dat";
    vqxs_alarm_runtime_t rt = almgr_report_runtime(file);
    ASSERT_EQ(rt.action, 2u);
    rt.last_note = sys_time_now() - 168 * 3600 - 60;
    almgr_report_runtime_write(file, rt);
    ASSERT_EQ(script("pin 4321"), "ok");
    ASSERT_EQ(script("refuse AT+CMEE=1"), "ok");
    auto refusals = [&] { return commands_of("AT+CMEE=1"); };
    const size_t before = refusals();
    ASSERT_NO_FATAL_FAILURE(reopen());
    // Two set-ups refused: the engine has run its first rounds and tried the report.
    ASSERT_TRUE(vqx_test::wait_until([&] { return refusals() >= before + 2; })) << modem_->output();
    EXPECT_EQ(script("text"), "text none");
    ASSERT_EQ(script("accept AT+CMEE=1"), "ok");
    // The output's retry would come a minute after the refused attempt: well after this bound.
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return script("text").find("Raport okresowy: Tygodniowy") != std::string::npos; },
        std::chrono::seconds(30)))
        << modem_->output();
    stop();
    const std::vector<std::string> sent = rows(9, "Wyslane SMS", "status || ';' || recipient");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "0;+48999");
}

} // namespace
