// HERAcell 240 on the scripted fake channel and the fake clock: the queries byte for byte, a
// whole reading with its invalid flags, the retries with flush and pause, and the answers that
// end a reading.
#include "heracell/hc240.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/sys/time.h"
#include "fake_channel_test.h"

namespace {

// An answer as the incubator frames it: header, fields joined by ":", checksum, CR.
std::string hc240_test_answer(const std::string &address, const std::string &length,
                              const std::string &data) {
    // The checksum is worked out here rather than with hc240_checksum, so a mistake in the
    // driver's function cannot cancel itself out in the test. It covers the colon after the data
    // too.
    std::string a = "!:" + address + ":" + length + ":" + data + ":";
    uint8_t x = 0xFF;
    for (char ch : a) x ^= uint8_t(ch);
    char hex[3];
    snprintf(hex, sizeof hex, "%02x", x);
    return a + hex + "\r";
}

std::string hc240_test_query(const std::string &address) {
    std::string q = "?:" + address + ":00::";
    uint8_t x = 0xFF;
    for (char ch : q) x ^= uint8_t(ch);
    char hex[3];
    snprintf(hex, sizeof hex, "%02x", x);
    return q + hex + "\r";
}

// Gives each test a driver context opened on a scripted channel. Tests queue the expected queries
// with their answers first and then call read, which goes through the driver's own request table.
class Hc240Test : public vqx_test::fake_channel_test {
  protected:
    void SetUp() override {
        vqx_test::fake_channel_reset();
        // With the fake clock the driver's pauses show up as elapsed ticks, which
        // RetriesAndFailures measures.
        sys_fake_clock_install(100000, 1797577689, 0);
        comm_device_init(&dev_);
        script_ = vqx_test::fake_channel_script("fake:hc240");
        ASSERT_EQ(comm_device_create(&dev_, "fake:hc240"), 0);
        ASSERT_EQ(comm_device_open(&dev_, "fake:hc240", 0), 0);
        ASSERT_EQ(driver_object_create(&ctx_, &dev_hc240_driver), 0);
        dev_driver_open_t o{&dev_, "fake:hc240", nullptr};
        ASSERT_EQ(dev_hc240_driver.open(ctx_, &o), 0);
    }
    void TearDown() override {
        // The context goes first because it holds a pointer to dev_.
        driver_object_destroy(&ctx_, &dev_hc240_driver);
        comm_device_destroy(&dev_);
        sys_fake_clock_remove();
    }
    int read(hc240_data_t *d) {
        dev_driver_request_t r = dev_request_make<hc240_read_request>(d);
        return dev_hc240_driver.call(ctx_, &r);
    }
    // Queues one exchange. Blocks must be queued in the driver's reading order: 2000, 2010, 2020,
    // 2030, 204a.
    void expect_block(const std::string &address, const std::string &answer) {
        script_->expect(hc240_test_query(address)).answer(answer);
    }

    comm_device_t dev_;
    void *ctx_ = nullptr;
    std::shared_ptr<vqx_test::fake_script> script_;
};

TEST_F(Hc240Test, QueriesCarryTheirChecksum) {
    char q[32];
    // 14 is the 13 visible characters and the CR, without the terminating NUL.
    ASSERT_EQ(hc240_query_frame("2010", q, sizeof q), 14u);
    EXPECT_STREQ(q, "?:2010:00::c3\r");
    // Code 2 has no row in the driver's request table, so the call is refused.
    dev_driver_request_t r{2, nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(dev_hc240_driver.call(ctx_, &r), 87);
}

// A record that is not the reading's is 87 before the incubator is asked anything.
TEST_F(Hc240Test, RefusesRecordsOfOtherSizesUnsent) {
    hc240_data_t d{};
    dev_driver_request_t short_record = dev_request_make<hc240_read_request>(&d);
    // One byte less here and one byte more below show that the size has to match exactly, not
    // merely be large enough.
    short_record.size2 = sizeof d - 1;
    dev_driver_request_t long_record = dev_request_make<hc240_read_request>(&d);
    long_record.size2 = sizeof d + 1;
    dev_driver_request_t none = dev_request_make<hc240_read_request>(&d);
    none.param2 = nullptr;
    none.size2 = 0;
    for (dev_driver_request_t *r : {&short_record, &long_record, &none})
        EXPECT_EQ(dev_hc240_driver.call(ctx_, r), 87) << r->size2;
    // Nothing was written, so the refusal came before the first query.
    EXPECT_EQ(script_->written(), "");
}

TEST_F(Hc240Test, ReadsARecordWithItsInvalidFlags) {
    // The rows sit on the edges of the valid ranges. The first has 199.00 as the highest valid
    // temperature and 100 as the highest valid water level. The second goes just past: 200.00 is
    // 20000, 100.01 is 10001, and -000.01 is -1. The third shows that zeros are valid and that
    // water at 101 is not.
    struct Case {
        const char *temperatures, *co2, *o2, *water_field;
        int32_t temperature;
        uint8_t t_invalid[3], co2_invalid[2], o2_invalid[2], water_invalid;
        int32_t water;
    } cases[] = {
        {"0037.00:0036.95:0199.00", "0005.00:0004.98", "0021.00:0020.50", "0001.00", 3695, {0, 0, 0},
         {0, 0}, {0, 0}, 0, 100},
        {"0037.00:0200.00:-001.00", "0100.00:0100.01", "-000.01:0000.00", "0000.01", 20000, {0, 1, 1},
         {0, 1}, {1, 0}, 0, 1},
        {"0000.00:0000.00:0000.00", "0000.00:0000.00", "0000.00:0000.00", "0001.01", 0, {0, 0, 0},
         {0, 0}, {0, 0}, 1, 101},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.temperatures);
        // The status fields mix lower-case and upper-case digits and one character that is not a
        // digit, so hc240_hex takes each of its paths.
        expect_block("2000", hc240_test_answer("2000", "21", "0001a0ff:00f0:0x12:ABCD:0000:0001"));
        expect_block("2010", hc240_test_answer("2010", "17", c.temperatures));
        expect_block("2020", hc240_test_answer("2020", "0f", c.co2));
        expect_block("2030", hc240_test_answer("2030", "0f", c.o2));
        expect_block("204a", hc240_test_answer("204a", "07", c.water_field));
        hc240_data_t d;
        // Fills the record with a pattern first; a field that the driver failed to write would
        // then show up as 0xAA instead of passing as 0.
        memset(&d, 0xAA, sizeof d);
        ASSERT_EQ(read(&d), 0);
        EXPECT_EQ(d.status1, 0x0001a0ffu);
        EXPECT_EQ(d.status2, 0x00f0u);
        EXPECT_EQ(d.status3, 0x0012u); // "0x12": the x counts 0
        EXPECT_EQ(d.status4, 0xABCDu);
        EXPECT_EQ(d.status5, 0u);
        EXPECT_EQ(d.status6, 1u);
        // Index 2 is the third status, and its text keeps the x that the number drops.
        EXPECT_STREQ(d.status_text[2], "0x12");
        EXPECT_EQ(d.temperature, c.temperature);
        EXPECT_EQ(std::memcmp(d.temperature_invalid, c.t_invalid, 3), 0);
        EXPECT_EQ(std::memcmp(d.co2_invalid, c.co2_invalid, 2), 0);
        EXPECT_EQ(std::memcmp(d.o2_invalid, c.o2_invalid, 2), 0);
        EXPECT_EQ(d.water_level, c.water);
        EXPECT_EQ(d.water_invalid, c.water_invalid);
        EXPECT_TRUE(script_->failures().empty()) << script_->report();
        // Every queued exchange was used, so no block was left out of the reading.
        EXPECT_TRUE(script_->done());
    }
}

// A wrong checksum is tried three times, with a flush and a 2 s pause before each repeat and a
// flush at the end; a wrong header ends the reading at once; silence gives the channel's error.
TEST_F(Hc240Test, RetriesAndFailures) {
    // The first block is good, so the reading gets as far as 2010 before it fails.
    expect_block("2000", hc240_test_answer("2000", "21", "00000000:0000:0000:0000:0000:0000"));
    std::string bad = hc240_test_answer("2010", "17", "0037.00:0036.95:0199.00");
    // The last character is the CR, so this changes the second checksum digit. Header, data and
    // length stay right, and only the checksum can cause the refusal.
    bad[bad.size() - 2] ^= 1;
    for (int i = 0; i < 3; ++i) expect_block("2010", bad);
    const uint64_t before = sys_tick_ms();
    hc240_data_t d;
    EXPECT_EQ(read(&d), 13);
    // Three attempts have two pauses between them: 2 x 2000 ms.
    EXPECT_EQ(sys_tick_ms() - before, 4000u);
    // Two flushes come before the repeats and one after the last attempt.
    EXPECT_EQ(script_->flush_count(), 3);
    EXPECT_EQ(d.status1, 0u);
    EXPECT_TRUE(script_->done());

    // The checksum and the length of 47 are right for this answer, but it names block 2010. It
    // passes hc240_answer_check and fails in hc240_block_decode, outside the retry loop, so a
    // single exchange is queued.
    expect_block("2000", hc240_test_answer("2010", "21", "00000000:0000:0000:0000:0000:0000"));
    EXPECT_EQ(read(&d), 13);
    EXPECT_TRUE(script_->done());

    expect_block("2000", hc240_test_answer("2000", "21", "00000000:0000:0000:0000:0000:0000"));
    // A read that times out is repeated like a bad checksum, so three silent exchanges are needed
    // before the channel's error comes back.
    for (int i = 0; i < 3; ++i) script_->expect(hc240_test_query("2010")).time_out();
    EXPECT_EQ(read(&d), 1460);
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
    EXPECT_TRUE(script_->done());
}

} // namespace
