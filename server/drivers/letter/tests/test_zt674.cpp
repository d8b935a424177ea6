// The ZT674 driver: the record check and the settings block as tables, and against the panel
// emulator over a socat pty pair: identification and values with the status word, the interval
// in tens of minutes, the settings block written byte by byte, and the log read between the
// pages the panel reports, refused beyond the 32 KB image.
#include "letter/zt674.h"

#include <gtest/gtest.h>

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

namespace {

TEST(Zt674Log, RecordChecksAndDates) {
    const unsigned year = conv_year_for_month(5);
    auto good = letter_emu::zt674_record(17, 5, 8, 45, -123, 0xABC);
    auto bad_check = good;
    bad_check[6] ^= 0x10;
    const auto no_date = letter_emu::zt674_record(31, 2, 0, 0, 1, 1); // 31 February
    const std::array<uint8_t, 8> zeros{};
    const struct {
        const char *name;
        std::array<uint8_t, 8> record;
        size_t valid;
    } rows[] = {
        {"checked", good, 1},
        {"wrong check nibble", bad_check, 0},
        {"all zero", zeros, 0},
        {"date the calendar rejects", no_date, 0},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(r.valid, zt674_log_decode(r.record.data(), r.record.size(), nullptr, 0)) << r.name;
    }
    zt643_log_record_t rec{};
    ASSERT_EQ(1u, zt674_log_decode(good.data(), good.size(), &rec, 1));
    EXPECT_EQ(conv_date_to_time(year, 5, 17, 8, 45, 0), rec.time);
    EXPECT_EQ(-123, rec.value1);
    EXPECT_EQ(0xABC, rec.value2);
}

class Zt674Emu : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1797586200, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, comm_register_standard_transports());
        pair_ = std::make_unique<vqx_test::pty_pair>();
        ASSERT_TRUE(pair_->ok()) << pair_->error();
        emu_.with_panel([](letter_emu::emu_zt643 &p) { p.ident = "ZT-674 V1.05"; });
        ASSERT_TRUE(emu_.start_tty(pair_->first()));
        path_ = "serial:" + pair_->second();
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt674_driver));
        dev_driver_open_t args{&dev_, path_.c_str(), nullptr};
        ASSERT_EQ(0, dev_zt674_driver.open(ctx_, &args));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    }
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, &dev_zt674_driver);
        comm_device_destroy(&dev_);
        emu_.stop();
        comm_device_library_cleanup();
        sys_fake_clock_remove();
    }
    // A request of kind K with its records, made with their sizes.
    template <class K, class... R> int call(R... records) {
        dev_driver_request_t r = dev_request_make<K>(records...);
        return dev_zt674_driver.call(ctx_, &r);
    }
    // A request spelt out with the sizes it claims.
    int call(const vqx_test::request_case &rc) {
        dev_driver_request_t r = rc.request();
        return dev_zt674_driver.call(ctx_, &r);
    }
    int count(const char *command) {
        int n = 0;
        emu_.with_panel([&](letter_emu::emu_zt643 &p) { n = p.count[command]; });
        return n;
    }

    std::unique_ptr<vqx_test::pty_pair> pair_;
    letter_emu::emu_server emu_;
    std::string path_;
    comm_device_t dev_{};
    void *ctx_ = nullptr;
};

// A request whose records are not those of its code's row is refused (87) before a line goes
// to the panel (the ZT643's values record among them).
TEST_F(Zt674Emu, RequestsOfOtherSizesAreRefusedUnsent) {
    uint8_t byte = 1;
    uint16_t word = 30;
    zt674_device_t device{};
    zt643_values_t values643{};
    zt674_settings_t settings{};
    zt674_log_options_t options{1, 1, 0, 0, 0};
    zt643_log_t log{};
    const vqx_test::request_case cases[] = {
        {"device into a shorter record", ZT674_REQ_DEVICE, nullptr, 0, &device,
         sizeof device - 1},
        {"values into the ZT643's record", ZT674_REQ_VALUES, nullptr, 0, &values643,
         sizeof values643},
        {"log read with short options", ZT674_REQ_LOG_READ, &options, sizeof options - 1, &log,
         sizeof log},
        {"log read without its options", ZT674_REQ_LOG_READ, nullptr, 0, &log, sizeof log},
        {"log read into nothing", ZT674_REQ_LOG_READ, &options, sizeof options, nullptr, 0},
        {"interval written as a byte", ZT674_REQ_INTERVAL_SET, &byte, 1, nullptr, 0},
        {"settings read into a shorter record", ZT674_REQ_SETTINGS_GET, nullptr, 0, &settings,
         sizeof settings - 1},
        {"settings written without the record", ZT674_REQ_SETTINGS_SET, nullptr, 0, nullptr, 0},
        {"settings written with an answer", ZT674_REQ_SETTINGS_SET, &settings, sizeof settings,
         &word, sizeof word},
        {"log freed without the log", ZT674_REQ_LOG_FREE, nullptr, 0, nullptr, 0},
        {"no row", 14, nullptr, 0, nullptr, 0},
    };
    std::vector<std::string> before;
    emu_.with_panel([&](letter_emu::emu_zt643 &p) { before = p.received; });
    for (const auto &rc : cases) {
        EXPECT_EQ(87, call(rc)) << rc.what;
        emu_.with_panel([&](letter_emu::emu_zt643 &p) { EXPECT_EQ(before, p.received) << rc.what; });
    }
}

TEST_F(Zt674Emu, IdentificationValuesAndInterval) {
    zt643_info_t info{};
    ASSERT_EQ(0, call<zt674_info_request>(&info));
    EXPECT_EQ(105, info.firmware);
    zt674_values_t v{};
    ASSERT_EQ(0, call<zt674_values_request>(&v));
    EXPECT_EQ(-1230, v.temperature);
    EXPECT_EQ(455, v.humidity);
    // "IR:24": bit 1 of digit 3 (2), bits 2, 0, 3, 1 of digit 4 (4).
    const uint8_t status[5] = {1, 1, 0, 0, 0};
    EXPECT_EQ(0, memcmp(status, v.status, 5));
    zt674_device_t d{};
    ASSERT_EQ(0, call<zt674_device_request>(&d));
    EXPECT_EQ(1234, d.number);
    EXPECT_EQ(0, count("A9"));
    emu_.with_panel([](letter_emu::emu_zt643 &p) { p.interval_code = 0x0C; });
    uint16_t minutes = 0;
    ASSERT_EQ(0, call<zt674_interval_get_request>(&minutes));
    EXPECT_EQ(120, minutes);
    ASSERT_EQ(0, call<zt674_interval_set_request>(&minutes));
    std::string last;
    emu_.with_panel([&](letter_emu::emu_zt643 &p) { last = p.received.back(); });
    EXPECT_EQ("GI0C", last);
    EXPECT_EQ(0, count("DC"));
}

TEST_F(Zt674Emu, SettingsBlock) {
    std::vector<uint8_t> block(256, 0);
    for (unsigned i = 0; i < 26; i++) block[i] = uint8_t(0x10 + i);
    emu_.with_panel([&](letter_emu::emu_zt643 &p) {
        std::copy(block.begin(), block.end(), p.image.begin() + 256);
        p.block_length = 24;
    });
    zt674_settings_t s{};
    ASSERT_EQ(0, call<zt674_settings_get_request>(&s));
    EXPECT_EQ(0x1415, s.values[0]);
    EXPECT_EQ(0x2425, s.more[0]); // bytes 20-21
    EXPECT_EQ(0x2223, s.more[1]); // bytes 18-19
    EXPECT_EQ(0x27, s.selected);  // byte 23
    s.values[0] = -2;
    s.selected = 0x99;
    ASSERT_EQ(0, call<zt674_settings_set_request>(&s));
    EXPECT_EQ(24, count("IW"));
    std::vector<uint8_t> written;
    emu_.with_panel([&](letter_emu::emu_zt643 &p) { written = p.written_block; });
    ASSERT_EQ(24u, written.size());
    EXPECT_EQ(0xFF, written[4]);
    EXPECT_EQ(0xFE, written[5]);
    EXPECT_EQ(0x99, written[23]); // the last one carries the selected byte
    EXPECT_EQ(0x13, written[3]);
    // A block length of 0 has no selected byte.
    emu_.with_panel([](letter_emu::emu_zt643 &p) { p.block_length = 0; });
    EXPECT_EQ(13, call<zt674_settings_get_request>(&s));
}

TEST_F(Zt674Emu, LogRead) {
    const struct {
        const char *name;
        unsigned capacity_code, first, write_pointer;
        uint16_t position;
        int result;
        size_t records;
        uint16_t fill, position_after;
    } rows[] = {
        // 16 records on page 2 up to the write pointer; capacity 640: pages 2-7 left.
        {"from below the first page", 0x16, 2, 0x0280, 0, 0, 16, (0x280 - 0x200) * 1000 / (6 * 256), 2},
        // The write pointer at the next page's start: page 2 is full and read whole.
        {"a full last page", 0x16, 2, 0x0300, 0, 0, 16, 256 * 1000 / (6 * 256), 2},
        {"first page beyond the image", 0x16, 200, 0xC900, 0, 13, 0, 0, 0},
        {"last page beyond the image", 0x16, 2, 0x9000, 0, 13, 0, 0, 0},
        // Unknown capacity and the last page 0: the fill level and progress divisors are 0.
        {"empty memory of unknown capacity", 0x55, 0, 0x0080, 0, 0, 0, 0, 0},
    };
    for (const auto &r : rows) {
        emu_.with_panel([&](letter_emu::emu_zt643 &p) {
            p.capacity_code = r.capacity_code;
            p.first_page = r.first;
            p.write_pointer = r.write_pointer;
            p.image.assign(p.image.size(), 0);
            for (unsigned i = 0; i < 16; i++) {
                const auto rec = letter_emu::zt674_record(1 + i, 6, 12, 0, int(i), i);
                std::copy(rec.begin(), rec.end(), p.image.begin() + 2 * 256 + 8 * i);
            }
        });
        zt643_info_t info{};
        static_cast<zt643_ctx_t *>(ctx_)->link.identified = false;
        ASSERT_EQ(0, call<zt674_info_request>(&info));
        zt674_log_options_t o{1, 0, r.position, 0, 0};
        zt643_log_t log{};
        EXPECT_EQ(r.result, call<zt674_log_read_request>(&o, &log)) << r.name;
        ASSERT_EQ(r.records, log.count) << r.name;
        if (r.result == 0) {
            EXPECT_EQ(r.fill, o.fill) << r.name;
            EXPECT_EQ(r.position_after, o.position) << r.name;
            EXPECT_EQ(0, o.full_read) << r.name;
            if (r.records > 0) {
                EXPECT_LT(log.records[0].time, log.records[15].time);
            }
        }
        ASSERT_EQ(0, call<zt674_log_free_request>(&log));
    }
}

} // namespace
