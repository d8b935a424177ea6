// MA500 and CS450: their lines as tables, and their exchanges on the scripted fake channel and
// the fake clock (the MA500's wake byte, the CS450's attention call and its retries).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/sys/time.h"
#include "fake_channel_test.h"
#include "instrument_request.h"
#include "instruments/streams.h"

namespace {

TEST(Ma500, ParsesLines) {
    struct Case {
        const char *line;
        int result;
        int32_t pressure, velocity, barometer;
    } cases[] = {
        {"p 12.34 Pa f 5.67 m/s b 1.013 bar\n\r", 0, 1234, 56, 101},
        {"p\t-0.05\tPa f -2.25 m/s b 0.999 bar\n\r", 0, -5, -22, 100}, // 99.9 + 0.1
        {"p 1 Pa f 2 m/s\n\r", 13, 0, 0, 0},
        {"x 1 Pa f 2 m/s b 3 bar", 13, 0, 0, 0},
    };
    for (const Case &c : cases) {
        ma500_values_t v{};
        EXPECT_EQ(ma500_parse(c.line, &v), c.result) << c.line;
        if (c.result != 0) continue;
        EXPECT_EQ(v.pressure, c.pressure) << c.line;
        EXPECT_EQ(v.velocity, c.velocity) << c.line;
        EXPECT_EQ(v.barometer, c.barometer) << c.line;
    }
}

TEST(Cs450, ParsesNameValueLines) {
    const std::string answer = "2\r\n SerNum = 12345 \r\n Pressure=1.5 psi\r\n Therm = -2.34 C\r\nSIG 1\r";
    cs450_values_t v{};
    cs450_parse(answer, 100, &v);
    EXPECT_EQ(v.serial, 12345u);
    EXPECT_EQ(v.serial_valid, 1);
    EXPECT_EQ(v.pressure, 150);
    EXPECT_EQ(v.level, 153); // 1.5 x 102.19 rounded
    EXPECT_EQ(v.level_zeroed, 53);
    EXPECT_EQ(v.temperature, -23);
    EXPECT_EQ(v.temperature_valid, 1);
    cs450_values_t none{};
    cs450_parse("SIG\r", 0, &none);
    EXPECT_EQ(none.pressure_valid + none.serial_valid + none.temperature_valid, 0);
}

class StreamTest : public vqx_test::fake_channel_test {
  protected:
    void SetUp() override {
        vqx_test::fake_channel_reset();
        sys_fake_clock_install(100000, 1797577689, 0);
        comm_device_init(&dev_);
        s_ = vqx_test::fake_channel_script("fake:line");
        ASSERT_EQ(comm_device_create(&dev_, "fake:line"), 0);
        ASSERT_EQ(comm_device_open(&dev_, "fake:line", 0), 0);
    }
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, driver_);
        comm_device_destroy(&dev_);
        sys_fake_clock_remove();
    }
    void open(const dev_driver_t *driver) {
        driver_ = driver;
        ASSERT_EQ(driver_object_create(&ctx_, driver), 0);
        dev_driver_open_t o{&dev_, "fake:line", nullptr};
        ASSERT_EQ(driver->open(ctx_, &o), 0);
    }
    template <class P1, class P2> int call(P1 p1, P2 p2) {
        dev_driver_request_t r = instrument_test::request(1, p1, p2);
        return driver_->call(ctx_, &r);
    }
    comm_device_t dev_;
    void *ctx_ = nullptr;
    const dev_driver_t *driver_ = nullptr;
    std::shared_ptr<vqx_test::fake_script> s_;
};

TEST_F(StreamTest, Ma500WakesTheMeterAndReadsALine) {
    open(&dev_ma500_driver);
    s_->expect(std::string(1, '\0')).answer("b 1 bar\n\rp 12.34 Pa f 5.67 m/s b 1.013 bar\n\r").time_out();
    ma500_values_t v{};
    ASSERT_EQ(call(nullptr, &v), 0);
    EXPECT_EQ(v.pressure, 1234);
    // Silence: the wake byte goes out at once and the request ends with 1460.
    s_->time_out().expect(std::string(1, '\0'));
    EXPECT_EQ(call(nullptr, &v), 1460);
    s_->answer(std::string(51, 'x')); // a line longer than 50 bytes
    EXPECT_EQ(call(nullptr, &v), 13);
    EXPECT_TRUE(s_->failures().empty()) << s_->report();
    EXPECT_TRUE(s_->done());
}

TEST_F(StreamTest, Cs450CallsForAttentionThenMeasures) {
    open(&dev_cs450_driver);
    const int32_t offset = 0;
    // The driver reads until the text it waits for has come.
    s_->expect("\r\r\r\r\r").answer("\r\nCS450");
    s_->expect("2\r").answer("2\r\nPressure=2.0\r\nSIG");
    cs450_values_t v{};
    ASSERT_EQ(call(&offset, &v), 0);
    EXPECT_EQ(v.pressure, 200);
    EXPECT_EQ(s_->flush_count(), 2);
    // Within 10 s no attention call; an answer without "SIG" fills the buffer and gives 13, and
    // the exchange is repeated up to five times with 2 s pauses.
    sys_fake_clock_advance(5000);
    for (int i = 0; i < 5; ++i) s_->expect("2\r").answer(std::string(256, 'x'));
    for (int i = 0; i < 5; ++i) s_->expect("\r\r\r\r\r").answer(std::string(256, 'y'));
    const uint64_t before = sys_tick_ms();
    EXPECT_EQ(call(&offset, &v), 13);
    EXPECT_EQ(sys_tick_ms() - before, 20000u);
    EXPECT_TRUE(s_->failures().empty()) << s_->report();
    EXPECT_TRUE(s_->done());
}

} // namespace
