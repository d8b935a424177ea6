// The GSM modem's class on a scripted modem driver: the poll's states for the modem's status
// words (initialisation, the check of a SIM that waits for a code, the power cycle after a fatal
// word or a lost line), the SMS centre written only when it differs, the SMS request with the
// configured centre, a "+CMS ERROR" named by its class, numbers refused before the modem, and a
// configuration log that tells whether a PIN is set but never the PIN.
#include "devices/gsm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "common/log.h"
#include "base/status.h"
#include "devices/device_status.h"
#include "devices/registry.h"
#include "gsm/gsm_modem.h"
#include "gsm/gsm_status.h"
#include "records/device_records.h"
#include "records/gsm_record.h"
#include "../../core/tests/engine_log.h"
#include "support_device_wiring.h"
#include "support_line_device.h"
#include "vqx_test.h"

namespace gsm_class_test {

// One driver request as the scripted modem expects it: its code, the driver's result and the
// status word it leaves.
struct step {
    uint32_t code;
    // A nonzero rc means that the request itself failed, as on a lost line. An error the modem
    // reports comes as rc 0 with a nonzero word.
    int rc;
    uint32_t word;
};

// Holds the whole state of the scripted modem. It is global because the driver's entries ignore
// their context argument; a test fills it before a poll or a call and reads afterwards what the
// class asked for.
struct modem_script {
    // Points to the status word handed over when the driver is opened; it is borrowed, not owned.
    uint32_t *status = nullptr;
    std::deque<step> steps;
    // Codes that did not match the next step, kept so that a test can name the first of them.
    std::vector<uint32_t> unexpected;
    std::string smsc = "+48601000310"; // what the SIM holds
    std::string set_smsc;
    gsm_sms_t sms{};
    int sms_count = 0;
} g_modem;

// Remembers where the class wants its status word. Without an open parameter the pointer stays
// null and modem_call leaves the word alone.
int modem_open(void *, const dev_driver_open_t *open) {
    const auto *param = static_cast<const gsm_open_param_t *>(open->param);
    g_modem.status = param != nullptr ? param->status : nullptr;
    return 0;
}
int modem_close(void *) { return 0; }
// Answers only the request at the head of the script. Any other code is noted and fails with 31,
// and the step stays in place, so a request out of order shows both as unexpected and as a step
// left over. A match is removed, its reply filled in, and its word and result handed back.
int modem_call(void *, dev_driver_request_t *r) {
    if (g_modem.steps.empty() || g_modem.steps.front().code != r->code) {
        g_modem.unexpected.push_back(r->code);
        return 31;
    }
    // Copied before pop_front, which would leave a reference to the front dangling.
    const step s = g_modem.steps.front();
    g_modem.steps.pop_front();
    switch (r->code) {
    case GSM_REQ_IDENTIFY: {
        auto *id = static_cast<gsm_identity_t *>(r->param2);
        std::snprintf(id->manufacturer, sizeof id->manufacturer, "Maker");
        std::snprintf(id->model, sizeof id->model, "M1000");
        std::snprintf(id->revision, sizeof id->revision, "R2");
        std::snprintf(id->serial, sizeof id->serial, "351234567890123");
        break;
    }
    case GSM_REQ_SMSC: {
        auto *smsc = static_cast<gsm_smsc_t *>(r->param2);
        // Reports the number the test put on the SIM; the type 145 must come out as the published
        // smsc.word.
        std::snprintf(smsc->number, sizeof smsc->number, "%s", g_modem.smsc.c_str());
        smsc->type = 145;
        break;
    }
    // Only records the number; the scripted SIM's own number stays as it was. The published centre
    // must therefore follow from the write.
    case GSM_REQ_SET_SMSC: g_modem.set_smsc = static_cast<const char *>(r->param1); break;
    case GSM_REQ_STATUS: {
        auto *net = static_cast<gsm_net_status_t *>(r->param2);
        net->state = 1;
        net->level = -73;
        // Published as -1, while the level of -73 passes unchanged.
        net->bit_errors = 255;
        std::snprintf(net->name, sizeof net->name, "Test Net");
        break;
    }
    case GSM_REQ_SEND_SMS: {
        // Copied whole, so the test can inspect the message after the call has returned.
        g_modem.sms = *static_cast<const gsm_sms_t *>(r->param1);
        ++g_modem.sms_count;
        // For an SMS the word goes into the caller's result too, when there is one, besides the
        // shared status word.
        if (r->param2 != nullptr) static_cast<gsm_sms_result_t *>(r->param2)->status = s.word;
        break;
    }
    default: break;
    }
    // Written for every matched step, zero included, so a successful request clears the word an
    // earlier one left.
    if (g_modem.status != nullptr) *g_modem.status = s.word;
    return s.rc;
}
const dev_driver_t modem_driver = vqx_test::stand_in_driver(modem_open, modem_close, modem_call);
// The real class code bound to the scripted driver. The tests build their devices from this entry,
// not from gsm_device_query.
const vqxs_device_query_t query = vqx_test::class_on_driver<gsm_device_query, &modem_driver>;

// The requests of a whole initialisation that succeeds, then the registration.
const std::vector<step> k_init = {{GSM_REQ_SWITCH_ON, 0, 0},
                                  {GSM_REQ_INIT, 0, 0},
                                  {GSM_REQ_IDENTIFY, 0, 0},
                                  {GSM_REQ_SMSC, 0, 0}};
const step k_status = {GSM_REQ_STATUS, 0, 0};

// Lower-case digits without a prefix, as the log prints a status word: 0x7130 gives "7130".
std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", unsigned(v));
    return text;
}

// Puts request lists end to end in the order given, so that a case can be written as a power
// cycle, k_init and the registration.
std::vector<step> join(std::initializer_list<std::vector<step>> parts) {
    std::vector<step> out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Gives each test a modem on a "fake:gsm" line. The order is configuration keys, make(), script(),
// then a poll or send(): make() passes the tree to the wiring, and every request needs a step
// waiting for it.
class GsmClass : public vqx_test::line_device_test {
  protected:
    void SetUp() override {
        line_device_test::SetUp();
        if (HasFatalFailure()) return;
        // Drops the earlier test's script and its pointer to a status word of a device that no
        // longer exists.
        g_modem = {};
    }
    void TearDown() override {
        // Tests that destroy their device at the end of each case leave a null pointer here;
        // otherwise the class is stopped before the base fixture takes the line down.
        if (device_ != nullptr) device_->query(VQXS_QUERY_STOP, nullptr);
        line_device_test::TearDown();
    }
    // Returns the first nonzero code, of the line or of the wiring. The driver is scripted, but
    // the device still needs an open line.
    int make() {
        if (int rc = open_line("fake:gsm"); rc != 0) return rc;
        device_ = std::make_unique<vqxs::device>(query, 9, nullptr, nullptr, nullptr, "Modem", "GSM");
        return vqx_test::device_wire(*device_, wiring(), "GSM", &tree_, "fake:gsm");
    }
    // Replaces the remaining steps and forgets unexpected requests. The SIM's number, the recorded
    // centre and the SMS count are kept, so tests reset those themselves.
    void script(const std::vector<step> &steps) {
        g_modem.steps.assign(steps.begin(), steps.end());
        g_modem.unexpected.clear();
    }
    // Uses EXPECT because a fatal assertion cannot return a value; a failed decode is reported and
    // the test goes on.
    vqxc_gsm_data_t published() {
        vqxc_gsm_data_t data{};
        EXPECT_EQ(vqx_test::device_snapshot_decode(*device_, vqxc_gsm_data_serialize, 1, &data), 0);
        return data;
    }
    // Calls the class's SMS function directly, outside a poll; word receives the modem's status.
    int send(vqxc_gsm_sms_t &sms, uint32_t *word) {
        vqxs_device_request_t request{};
        vqxs_device_request_init(&request, device_.get(), VQXC_GSM_FUNC_SMS, &sms, word);
        return device_->query(VQXS_QUERY_CALL, &request);
    }
};

// Polls that ended with the modem set up, as the ready entry was told of them.
int g_ready_told = 0;
void count_ready(vqxs_device_t *) { ++g_ready_told; }

TEST_F(GsmClass, PollStatesFollowTheModemStatus) {
    // Status words: 0x600B CME 11 "SIM PIN required" (class 1); 0x9004 "NO CARRIER" (class 2);
    // 0xF1F4 an unlisted +CMS code (class 3: bits 14 and 15 set, a power cycle).
    struct poll_step {
        std::vector<step> requests;
        int rc;
        uint32_t device_status; // after the poll
        uint32_t word;          // the published status word (when the poll published)
        int ready;              // the poll said the modem is ready (set up and registered)
    };
    struct poll_case {
        const char *name;
        std::vector<poll_step> polls;
    };
    // A word is fatal when bits 14 and 15 are both set: 0xF1F4 & 0xC000 is 0xC000. 0x600B gives
    // 0x4000 and 0x9004 gives 0x8000, so those two lead only to the check.
    const uint32_t fatal = 0xF1F4;
    // After a nonfatal word the initialisation stops where it is, the poll still succeeds, and
    // later polls send only GSM_REQ_REGISTRATION. That check does not report the modem as ready,
    // even when it answers 0. A fatal word fails the poll with status 11 and a failed request with
    // status 8; either way the next poll starts with GSM_REQ_SWITCH_OFF.
    const std::vector<poll_case> cases = {
        {"a fresh modem is initialised and registers",
         {{join({k_init, {k_status}}), 0, 0, 0, 1}, {{k_status}, 0, 0, 0, 0}}},
        {"a SIM that waits for its PIN is only checked afterwards",
         {{{{GSM_REQ_SWITCH_ON, 0, 0}, {GSM_REQ_INIT, 0, 0x600B}}, 0, 0, 0x600B, 0},
          {{{GSM_REQ_REGISTRATION, 0, 0}}, 0, 0, 0, 0},
          {{{GSM_REQ_REGISTRATION, 0, 0x9004}}, 0, 0, 0x9004, 0},
          {{{GSM_REQ_REGISTRATION, 0, 0}}, 0, 0, 0, 0}}},
        {"a fatal word power-cycles the modem at the next poll, which initialises it again",
         {{{{GSM_REQ_SWITCH_ON, 0, 0}, {GSM_REQ_INIT, 0, fatal}}, VQXS_E_DEVICE_FAILURE, 11, 0, 0},
          {join({{{GSM_REQ_SWITCH_OFF, 0, 0}, {GSM_REQ_SWITCH_ON, 0, 0}}, k_init, {k_status}}),
           0, 0, 0, 1}}},
        {"a lost line power-cycles first",
         {{{{GSM_REQ_SWITCH_ON, 0, 0}, {GSM_REQ_INIT, 1460, 0}}, VQXS_E_DEVICE_TIMEOUT, 8, 0, 0},
          {join({{{GSM_REQ_SWITCH_OFF, 0, 0}, {GSM_REQ_SWITCH_ON, 0, 0}}, k_init, {k_status}}),
           0, 0, 0, 1}}},
        {"a power cycle that leaves a word goes to the check",
         {{{{GSM_REQ_SWITCH_ON, 0, 0}, {GSM_REQ_INIT, 0, fatal}}, VQXS_E_DEVICE_FAILURE, 11, 0, 0},
          {{{GSM_REQ_SWITCH_OFF, 0, 0}, {GSM_REQ_SWITCH_ON, 0, 0x9004}}, 0, 0, 0x9004, 0},
          {{{GSM_REQ_REGISTRATION, 0, 0}}, 0, 0, 0, 0}}},
        {"a registration answered with an error word moves to the check",
         {{join({k_init, {{GSM_REQ_STATUS, 0, 0x9004}}}), 0, 0, 0x9004, 0},
          {{{GSM_REQ_REGISTRATION, 0, 0}}, 0, 0, 0, 0}}},
        {"a fatal word in the registration power-cycles",
         {{join({k_init, {{GSM_REQ_STATUS, 0, fatal}}}), VQXS_E_DEVICE_FAILURE, 11, 0, 0},
          {join({{{GSM_REQ_SWITCH_OFF, 0, 0}, {GSM_REQ_SWITCH_ON, 0, 0}}, k_init, {k_status}}),
           0, 0, 0, 1}}},
    };
    // The sink is process-wide, so it is taken out again after the loop.
    vqxs_device_set_ready_sink(count_ready);
    for (const poll_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new device, so it starts from an uninitialised modem; within a case the
        // device is kept, because each poll depends on the state the one before it left.
        ASSERT_EQ(make(), 0);
        for (size_t i = 0; i < c.polls.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "poll " << i + 1);
            const poll_step &p = c.polls[i];
            script(p.requests);
            // Reset before each poll, so the count tells whether this very poll reported the modem
            // as ready. A second poll of a registered modem must not report it again.
            g_ready_told = 0;
            EXPECT_EQ(poll(), p.rc);
            // Both checks are needed: leftover steps show a request that was not made, the
            // unexpected list one that should not have been. front() is evaluated only when the
            // check fails, that is, when the list is not empty.
            EXPECT_TRUE(g_modem.steps.empty()) << g_modem.steps.size() << " requests not made";
            EXPECT_TRUE(g_modem.unexpected.empty()) << "unexpected request "
                                                    << g_modem.unexpected.front();
            EXPECT_EQ(device_->status, p.device_status);
            EXPECT_EQ(g_ready_told, p.ready);
            // After a failed poll the published record is not looked at, so the word given in
            // those steps plays no part.
            if (p.rc == 0) {
                EXPECT_EQ(published().status, p.word);
            }
        }
        device_->query(VQXS_QUERY_STOP, nullptr);
        device_->close_driver();
        device_.reset();
    }
    vqxs_device_set_ready_sink(nullptr);
}

TEST_F(GsmClass, InitialisationFillsTheRecordAndWritesOnlyAnotherSmsCentre) {
    struct smsc_case {
        const char *configured;
        const char *on_sim;
        const char *written; // "" when none
        const char *published;
    };
    // A configured centre equal to the SIM's is not written again, and an empty one leaves the
    // SIM's in force. Only the third case, where the two differ, causes a write, and it publishes
    // the new number.
    const smsc_case cases[] = {
        {"+48601000310", "+48601000310", "", "+48601000310"},
        {"", "+48601000310", "", "+48601000310"},
        {"+48602951111", "+48601000310", "+48602951111", "+48602951111"},
    };
    for (const smsc_case &c : cases) {
        SCOPED_TRACE(c.configured);
        // Must come before make(), which hands the tree to the device.
        cfg_set_string_at(&tree_, "device/1", "smsc", c.configured);
        ASSERT_EQ(make(), 0);
        g_modem.smsc = c.on_sim;
        g_modem.set_smsc.clear();
        std::vector<step> steps = k_init;
        // The write belongs between reading the SIM's centre and the status request. The script
        // accepts no other order, and in the cases without this step a write would be counted as
        // unexpected.
        if (c.written[0] != '\0') steps.push_back({GSM_REQ_SET_SMSC, 0, 0});
        steps.push_back(k_status);
        script(steps);
        ASSERT_EQ(poll(), 0);
        EXPECT_TRUE(g_modem.steps.empty());
        EXPECT_TRUE(g_modem.unexpected.empty());
        EXPECT_EQ(g_modem.set_smsc, c.written);
        const vqxc_gsm_data_t data = published();
        EXPECT_STREQ(data.smsc.number, c.published);
        EXPECT_EQ(data.smsc.word, 145u);
        EXPECT_STREQ(data.texts[0], "READY");
        EXPECT_STREQ(data.texts[1], "Maker");
        EXPECT_STREQ(data.texts[4], "351234567890123");
        EXPECT_EQ(data.registration.state, 1u);
        EXPECT_EQ(data.registration.level, -73);
        EXPECT_EQ(data.registration.bit_errors, -1);
        EXPECT_STREQ(data.registration.name, "Test Net");
        device_->query(VQXS_QUERY_STOP, nullptr);
        device_->close_driver();
        device_.reset();
    }
    const vqxc_device_model_t *row = vqxc_device_model_find("GSM");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 2u);
    EXPECT_EQ(row->size, 10316u);
    vqxs_device_query_t found = nullptr;
    ASSERT_EQ(vqxs_device_class_resolve("GSM", &found), 0);
    // Registration is checked against the real entry, since the devices above run on the test's
    // own query.
    EXPECT_EQ(found, &gsm_device_query);
}

TEST_F(GsmClass, SmsRequestsAndTheirOutcome) {
    // A listed code must have bits 12 and 13 set, the class of +CMS errors, without having both
    // bits 14 and 15, which would call for a power cycle. 0x7130 meets this: & 0x3000 gives 0x3000
    // and & 0xC000 gives 0x4000.
    const uint32_t cms = gsm_cms_word(304, 0);
    ASSERT_EQ(cms & 0x3000u, 0x3000u);
    ASSERT_NE(cms & 0xC000u, 0xC000u) << "a listed +CMS code is no fatal word";
    struct sms_case {
        const char *name;
        const char *smsc, *recipient;
        bool eight_bit;
        uint8_t length;
        uint32_t word; // the modem's answer
        int rc;
        bool reaches_modem;
        const char *via; // the centre the modem is given
    };
    // The refused cases fail with VQXS_E_VQXC_DATA and must make no driver request; the +CMS case
    // does reach the modem and fails with VQXS_E_DEVICE_CODE. In the sent cases an empty centre is
    // replaced by the configured one and a given centre takes precedence.
    const sms_case cases[] = {
        {"empty centre: the configured one", "", "+48123", false, 0, 0, 0, true, "+48600000001"},
        {"own centre", "+48999", "48123", false, 0, 0, 0, true, "+48999"},
        {"+CMS ERROR", "", "+48123", false, 0, cms, VQXS_E_DEVICE_CODE, true, "+48600000001"},
        {"8-bit data", "", "+48123", true, 140, 0, 0, true, "+48600000001"},
        {"8-bit data longer than 160", "", "+48123", true, 161, 0, VQXS_E_VQXC_DATA, false, ""},
        {"letters in the recipient", "", "+48A23", false, 0, 0, VQXS_E_VQXC_DATA, false, ""},
        {"a command in the recipient", "", "1\";AT+CFUN=0", false, 0, 0, VQXS_E_VQXC_DATA, false,
         ""},
        {"no recipient", "", "", false, 0, 0, VQXS_E_VQXC_DATA, false, ""},
        {"a bad centre", "+48 1", "+48123", false, 0, 0, VQXS_E_VQXC_DATA, false, ""},
    };
    cfg_set_string_at(&tree_, "device/1", "smsc", "+48600000001");
    // One device serves all cases, and no poll has run before the first SMS: sending does not wait
    // for the initialisation.
    ASSERT_EQ(make(), 0);
    for (const sms_case &c : cases) {
        SCOPED_TRACE(c.name);
        vqxc_gsm_sms_t sms{};
        std::snprintf(sms.smsc, sizeof sms.smsc, "%s", c.smsc);
        std::snprintf(sms.recipient, sizeof sms.recipient, "%s", c.recipient);
        std::snprintf(sms.text, sizeof sms.text, "Alarm: T1 above 30");
        sms.record = 1;
        if (c.eight_bit) {
            sms.flags = VQXC_GSM_FLAG_8BIT;
            sms.data_length = c.length;
            std::memset(sms.data, 0xA5, sizeof sms.data);
        }
        // A refused message leaves this step unused, so the test counts messages and does not ask
        // for an empty script.
        script({{GSM_REQ_SEND_SMS, 0, c.word}});
        g_modem.sms_count = 0;
        // A value that no case expects, so a word that was not filled in cannot pass for 0.
        uint32_t word = 0xFFFFFFFF;
        // Opened anew for each case, so the text searched below comes from this one message.
        engine_test::log_capture log(SYS_LOG_NOTICE);
        EXPECT_EQ(send(sms, &word), c.rc);
        const std::string said = log.text();
        EXPECT_EQ(g_modem.sms_count, c.reaches_modem ? 1 : 0);
        // Every SMS is logged with its outcome; a modem's refusal is named by its class.
        EXPECT_NE(said.find(std::string("sending SMS: status <") + (c.rc == 0 ? "OK" : "failed") +
                            "> to <" + c.recipient + ">"),
                  std::string::npos)
            << said;
        if (c.reaches_modem) {
            EXPECT_NE(said.find(std::string("> via <") + c.via + ">"), std::string::npos) << said;
        }
        if (c.word != 0) {
            EXPECT_NE(said.find("GSM status " + hex(c.word) + ": CMS error 304: "),
                      std::string::npos)
                << said;
        }
        // After a refusal the script still holds the message of an earlier case, so there is
        // nothing to compare.
        if (!c.reaches_modem) continue;
        EXPECT_EQ(word, c.word);
        EXPECT_STREQ(g_modem.sms.smsc, c.via);
        EXPECT_STREQ(g_modem.sms.recipient, c.recipient);
        if (c.eight_bit) {
            // Masked, because the coding may carry other bits besides the 8-bit one.
            EXPECT_EQ(g_modem.sms.coding & GSM_SMS_DCS_8BIT, GSM_SMS_DCS_8BIT);
            EXPECT_EQ(g_modem.sms.data_length, c.length);
        } else {
            EXPECT_STREQ(g_modem.sms.text, "Alarm: T1 above 30");
        }
    }
}

TEST_F(GsmClass, ResultsOfSentSmsRecords) {
    struct result_case {
        uint32_t word;
        int32_t result;
        const char *name;
    };
    // Bits 12 and 13 of the word become the top digit of the result, and the low 12 bits are the
    // code. 0x7130 has 3 there and 0x130, which is 304, so it gives 0x30000130; 0x9004 has 1 there
    // and gives 0x10000004. Bits 14 and 15 do not reach the result.
    const result_case cases[] = {
        {0, 0, "?"},
        {0x7130, 0x30000130, "CMS"}, // +CMS ERROR: 304
        {0x600B, 0x2000000B, "CME"},  // +CME ERROR: 11
        {0x9004, 0x10000004, "generic"},
    };
    for (const result_case &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(vqxc_gsm_status_result(c.word), c.result);
        EXPECT_STREQ(vqxc_gsm_class_name(c.word), c.name);
    }
    vqxc_gsm_sent_t sent{100, 105, 0x30000130, 9, "+48123", "Alarm"};
    uint8_t raw[VQXC_GSM_SENT_SIZE];
    vqxc_gsm_sent_encode(&sent, raw);
    // The result takes bytes 8 to 11, after two 4-byte fields. The recipient starts at 16 and the
    // text at 37, which leaves the recipient 21 bytes; 160 characters of text would end at 196.
    // The buffer is not initialised, so the zero at 197 has to come from the encoder.
    EXPECT_EQ(raw[8], 0x30);
    EXPECT_EQ(raw[11], 0x30);
    EXPECT_EQ(raw[16], '+');
    EXPECT_EQ(raw[37], 'A');
    EXPECT_EQ(raw[197], 0);
    vqxc_gsm_sent_t back{};
    vqxc_gsm_sent_decode(raw, &back);
    EXPECT_EQ(back.result, 0x30000130);
    EXPECT_STREQ(back.recipient, "+48123");
    EXPECT_STREQ(back.text, "Alarm");
}

TEST_F(GsmClass, ConfigurationLogTellsWhetherAPinIsSetButNeverThePin) {
    struct pin_case {
        const char *pin; // NULL: no key
        const char *line;
    };
    // The case without a key must come first: the tree is kept through the loop, and a PIN once
    // set would stay for the next case.
    const pin_case cases[] = {{nullptr, "  PIN <none>"}, {"80417", "  PIN <set>"}};
    for (const pin_case &c : cases) {
        SCOPED_TRACE(c.line);
        if (c.pin != nullptr) cfg_set_string_at(&tree_, "device/1", "pin", c.pin);
        cfg_set_string_at(&tree_, "device/1", "power", "dtr");
        // Opened before make(), so that whatever is logged while the device is wired is caught
        // too, down to the debug level.
        engine_test::log_capture log(SYS_LOG_DEBUG, true);
        ASSERT_EQ(make(), 0);
        // The PIN goes to the modem at the first poll, and no trace of it reaches the log.
        script({{GSM_REQ_SWITCH_ON, 0, 0}, {GSM_REQ_INIT, 0, 0x600B}});
        EXPECT_EQ(poll(), 0);
        const std::string text = log.text();
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        EXPECT_NE(text.find("  power control <dtr>"), std::string::npos) << text;
        // Searches everything captured from the wiring through the first poll, not just the line
        // about the PIN.
        EXPECT_EQ(text.find("80417"), std::string::npos) << text;
        device_->query(VQXS_QUERY_STOP, nullptr);
        device_->close_driver();
        device_.reset();
    }
}

} // namespace gsm_class_test
