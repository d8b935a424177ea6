// The ZT645 and ZT647 drivers against the panel emulator over a socat pty pair and over
// loopback TCP: every request, settings read, written and read back, the firmware gates, and
// spoiled answers that the query repeats past.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ahex/panel.h"
#include "ahex/zt645.h"
#include "ahex/zt647.h"
#include "ahex/zt643v3.h"
#include "ahex_emu.h"
#include "ahex_test.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "pty_pair.h"
#include "request_case.h"

namespace {


// Runs driver requests end to end against an emulated panel. start installs the fake clock, seeds
// the emulator's log pages, opens one link to it and attaches a driver; call turns a panel_op into
// the model's own request code and passes the records; received and was_sent then show which lines
// reached the panel. The tests can therefore check both the driver's answer and the panel's state.
// Order matters: info leaves the page count that log reading needs, and the values requests take
// the record that a status request filled. The firmware and ZT643v3 tests build the fixture by
// hand, so they pair start with finish themselves.
enum class link_kind { pty, tcp };

// One run of the parameterized tests. The model text serves twice: the emulator is told to be that
// panel, and start picks the driver by comparing the same text.
struct emu_case {
    link_kind link;
    const char *model; // "0645" or "0647"
};

// Builds the suffix of the test name, such as "pty_0645". gtest accepts letters, digits and
// underscores there and needs the names to differ, so link and model are both part of it.
std::string case_name(const ::testing::TestParamInfo<emu_case> &info) {
    return std::string(info.param.link == link_kind::pty ? "pty" : "tcp") + "_" + info.param.model;
}

// The members are public because the harness objects of the later tests call start, call and
// finish from outside the class. Panel state is reached through with_panel, not through a kept
// reference.
class PanelEmu : public ::testing::TestWithParam<emu_case> {
  public:
    void SetUp() override { start(GetParam().link, GetParam().model); }
    void TearDown() override { finish(); }

    // Takes link and model as arguments instead of reading GetParam, so tests without a parameter
    // can use it too. The emulator is listening before the device is opened at the end.
    void start(link_kind link, const char *model) {
        // Pauses between attempts pass at once; reads wait in real time.
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, comm_register_standard_transports());
        // Page 0 holds marker 0, header flags 0x98, time 0x0E10 = 3600 s, interval 0x0A = 10
        // minutes, then two 16-bit records. 06 B8 carries 215 tenths and 3E 70 carries -50 tenths
        // in 11 bits. The other three pages stay 0xFF, that is, erased.
        emu_.with_panel([&](ahex_emu::emu_panel &p) {
            p.model = model;
            p.pages.assign(4, std::vector<uint8_t>(256, 0xFF));
            const uint8_t page0[] = {0, 0x98, 0, 0, 0x0E, 0x10, 0, 0x0A, 0x06, 0xB8, 0x3E, 0x70};
            std::copy(std::begin(page0), std::end(page0), p.pages[0].begin());
        });
        // The emulator holds the first end of the pair and the driver opens the second. The pair
        // is a member so that both ends outlive this method.
        if (link == link_kind::pty) {
            pair_ = std::make_unique<vqx_test::pty_pair>();
            ASSERT_TRUE(pair_->ok()) << pair_->error();
            ASSERT_TRUE(emu_.start_tty(pair_->first()));
            path_ = "serial:" + pair_->second();
        } else {
            ASSERT_TRUE(emu_.start_tcp());
            // The ZT643v3's hook completes a short "inet:" path.
            path_ = std::string(model) == "0643"
                        ? "inet:127.0.0.1/" + std::to_string(emu_.port())
                        : "inet:tcp/127.0.0.1/" + std::to_string(emu_.port());
        }
        // A text that is neither "0647" nor "0643" falls through to the ZT645. The driver is then
        // chosen from the model, so the two pointers cannot disagree, and code and zt647 may each
        // rely on one of them.
        model_ = std::string(model) == "0647"   ? &zt647_model
                 : std::string(model) == "0643" ? &zt643v3_model
                                                : &zt645_model;
        driver_ = model_ == &zt647_model     ? &dev_zt647_driver
                  : model_ == &zt643v3_model ? &dev_zt643v3_driver
                                             : &dev_zt645_driver;
        comm_device_init(&dev_);
        // The driver's open runs on a device that is created but not yet opened, and the link
        // itself opens last. A request can be made only after both.
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, driver_));
        dev_driver_open_t args{&dev_, path_.c_str(), nullptr};
        ASSERT_EQ(0, driver_->open(ctx_, &args));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    }
    // Undoes start in reverse: driver context, device, emulator, library, clock. The context goes
    // first because the driver was opened on dev_. The null test covers a start that stopped
    // before the context existed.
    void finish() {
        if (ctx_ != nullptr) {
            driver_->close(ctx_);
            driver_object_destroy(&ctx_, driver_);
        }
        comm_device_destroy(&dev_);
        emu_.stop();
        comm_device_library_cleanup();
        sys_fake_clock_remove();
    }
    bool zt647() const { return driver_ == &dev_zt647_driver; }
    // The request code of an operation on this model.
    uint32_t code(panel_op op) const { return panel_op_code(model_, op); }
    // The pointer types of in and out give sized_request the record sizes, so a test that passes
    // the wrong type passes the wrong size. nullptr stands for a side without a record. The result
    // is the driver's code: 0 for success, 87 for a refused request.
    template <class In, class Out> int call(panel_op op, In in, Out out) {
        dev_driver_request_t request = ahex_test::sized_request(code(op), in, out);
        return driver_->call(ctx_, &request);
    }
    // Returns a copy, so a test can search the list after with_panel has returned while the
    // emulator goes on.
    std::vector<std::string> received() {
        std::vector<std::string> out;
        emu_.with_panel([&](ahex_emu::emu_panel &p) { out = p.received; });
        return out;
    }
    // Compares whole requests, code and data together. A test that knows just the code has to
    // match the start of the line instead, as the firmware test does.
    bool was_sent(const std::string &request) {
        const auto r = received();
        return std::find(r.begin(), r.end(), request) != r.end();
    }
    void clear_received() {
        emu_.with_panel([](ahex_emu::emu_panel &p) { p.received.clear(); });
    }
    panel_ctx_t *ctx() { return static_cast<panel_ctx_t *>(ctx_); }

    ahex_emu::emu_server emu_;
    std::unique_ptr<vqx_test::pty_pair> pair_;
    std::string path_;
    comm_device_t dev_;
    const dev_driver_t *driver_ = nullptr;
    const panel_model_t *model_ = nullptr;
    void *ctx_ = nullptr;
};

// Walks through the identification, clock, measured values and logging memory on one open link.
// Info comes first because the log read further down depends on the page count it stores.
TEST_P(PanelEmu, PollClockAndLoggingMemory) {
    panel_ident_t ident{};
    ASSERT_EQ(0, call(panel_op::info, nullptr, &ident));
    // The firmware number is major times 100 plus minor, so 208 is version 2.08, the emulator's
    // setting unless a test changes fw_minor.
    EXPECT_EQ(208u, ident.firmware);
    EXPECT_EQ(0x1234, ident.config);
    EXPECT_EQ(1, ident.flag_e);
    EXPECT_EQ(1, ident.interface2);
    EXPECT_EQ(4, ctx()->page_count);

    uint32_t t = 1768478400; // 2026-01-15 12:00:00 UTC
    ASSERT_EQ(0, call(panel_op::clock_set, &t, nullptr));
    uint32_t back = 0;
    ASSERT_EQ(0, call(panel_op::clock_get, nullptr, &back));
    EXPECT_EQ(t, back);

    panel_status_t status{};
    ASSERT_EQ(0, call(panel_op::status1, nullptr, &status));
    EXPECT_EQ(0, status.i1_absent);
    EXPECT_EQ(12, status.month); // from the 0111 date
    panel_values_t values{};
    // The status record just read goes in as input, since the values request is refused without
    // it. The same variable is refilled by status2 before values2, so each interface's values are
    // read with its own status.
    ASSERT_EQ(0, call(panel_op::values1, &status, &values));
    EXPECT_EQ(1249, values.t1);
    EXPECT_EQ(800, values.rh);
    EXPECT_EQ(-10, values.dp);
    EXPECT_EQ(1000u, values.fifth);
    ASSERT_EQ(0, call(panel_op::status2, nullptr, &status));
    EXPECT_EQ(1, status.i2_humidity);
    ASSERT_EQ(0, call(panel_op::values2, &status, &values));
    // 801 here against 800 above: the two interfaces answer with different humidity, so an answer
    // taken from the wrong one shows.
    EXPECT_EQ(801, values.rh);
    EXPECT_EQ(10u, values.fifth);
    panel_pressure_t pressure{};
    ASSERT_EQ(0, call(panel_op::pressure, nullptr, &pressure));
    EXPECT_EQ(10166, pressure.pressure);

    panel_log_settings_t log{4, 15, 7};
    ASSERT_EQ(0, call(panel_op::log_settings_set, &log, nullptr));
    // Each of the two single-value writes replaces one word of the settings written above. Reading
    // back 4, 30 and 9 instead of 4, 15 and 7 shows that the page count survived both.
    uint16_t interval = 30, word3 = 9;
    ASSERT_EQ(0, call(panel_op::log_interval_set, &interval, nullptr));
    ASSERT_EQ(0, call(panel_op::log_word3_set, &word3, nullptr));
    panel_log_settings_t read_back{};
    ASSERT_EQ(0, call(panel_op::log_settings_get, nullptr, &read_back));
    EXPECT_EQ(4, read_back.pages);
    EXPECT_EQ(30, read_back.interval);
    EXPECT_EQ(9, read_back.word3);

    // The window starts at page 3 of 4 and covers three pages, so it wraps: 3, 0, 1. The seeded
    // records sit on page 0 and are found only if the wrap works.
    panel_log_read_t window{0, 1, 3, 0};
    panel_log_list_t list{};
    ASSERT_EQ(0, call(panel_op::log_read, &window, &list));
    ASSERT_EQ(2u, list.count);
    EXPECT_EQ(ahex_test::k_panel_epoch + 3600, list.records[0].time);
    // -50 tenths become -500, as logged temperatures are handed out in hundredths of a degree.
    EXPECT_EQ(-500, list.records[1].t1);
    // The list travels on the output side because the release also resets it: records must be null
    // afterwards, so that a second release finds nothing.
    ASSERT_EQ(0, call(panel_op::log_free, nullptr, &list));
    EXPECT_EQ(nullptr, list.records);
    ASSERT_EQ(0, call(panel_op::log_clear, nullptr, nullptr));
    // The panel counts clearings, so 1 also rules out a repeated clear command.
    emu_.with_panel([](ahex_emu::emu_panel &p) { EXPECT_EQ(1, p.cleared); });
}

// Writes each group of settings, reads it into a zeroed record and compares. The zeroed record
// matters: a field the driver leaves unread stays 0 and differs from the nonzero values written.
TEST_P(PanelEmu, SettingsWrittenReadBackEqual) {
    panel_ident_t ident{};
    ASSERT_EQ(0, call(panel_op::info, nullptr, &ident));

    panel_settings_t s{};
    // The last value goes through registers that belong to the ZT647, hence 0 on the ZT645, where
    // 0x5A could not come back.
    s.a = {1, 2, 1, 0x40, 0, 1, zt647() ? uint8_t(0x5A) : uint8_t(0)};
    const unsigned slots = zt647() ? 6 : 4;
    // The limit of 15 is 14 characters and the terminating zero, the 14 bytes of a slot on the
    // panel. The ZT647 has six slots, the ZT645 four.
    for (unsigned i = 0; i < slots; i++) snprintf(s.short_texts[i], 15, "slot %c text", char('a' + i));
    const uint8_t values[4] = {1, 2, 3, 250};
    memcpy(s.values, values, 4);
    s.value_word = 0xBEEF;
    if (zt647()) {
        memcpy(s.values2, values, 4);
        s.value_word2 = 2;
        s.value_word3 = 3;
    }
    // Exactly 32 characters, while text1 is much shorter, so both a filled and a padded text must
    // come back unchanged.
    snprintf(s.text0, sizeof s.text0, "%s", "A long text of 32 characters....");
    snprintf(s.text1, sizeof s.text1, "%s", "short");
    snprintf(s.text2, sizeof s.text2, "%s", "Panel name 14c");
    ASSERT_EQ(0, call(panel_op::settings_set, &s, nullptr));
    panel_settings_t r{};
    ASSERT_EQ(0, call(panel_op::settings_get, nullptr, &r));
    EXPECT_EQ(s.a.flag0, r.a.flag0);
    EXPECT_EQ(s.a.flag1, r.a.flag1);
    EXPECT_EQ(s.a.three_state, r.a.three_state);
    EXPECT_EQ(s.a.flag6, r.a.flag6);
    EXPECT_EQ(s.a.extra, r.a.extra);
    for (unsigned i = 0; i < slots; i++) EXPECT_STREQ(s.short_texts[i], r.short_texts[i]) << i;
    EXPECT_EQ(0, memcmp(s.values, r.values, 4));
    EXPECT_EQ(s.value_word, r.value_word);
    EXPECT_EQ(0, memcmp(s.values2, r.values2, 4));
    EXPECT_EQ(s.value_word3, r.value_word3);
    EXPECT_STREQ(s.text0, r.text0);
    EXPECT_STREQ(s.text1, r.text1);
    EXPECT_STREQ(s.text2, r.text2);
    if (zt647()) {
        // The name write made the driver identify again, now with the new name.
        EXPECT_FALSE(ctx()->link.identified);
        ASSERT_EQ(0, call(panel_op::info, nullptr, &ident));
        EXPECT_STREQ("Panel name 14c", ident.name);
    }

    // A short text of 0xFF bytes reads as blanks.
    emu_.with_panel([](ahex_emu::emu_panel &p) { memset(p.short_texts[1], 0xFF, 14); });
    ASSERT_EQ(0, call(panel_op::settings_get, nullptr, &r));
    EXPECT_STREQ("              ", r.short_texts[1]);

    panel_alarm_settings_t alarms{};
    // Most thresholds are 0, 100, 200 and so on, so a value stored in a neighbouring slot would
    // show. Slots 2, 3 and 5 then take the limits of 24 bits: -1, the lowest signed value, and the
    // highest unsigned one.
    for (int i = 0; i < 12; i++) alarms.thresholds[i] = 100 * i;
    alarms.thresholds[2] = -1;
    alarms.thresholds[3] = -8388608;
    alarms.thresholds[5] = 16777215;
    alarms.flags[0] = 1;
    alarms.flags[7] = 0x80;
    alarms.word = 0x0042;
    ASSERT_EQ(0, call(panel_op::alarm_set, &alarms, nullptr));
    // Slots 2 and 5 send the same data, FFFFFF, and yet read back as -1 and 16777215. The slot
    // alone decides whether the 24 bits are signed.
    EXPECT_TRUE(was_sent("025E0002FFFFFF"));
    EXPECT_TRUE(was_sent("025E0005FFFFFF"));
    EXPECT_TRUE(was_sent("025E0041000384")); // index 65, slot 9: 900
    panel_alarm_settings_t alarms_back{};
    ASSERT_EQ(0, call(panel_op::alarm_get, nullptr, &alarms_back));
    for (int i = 0; i < 12; i++) EXPECT_EQ(alarms.thresholds[i], alarms_back.thresholds[i]) << i;
    EXPECT_EQ(-1, alarms_back.thresholds[2]);
    EXPECT_EQ(16777215, alarms_back.thresholds[5]);
    EXPECT_EQ(1, alarms_back.flags[0]);
    EXPECT_EQ(0x80, alarms_back.flags[7]);
    EXPECT_EQ(0x42, alarms_back.word);

    panel_alarm2_settings_t alarm2{};
    for (int i = 0; i < 8; i++) alarm2.values[i] = i * 1000;
    alarm2.flags[3] = 8;
    ASSERT_EQ(0, call(panel_op::alarm2_set, &alarm2, nullptr));
    panel_alarm2_settings_t alarm2_back{};
    ASSERT_EQ(0, call(panel_op::alarm2_get, nullptr, &alarm2_back));
    for (int i = 0; i < 8; i++) EXPECT_EQ(alarm2.values[i], alarm2_back.values[i]) << i;
    EXPECT_EQ(8, alarm2_back.flags[3]);

    panel_register_0244_t r44{1, 8, 2, 1, 2, {}};
    // The largest value is 47 * 5 = 235, so the 48 bytes all differ and none wraps. Swapped or
    // shifted blocks would fail the comparison.
    for (int i = 0; i < 48; i++) r44.extension[i] = uint8_t(i * 5);
    ASSERT_EQ(0, call(panel_op::r0244_set, &r44, nullptr));
    panel_register_0244_t r44_back{};
    ASSERT_EQ(0, call(panel_op::r0244_get, nullptr, &r44_back));
    EXPECT_EQ(0, memcmp(&r44, &r44_back, sizeof r44));

    for (uint8_t mode : {0, 1, 2}) {
        clear_received();
        ASSERT_EQ(0, call(panel_op::mode_set, &mode, nullptr)) << testing::PrintToString(received());
        // 9 is none of the three modes, so a read that left the variable alone could not pass.
        uint8_t mode_back = 9;
        ASSERT_EQ(0, call(panel_op::mode_get, nullptr, &mode_back));
        EXPECT_EQ(mode, mode_back);
        // The block's check byte: 0xFF less the sum of bytes 0-14.
        emu_.with_panel([](ahex_emu::emu_panel &p) {
            unsigned sum = 0;
            for (int k = 0; k < 15; k++) sum += p.block0211[k];
            // The mask takes care of sums above 255: a sum of 300 gives 255 - 300 = -45, which is
            // 0xD3 in a byte.
            EXPECT_EQ((0xFF - sum) & 0xFF, p.block0211[15]);
        });
    }

    panel_display_settings_t display{0x80, 0, 8, 1, 0};
    ASSERT_EQ(0, call(panel_op::display_set, &display, nullptr));
    panel_display_settings_t display_back{};
    ASSERT_EQ(0, call(panel_op::display_get, nullptr, &display_back));
    EXPECT_EQ(0, memcmp(&display, &display_back, sizeof display));

    panel_register_0238_t r38{0, 2, 1, 1};
    ASSERT_EQ(0, call(panel_op::r0238_set, &r38, nullptr));
    panel_register_0238_t r38_back{};
    ASSERT_EQ(0, call(panel_op::r0238_get, nullptr, &r38_back));
    EXPECT_EQ(0, memcmp(&r38, &r38_back, sizeof r38));

    // The register counts steps of 5: 60 is sent as 0x0C = 12 steps and reads back as 60. A value
    // between steps does not survive: 3 is sent as one step and reads back as 5. 0 stays 0.
    struct byte_row {
        uint8_t written;
        const char *sent;
        uint8_t read;
    } bytes[] = {{60, "0235000C", 60}, {3, "02350001", 5}, {0, "02350000", 0}};
    for (const byte_row &b : bytes) {
        uint8_t v = b.written;
        ASSERT_EQ(0, call(panel_op::r0234_set, &v, nullptr));
        EXPECT_TRUE(was_sent(b.sent)) << b.sent;
        ASSERT_EQ(0, call(panel_op::r0234_get, nullptr, &v));
        EXPECT_EQ(b.read, v);
    }

    // The numbers fit a register of 16 bits in steps of 2 from 690: (1010 - 690) / 2 = 160 = 0xA0.
    // The highest step, 65535, is then 131760, which agrees with the two values refused in
    // WritesOutOfRangeSendNothing.
    uint32_t hpa = 1010;
    ASSERT_EQ(0, call(panel_op::pressure_default_set, &hpa, nullptr));
    EXPECT_TRUE(was_sent("024100" "00A0"));
    hpa = 0;
    ASSERT_EQ(0, call(panel_op::pressure_default_get, nullptr, &hpa));
    EXPECT_EQ(1010u, hpa);

    uint32_t pin = 407;
    ASSERT_EQ(0, call(panel_op::pin, &pin, nullptr));
    emu_.with_panel([](ahex_emu::emu_panel &p) { EXPECT_EQ(407u, p.pin); });
    // 32 characters and the terminating zero. The address of the whole array is passed because its
    // type keeps the size of 33; pap by itself would decay to a pointer to one char. The panel is
    // checked for the 32 characters without the zero.
    char pap[33] = "PAP text of thirty-two chars....";
    ASSERT_EQ(0, call(panel_op::pap, &pap, nullptr));
    emu_.with_panel([&](ahex_emu::emu_panel &p) { EXPECT_EQ(0, memcmp(pap, p.pap, 32)); });

    if (zt647()) {
        uint8_t b = 0x77;
        ASSERT_EQ(0, call(panel_op::r0266_set, &b, nullptr));
        b = 0;
        ASSERT_EQ(0, call(panel_op::r0266_get, nullptr, &b));
        EXPECT_EQ(0x77, b);
        panel_register_0271_t r71{0x12, 0x3456};
        ASSERT_EQ(0, call(panel_op::r0271_set, &r71, nullptr));
        panel_register_0271_t r71_back{};
        ASSERT_EQ(0, call(panel_op::r0271_get, nullptr, &r71_back));
        EXPECT_EQ(0x12, r71_back.byte);
        EXPECT_EQ(0x3456, r71_back.word);
    }
}

// A request whose records are not those of its code's row on the model is refused (87) before
// a line goes to the panel: records left out, a byte short or long, a record on a side without
// one, a code the model has no row for.
TEST_P(PanelEmu, RequestsOfOtherSizesAreRefusedUnsent) {
    panel_ident_t ident{};
    panel_status_t status{};
    panel_values_t values{};
    panel_log_read_t window{};
    panel_log_list_t list{};
    zt643v3_log_t v3_list{};
    panel_log_settings_t log{};
    panel_settings_t settings{};
    panel_pap_t pap{};
    uint8_t byte = 1;
    uint16_t word = 10;
    uint32_t dword = 1;
    // The ZT643v3 has a log list type of its own, so the record and its right size follow the
    // model. The short cases below are then one byte off for the model at hand.
    void *log_out = model_ == &zt643v3_model ? static_cast<void *>(&v3_list) : &list;
    const uint32_t log_size = model_ == &zt643v3_model ? sizeof v3_list : sizeof list;
    // Each row breaks one thing, the presence or the size of one record, and leaves the rest
    // valid, so a refusal can be put down to that one fault. Sizes are given by hand because
    // sized_request would always give matching ones.
    const struct {
        const char *what;
        panel_op op; // its code on the model; an op the model lacks is code 0 (no row)
        void *in;
        uint32_t in_size;
        void *out;
        uint32_t out_size;
    } cases[] = {
        {"info into nothing", panel_op::info, nullptr, 0, nullptr, 0},
        {"info into a shorter record", panel_op::info, nullptr, 0, &ident, sizeof ident - 1},
        {"clock set as a word", panel_op::clock_set, &word, sizeof word, nullptr, 0},
        {"clock read into a longer record", panel_op::clock_get, nullptr, 0, &ident, 8},
        {"values without the status", panel_op::values1, nullptr, 0, &values, sizeof values},
        {"values with a short status", panel_op::values1, &status, sizeof status - 1, &values,
         sizeof values},
        {"log read without its window", panel_op::log_read, nullptr, 0, log_out, log_size},
        {"log read into nothing", panel_op::log_read, &window, sizeof window, nullptr, 0},
        {"log read into a short list", panel_op::log_read, &window, sizeof window, log_out,
         log_size - 1},
        {"log settings written short", panel_op::log_settings_set, &log, sizeof log - 2, nullptr,
         0},
        {"third log word as four bytes", panel_op::log_word3_set, &dword, sizeof dword, nullptr, 0},
        {"interval as a byte", panel_op::log_interval_set, &byte, 1, nullptr, 0},
        {"log cleared with a record", panel_op::log_clear, &byte, 1, nullptr, 0},
        {"log freed into a short list", panel_op::log_free, nullptr, 0, log_out, log_size - 1},
        {"settings written a byte long", panel_op::settings_set, &settings, sizeof settings + 1,
         nullptr, 0},
        {"PAP texts a byte short", panel_op::pap, &pap, sizeof pap - 1, nullptr, 0},
        {"PIN as a word", panel_op::pin, &word, sizeof word, nullptr, 0},
        {"mode read as a word", panel_op::mode_get, nullptr, 0, &word, sizeof word},
    };
    // Info has not been called here, so the driver is not yet identified. The list must stay empty
    // even so, which means the size check comes before the identification as well.
    clear_received();
    for (const auto &c : cases) {
        const vqx_test::request_case rc{c.what, code(c.op), c.in, c.in_size, c.out, c.out_size};
        dev_driver_request_t r = rc.request();
        EXPECT_EQ(87, driver_->call(ctx_, &r)) << c.what;
    }
    // Code 99 is above the codes of the model and finds no row.
    dev_driver_request_t none = ahex_test::sized_request(99, nullptr, nullptr);
    EXPECT_EQ(87, driver_->call(ctx_, &none));
    // A log left out of its release is nothing to release.
    dev_driver_request_t no_log =
        ahex_test::sized_request(code(panel_op::log_free), nullptr, nullptr);
    EXPECT_EQ(0, driver_->call(ctx_, &no_log));
    EXPECT_TRUE(received().empty()) << testing::PrintToString(received());
}

// The operations the tools name by code and the model's request rows agree: a row for every
// code.
TEST_P(PanelEmu, EveryCodeOfTheModelHasItsRow) {
    // With as many rows as codes and a row found for each code from 1 up, no row is left over for
    // a duplicate or a code outside the range.
    ASSERT_EQ(model_->op_count, uint32_t(model_->requests->count));
    for (uint32_t code = 1; code <= model_->op_count; code++)
        EXPECT_NE(nullptr, dev_request_find(model_->requests, code)) << code;
}

// Values a register cannot hold are refused before anything is sent.
TEST_P(PanelEmu, WritesOutOfRangeSendNothing) {
    panel_ident_t ident{};
    // Identifies first and clears the list afterwards, so the empty list at the end speaks of the
    // refused writes alone.
    ASSERT_EQ(0, call(panel_op::info, nullptr, &ident));
    clear_received();
    // 10000 is the first number with five digits.
    uint32_t pin = 10000;
    EXPECT_EQ(87, call(panel_op::pin, &pin, nullptr));
    for (uint32_t hpa : {689u, 131761u}) EXPECT_EQ(87, call(panel_op::pressure_default_set, &hpa, nullptr));
    panel_alarm_settings_t alarms{};
    // One above the signed maximum 8388607. Index 0 holds a valid value, so a driver that checked
    // each threshold just before sending it would already have sent one; the whole record has to
    // be checked first.
    alarms.thresholds[1] = 8388608; // signed 24 bits at index 1
    EXPECT_EQ(87, call(panel_op::alarm_set, &alarms, nullptr));
    // Back to a valid value, or the next two refusals could still come from index 1 and would
    // prove nothing about index 4.
    alarms.thresholds[1] = 0;
    alarms.thresholds[4] = -1; // unsigned at index 4
    EXPECT_EQ(87, call(panel_op::alarm_set, &alarms, nullptr));
    alarms.thresholds[4] = 16777216;
    EXPECT_EQ(87, call(panel_op::alarm_set, &alarms, nullptr));
    EXPECT_TRUE(received().empty());
}

// Spoiled answers cost an attempt each; the request still succeeds.
TEST_P(PanelEmu, SpoiledAnswersAreRepeated) {
    for (ahex_emu::spoil how : {ahex_emu::spoil::bad_lrc, ahex_emu::spoil::short_line,
                                ahex_emu::spoil::cr_without_lf, ahex_emu::spoil::split}) {
        // Identified: four attempts (a failed one makes the ZT645 fall back to two).
        panel_ident_t ident{};
        ASSERT_EQ(0, call(panel_op::info, nullptr, &ident));
        // Set after info, so the two spoiled answers fall on the pressure request. Two failures
        // and a good answer take three of the four attempts; with two attempts the request would
        // fail.
        emu_.spoil_next(how, 2);
        clear_received();
        panel_pressure_t pressure{};
        ASSERT_EQ(0, call(panel_op::pressure, nullptr, &pressure)) << int(how);
        EXPECT_EQ(10166, pressure.pressure);
        // A split answer is whole, just delivered in pieces, so the query joins it and sends once.
        // The other three kinds cost two attempts, which makes three requests.
        EXPECT_EQ(how == ahex_emu::spoil::split ? 1u : 3u, received().size()) << int(how);
    }
}

// Runs each PanelEmu test four times, under names ending in pty_0645 and the like. The ZT643v3 is
// not among the values, as it lacks many of these requests; EveryRequest covers it.
INSTANTIATE_TEST_SUITE_P(Links, PanelEmu,
                         ::testing::Values(emu_case{link_kind::pty, "0645"},
                                           emu_case{link_kind::pty, "0647"},
                                           emu_case{link_kind::tcp, "0645"},
                                           emu_case{link_kind::tcp, "0647"}),
                         case_name);

// Which registers the ZT647 reads and writes, by firmware.
TEST(PanelEmuFirmware, GatesOfTheSettingsBlock) {
    // The rows sit on both sides of each limit: 3 and 4 for the first pair, 7 and 8 for the last.
    // 6 and 7 expect the same, which pins the last pair to 2.08.
    struct row {
        uint8_t minor;
        bool extra;      // 0274 / 0275 (2.04)
        bool extension;  // 0246 / 0247 (2.06)
        bool values2;    // 0276 / 0277 (2.08)
    } rows[] = {
        {3, false, false, false},
        {4, true, false, false},
        {6, true, true, false},
        {7, true, true, false},
        {8, true, true, true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(int(r.minor));
        // TestBody is pure virtual in gtest, so a fixture made by hand needs an empty one. SetUp
        // is not run for it, hence the explicit start and finish, with a fresh panel for each row.
        struct harness : PanelEmu {
            void TestBody() override {}
        } h;
        h.start(link_kind::pty, "0647");
        // Has to come before info, because the driver chooses the registers by the firmware it
        // learned there.
        h.emu_.with_panel([&](ahex_emu::emu_panel &p) { p.fw_minor = r.minor; });
        panel_ident_t ident{};
        ASSERT_EQ(0, h.call(panel_op::info, nullptr, &ident));
        panel_settings_t s{};
        ASSERT_EQ(0, h.call(panel_op::settings_get, nullptr, &s));
        ASSERT_EQ(0, h.call(panel_op::settings_set, &s, nullptr));
        panel_register_0244_t r44{};
        ASSERT_EQ(0, h.call(panel_op::r0244_get, nullptr, &r44));
        ASSERT_EQ(0, h.call(panel_op::r0244_set, &r44, nullptr));
        EXPECT_EQ(r.extra, h.was_sent("027400"));
        EXPECT_EQ(r.extension, h.was_sent("02460000"));
        EXPECT_EQ(r.values2, h.was_sent("027600"));
        const auto sent = h.received();
        // Matches the code at the start of a line, as the data of a write is of no interest here.
        // rfind with position 0 looks at the start alone, so the same digits inside other data do
        // not count.
        auto any = [&](const char *code) {
            return std::any_of(sent.begin(), sent.end(),
                               [&](const std::string &l) { return l.rfind(code, 0) == 0; });
        };
        EXPECT_EQ(r.extra, any("0275"));
        EXPECT_EQ(r.extension, any("0247"));
        EXPECT_EQ(r.values2, any("0277"));
        h.finish();
    }
}

// The ZT643v3 over "inet:" with the port given and over the pty: its twelve requests.
TEST(Zt643v3Emu, EveryRequest) {
    for (link_kind link : {link_kind::tcp, link_kind::pty}) {
        SCOPED_TRACE(link == link_kind::tcp ? "tcp" : "pty");
        struct harness : PanelEmu {
            void TestBody() override {}
        } h;
        h.start(link, "0643");
        h.emu_.with_panel([](ahex_emu::emu_panel &p) {
            // T1 and RH logged (bit 4 clear would add P on the twin panels: not here).
            // RH 45.0 % and 21.5 degrees, then RH 50.0 % and -5.0 degrees.
            const uint8_t page1[] = {1,    0x80, 0,    0,    0x0E, 0x10, 0,   1,
                                     0x1C, 0x20, 0xD7, 0x1F, 0x47, 0xCE};
            // Page 0 from start carries marker 0, a page being written. Left in place it would add
            // its own two records and change the next start page expected below.
            p.pages[0].assign(256, 0xFF);
            // Three bytes a record: a clear bit, then RH as an invalid bit and 10 bits, then T1 as
            // an invalid bit and 11 bits. 1C 20 D7 gives 450 and 215, 1F 47 CE gives 500 and -50.
            std::copy(std::begin(page1), std::end(page1), p.pages[1].begin());
        });
        panel_ident_t ident{};
        ASSERT_EQ(0, h.call(panel_op::info, nullptr, &ident));
        EXPECT_EQ(208u, ident.firmware);
        EXPECT_EQ(0, ident.interface2);
        EXPECT_EQ(4, h.ctx()->page_count);
        uint32_t t = 1768478400;
        ASSERT_EQ(0, h.call(panel_op::clock_set, &t, nullptr));
        uint32_t back = 0;
        ASSERT_EQ(0, h.call(panel_op::clock_get, nullptr, &back));
        EXPECT_EQ(t, back);
        panel_status_t status{};
        ASSERT_EQ(0, h.call(panel_op::status1, nullptr, &status));
        panel_values_t values{};
        ASSERT_EQ(0, h.call(panel_op::values1, &status, &values));
        EXPECT_EQ(1249, values.t1);
        panel_log_settings_t log{4, 5, 6};
        ASSERT_EQ(0, h.call(panel_op::log_settings_set, &log, nullptr));
        // The same 7 goes to both single-value requests and replaces the 6 and the 5 written
        // before, so neither old value may come back.
        uint16_t word = 7;
        ASSERT_EQ(0, h.call(panel_op::log_word3_set, &word, nullptr));
        ASSERT_EQ(0, h.call(panel_op::log_interval_set, &word, nullptr));
        panel_log_settings_t log_back{};
        ASSERT_EQ(0, h.call(panel_op::log_settings_get, nullptr, &log_back));
        EXPECT_EQ(7, log_back.interval);
        EXPECT_EQ(7, log_back.word3);
        // Pages 3, 0 and 1 again, this time with the records on the last page of the window. The
        // driver writes the next start page back into this record, so it must not be const.
        panel_log_read_t window{0, 1, 3, 0};
        zt643v3_log_t list{};
        ASSERT_EQ(0, h.call(panel_op::log_read, &window, &list));
        ASSERT_EQ(2u, list.count);
        EXPECT_EQ(ahex_test::k_panel_epoch + 3600, list.records[0].time);
        EXPECT_EQ(1, list.records[0].v2_present);
        EXPECT_EQ(450, list.records[0].v2);
        EXPECT_EQ(2150, list.records[0].v1);
        EXPECT_EQ(500, list.records[1].v2);
        EXPECT_EQ(-500, list.records[1].v1);
        // The header's interval is 1 minute, so the second record is 60 s after the first.
        EXPECT_EQ(ahex_test::k_panel_epoch + 3660, list.records[1].time);
        EXPECT_EQ(2, window.start_page);    // (3 + 3) mod 4: no page being written
        ASSERT_EQ(0, h.call(panel_op::log_free, nullptr, &list));
        EXPECT_EQ(nullptr, list.records);
        ASSERT_EQ(0, h.call(panel_op::log_clear, nullptr, nullptr));
        h.finish();
    }
}

// A network path without a port gets 51, a port given after either separator is kept, and a path
// already in full form comes back unchanged. USB serials lose leading zeros, so 007 and 7 open the
// same device, but X7 stays as it is. A serial path passes through.
TEST(Zt643v3Paths, RewritingAndMatch) {
    struct row {
        const char *configured;
        const char *opened;
    } rows[] = {
        {"inet:10.0.0.5", "inet:tcp/10.0.0.5/51"},
        {"inet:10.0.0.5/5000", "inet:tcp/10.0.0.5/5000"},
        {"inet:panel.local:5000", "inet:tcp/panel.local:5000"},
        {"inet:tcp/10.0.0.5/51", "inet:tcp/10.0.0.5/51"},
        {"usb:7", "usb:ftd2xx/Panel ZT-643A, TOVRAN/7:9600/8/N/1/N"},
        {"usb:007", "usb:ftd2xx/Panel ZT-643A, TOVRAN/7:9600/8/N/1/N"},
        {"usb:X7", "usb:ftd2xx/Panel ZT-643A, TOVRAN/X7:9600/8/N/1/N"},
        {"serial:/dev/ttyS0", "serial:/dev/ttyS0"},
    };
    for (const row &r : rows) EXPECT_EQ(r.opened, zt643v3_path(r.configured)) << r.configured;
    // Two empty texts match, while a foreign first text with an empty second one does not. With
    // the first text equal, the second still decides: the ZT-645 text is turned down.
    EXPECT_TRUE(zt643v3_usb_match_record("", ""));
    EXPECT_TRUE(zt643v3_usb_match_record("TOVRAN", "Panel ZT-643A, TOVRAN"));
    EXPECT_FALSE(zt643v3_usb_match_record("TOVRAN", "Panel ZT-645, TOVRAN"));
    EXPECT_FALSE(zt643v3_usb_match_record("Other", ""));
}

} // namespace
