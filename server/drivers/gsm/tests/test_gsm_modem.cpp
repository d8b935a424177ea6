// The GSM modem driver against the scripted fake channel on the fake clock: exchanges (echo,
// incoming SMS notices, prefixes, final OK), retries of garbled and missing answers, the busy
// retry window, identification, the status request and the SMS PDU.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "fake_channel.h"
#include "fake_channel_test.h"
#include "gsm/gsm_modem.h"
#include "gsm/gsm_status.h"
#include "gsm_test_calls.h"

namespace {

class GsmModemFakeTest : public vqx_test::fake_channel_test,
                         public gsm_test_calls<GsmModemFakeTest> {
  protected:
    void SetUp() override {
        sys_fake_clock_install(10000, 1700000000, 0);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, "fake:gsm"));
        ASSERT_EQ(0, comm_device_open(&dev_, "fake:gsm", 0));
        script_ = vqx_test::fake_channel_script("fake:gsm");
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_gsm_modem_driver));
        gsm_open_param_t param{&status_, GSM_MODEM_OTHER};
        dev_driver_open_t o{&dev_, "fake:gsm", &param};
        ASSERT_EQ(0, dev_gsm_modem_driver.open(ctx_, &o));
    }
    void TearDown() override {
        EXPECT_TRUE(script_->failures().empty()) << script_->report();
        driver_object_destroy(&ctx_, &dev_gsm_modem_driver);
        comm_device_destroy(&dev_);
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    // The modem's answer to one command: each line framed as the modem frames it.
    void modem(const std::string &command, std::initializer_list<std::string> lines) {
        script_->expect(command + "\r");
        std::string out;
        for (const std::string &l : lines) out += "\r\n" + l + "\r\n";
        script_->answer(out);
    }
  public:
    int run(dev_driver_request_t *r) {
        status_ = 0xFFFF;
        return dev_gsm_modem_driver.call(ctx_, r);
    }

  protected:
    gsm_ctx_t *ctx() { return static_cast<gsm_ctx_t *>(ctx_); }

    comm_device_t dev_;
    std::shared_ptr<vqx_test::fake_script> script_;
    void *ctx_ = nullptr;
    uint32_t status_ = 0;
};

TEST_F(GsmModemFakeTest, OpenGivesTheLineDefaults) {
    const auto controls = script_->controls();
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].code, uint32_t(COMM_CTL_SERIAL_DEFAULTS));
    uint32_t baud = 0;
    std::memcpy(&baud, controls[0].data.data(), sizeof baud);
    EXPECT_EQ(baud, 9600u);
}

TEST_F(GsmModemFakeTest, SignalSkipsEchoAndNoticesAndConvertsLevels) {
    struct {
        const char *answer;
        int level;
        unsigned errors;
    } cases[] = {{"+CSQ: 20,0", -73, 0}, {"+CSQ: 99,99", 0, 255}, {"+CSQ: 0,7", -113, 7}};
    for (const auto &c : cases) {
        script_->expect("AT+CSQ\r");
        script_->answer(std::string("AT+CSQ\r\r\n+CMT: ,22\r\n\r\n") + c.answer + "\r\n\r\nOK\r\n",
                        {3, 100});
        gsm_signal_t sig{};
        ASSERT_EQ(0, call<gsm_signal_request>(&sig)) << c.answer;
        EXPECT_EQ(sig.level, c.level) << c.answer;
        EXPECT_EQ(sig.bit_errors, c.errors) << c.answer;
        EXPECT_EQ(status_, 0u);
    }
    EXPECT_TRUE(script_->done());
}

TEST_F(GsmModemFakeTest, ErrorAnswerEndsWithItsWordAndResultZero) {
    modem("AT+CREG?", {"+CME ERROR: 10"});
    gsm_registration_t reg{};
    EXPECT_EQ(0, call<gsm_registration_request>(&reg));
    EXPECT_EQ(status_, 0x600Au);
    EXPECT_STREQ(gsm_status_text(status_), "SIM_NOT_INSERTED");
    EXPECT_TRUE(script_->done());
}

TEST_F(GsmModemFakeTest, GarbledAnswersAreRetriedThenReported) {
    for (int i = 0; i < 4; ++i) modem("AT+CREG?", {"GARBAGE"});
    const uint64_t start = sys_tick_ms();
    gsm_registration_t reg{};
    EXPECT_EQ(13, call<gsm_registration_request>(&reg));
    EXPECT_EQ(status_, 0xD002u);
    EXPECT_EQ(script_->flush_count(), 4);
    // Four data-error pauses and three pauses between attempts.
    EXPECT_EQ(sys_tick_ms() - start, 4 * 2000u + 3 * 1000u);
    EXPECT_TRUE(script_->done());
}

TEST_F(GsmModemFakeTest, SilentModemTimesOutAfterEveryAttempt) {
    for (int i = 0; i < 4; ++i) script_->expect("AT+CSQ\r").time_out();
    gsm_signal_t sig{};
    EXPECT_EQ(1460, call<gsm_signal_request>(&sig));
    EXPECT_EQ(script_->flush_count(), 4);
    EXPECT_TRUE(script_->done());
}

TEST_F(GsmModemFakeTest, BusySimIsAskedAgainForThirtySeconds) {
    // Answers at 0, 1, ..., 30 s after the start: the one at 30 s ends the exchange.
    for (int i = 0; i <= 30; ++i) modem("AT+CREG?", {"+CME ERROR: 14"});
    gsm_registration_t reg{};
    EXPECT_EQ(0, call<gsm_registration_request>(&reg));
    EXPECT_EQ(status_, 0xA00Eu);
    EXPECT_TRUE(script_->done());
}

TEST_F(GsmModemFakeTest, BusySimThatBecomesReadyAnswers) {
    modem("AT+CREG?", {"+CMS ERROR: 314"});
    modem("AT+CREG?", {"+CREG: 0,5", "OK"});
    gsm_registration_t reg{};
    EXPECT_EQ(0, call<gsm_registration_request>(&reg));
    EXPECT_EQ(status_, 0u);
    EXPECT_EQ(reg.state, 5u);
}

TEST_F(GsmModemFakeTest, IdentificationSetsTheFamily) {
    struct {
        const char *maker, *model, *revision, *serial;
        uint32_t family;
        const char *stored_model, *stored_serial;
    } cases[] = {
        {"SIEMENS", "M1", "R1", "1", GSM_FAMILY_SIEMENS_M1, "M1", "1"},
        {"ERICSSON", "6050102", "R1", "1", GSM_FAMILY_ERICSSON_GM12, "GM12 (6050102)", "1"},
        {"Motorola CE", "\"GSM900\",\"GSM1800\",\"MODEL=G20\"", "G208_G_0C.04.12R",
         ": \"123456789012345\"", GSM_FAMILY_MOTOROLA_G20, "MODEL G20 GSM900/GSM1800",
         "123456789012345"},
        {"Motorola CE", "\"GSM900\",\"GSM1800\",\"MODEL=G24\"", "R", "1", GSM_FAMILY_MOTOROLA_G24,
         "MODEL G24 GSM900/GSM1800", "1"},
        {"Motorola CE", "X99", "R", "1", 0, "X99", "1"},
        {"Sierra Wireless", "Q2686", "R", "1", GSM_FAMILY_SIERRA, "Q2686", "1"},
        {"Telit", "GE864", "R", "1", GSM_FAMILY_TELIT, "GE864", "1"},
        {"Acme", "A1", "R", "1", 0, "A1", "1"},
    };
    for (const auto &c : cases) {
        modem("AT+CGMI", {c.maker, "OK"});
        modem("AT+CGMM", {std::string("+CGMM: ") + c.model, "OK"});
        modem("AT+CGMR", {c.revision, "OK"});
        modem("AT+CGSN", {c.serial, "OK"});
        auto id = std::make_unique<gsm_identity_t>();
        ASSERT_EQ(0, call<gsm_identify_request>(id.get())) << c.maker << " " << c.model;
        EXPECT_EQ(ctx()->family, c.family) << c.model;
        EXPECT_STREQ(id->model, c.stored_model);
        EXPECT_STREQ(id->serial, c.stored_serial);
        EXPECT_EQ(ctx()->smsc_in_pdu, c.family != GSM_FAMILY_SIEMENS_M1);
        EXPECT_EQ(ctx()->no_prompt, std::strcmp(c.revision, "G208_G_0C.04.12R") == 0);
    }
    EXPECT_TRUE(script_->done());
}

TEST_F(GsmModemFakeTest, StatusClearsWhatAnUnregisteredModemReports) {
    struct {
        const char *creg, *cops;
        uint32_t state;
        int level;
        const char *name;
    } cases[] = {
        {"+CREG: 0,1", "+COPS: 0,0,\"Plus\"", 1, -73, "Plus"},
        {"+CREG: 0,2", "+COPS: 0,0,\"Plus\"", 2, 0, ""},
        {"+CREG: 0,5", "+COPS: 0", 4, 0, ""},
    };
    for (const auto &c : cases) {
        modem("AT+CREG?", {c.creg, "OK"});
        modem("AT+CSQ", {"+CSQ: 20,0", "OK"});
        modem("AT+COPS?", {c.cops, "OK"});
        gsm_net_status_t st{};
        ASSERT_EQ(0, call<gsm_status_request>(&st)) << c.creg;
        EXPECT_EQ(st.state, c.state) << c.creg;
        EXPECT_EQ(st.level, c.level) << c.creg;
        EXPECT_STREQ(st.name, c.name) << c.creg;
    }
}

TEST_F(GsmModemFakeTest, SmsCentreIsReadAndWritten) {
    modem("AT+CSCA?", {"+CSCA: \"+48601000310\",145", "OK"});
    gsm_smsc_t smsc{};
    ASSERT_EQ(0, call<gsm_smsc_request>(&smsc));
    EXPECT_STREQ(smsc.number, "+48601000310");
    EXPECT_EQ(smsc.type, 145u);

    modem("AT+CSCA=\"+48601000310\"", {"OK"});
    char number[] = "+48601000310";
    EXPECT_EQ(0, set_smsc(number));
    char empty[] = "";
    EXPECT_EQ(0, set_smsc(empty)); // nothing sent
    // Only '+' and digits reach the command line.
    for (const char *bad : {"+486\"\r\nATD123", "48 60", "+"}) {
        std::string copy = bad;
        EXPECT_EQ(87, set_smsc(copy.data())) << bad;
    }
    EXPECT_TRUE(script_->done());
}

TEST_F(GsmModemFakeTest, PukRefusalBecomesInvalidPuk) {
    modem("AT+CPIN=\"12345678\",\"1234\"", {"+CME ERROR: 16"});
    gsm_puk_t puk{"12345678", "1234"};
    EXPECT_EQ(0, call<gsm_puk_request>(&puk));
    EXPECT_EQ(status_, 0x63EAu);
    gsm_puk_t bad{"1234\"5", "1234"};
    EXPECT_EQ(87, call<gsm_puk_request>(&bad));
    EXPECT_TRUE(script_->done());
}

gsm_sms_t gsm_test_sms(const char *recipient, const char *text) {
    gsm_sms_t sms{};
    std::snprintf(sms.recipient, sizeof sms.recipient, "%s", recipient);
    std::snprintf(sms.text, sizeof sms.text, "%s", text);
    sms.validity = 0xA7;
    return sms;
}

TEST_F(GsmModemFakeTest, SmsIsSentAsPdu) {
    const std::string pdu = "0011000591" "8421F3" "0000A7" "0A" "E8329BFD4697D9EC37";
    script_->expect("AT+CMGS=20\r");
    script_->answer("\r\n> ");
    script_->expect(pdu + "\x1A");
    script_->answer("\r\n+CMGS: 7\r\n\r\nOK\r\n");
    gsm_sms_t sms = gsm_test_sms("+48123", "hellohello");
    gsm_sms_result_t result{99, 99};
    ASSERT_EQ(0, call<gsm_send_sms_request>(&sms, &result));
    EXPECT_EQ(result.status, 0u);
    EXPECT_EQ(result.reference, 7u);
    EXPECT_TRUE(script_->done());
}

TEST_F(GsmModemFakeTest, SmsRefusedByTheNetworkGivesItsWord) {
    script_->expect("AT+CMGS=20\r");
    script_->answer("\r\n> ");
    script_->expect("0011000591" "8421F3" "0000A7" "0A" "E8329BFD4697D9EC37" "\x1A");
    script_->answer("\r\n+CMS ERROR: 38\r\n");
    gsm_sms_t sms = gsm_test_sms("+48123", "hellohello");
    gsm_sms_result_t result{};
    EXPECT_EQ(0, call<gsm_send_sms_request>(&sms, &result));
    EXPECT_EQ(result.status, 0xB026u);
    EXPECT_EQ(status_, 0xB026u);
    EXPECT_STREQ(gsm_status_text(status_), "NETWORK_OUT_OF_ORDER");
}

TEST(GsmSmsPdu, EncodesCentreTextAndData) {
    gsm_sms_t sms = gsm_test_sms("+48123", "zażółć");
    std::snprintf(sms.smsc, sizeof sms.smsc, "+48601000310");
    std::string pdu;
    uint32_t octets = 0;
    ASSERT_EQ(0, gsm_sms_pdu(&sms, true, &pdu, &octets));
    // Polish letters go to their base letters: "zazolc".
    const std::string packed = gsm_pack_septets("zazolc");
    const std::string body = "1100" "05918421F3" "0000A7" "06" +
                             gsm_hex(reinterpret_cast<const uint8_t *>(packed.data()), packed.size());
    EXPECT_EQ(pdu, "07918406010013F0" + body);
    EXPECT_EQ(octets, body.size() / 2);

    ASSERT_EQ(0, gsm_sms_pdu(&sms, false, &pdu, &octets));
    EXPECT_EQ(pdu, body);

    gsm_sms_t data = gsm_test_sms("123", "");
    data.coding = GSM_SMS_DCS_8BIT;
    data.data_length = 3;
    data.data[0] = 0x00;
    data.data[1] = 0xFF;
    data.data[2] = 0x1A;
    ASSERT_EQ(0, gsm_sms_pdu(&data, true, &pdu, &octets));
    EXPECT_EQ(pdu, "00" "1100" "038121F3" "0004A7" "03" "00FF1A");

    data.data_length = 141;
    EXPECT_EQ(87, gsm_sms_pdu(&data, true, &pdu, &octets));
    gsm_sms_t bad = gsm_test_sms("+48\"123", "x");
    EXPECT_EQ(87, gsm_sms_pdu(&bad, true, &pdu, &octets));
    gsm_sms_t bad_centre = gsm_test_sms("+48123", "x");
    std::snprintf(bad_centre.smsc, sizeof bad_centre.smsc, "+48,1");
    EXPECT_EQ(87, gsm_sms_pdu(&bad_centre, true, &pdu, &octets));
}

TEST_F(GsmModemFakeTest, PowerByLinesAndCommand) {
    struct {
        uint32_t request, method, control;
        uint64_t pause;
    } cases[] = {
        {GSM_REQ_SWITCH_ON, GSM_POWER_DTR, COMM_CTL_DTR_SET, 5000},
        {GSM_REQ_SWITCH_ON, GSM_POWER_RTS, COMM_CTL_RTS_SET, 5000},
        {GSM_REQ_SWITCH_OFF, GSM_POWER_DTR, COMM_CTL_DTR_CLEAR, 5000},
        {GSM_REQ_SWITCH_OFF, GSM_POWER_RTS, COMM_CTL_RTS_CLEAR, 5000},
        {GSM_REQ_SWITCH_OFF, 7, 0, 0},
    };
    for (const auto &c : cases) {
        script_->control_answer(c.control, 0);
        const size_t controls = script_->controls().size();
        const int flushes = script_->flush_count();
        const uint64_t start = sys_tick_ms();
        uint32_t method = c.method;
        EXPECT_EQ(0, call(vqx_test::request_case{"switch", c.request, &method, sizeof method,
                                                    nullptr, 0}))
            << c.control;
        EXPECT_EQ(sys_tick_ms() - start, c.pause) << c.control;
        EXPECT_EQ(script_->flush_count(), flushes + 1) << c.control;
        if (c.control != 0) {
            ASSERT_EQ(script_->controls().size(), controls + 1);
            EXPECT_EQ(script_->controls().back().code, c.control);
        }
    }
    modem("AT+CFUN=1", {"OK"});
    uint32_t method = GSM_POWER_COMMAND;
    EXPECT_EQ(0, call<gsm_switch_on_request>(&method));
    script_->expect("AT+CFUN=0\r").time_out(); // one attempt of 1000 ms
    EXPECT_EQ(1460, call<gsm_switch_off_request>(&method));
    EXPECT_TRUE(script_->done());
}

// Records of other sizes, and a PIN, PUK or number text without its end inside its record, are
// refused (87) before a byte goes to the modem.
TEST_F(GsmModemFakeTest, RequestsOfOtherSizesAndUnendedTextsAreRefusedUnsent) {
    uint8_t byte = 1;
    uint32_t method = GSM_POWER_COMMAND;
    gsm_pin_t pin{};
    std::memcpy(pin, "123456789", sizeof pin); // no NUL inside
    gsm_identity_t identity{};
    gsm_text_t card{};
    gsm_registration_t reg{};
    char number[] = {'+', '4', '8'}; // without its NUL
    gsm_puk_t puk{};
    std::memcpy(puk.puk, "123456789", sizeof puk.puk);
    std::memcpy(puk.pin, "1234", 5);
    gsm_puk_t puk_pin{};
    std::memcpy(puk_pin.puk, "12345678", 9);
    std::memcpy(puk_pin.pin, "123456789", sizeof puk_pin.pin);
    gsm_sms_t sms{};
    gsm_sms_result_t result{};
    const vqx_test::request_case cases[] = {
        {"switch on without the method", GSM_REQ_SWITCH_ON, nullptr, 0, nullptr, 0},
        {"switch off with a byte", GSM_REQ_SWITCH_OFF, &byte, 1, nullptr, 0},
        {"PIN a byte short", GSM_REQ_INIT, pin, sizeof pin - 1, nullptr, 0},
        {"PIN without its end", GSM_REQ_INIT, pin, sizeof pin, nullptr, 0},
        {"identity into nothing", GSM_REQ_IDENTIFY, nullptr, 0, nullptr, 0},
        {"identity into a shorter record", GSM_REQ_IDENTIFY, nullptr, 0, &identity,
         sizeof identity - 1},
        {"card identity into a shorter text", GSM_REQ_CARD_ID, nullptr, 0, card, sizeof card - 1},
        {"registration into a byte", GSM_REQ_REGISTRATION, nullptr, 0, &byte, 1},
        {"signal into the registration", GSM_REQ_SIGNAL, nullptr, 0, &reg, sizeof reg},
        {"SMS centre left out", GSM_REQ_SET_SMSC, nullptr, 0, nullptr, 0},
        {"SMS centre without its end", GSM_REQ_SET_SMSC, number, sizeof number, nullptr, 0},
        {"PUK without its end", GSM_REQ_PUK, &puk, sizeof puk, nullptr, 0},
        {"new PIN without its end", GSM_REQ_PUK, &puk_pin, sizeof puk_pin, nullptr, 0},
        {"PUK a byte short", GSM_REQ_PUK, &puk, sizeof puk - 1, nullptr, 0},
        {"SMS a byte short", GSM_REQ_SEND_SMS, &sms, sizeof sms - 1, &result, sizeof result},
        {"SMS result a byte short", GSM_REQ_SEND_SMS, &sms, sizeof sms, &result,
         sizeof result - 1},
        {"method with an answer", GSM_REQ_SWITCH_ON, &method, sizeof method, &byte, 1},
    };
    for (const auto &rc : cases) EXPECT_EQ(87, call(rc)) << rc.what;
    EXPECT_EQ("", script_->written());
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
}

TEST_F(GsmModemFakeTest, UnknownRequestIs87) {
    EXPECT_EQ(87, call(vqx_test::request_case{"no row", 14, nullptr, 0, nullptr, 0}));
    EXPECT_EQ(87, call(vqx_test::request_case{"signal into nothing", GSM_REQ_SIGNAL, nullptr, 0, nullptr, 0})); // no result record
}

} // namespace
