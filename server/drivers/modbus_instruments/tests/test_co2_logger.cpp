// ZT820 CO2 logger against the libmodbus slave on a loopback TCP port: status values, the clock
// set by a poll when 6 s off, logging start, stop and clear through the coils, and the full log
// read of a wrapped ring with its summary, and the bound of a read that never catches up.
#include "modbus_instruments/co2_logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/convert.h"
#include "common/sys/time.h"
#include "modbus/modbus.h"
#include "modbus_slave.h"
#include "request_case.h"

namespace {

constexpr uint32_t k_co2_clock = 1800000000;

class ZT820 : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }

    void SetUp() override {
        sys_fake_clock_install(10000, k_co2_clock, 0);
        ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
        slave_.set_device_id("TOVRAN", "ZT-820", "2.2.2");
        const uint16_t inputs[] = {0x0820, 20000, 5, 20202};
        for (int i = 0; i < 4; ++i)
            slave_.set_input(i, inputs[i]);
        set_float(12, 812.4);
        set_float(14, -12.36);
        slave_.set_input(8, 3);
        slave_.set_input(5, 0x0C19); // 2025-12
        slave_.set_input(6, 0x0A12); // day 18, 10 h
        slave_.set_input(7, 30);
        const uint32_t s = k_co2_clock - 946684800u;
        slave_.set_holding(20, static_cast<uint16_t>(s));
        slave_.set_holding(21, static_cast<uint16_t>(s >> 16));
        const std::string path = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt820_driver));
        const dev_driver_open_t o{&dev_, path.c_str(), modbus_open_param(9)};
        ASSERT_EQ(0, dev_zt820_driver.open(ctx_, &o));
        ASSERT_EQ(0, comm_device_open(&dev_, path.c_str(), 0));
    }
    void TearDown() override {
        driver_object_destroy(&ctx_, &dev_zt820_driver);
        comm_device_destroy(&dev_);
        slave_.stop();
        sys_fake_clock_remove();
    }
    void set_float(int reg, double v) {
        const uint32_t bits = conv_double_to_ieee_single(v);
        slave_.set_input(reg, static_cast<uint16_t>(bits));
        slave_.set_input(reg + 1, static_cast<uint16_t>(bits >> 16));
    }
    // A request of kind K with its records, made with their sizes; call_with adds the progress
    // callback.
    template <class K, class... R> int call(R... records) {
        return call_with<K>(nullptr, nullptr, records...);
    }
    template <class K, class... R>
    int call_with(dev_progress_callback_t cb, void *user, R... records) {
        dev_driver_request_t r = dev_request_make<K>(records...);
        r.callback = cb;
        r.user = user;
        return dev_zt820_driver.call(ctx_, &r);
    }
    int call(const vqx_test::request_case &c) {
        return vqx_test::run_case(dev_zt820_driver, ctx_, c);
    }
    // Holding-register writes (function 16) seen by the slave since the last clear.
    size_t block_writes() {
        size_t n = 0;
        for (const std::string &f : slave_.requests())
            if (f.size() > 7 && static_cast<uint8_t>(f[7]) == 16) ++n;
        return n;
    }

    vqx_test::modbus_slave slave_{9};
    comm_device_t dev_;
    void *ctx_ = nullptr;
};

// Records of other sizes, or left out where the request needs them, and the ZT824's own codes
// are refused before the logger is asked; a release flag left out releases nothing.
TEST_F(ZT820, RequestsOfOtherSizesAreRefusedUnsent) {
    zt820_identity_t id{};
    zt820_status_t s{};
    zt820_config_t cfg{};
    zt820_time_t t{};
    zt820_log_t log{};
    zt820_poll_t p{};
    int32_t release = 1;
    const vqx_test::request_case cases[] = {
        {"identity short", ZT820_GET_ID, nullptr, 0, &id, sizeof id - 1},
        {"status missing", ZT820_GET_STATUS, nullptr, 0, nullptr, 0},
        {"status long", ZT820_GET_STATUS, nullptr, 0, &s, sizeof s + 1},
        {"settings short", ZT820_GET_CONFIG, nullptr, 0, &cfg, sizeof cfg - 2},
        {"settings write missing", ZT820_SET_CONFIG, nullptr, 0, nullptr, 0},
        {"clock short", ZT820_SET_CLOCK, &t, 4, nullptr, 0},
        {"calibration bit with a record", ZT820_SET_BIT, &release, 4, nullptr, 0},
        {"clear with a record", ZT820_CLEAR_LOG, nullptr, 0, &log, sizeof log},
        {"log missing", ZT820_READ_LOG, nullptr, 0, nullptr, 0},
        {"free flag short", ZT820_FREE_LOG, &release, 2, &log, sizeof log},
        {"free log missing", ZT820_FREE_LOG, &release, 4, nullptr, 0},
        {"poll clock short", ZT820_POLL, &t, 4, &p, sizeof p},
        {"poll answer missing", ZT820_POLL, &t, sizeof t, nullptr, 0},
        {"the ZT824's clear", ZT824_CLEAR_LOG, nullptr, 0, nullptr, 0},
    };
    slave_.clear_requests();
    for (const auto &c : cases)
        EXPECT_EQ(87, call(c)) << c.what;
    EXPECT_TRUE(slave_.requests().empty());
    zt820_sample_t sample{};
    log = {1, &sample};
    EXPECT_EQ(0, call<zt820_free_log_request>(nullptr, &log));
    EXPECT_EQ(&sample, log.samples);
}

TEST_F(ZT820, StatusValues) {
    zt820_status_t s{};
    ASSERT_EQ(call<zt820_get_status_request>(&s), 0);
    EXPECT_EQ(s.co2, 812);
    EXPECT_EQ(s.temperature, -124); // -123.6 tenths round away from zero
    EXPECT_EQ(s.file, 3);
    EXPECT_EQ(s.clock, k_co2_clock);
    EXPECT_EQ(s.status_time, static_cast<int32_t>(conv_date_to_time(2025, 12, 18, 10, 30, 0)));
    set_float(14, 120.0);
    ASSERT_EQ(call<zt820_get_status_request>(&s), 0);
    EXPECT_EQ(s.temperature, static_cast<int16_t>(0x8001));
    EXPECT_EQ(s.reg10 & 4, 4);
    set_float(12, -1.0);
    EXPECT_EQ(call<zt820_get_status_request>(&s), 13);
    set_float(12, 10001.0);
    EXPECT_EQ(call<zt820_get_status_request>(&s), 13);
}

TEST_F(ZT820, PollSetsTheClockOnlyWhenMoreThan5sOff) {
    // No log files answered here: the log step would need them, so the device reports file 0.
    slave_.set_input(8, 0);
    const struct {
        int32_t time;
        size_t writes;
    } cases[] = {{-1, 0},
                 {static_cast<int32_t>(k_co2_clock + 5), 0},
                 {static_cast<int32_t>(k_co2_clock - 5), 0},
                 {static_cast<int32_t>(k_co2_clock + 6), 1}};
    for (const auto &c : cases) {
        slave_.clear_requests();
        zt820_time_t t{c.time, 0};
        zt820_poll_t p{};
        ASSERT_EQ(call<zt820_poll_request>(&t, &p), 0) << c.time;
        EXPECT_EQ(block_writes(), c.writes) << c.time;
    }
    const uint32_t s = k_co2_clock + 6 - 946684800u;
    EXPECT_EQ(slave_.holding(20), static_cast<uint16_t>(s));
    EXPECT_EQ(slave_.holding(21), static_cast<uint16_t>(s >> 16));
    EXPECT_EQ(slave_.holding(22), static_cast<uint16_t>(sys_timezone_offset()));
}

TEST_F(ZT820, LoggingStartStopAndClear) {
    // Stopped, asked to run: stop, clear, start.
    slave_.set_input(9, 0);
    zt820_config_t cfg{};
    cfg.words[0] = 0x0100 | 7;
    cfg.words[3] = 300;
    ASSERT_EQ(call<zt820_set_config_request>(&cfg), 0);
    EXPECT_TRUE(slave_.coil(10));
    EXPECT_TRUE(slave_.coil(12));
    EXPECT_TRUE(slave_.coil(11));
    EXPECT_EQ(slave_.holding(0), 7);
    EXPECT_EQ(slave_.holding(3), 300);
    // Running, asked to stop: coil 10 only.
    for (int c : {10, 11, 12})
        slave_.set_coil(c, false);
    slave_.set_input(9, 2);
    cfg.words[0] = 7;
    ASSERT_EQ(call<zt820_set_config_request>(&cfg), 0);
    EXPECT_TRUE(slave_.coil(10));
    EXPECT_FALSE(slave_.coil(11));
    EXPECT_FALSE(slave_.coil(12));
    // Clearing a running log: stop, clear, start again.
    slave_.set_coil(10, false);
    ASSERT_EQ(call<zt820_clear_log_request>(), 0);
    EXPECT_TRUE(slave_.coil(10));
    EXPECT_TRUE(slave_.coil(12));
    EXPECT_TRUE(slave_.coil(11));
}

TEST_F(ZT820, FullLogReadOfAWrappedRing) {
    // Every file: 2 pairs 10 minutes apart; file 4 is the oldest (the ring has wrapped), file 3
    // the newest; file n starts order(n) x 60 minutes after minute 500000.
    for (int n = 1; n <= CO2_FILES; ++n) {
        const uint32_t order = n >= 4 ? n - 4u : n + 504u;
        const uint32_t minutes = 500000 + 60 * order;
        std::vector<uint16_t> regs(64, 0);
        regs[0] = static_cast<uint16_t>((10 << 8) | 0x81);                    // period, flags
        regs[1] = static_cast<uint16_t>(minutes & 0xFFFF);                    // bytes 2, 3
        regs[2] = static_cast<uint16_t>((2 << 8) | ((minutes >> 16) & 0xFF)); // copy A, byte 5
        regs[3] = static_cast<uint16_t>((2 << 8) | 2);                        // copy B, N
        regs[4] = static_cast<uint16_t>(400 + order);
        regs[5] = 215;
        regs[6] = 401;
        regs[7] = 216;
        slave_.set_file_record(static_cast<uint16_t>(n), 0, regs);
    }
    std::vector<int> progress;
    auto cb = [](void *user, int, int value, int, int) {
        static_cast<std::vector<int> *>(user)->push_back(value);
        return 0;
    };
    zt820_log_t log{};
    ASSERT_EQ(call_with<zt820_read_log_request>(cb, &progress, &log), 0);
    ASSERT_EQ(log.count, 2 * CO2_FILES);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_LE(progress.size(), size_t{3 * CO2_FILES});
    const uint32_t first = (500000 + 15778080u) * 60u;
    EXPECT_EQ(log.samples[0].time, first);
    EXPECT_EQ(log.samples[0].first, -400); // negated: bit 1 of the flags is clear
    EXPECT_EQ(log.samples[0].second, 215);
    EXPECT_EQ(log.samples[1].time, first + 600);
    EXPECT_EQ(log.samples[2 * CO2_FILES - 1].time, first + 507u * 3600 + 600);
    int32_t free_it = 1;
    ASSERT_EQ(call<zt820_free_log_request>(&free_it, &log), 0);
    EXPECT_EQ(log.samples, nullptr);
    EXPECT_EQ(log.count, 0);
}

// A logger whose current file moves on at every look, faster than the reader follows it: the
// whole-log read never catches up with it, and gives up with 13 after 3 x 508 steps instead of
// reading for ever.
TEST_F(ZT820, FullLogReadThatNeverCatchesUpEndsAfterItsBound) {
    for (int n = 1; n <= CO2_FILES; ++n) {
        std::vector<uint16_t> regs(64, 0);
        regs[0] = static_cast<uint16_t>((10 << 8) | 0x81);
        regs[1] = static_cast<uint16_t>(500000 + 60 * n);
        regs[3] = static_cast<uint16_t>((2 << 8) | 2);
        regs[2] = static_cast<uint16_t>(2 << 8);
        slave_.set_file_record(static_cast<uint16_t>(n), 0, regs);
    }
    std::atomic<int> looks{0};
    slave_.set_function_handler(
        [&](uint8_t function, const uint8_t *data, int length, std::vector<uint8_t> *) {
            if (function == 4 && length >= 2 && (data[0] << 8 | data[1]) == 8) {
                // One and two files a look by turns: whenever the reader comes round to the file
                // it saw last, the logger is elsewhere.
                uint16_t &file = slave_.handler_input(8);
                file = static_cast<uint16_t>((file + looks % 2) % CO2_FILES + 1);
                ++looks;
            }
            return false; // answered from the register map
        });
    zt820_log_t log{};
    EXPECT_EQ(call<zt820_read_log_request>(&log), 13);
    EXPECT_EQ(log.count, 0);
    EXPECT_EQ(log.samples, nullptr);
    // The status look of the identification, then one look per step.
    EXPECT_LE(looks, 3 * CO2_FILES + 2);
    EXPECT_GE(looks, 3 * CO2_FILES);
}

} // namespace
