// SR50A: the frame check, the identification and measurement answers as tables (depth by unit,
// quality classes, temperatures, flags), and one whole reading on the scripted fake channel.
#include "instruments/sr50a.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/sys/time.h"
#include "fake_channel_test.h"

namespace {

// The data of a frame: payload and the check byte that makes the sum 0 modulo 256.
std::string sr50a_test_data(const std::string &payload) {
    // The start value 28 equals 2 + 13 + 10 + 3, the STX, CR, LF and ETX bytes that the frames
    // below put around this data.
    unsigned sum = 28;
    for (char ch : payload) sum += uint8_t(ch);
    char hex[3];
    // An empty payload leaves 28 and gives 228, "E4". The outer mask matters when the low byte is
    // 0: 256 would print as "100" and be cut to "10", where "00" is needed.
    snprintf(hex, sizeof hex, "%02X", (256 - (sum & 0xFF)) & 0xFF);
    return payload + hex;
}

TEST(Sr50a, ChecksAndParsesAnswers) {
    std::string payload;
    EXPECT_EQ(sr50a_check(sr50a_test_data("01;1.500;0;-5.25;11111;"), &payload), 0);
    EXPECT_EQ(payload, "01;1.500;0;-5.25;11111;");
    std::string bad = sr50a_test_data("01;1.500;0;-5.25;11111;");
    // Turns 1.500 into 2.500 under the old check digits, so the sum is off by one.
    bad[3] = '2';
    EXPECT_EQ(sr50a_check(bad, &payload), 13);

    struct Case {
        const char *answer;
        uint8_t unit;
        uint32_t ground;
        int result;
        // Ground minus distance: 2000 - 1500 is 500 for unit 3, and 1.500 in unit 1 gives the
        // same. A distance beyond the ground, 2500, gives 0, and the answer -999 gives -1.
        int32_t depth;
        uint8_t quality_class;
        // Hundredths of a degree; the sign must survive a zero whole part, so -0.50 is -50. The
        // text -999.00 becomes 0x8000.
        int16_t temperature;
        // A '0' in the answer sets a bit, and the last character is bit 0: 01010 gives binary
        // 10101, which is 21.
        uint8_t flags;
    } cases[] = {
        {"01;-999;0;-999.00;11111;", 3, 2000, 0, -1, 1, int16_t(0x8000), 0},
        {"01;1500;180;21.50;01010;", 3, 2000, 0, 500, 4, 2150, 21},
        {"01;2500;250;-0.50;11111;", 3, 2000, 0, 0, 3, -50, 0},
        {"01;1.500;400;-5.25;00000;", 1, 2000, 0, 500, 2, -525, 31},
        {"01;1.25;300;0.00;11111;", 2, 150, 0, 1375, 2, 0, 0},
        {"01;1500;210;0.00;11111;", 3, 2000, 13, 0, 0, 0, 0},    // no quality class for 210
        {"01;1500;601;0.00;11111;", 3, 2000, 13, 0, 0, 0, 0},
        {"01;1.500;0;0.00;11111;", 4, 2000, 13, 0, 0, 0, 0},     // unit 4 with a distance
        {"01;1.5;0;0.00;11111;", 1, 2000, 13, 0, 0, 0, 0},       // three decimals needed
        {"01;1500;0;0.00;11211;", 3, 2000, 13, 0, 0, 0, 0},
        {"01;1500;0;100.00;11111;", 3, 2000, 13, 0, 0, 0, 0},
        {"01;1500;0;0.00;11111", 3, 2000, 13, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        sr50a_request_t q{{'0', '1'}, int16_t(0x8000), c.ground, c.unit};
        sr50a_values_t v{};
        EXPECT_EQ(sr50a_parse_measurement(c.answer, &q, &v), c.result) << c.answer;
        // The zeros in the rows with result 13 are fillers; the values are not compared after a
        // refusal.
        if (c.result != 0) continue;
        EXPECT_EQ(v.depth, c.depth) << c.answer;
        EXPECT_EQ(v.quality_class, c.quality_class) << c.answer;
        EXPECT_EQ(v.temperature, c.temperature) << c.answer;
        EXPECT_EQ(v.flags, c.flags) << c.answer;
    }
    sr50a_values_t v{};
    EXPECT_EQ(sr50a_parse_id("01;12345;1.2;3.4;100;200;", &v), 0);
    EXPECT_EQ(v.serial, 12345);
    EXPECT_EQ(v.version2[1], 4);
    EXPECT_EQ(sr50a_parse_id("01;12345;1.2;3.4;100;200;x", &v), 13);
    // 70000 is above 65535, so 16 bits could not hold it; it is refused, not wrapped.
    EXPECT_EQ(sr50a_parse_id("01;70000;1.2;3.4;100;200;", &v), 13);
}

class Sr50aTest : public vqx_test::fake_channel_test {
  protected:
    void SetUp() override {
        vqx_test::fake_channel_reset();
        // With the fake clock the reading's waits can be measured to the millisecond.
        sys_fake_clock_install(100000, 1797577689, 0);
        comm_device_init(&dev_);
        s_ = vqx_test::fake_channel_script("fake:sr50a");
        ASSERT_EQ(comm_device_create(&dev_, "fake:sr50a"), 0);
        ASSERT_EQ(comm_device_open(&dev_, "fake:sr50a", 0), 0);
        ASSERT_EQ(driver_object_create(&ctx_, &dev_sr50a_driver), 0);
        dev_driver_open_t o{&dev_, "fake:sr50a", nullptr};
        ASSERT_EQ(dev_sr50a_driver.open(ctx_, &o), 0);
    }
    void TearDown() override {
        // The driver object goes before the device it was opened on, and the clock is removed
        // last.
        driver_object_destroy(&ctx_, &dev_sr50a_driver);
        comm_device_destroy(&dev_);
        sys_fake_clock_remove();
    }
    comm_device_t dev_;
    void *ctx_ = nullptr;
    std::shared_ptr<vqx_test::fake_script> s_;
};

TEST_F(Sr50aTest, ReadsDepthWithItsCompensation) {
    const std::string frame_id = "\x02" + sr50a_test_data("01;12345;1.2;3.4;100;200;") + "\r\n\x03";
    std::string bad_frame = "noise\x02" + sr50a_test_data("01;1500;180;-1.25;11110;") + "\r\n\x03";
    // Index 10 is the '5' of 1500, after "noise", STX and "01;1". Flipping its low bit makes 1400,
    // still a well-formed distance, so only the check digits can expose it.
    bad_frame[10] ^= 1;
    const std::string frame_p = "noise\x02" + sr50a_test_data("01;1500;180;-1.25;11110;") + "\r\n\x03";
    // The request's -125 goes out as -1.25, ahead of the identification and the measurement, and
    // the script gives it no answer.
    s_->expect("t01;-1.25\r");
    s_->expect("i01\r").answer(frame_id);
    s_->expect("p01\r").answer(bad_frame).expect("p01\r").answer(frame_p); // a wrong check: once more
    sr50a_request_t q{{'0', '1'}, -125, 2000, 3};
    sr50a_values_t v{};
    dev_driver_request_t r = dev_request_make<sr50a_read_request>(&q, &v);
    const uint64_t before = sys_tick_ms();
    ASSERT_EQ(dev_sr50a_driver.call(ctx_, &r), 0);
    // Covers the whole call, the repeated measurement included, so a changed wait anywhere in it
    // fails here.
    EXPECT_EQ(sys_tick_ms() - before, 2000u);
    EXPECT_EQ(v.serial, 12345);
    EXPECT_EQ(v.depth, 500);
    EXPECT_EQ(v.quality_class, 4);
    EXPECT_EQ(v.temperature, -125);
    EXPECT_EQ(v.flags, 1);
    EXPECT_TRUE(s_->failures().empty()) << s_->report();
    EXPECT_TRUE(s_->done());
}

} // namespace
