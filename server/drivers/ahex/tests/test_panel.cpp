// The twin panel drivers on the scripted fake channel: open and the "usb:" rewriting,
// identification and the attempts rule, the clock in three time zones, the status and values
// decoders, and the logging memory's pages and records.
#include "ahex/panel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "ahex/zt645.h"
#include "ahex/zt647.h"
#include "ahex_test.h"
#include "common/comm/serial_port.h"
#include "common/comm/usb.h"
#include "common/sys/time.h"

namespace {


// Makes an answer for the decoders without a link or receiver. Only the text and its length are
// filled in; the LRC is not checked and the kind is not set, so the decoder tests may put any
// characters in the LRC's place.
ahex_answer_t answer_of(const std::string &text) {
    ahex_answer_t a;
    a.length = uint32_t(std::min(text.size(), size_t(AHEX_LINE_MAX)));
    text.copy(a.text, a.length);
    a.text[a.length] = '\0';
    return a;
}

// Sets TZ for one scope and puts the old value back.
class tz_scope {
  public:
    // The old value is copied before setenv, which may invalidate the pointer from getenv. tzset
    // makes the C library take up the new zone at once.
    explicit tz_scope(const char *zone) {
        const char *old = getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // A variable that was not set before is removed, not left empty, because an empty TZ has a
    // meaning of its own.
    ~tz_scope() {
        if (had_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    bool had_ = false;
    std::string old_;
};

// Runs one driver at a time on the fixture's channel. A test opens a driver, queues the exchanges
// the request will cause, and then makes the request; the script must be filled first because the
// query runs inside the call.
class PanelTest : public ahex_test::channel_fixture {
  protected:
    // The driver was opened with a pointer to dev_, so its context goes before the base class
    // destroys the channel. A test that opened no driver leaves ctx_ null and skips this.
    void TearDown() override {
        if (ctx_ != nullptr) {
            driver_->close(ctx_);
            driver_object_destroy(&ctx_, driver_);
        }
        channel_fixture::TearDown();
    }
    // Replaces ctx_ without closing the previous context. A test that opens a second driver must
    // close and destroy the first one itself, since TearDown sees only the last. A failed ASSERT
    // here leaves this function, not the calling test.
    void open(const dev_driver_t *driver, const char *path = "fake:ahex") {
        driver_ = driver;
        ASSERT_EQ(0, driver_object_create(&ctx_, driver));
        dev_driver_open_t args{&dev_, path, nullptr};
        ASSERT_EQ(0, driver->open(ctx_, &args));
    }
    // The record sizes come from the pointer types, so an argument must point to the exact type of
    // the request's record. A literal nullptr gives a null record of size 0.
    template <class In, class Out> int call(uint32_t code, In in, Out out) {
        dev_driver_request_t request = ahex_test::sized_request(code, in, out);
        request.callback = &PanelTest::progress;
        request.user = this;
        return driver_->call(ctx_, &request);
    }
    // Returning 0 lets the query go on; another value would end it with that value as its result.
    static int progress(void *user, int, int value, int, int) {
        static_cast<PanelTest *>(user)->progress_.push_back(value);
        return 0;
    }
    // One exchange: the request of code and data, answered with text and its LRC.
    void exchange(const std::string &code, const std::string &data, const std::string &text) {
        // The two LRCs differ: the request's covers the whole frame, the answer's leaves out the
        // colons. The text is therefore given without an LRC.
        script_->expect(ahex_test::request(code, data)).answer(ahex_test::line(text));
    }
    panel_ctx_t *ctx() { return static_cast<panel_ctx_t *>(ctx_); }

    const dev_driver_t *driver_ = nullptr;
    void *ctx_ = nullptr;
    std::vector<int> progress_;
};

// Digits alone are a short serial number, filled with zeros to five places and put after
// "ZT-645-": 123 becomes 00123, while 1234567 keeps its seven digits. AB12 is not a number and is
// taken as the whole serial. A path without "usb:" comes back unchanged.
TEST(PanelUsb, PathsAndMatch) {
    struct row {
        const char *configured;
        const char *opened;
    } rows[] = {
        {"usb:123", "usb:ftd2xx/Panel ZT-645, TOVRAN/ZT-645-00123:9600/8/N/1/N"},
        {"usb:1234567", "usb:ftd2xx/Panel ZT-645, TOVRAN/ZT-645-1234567:9600/8/N/1/N"},
        {"usb:AB12", "usb:ftd2xx/Panel ZT-645, TOVRAN/AB12:9600/8/N/1/N"},
        {"usb:", "usb:ftd2xx/Panel ZT-645, TOVRAN/:9600/8/N/1/N"},
        {"serial:COM3", "serial:COM3"},
    };
    for (const row &r : rows) EXPECT_EQ(r.opened, zt645_usb_path(r.configured)) << r.configured;

    // An empty maker or product does not count against the device, but a different one does. The
    // serial number has to carry the ZT-645 prefix, so an empty one never matches here.
    struct match {
        const char *maker, *product, *serial;
        bool ok;
    } matches[] = {
        {"", "", "ZT-645-00123", true},
        {"TOVRAN", "Panel ZT-645, TOVRAN", "ZT-645-1", true},
        {"Other", "", "ZT-645-1", false},
        {"", "Panel ZT-647", "ZT-645-1", false},
        {"", "", "ZT-643-1", false},
        {"", "", "", false},
    };
    for (const match &m : matches) {
        EXPECT_EQ(m.ok, zt645_usb_match_record(m.maker, m.product, m.serial)) << m.serial;
    }
    // The zeroed record leaves the other fields empty, so the serial number alone decides.
    sys_usb_device_t device{};
    strcpy(device.serial_number, "ZT-645-00007");
    EXPECT_TRUE(dev_zt645_driver.usb_match(&device));
    EXPECT_EQ(nullptr, dev_zt647_driver.usb_match);
}

TEST_F(PanelTest, UsbPathOpensThroughTheHookOthersGetTheLineSettings) {
    // The fixture has already opened the channel, and it is closed here so that the second open
    // goes through the hook set by the driver. No line settings are sent for this path, as the
    // rewritten path carries them itself.
    comm_device_close(&dev_);
    open(&dev_zt645_driver, "usb:123");
    EXPECT_TRUE(script_->controls().empty());
    ASSERT_EQ(0, comm_device_open(&dev_, "usb:123", 0));
    // The fake transport sees the path less its own prefix's length.
    const std::string opened = "usb:ftd2xx/Panel ZT-645, TOVRAN/ZT-645-00123:9600/8/N/1/N";
    // The first entry is the open made by the fixture's SetUp.
    ASSERT_EQ(2u, script_->opened_paths().size());
    // The device was created as "fake:ahex", so the five characters of "fake:" are cut from
    // whatever path is opened, and the recorded one starts with "td2xx/".
    EXPECT_EQ(opened.substr(5), script_->opened_paths()[1]);

    // The ZT645 is given a serial path and the ZT647 a "usb:" path. The ZT647 does no rewriting,
    // so both end up sending the line settings as one control.
    for (const dev_driver_t *driver : {&dev_zt645_driver, &dev_zt647_driver}) {
        fresh_channel();
        driver_->close(ctx_);
        driver_object_destroy(&ctx_, driver_);
        open(driver, driver == &dev_zt645_driver ? "serial:COM3" : "usb:123");
        const auto controls = script_->controls();
        ASSERT_EQ(1u, controls.size());
        EXPECT_EQ(100u, controls[0].code);
        serial_settings_t s{};
        // The size must match before the bytes are copied into the struct.
        ASSERT_EQ(sizeof s, controls[0].data.size());
        memcpy(&s, controls[0].data.data(), sizeof s);
        EXPECT_EQ(9600u, s.baud);
        EXPECT_EQ(3u, s.data_bits);
        EXPECT_EQ(0u, s.parity);
        EXPECT_EQ(0u, s.stop_bits);
    }
}

// In the third field 05 is the model and 0206 the firmware, expected as 206 and not as hex 518.
// The option is the digit at index 25.
const char k_ident645[] = "020A00:0645:050206:0000001:ABCD:8:1F";
// The third field is the page count in hex: 0010 is 16 pages.
const char k_log_info[] = "040000:00:0010:00:000A:0000";

TEST_F(PanelTest, IdentificationFields) {
    struct row {
        const char *text;
        int result;
        panel_ident_t ident;
    } rows[] = {
        {k_ident645, 0, {206, 5, 1, 0xABCD, 1, 1, 1, 1, 1, 1, ""}},
        // 25 to 34 characters: firmware, model byte and option only.
        {"020A00:0645:050206:00000010", 0, {206, 5, 1, 0, 0, 0, 0, 0, 0, 0, ""}},
        {"020A00:0647:050206:0000001:ABCD", 13, {}},
        {"020A00:0645:0502", 13, {}},
    };
    open(&dev_zt645_driver);
    for (const row &r : rows) {
        SCOPED_TRACE(r.text);
        // Cleared for each row, so the check at the end shows that this row's exchange set the
        // flag and not an earlier one.
        ctx()->link.identified = false;
        exchange("020A", "", r.text);
        // Only an accepted identification is followed by the logging memory query. For a refused
        // one, an extra exchange would stay in the script and fail the done() check.
        if (r.result == 0) exchange("0400", "", k_log_info);
        panel_ident_t out{};
        ASSERT_EQ(r.result, call(PANEL_REQ_INFO, nullptr, &out));
        if (r.result != 0) continue;
        EXPECT_EQ(r.ident.firmware, out.firmware);
        EXPECT_EQ(r.ident.model, out.model);
        EXPECT_EQ(r.ident.option, out.option);
        EXPECT_EQ(r.ident.config, out.config);
        EXPECT_EQ(r.ident.flag_a, out.flag_a);
        EXPECT_EQ(r.ident.flag_b + r.ident.flag_c + r.ident.flag_d + r.ident.flag_e,
                  out.flag_b + out.flag_c + out.flag_d + out.flag_e);
        EXPECT_EQ(r.ident.interface2, out.interface2);
        EXPECT_STREQ("", out.name);
        EXPECT_EQ(16, ctx()->page_count);
        EXPECT_TRUE(ctx()->link.identified);
    }
    EXPECT_TRUE(script_->done()) << script_->report();
}

// Page numbers travel as two hex digits: a larger memory is read as its first 256 pages.
TEST_F(PanelTest, PageCountAbove256IsCapped) {
    open(&dev_zt645_driver);
    exchange("020A", "", k_ident645);
    // 0120 is 288 pages, more than two hex digits can number, so the count is cut to 256.
    exchange("0400", "", "040000:00:0120:00:000A:0000");
    panel_ident_t ident{};
    ASSERT_EQ(0, call(PANEL_REQ_INFO, nullptr, &ident));
    EXPECT_EQ(256, ctx()->page_count);
}

// The ZT645 spares an absent panel: 2 attempts until identified, 4 after. The ZT647 always 4.
TEST_F(PanelTest, AttemptsBeforeAndAfterIdentification) {
    // Progress is reported between attempts, so a query of n attempts reports n - 1 values: -50
    // alone means two attempts, and -25, -50, -75 mean four.
    struct row {
        const dev_driver_t *driver;
        bool identified;
        std::vector<int> progress;
    } rows[] = {
        {&dev_zt645_driver, false, {-50}},
        {&dev_zt645_driver, true, {-25, -50, -75}},
        {&dev_zt647_driver, false, {-25, -50, -75}},
    };
    for (const row &r : rows) {
        fresh_channel();
        if (ctx_ != nullptr) {
            driver_->close(ctx_);
            driver_object_destroy(&ctx_, driver_);
        }
        open(r.driver);
        if (r.identified) {
            // Identifies through a real request, so the driver itself raises the number of
            // attempts.
            exchange("020A", "", k_ident645);
            exchange("0400", "", k_log_info);
            panel_ident_t ident{};
            ASSERT_EQ(0, call(PANEL_REQ_INFO, nullptr, &ident));
        }
        progress_.clear();
        // Runs one step past the progress list, because the last attempt times out without a
        // report.
        for (size_t i = 0; i <= r.progress.size(); i++) script_->expect("030000FD\r\n").time_out();
        uint32_t t = 1;
        EXPECT_EQ(1460, call(PANEL_REQ_CLOCK_GET, nullptr, &t));
        EXPECT_EQ(r.progress, progress_);
        // Silence also clears the flag that the second row had set, so the next request to a ZT645
        // would be back to two attempts.
        EXPECT_FALSE(ctx()->link.identified);
        EXPECT_TRUE(script_->done()) << script_->report();
    }
}

// Server time to panel seconds and back, through the driver's set and read requests. With the
// local-time flag the panel keeps local standard time all year.
TEST_F(PanelTest, ClockInThreeZones) {
    const uint32_t winter = 1768478400; // 2026-01-15 12:00:00 UTC
    const uint32_t summer = 1784116800; // 2026-07-15 12:00:00 UTC
    // Warsaw's clocks have just gone from 02:00 to 03:00, so local time is 03:30 while the panel
    // must get 02:30, an hour that civil time skips that day. A conversion through local civil
    // time would go wrong here.
    const uint32_t dst_day = 1774747800; // 2026-03-29 01:30:00 UTC, the day Warsaw moves on
    struct row {
        const char *zone;
        bool local;
        uint32_t time;
        int32_t offset; // panel seconds = time + offset - epoch
    } rows[] = {
        {"UTC", false, winter, 0},
        {"UTC", true, summer, 0},
        {"Europe/Warsaw", false, summer, 0},
        {"Europe/Warsaw", true, winter, 3600},
        {"Europe/Warsaw", true, summer, 3600},
        {"Europe/Warsaw", true, dst_day, 3600},
        {"Europe/Warsaw", true, ahex_test::k_panel_epoch - 3600, 3600}, // panel second 0
        {"America/New_York", true, winter, -18000},
        {"America/New_York", true, summer, -18000},
        {"America/New_York", false, summer, 0},
    };
    open(&dev_zt647_driver);
    ctx()->link.identified = true;
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.zone) + " " + std::to_string(r.time));
        tz_scope tz(r.zone);
        ctx()->local_time = r.local ? 1 : 0;
        char seconds[9];
        // The sum is unsigned, so a negative offset wraps and still gives the right result. For
        // the winter time in UTC, 1768478400 - 946684800 = 821793600, sent as 30FB9340.
        snprintf(seconds, sizeof seconds, "%08X", unsigned(r.time + r.offset - ahex_test::k_panel_epoch));
        // The panel echoes the seconds and ends with a state, where 00 means the clock was set.
        exchange("0310", seconds, std::string("031000:") + seconds + ":00");
        uint32_t t = r.time;
        ASSERT_EQ(0, call(PANEL_REQ_CLOCK_SET, &t, nullptr));
        exchange("0300", "", std::string("030000:00:") + seconds);
        uint32_t back = 0;
        ASSERT_EQ(0, call(PANEL_REQ_CLOCK_GET, nullptr, &back));
        // Going both ways also covers panel second 0: with state 00 it is a valid time and must
        // read back as the epoch less 3600, not as the 0 that marks an invalid clock.
        EXPECT_EQ(r.time, back);
    }
    // A clock the panel marks not valid reads as 0; a refused set is 13.
    exchange("0300", "", "030000:01:00000000");
    // Starts away from 0, so the check fails if the driver leaves the output untouched.
    uint32_t t = 5;
    EXPECT_EQ(0, call(PANEL_REQ_CLOCK_GET, nullptr, &t));
    EXPECT_EQ(0u, t);
    exchange("0310", "00000000", "031000:00000000:01");
    // The panel's epoch without the local-time flag is panel second 0, which gives the 00000000 in
    // the expected frame.
    t = ahex_test::k_panel_epoch;
    ctx()->local_time = 0;
    EXPECT_EQ(13, call(PANEL_REQ_CLOCK_SET, &t, nullptr));
    EXPECT_TRUE(script_->done()) << script_->report();
}

// Humidity and dew point come out in tenths whichever way digit 7 is set: 1F45 is 8005 and gives
// 801, 1F44 is 8004 and gives 800, and FFFB is -5 and gives -1. In the hundredths rows t1 is
// passed on as read, so FFFFFF97 gives -105.
TEST(PanelDecode, Values) {
    panel_status_t hundredths_off{};
    panel_status_t resolution{};
    resolution.resolution = 1;
    struct row {
        const char *text;
        const panel_status_t *status;
        uint8_t hundredths;
        int32_t t1;
        uint16_t rh;
        int32_t dp;
        uint32_t fifth;
        // These bits are the digit at index 10: 5 sets the t1 and dp errors, F sets all four.
        uint8_t errors; // t1, rh, dp, fifth error as bits 0-3
    } rows[] = {
        // digit 7 = 0: tenths, rounded half away from zero.
        {"020000:0005:FFFFFF97:1F44:FF9C:000003E8", &hundredths_off, 0, -115, 800, -10, 1000, 5},
        {"020000:0000:000004D7:1F45:0000:00000000", &hundredths_off, 0, 1249, 801, 0, 0, 0},
        {"020000:0000:000004D4:0005:0005:00000000", &hundredths_off, 0, 1246, 1, 1, 0, 0},
        // digit 7 = 2: hundredths as read.
        {"020000:200F:FFFFFF97:0000:FFFB:00000000", &hundredths_off, 1, -105, 0, -1, 0, 15},
        // digit 7 = 4: hundredths only with the status's resolution select.
        {"020000:4000:000004D4:0000:0000:00000000", &resolution, 1, 1236, 0, 0, 0, 0},
        {"020000:4000:000004D4:0000:0000:00000000", &hundredths_off, 0, 1246, 0, 0, 0, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.text);
        // The XX stands where the LRC would be; the decoder takes the line without checking it.
        const ahex_answer_t a = answer_of(std::string(r.text) + ":XX");
        panel_values_t v{};
        ASSERT_EQ(0, panel_decode_values(&a, false, r.status, &v));
        EXPECT_EQ(r.hundredths, v.hundredths);
        EXPECT_EQ(r.t1, v.t1);
        EXPECT_EQ(r.rh, v.rh);
        EXPECT_EQ(r.dp, v.dp);
        EXPECT_EQ(r.fifth, v.fifth);
        EXPECT_EQ(r.errors, v.t1_error | v.rh_error << 1 | v.dp_error << 2 | v.fifth_error << 3);
    }
    panel_values_t v{};
    // The fifth value needs indexes 31 to 38, and this line ends at 37.
    const ahex_answer_t short_line = answer_of("020000:0000:000004D4:0000:0000:0000000");
    EXPECT_EQ(13, panel_decode_values(&short_line, false, &hundredths_off, &v));
    // The second interface's fifth value runs to index 47: a line of 47 is short.
    const std::string second = "020200:0000:000004D4:00000000:1F44:FF9C:0000000A";
    panel_status_t s2{};
    s2.i2_bit0 = 1;
    s2.i2_humidity = 1;
    const ahex_answer_t a2 = answer_of(second);
    ASSERT_EQ(0, panel_decode_values(&a2, true, &s2, &v));
    EXPECT_EQ(1246, v.t1);
    EXPECT_EQ(800, v.rh);
    EXPECT_EQ(-10, v.dp);
    EXPECT_EQ(10u, v.fifth);
    const ahex_answer_t a2_short = answer_of(second.substr(0, 47));
    EXPECT_EQ(13, panel_decode_values(&a2_short, true, &s2, &v));
}

// The year digit counts from a base that depends on kind and interface: 2 gives 2006 for kind 5,
// 1995 for kind 4 and 2003 on the second interface. The month digit counts from 0, so 1 is
// February. On the first interface a set bit in digit 10 takes a sensor away, while on the second
// it marks one as present.
TEST(PanelDecode, StatusAndManufactureDate) {
    struct row {
        const char *status;
        bool second;
        const char *date; // the 0111/0511 answer, or NULL
        uint8_t kind;
        uint8_t month;
        uint16_t year;
        uint8_t t1, t2, rh;
    } rows[] = {
        // kind 5 at 15-16, module 0102 at 18-21, year digit 26, month digit 27.
        {"010100:00:0000:05:0102:00021", false, nullptr, 5, 2, 2006, 1, 0, 1},
        {"010100:00:0000:04:0102:00021", false, nullptr, 4, 2, 1995, 1, 0, 1},
        {"010100:00:3000:05:0102:00021", false, "011100:00:0000:00:00:2B", 5, 12, 2006, 0, 0, 0},
        {"010100:00:0000:04:0102:00021", false, "011100:00:0000:00:00:2B", 4, 12, 1995, 1, 0, 1},
        {"010100:00:0000:05:0102:00021", false, "011100:00:0000:00:00:2C", 5, 9, 2022, 1, 0, 1},
        // Second interface: bits of digit 10, humidity bit 2 of digit 13.
        {"050100:00:3000:05:0102:00021", true, nullptr, 5, 2, 2003, 1, 1, 0},
        {"050100:00:1004:05:0102:00021", true, nullptr, 5, 2, 2003, 1, 0, 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.status);
        panel_status_t s{};
        // Both flags start at 1, so the checks below show that decoding clears the flag of its own
        // interface and leaves the other alone.
        s.i1_absent = s.i2_absent = 1;
        const ahex_answer_t a = answer_of(r.status);
        ASSERT_EQ(0, panel_decode_status(&a, r.second, &s));
        if (r.date != nullptr) {
            const ahex_answer_t d = answer_of(r.date);
            // The date must be decoded after the status, because its base year depends on the kind
            // already stored in s.
            ASSERT_EQ(0, panel_decode_status_date(&d, r.second, &s));
        }
        EXPECT_EQ(r.second ? 1 : 0, s.i1_absent);
        EXPECT_EQ(r.second ? 0 : 1, s.i2_absent);
        EXPECT_EQ(r.kind, s.kind);
        EXPECT_EQ(0x0102, s.module);
        EXPECT_EQ(r.month, s.month);
        EXPECT_EQ(r.year, s.year);
        EXPECT_EQ(r.t1, s.t1_present);
        EXPECT_EQ(r.t2, s.t2_present);
        EXPECT_EQ(r.rh, s.rh_present);
    }
    // An absent interface changes only its absent flag and the presence flags.
    panel_status_t s{};
    // Preset so the checks can tell a kept field from a cleared one: the module must survive, the
    // presence flag must not.
    s.module = 77;
    s.t1_present = 1;
    // State 01 means absent, and this short line is accepted because nothing after the state is
    // needed.
    const ahex_answer_t absent = answer_of("010100:01");
    ASSERT_EQ(0, panel_decode_status(&absent, false, &s));
    EXPECT_EQ(1, s.i1_absent);
    EXPECT_EQ(0, s.i2_absent);
    EXPECT_EQ(77, s.module);
    EXPECT_EQ(0, s.t1_present);
    // 0511 is the second interface's date answer, so asking for the first interface's date refuses
    // it by its echo.
    const ahex_answer_t wrong_echo = answer_of("051100:00:0000:00:00:2B");
    EXPECT_EQ(13, panel_decode_status_date(&wrong_echo, false, &s));
}

// The last four of the nine digits are the pressure: 27B6 is 10166. The digits before them carry
// the flags.
TEST(PanelDecode, Pressure) {
    panel_pressure_t p{};
    const ahex_answer_t a = answer_of("020100:8050027B6:XX");
    ASSERT_EQ(0, panel_decode_pressure(&a, &p));
    EXPECT_EQ(10166, p.pressure);
    EXPECT_EQ(1, p.flag);
    EXPECT_EQ(1, p.absent);
    EXPECT_EQ(1, p.error);
    // The nine digits are complete, but the two characters after the colon are missing, and that
    // is enough for a refusal.
    const ahex_answer_t short_line = answer_of("020100:8050027B6:");
    EXPECT_EQ(13, panel_decode_pressure(&short_line, &p));
}

} // namespace
