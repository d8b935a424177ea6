// The GSM modem driver on a serial channel against the scripted AT responder on the other end
// of a socat pty pair: initialisation with the PIN, a PDU SMS, the SIM states that end the
// initialisation with a status word, and error answers named by the tables. The PIN never
// reaches the log, even with every trace category on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/comm/comm.h"
#include "common/log.h"
#include "gsm/gsm_modem.h"
#include "gsm/gsm_status.h"
#include "peers.h"
#include "pty_pair.h"
#include "vqx_test.h"
#include "gsm_test_calls.h"

namespace {

class GsmAtModemTest : public ::testing::Test,
                         public gsm_test_calls<GsmAtModemTest> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pair_.ok()) << pair_.error();
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, comm_register_standard_transports());
        modem_ = std::make_unique<vqx_test::child_process>(
            std::vector<std::string>{vqx_test::peer_program("at_modem"), pair_.first()});
        ASSERT_TRUE(modem_->ok());
        ASSERT_TRUE(modem_->wait_for_output("ready\n", 10000)) << modem_->output();
        comm_device_init(&dev_);
        path_ = "serial:" + pair_.second();
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_gsm_modem_driver));
        gsm_open_param_t param{&status_, GSM_MODEM_WAVECOM};
        dev_driver_open_t args{&dev_, path_.c_str(), &param};
        ASSERT_EQ(0, dev_gsm_modem_driver.open(ctx_, &args));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    }
    void TearDown() override {
        if (modem_) {
            modem_->write("quit\n");
            if (modem_->wait_exit(5000) < 0) modem_->kill();
        }
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, &dev_gsm_modem_driver);
        comm_device_destroy(&dev_);
        comm_device_library_cleanup();
    }
    // One script command to the responder; its answer up to "end" (or its one line).
    std::string script(const std::string &command, const char *last = "\n") {
        const size_t before = modem_->output().size();
        EXPECT_TRUE(modem_->write(command + "\n"));
        for (int i = 0; i < 200; ++i) {
            const std::string &out = modem_->output();
            const size_t end = out.find(last, before);
            if (end != std::string::npos) return out.substr(before, end - before);
            modem_->wait_for_output(std::string(1, '\x01'), 50);
        }
        return "(no answer)";
    }
  public:
    int run(dev_driver_request_t *r) {
        return dev_gsm_modem_driver.call(ctx_, r);
    }

  protected:

    vqx_test::pty_pair pair_;
    std::unique_ptr<vqx_test::child_process> modem_;
    comm_device_t dev_;
    std::string path_;
    void *ctx_ = nullptr;
    uint32_t status_ = 0xFFFF;
};

TEST_F(GsmAtModemTest, InitialisesWithPinAndSendsPduSms) {
    vqx_test::temp_dir dir("gsm-log");
    const std::string log_path = (dir.path() / "gsm.log").string();
    sys_log_t log;
    sys_log_init(&log);
    ASSERT_EQ(0, sys_log_open(&log, log_path.c_str(), nullptr));
    sys_log_set_level(&log, SYS_LOG_DEBUG);
    sys_log_set_default_first(&log);
    ASSERT_TRUE(sys_debug_trace_alloc());
    sys_debug_trace_set_all(1);

    ASSERT_EQ(script("pin 4321"), "ok");
    char pin[] = "4321";
    EXPECT_EQ(0, init(pin));
    EXPECT_EQ(status_, 0u);

    gsm_sms_t sms{};
    std::snprintf(sms.recipient, sizeof sms.recipient, "+48123");
    std::snprintf(sms.text, sizeof sms.text, "hellohello");
    sms.validity = 0xA7;
    gsm_sms_result_t result{99, 99};
    EXPECT_EQ(0, call<gsm_send_sms_request>(&sms, &result));
    EXPECT_EQ(result.status, 0u);
    EXPECT_EQ(result.reference, 1u);
    EXPECT_EQ(script("pdu"), "pdu 001100059184" "21F30000A70AE8329BFD4697D9EC37");

    const std::string commands = script("commands", "end\n");
    for (const char *c : {"cmd AT\n", "cmd ATE0\n", "cmd AT+CMEE=1\n", "cmd AT+CGMI\n",
                          "cmd AT+CPIN?\n", "cmd AT+CPIN=\"4321\"\n", "cmd AT+CMGF=0\n",
                          "cmd AT+CMGS=20\n"})
        EXPECT_NE(commands.find(c), std::string::npos) << c << " in\n" << commands;

    sys_debug_trace_free();
    sys_log_set_default_first(nullptr);
    sys_log_close(&log);
    const std::string text = vqx_test::read_file(log_path);
    EXPECT_NE(text.find("SIM PIN accepted"), std::string::npos) << text;
    EXPECT_NE(text.find("tx: AT+CPIN=***"), std::string::npos) << text;
    EXPECT_EQ(text.find("4321"), std::string::npos) << text;
}

// What a handset shows of the SMS texts: the responder decodes the user data of the PDU with
// the default alphabet and reports the septet count and the text.
TEST_F(GsmAtModemTest, SmsTextReachesTheHandsetInTheDefaultAlphabet) {
    EXPECT_EQ(0, init(nullptr));
    EXPECT_EQ(status_, 0u);
    const std::string x158(158, 'x');
    struct {
        std::string text;  // as the system holds it (UTF-8)
        std::string shown; // septets, then what the handset shows
    } cases[] = {
        {"Czujnik_1 > 20°C", "16 Czujnik_1 > 20'C"},
        {"user@host $5 #2 ¤", "17 user@host $5 #2 ¤"},
        // The extension table: the escape and the character's septet, two septets each.
        {"{A}", "5 {A}"},
        {"[1]~\\^|€", "15 [1]~\\^|€"},
        {"é ü Ä £ ß Δ ¿¡ §", "16 é ü Ä £ ß Δ ¿¡ §"},
        {"a\nb", "3 a\\nb"},
        // Polish letters become their base letters.
        {"Zażółć gęślą jaźń", "17 Zazolc gesla jazn"},
        // Outside the alphabet: one '?' for a character of several bytes, and one for each
        // byte that is no UTF-8.
        {"日本 ok", "5 ?? ok"},
        {"a`b\tc ç", "7 a?b?c ?"},
        {"a\xFF" "b\xC4", "4 a?b?"},
        // 160 septets at most; a character that does not fit whole is left out.
        {x158 + "{}", "160 " + x158 + "{"},
        {x158 + "x{", "159 " + x158 + "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        gsm_sms_t sms{};
        std::snprintf(sms.recipient, sizeof sms.recipient, "+48123");
        ASSERT_LT(c.text.size(), sizeof sms.text);
        std::memcpy(sms.text, c.text.data(), c.text.size());
        sms.validity = 0xA7;
        gsm_sms_result_t result{99, 99};
        // The responder refuses a PDU whose octets are not the announced count.
        EXPECT_EQ(0, call<gsm_send_sms_request>(&sms, &result));
        EXPECT_EQ(result.status, 0u);
        EXPECT_EQ(script("text"), "text " + c.shown);
    }
}

TEST_F(GsmAtModemTest, SimStatesEndTheInitialisationWithTheirWords) {
    struct {
        const char *setup;
        const char *pin;
        uint32_t word;
        const char *text;
    } cases[] = {
        {"pin 4321", "", 0x600B, "SIM_PIN_REQUIRED"},
        {"pin 4321", "1111", 0x63E9, "INVALID_PIN"},
        {"cpin SIM PUK", "", 0x600C, "SIM_PUK_REQUIRED"},
        {"cpin BLOCKED", "", 0x63E8, "SIM_BLOCKED"},
        {"cpin INSERT CARD", "", 0x600A, "SIM_NOT_INSERTED"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(script(c.setup), "ok") << c.setup;
        std::string pin = c.pin;
        status_ = 0xFFFF;
        EXPECT_EQ(0, init(pin.data())) << c.setup;
        EXPECT_EQ(status_, c.word) << c.setup;
        EXPECT_STREQ(gsm_status_text(status_), c.text) << c.setup;
        ASSERT_EQ(script("cpin "), "ok");
    }
}

TEST_F(GsmAtModemTest, SierraModemWaitsForItsSmsCentreAfterThePin) {
    ASSERT_EQ(script("identity Sierra Wireless|Q2686|R7.45|351234567890123"), "ok");
    ASSERT_EQ(script("pin 4321"), "ok");
    ASSERT_EQ(script("reply AT+CSCA?=+CMS ERROR: 330"), "ok");
    char pin[] = "4321";
    EXPECT_EQ(0, init(pin));
    EXPECT_EQ(status_, 0u);
    EXPECT_EQ(static_cast<gsm_ctx_t *>(ctx_)->family, uint32_t(GSM_FAMILY_SIERRA));
    const std::string commands = script("commands", "end\n");
    const size_t first = commands.find("cmd AT+CSCA?\n");
    ASSERT_NE(first, std::string::npos) << commands;
    EXPECT_NE(commands.find("cmd AT+CSCA?\n", first + 1), std::string::npos) << commands;
    EXPECT_NE(commands.find("cmd AT+COPS=3,0\n"), std::string::npos) << commands;
}

TEST_F(GsmAtModemTest, ErrorAnswersAreNamedByTheTables) {
    struct {
        const char *reply;
        const char *text;
    } cases[] = {
        {"reply AT+CSQ=+CME ERROR: 30", "NO_NETWORK_SERVICE"},
        {"reply AT+CSQ=+CMS ERROR: 330", "SMSC_ADDRESS_UNKNOWN"},
        {"reply AT+CSQ=ERROR", "GENERIC_ERROR"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(script(c.reply), "ok");
        gsm_signal_t sig{};
        EXPECT_EQ(0, call<gsm_signal_request>(&sig)) << c.reply;
        EXPECT_STREQ(gsm_status_text(status_), c.text) << c.reply;
    }
    gsm_net_status_t st{};
    EXPECT_EQ(0, call<gsm_status_request>(&st));
    EXPECT_EQ(st.state, 1u);
    EXPECT_EQ(st.level, -73);
    EXPECT_STREQ(st.name, "Test Net");
}

} // namespace
