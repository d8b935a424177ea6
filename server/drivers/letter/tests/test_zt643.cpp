// The letter-command protocol and the ZT643 driver: answer recognition and value decoding as
// tables, the interval codes by firmware, the log image decoder, and against the panel emulator
// over a socat pty pair: identification, device data, clock read and set, values, interval,
// the log read with its fill level, and spoiled answers that the query repeats past.
#include "letter/zt643.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/convert.h"
#include "common/sys/time.h"
#include "letter_emu.h"
#include "pty_pair.h"
#include "request_case.h"
#include "vqx_test.h"

namespace {

letter_link_t zt643_link() {
    letter_link_t link;
    link.rules = zt643_answer_rules;
    link.rule_count = zt643_answer_rule_count;
    return link;
}

// Feeds a line; the receiver's result and the answer.
int feed(letter_link_t *link, const std::string &bytes, letter_answer_t *answer) {
    int r = 1;
    for (char c : bytes) {
        r = letter_rx_byte(link, answer, uint8_t(c));
        if (r != 1) break;
    }
    return r;
}

TEST(LetterAnswer, RecognitionAndValues) {
    const struct {
        std::string line;
        int result;
        uint8_t kind;
        int32_t value;
        uint8_t error;
    } rows[] = {
        {"NTA-12.3\r\n", 0, 8, -1230, 0},
        {"ETA 12.3\r\n", 0, 8, 1230, 1},
        {"NTX 021.34\r\n", 0, 14, 2134, 0},
        {"NRH 45.5\r\n", 0, 9, 455, 0},
        {"NDP-08.1\r\n", 0, 10, -81, 0},
        {"NPM-01234\r\n", 0, 11, -1234, 0},
        {"T: 14:05:33\r\n", 0, 12, 0, 0},
        {"D: 03.07\r\n", 0, 13, 0, 0},
        {"DC\r\n", 0, 19, 0, 0},
        {"ZT-643 V1.24\r\n", 0, 3, 0, 0},
        {"GS:00 FF\r\n", 0, 24, 0, 0},
        {"QQ\r\n", 13, 0, 0, 0},
        {"D\r\n", 13, 0, 0, 0},    // fewer than 2 characters
        {"DC\rX", 13, 0, 0, 0},    // CR without LF
    };
    for (const auto &r : rows) {
        letter_link_t link = zt643_link();
        letter_answer_t a;
        EXPECT_EQ(r.result, feed(&link, r.line, &a)) << r.line;
        if (r.result != 0) continue;
        EXPECT_EQ(r.kind, a.kind) << r.line;
        if (r.kind >= 8 && r.kind <= 14 && r.kind != 12 && r.kind != 13) {
            uint8_t error = 9;
            EXPECT_EQ(r.value, zt643_value(&a, &error)) << r.line;
            EXPECT_EQ(r.error, error) << r.line;
        }
    }
}

TEST(LetterAnswer, IntervalCodesByFirmware) {
    const struct {
        unsigned firmware, code, minutes;
    } to_minutes[] = {{120, 3, 30}, {124, 3, 3}, {124, 93, 120}, {124, 90, 90}};
    for (const auto &r : to_minutes) {
        EXPECT_EQ(r.minutes, zt643_interval_minutes(r.code, r.firmware)) << r.firmware << "/" << r.code;
    }
    const struct {
        unsigned firmware, minutes, code;
    } to_code[] = {{120, 5, 1}, {120, 30, 3}, {124, 3, 3}, {124, 120, 93}};
    for (const auto &r : to_code) {
        EXPECT_EQ(r.code, zt643_interval_code(r.minutes, r.firmware)) << r.firmware << "/" << r.minutes;
    }
}

TEST(LetterLog, ImageDecoding) {
    const unsigned month = 7;
    const unsigned year = conv_year_for_month(month);
    letter_emu::log_builder b;
    b.header(5, 14, 3, month, 10); // firmware 1.24: code 10 = 10 minutes
    b.sample(-123, 456);
    b.sample(2000, 5);
    b.header(0, 0, 31, 2, 10); // 31 February: no date, its samples are skipped
    b.sample(1, 1);
    b.header(30, 8, 4, month, 1);
    b.sample(0, 1023);
    const auto image = b.image();
    const size_t n = zt643_log_decode(image.data(), image.size(), 124, nullptr, 0);
    ASSERT_EQ(3u, n);
    std::vector<zt643_log_record_t> rec(n);
    zt643_log_decode(image.data(), image.size(), 124, rec.data(), n);
    const uint32_t first = conv_date_to_time(year, month, 3, 14, 5, 0) + 60;
    EXPECT_EQ(first, rec[0].time);
    EXPECT_EQ(-123, rec[0].value1);
    EXPECT_EQ(456, rec[0].value2);
    EXPECT_EQ(first + 600, rec[1].time);
    EXPECT_EQ(2000, rec[1].value1);
    EXPECT_EQ(conv_date_to_time(year, month, 4, 8, 30, 0) + 60, rec[2].time);
    EXPECT_EQ(1023, rec[2].value2);
}

class Zt643Emu : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1797586200, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, comm_register_standard_transports());
        pair_ = std::make_unique<vqx_test::pty_pair>();
        ASSERT_TRUE(pair_->ok()) << pair_->error();
        ASSERT_TRUE(emu_.start_tty(pair_->first()));
        path_ = "serial:" + pair_->second();
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt643_driver));
        dev_driver_open_t args{&dev_, path_.c_str(), nullptr};
        ASSERT_EQ(0, dev_zt643_driver.open(ctx_, &args));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    }
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, &dev_zt643_driver);
        comm_device_destroy(&dev_);
        emu_.stop();
        comm_device_library_cleanup();
        sys_fake_clock_remove();
    }
    // A request of kind K with its records, made with their sizes.
    template <class K, class... R> int call(R... records) {
        dev_driver_request_t r = dev_request_make<K>(records...);
        return dev_zt643_driver.call(ctx_, &r);
    }
    // A request spelt out with the sizes it claims.
    int call(const vqx_test::request_case &rc) {
        dev_driver_request_t r = rc.request();
        return dev_zt643_driver.call(ctx_, &r);
    }
    std::vector<std::string> received() {
        std::vector<std::string> out;
        emu_.with_panel([&](letter_emu::emu_zt643 &p) { out = p.received; });
        return out;
    }

    std::unique_ptr<vqx_test::pty_pair> pair_;
    letter_emu::emu_server emu_;
    std::string path_;
    comm_device_t dev_{};
    void *ctx_ = nullptr;
};

TEST_F(Zt643Emu, IdentificationValuesAndDevice) {
    zt643_info_t info{};
    ASSERT_EQ(0, call<zt643_info_request>(&info));
    EXPECT_EQ(124, info.firmware);
    EXPECT_EQ(640, info.capacity);
    zt643_values_t v{};
    ASSERT_EQ(0, call<zt643_values_request>(&v));
    EXPECT_EQ(-1230, v.temperature); // firmware below 1.26: "F0"
    EXPECT_EQ(455, v.humidity);
    EXPECT_EQ(81, v.dew_point);
    EXPECT_EQ(1234, v.fourth);
    const uint8_t errors[4] = {0, 0, 1, 0};
    EXPECT_EQ(0, memcmp(errors, v.errors, 4));
    zt643_device_t d{};
    ASSERT_EQ(0, call<zt643_device_request>(&d));
    EXPECT_EQ(4, d.kind);
    EXPECT_EQ(1234, d.number);
    EXPECT_EQ(1998, d.year); // AC 0x5A: low digit 10 <= 11: 5 + 1993, month 11
    EXPECT_EQ(11, d.month);
    // Firmware 1.24 is not above 124: no "A9".
    for (const std::string &q : received()) EXPECT_NE("A9", q);
}

TEST_F(Zt643Emu, ClockReadAndSet) {
    uint32_t t = 0;
    ASSERT_EQ(0, call<zt643_clock_get_request>(&t));
    EXPECT_EQ(conv_date_to_time(conv_year_for_month(7), 7, 3, 14, 5, 33), t);
    uint32_t set = conv_date_to_time(2026, 7, 3, 14, 5, 0);
    ASSERT_EQ(0, call<zt643_clock_set_request>(&set));
    const auto q = received();
    ASSERT_GE(q.size(), 5u);
    const std::vector<std::string> tail(q.end() - 5, q.end());
    EXPECT_EQ((std::vector<std::string>{"BM05", "BH14", "BY03", "BO07", "DC"}), tail);
}

TEST_F(Zt643Emu, IntervalByFirmware) {
    const struct {
        const char *ident;
        unsigned code, minutes;
    } rows[] = {{"ZT-643 V1.20", 3, 30}, {"ZT-643 V1.24", 3, 3}, {"ZT-643 V1.24", 93, 120}};
    for (const auto &r : rows) {
        emu_.with_panel([&](letter_emu::emu_zt643 &p) {
            p.ident = r.ident;
            p.interval_code = r.code;
        });
        static_cast<zt643_ctx_t *>(ctx_)->link.identified = false;
        zt643_info_t info{};
        ASSERT_EQ(0, call<zt643_info_request>(&info));
        uint16_t minutes = 0;
        ASSERT_EQ(0, call<zt643_interval_get_request>(&minutes));
        EXPECT_EQ(r.minutes, minutes) << r.ident << " " << r.code;
        ASSERT_EQ(0, call<zt643_interval_set_request>(&minutes));
        emu_.with_panel([&](letter_emu::emu_zt643 &p) { EXPECT_EQ(r.code, p.interval_code) << r.ident; });
    }
}

TEST_F(Zt643Emu, LogReadWithFillLevel) {
    letter_emu::log_builder b;
    b.header(5, 14, 3, 7, 10);
    for (int i = 0; i < 100; i++) b.sample(i, unsigned(i));
    const size_t used = b.bytes.size();
    emu_.with_panel([&](letter_emu::emu_zt643 &p) { p.image = b.image(); });
    zt643_info_t info{};
    ASSERT_EQ(0, call<zt643_info_request>(&info));
    zt643_log_options_t o{1, 0, 0, 0};
    zt643_log_t log{};
    ASSERT_EQ(0, call<zt643_log_read_request>(&o, &log));
    ASSERT_EQ(100u, log.count);
    EXPECT_EQ(99, log.records[99].value1);
    EXPECT_LT(log.records[0].time, log.records[99].time);
    // 8 pages (640 / 80); the first 0xFF at byte `used` of the image.
    EXPECT_EQ(uint16_t(used * 1000 / (8 * 256)), o.fill);
    EXPECT_EQ(0, o.position);
    EXPECT_EQ(0, o.full_read);
    ASSERT_EQ(0, call<zt643_log_free_request>(&log));
    EXPECT_EQ(nullptr, log.records);
}

// A line that waits on the line before a request (an exchange's answer that came after the
// driver gave up) is no answer to it: it is thrown away before the request goes out, so the
// request gets its own answer and the answers after it stay in step.
TEST_F(Zt643Emu, ALateAnswerWaitingOnTheLineIsNotTakenForTheNextOne) {
    const std::string late = "GT:16\r\n";
    int panel_side = ::open(pair_->first().c_str(), O_WRONLY | O_NOCTTY);
    int driver_side = ::open(pair_->second().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(panel_side, 0);
    ASSERT_GE(driver_side, 0);
    ASSERT_EQ(::write(panel_side, late.data(), late.size()), ssize_t(late.size()));
    // Until the line is in the driver's input (counted there, not read).
    EXPECT_TRUE(vqx_test::wait_until([&] {
        int waiting = 0;
        return ::ioctl(driver_side, FIONREAD, &waiting) == 0 && waiting >= int(late.size());
    }));
    ::close(panel_side);
    ::close(driver_side);
    zt643_info_t info{};
    ASSERT_EQ(0, call<zt643_info_request>(&info));
    EXPECT_EQ(124, info.firmware);
    EXPECT_EQ(640, info.capacity);
    zt643_values_t v{};
    ASSERT_EQ(0, call<zt643_values_request>(&v));
    EXPECT_EQ(-1230, v.temperature);
}

TEST_F(Zt643Emu, SpoiledAnswersAreRepeated) {
    const letter_emu::spoil spoils[] = {letter_emu::spoil::short_line,
                                        letter_emu::spoil::cr_without_lf, letter_emu::spoil::unknown};
    for (letter_emu::spoil how : spoils) {
        emu_.spoil_next(how, 1);
        const uint64_t t0 = sys_tick_ms();
        ASSERT_EQ(0, call<zt643_commit_request>()) << int(how);
        // 1 s before the flush, then the 3 s pause after an invalid answer.
        EXPECT_EQ(4000u, sys_tick_ms() - t0) << int(how);
    }
    EXPECT_EQ(87, call({"no row", 12, nullptr, 0, nullptr, 0}));
}

// A request whose records are not those of its code's row is refused (87) before a line goes
// to the panel: records left out, a byte short or long, a record on a side that has none.
TEST_F(Zt643Emu, RequestsOfOtherSizesAreRefusedUnsent) {
    uint8_t byte = 1;
    uint16_t word = 30;
    uint32_t dword = 1797586200u;
    zt643_info_t info{};
    zt643_device_t device{};
    zt643_values_t values{};
    zt643_log_options_t options{1, 0, 0, 0};
    zt643_log_t log{};
    const vqx_test::request_case cases[] = {
        {"info into nothing", ZT643_REQ_INFO, nullptr, 0, nullptr, 0},
        {"info into a smaller record", ZT643_REQ_INFO, nullptr, 0, &info, sizeof info - 1},
        {"clock read as a word", ZT643_REQ_CLOCK_GET, nullptr, 0, &word, sizeof word},
        {"device with a request record", ZT643_REQ_DEVICE, &byte, 1, &device, sizeof device},
        {"values into a longer record", ZT643_REQ_VALUES, nullptr, 0, &values, sizeof values + 1},
        {"log read without its options", ZT643_REQ_LOG_READ, nullptr, 0, &log, sizeof log},
        {"log read with short options", ZT643_REQ_LOG_READ, &options, sizeof options - 1, &log,
         sizeof log},
        {"log read into nothing", ZT643_REQ_LOG_READ, &options, sizeof options, nullptr, 0},
        {"clock set as a word", ZT643_REQ_CLOCK_SET, &word, sizeof word, nullptr, 0},
        {"clock set without the time", ZT643_REQ_CLOCK_SET, nullptr, 0, nullptr, 0},
        {"interval read as a byte", ZT643_REQ_INTERVAL_GET, nullptr, 0, &byte, 1},
        {"interval written as four bytes", ZT643_REQ_INTERVAL_SET, &dword, sizeof dword, nullptr,
         0},
        {"log cleared with a record", ZT643_REQ_LOG_CLEAR, &byte, 1, nullptr, 0},
        {"commit with an answer", ZT643_REQ_COMMIT, nullptr, 0, &word, sizeof word},
        {"log freed without the log", ZT643_REQ_LOG_FREE, nullptr, 0, nullptr, 0},
        {"no row", 12, nullptr, 0, nullptr, 0},
    };
    const std::vector<std::string> before = received();
    for (const auto &rc : cases) {
        EXPECT_EQ(87, call(rc)) << rc.what;
        EXPECT_EQ(before, received()) << rc.what;
    }
}

} // namespace
