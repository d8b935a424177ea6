// WXT520: its CRC against the CRC-16/ARC check value, the answer's values as a table (-3.5C is
// -34, a value error leaves only that value invalid), and the poll and reset exchanges on the
// scripted fake channel.
#include "instruments/wxt520.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/sys/time.h"
#include "fake_channel_test.h"
#include "instrument_request.h"

namespace {

TEST(Wxt520, CrcAndValues) {
    // CRC-16/ARC of "123456789" is 0xBB3D: 0x4B, 0x40 | 0x2C, 0x40 | 0x3D.
    EXPECT_EQ(wxt520_crc("123456789"), "Kl}");
    const std::string good = "0R0,Dm=123D,Sm=2.5M,Ta=-3.5C,Ua=45.6P,Pa=1013.2H,Rc=1.23M,Rd=10s,Ri=0.4M,Hc=0.1M,Hd=7s,Hi=0.2M";
    struct Case {
        std::string answer;
        int16_t ta;
        uint8_t ta_valid;
        uint16_t pa;
        uint32_t rc;
    } cases[] = {
        {good, -34, 1, 10132, 123},
        {"0R0,Ta=2x5C,Pa=1013.2H,Rc=0.005M", 0, 0, 10132, 1},
        {"0R0,Ta=21.5F,Pa=990H", 0, 0, 9900, 0},
        {"0R0,Ta=-C,Pa=-.H", 0, 0, 0, 0},
        // A number beyond any reading is a value error, never an overflow.
        {"0R0,Ta=66666666666666666666666666666666.5C,Pa=990H", 0, 0, 9900, 0},
    };
    for (const Case &c : cases) {
        wxt520_values_t v;
        memset(&v, 0, sizeof v);
        wxt520_parse(c.answer, &v);
        EXPECT_EQ(v.ta, c.ta) << c.answer;
        EXPECT_EQ(v.valid[0], c.ta_valid) << c.answer;
        EXPECT_EQ(v.pa, c.pa) << c.answer;
        EXPECT_EQ(v.rc, c.rc) << c.answer;
    }
    wxt520_values_t v;
    memset(&v, 0, sizeof v);
    wxt520_parse(good, &v);
    EXPECT_EQ(v.dm, 123u);
    EXPECT_EQ(v.sm, 25);
    EXPECT_EQ(v.ua, 456);
    EXPECT_EQ(v.rd, 10u);
    EXPECT_EQ(v.ri, 4);
    EXPECT_EQ(v.hc, 1u);
    EXPECT_EQ(v.hd, 7u);
    EXPECT_EQ(v.hi, 2);
    const uint8_t all[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(memcmp(v.valid, all, 11), 0);

    struct Check {
        std::string answer;
        int result;
    } checks[] = {
        {good + wxt520_crc(good) + "\r\n", 0},
        {"0R1,Ta=1C" + wxt520_crc("0R1,Ta=1C") + "\r\n" + good + wxt520_crc(good) + "\r\n", 0},
        {good + "AAA\r\n", 13},
        {good + wxt520_crc(good) + "\r", 13},
        {good + wxt520_crc(good) + "\rX", 13},
        {good, 13},
        {"ab\r\n", 13},
    };
    for (const Check &c : checks) EXPECT_EQ(wxt520_check(c.answer), c.result) << c.answer;
}

class Wxt520Test : public vqx_test::fake_channel_test {
  protected:
    void SetUp() override {
        vqx_test::fake_channel_reset();
        sys_fake_clock_install(100000, 1797577689, 0);
        comm_device_init(&dev_);
        s_ = vqx_test::fake_channel_script("fake:wxt");
        ASSERT_EQ(comm_device_create(&dev_, "fake:wxt"), 0);
        ASSERT_EQ(comm_device_open(&dev_, "fake:wxt", 0), 0);
        ASSERT_EQ(driver_object_create(&ctx_, &dev_wxt520_driver), 0);
        dev_driver_open_t o{&dev_, "fake:wxt", reinterpret_cast<void *>(uintptr_t('0'))};
        ASSERT_EQ(dev_wxt520_driver.open(ctx_, &o), 0);
    }
    void TearDown() override {
        driver_object_destroy(&ctx_, &dev_wxt520_driver);
        comm_device_destroy(&dev_);
        sys_fake_clock_remove();
    }
    template <class P2> int call(uint32_t code, P2 p2) {
        dev_driver_request_t r = instrument_test::request(code, nullptr, p2);
        return dev_wxt520_driver.call(ctx_, &r);
    }
    comm_device_t dev_;
    void *ctx_ = nullptr;
    std::shared_ptr<vqx_test::fake_script> s_;
};

TEST_F(Wxt520Test, PollsWithCrcAndResetsWithout) {
    const std::string poll = "0r" + wxt520_crc("0r") + "\r\n";
    const std::string line = "0R0,Ta=-3.5C,Pa=1013.2H";
    const std::string answer = line + wxt520_crc(line) + "\r\n";
    // A wrong CRC first: flushed and asked again.
    // The driver reads until the line goes quiet: each answer is followed by a pause.
    s_->expect(poll).answer(line + "XXX\r\n").time_out().expect(poll).answer(answer).time_out();
    wxt520_values_t v;
    ASSERT_EQ(call(WXT520_POLL, &v), 0);
    EXPECT_EQ(v.ta, -34);
    EXPECT_EQ(s_->flush_count(), 1);
    s_->expect("0XZRU\r\n").answer("0TX,OK\r\n").time_out().expect("0XZRI\r\n").answer("0TX,OK\r\n").time_out();
    EXPECT_EQ(call(WXT520_RESET_RAIN, nullptr), 0);
    s_->expect(poll).time_out().expect(poll).time_out();
    EXPECT_EQ(call(WXT520_POLL, &v), 1460);
    EXPECT_EQ(call(3, nullptr), 87);
    EXPECT_TRUE(s_->failures().empty()) << s_->report();
    EXPECT_TRUE(s_->done());
}

} // namespace
