// The HERAcell 240 driver against its emulator on a socat pty: the five block queries go over
// the real line with their checksums, the incubator's answers come back and fill the record
// with its invalid flags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "heracell/hc240.h"
#include "pty_pair.h"
#include "serial_emu.h"

namespace {

// One reading for the emulator and what the driver should make of it. temperature, co2 and o2 are
// the current values, the second field of their blocks, not the set values.
struct line_case_t {
    const char *what;
    std::string reading; // blocks 2000|2010|2020|2030|204a
    int result;
    size_t queries;
    int32_t temperature, co2, o2, water;
    uint8_t t_invalid[3], co2_invalid[2], o2_invalid[2], water_invalid;
};

// The device is only initialised here; each test creates and opens it, because the path is known
// once the pty pair exists.
class Hc240Line : public ::testing::TestWithParam<line_case_t> {
  protected:
    void SetUp() override {
        sys_fake_clock_install(100000, 1797577689, 0);
        // The library and its transports have to be ready before a "serial:" path can be opened.
        ASSERT_EQ(comm_device_library_init(), 0);
        ASSERT_EQ(comm_register_standard_transports(), 0);
        comm_device_init(&dev_);
    }
    void TearDown() override {
        // The context is created late in the test body, so it is still null when an earlier
        // assertion ended the test.
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, &dev_hc240_driver);
        comm_device_destroy(&dev_);
        comm_device_library_cleanup();
        sys_fake_clock_remove();
    }
    comm_device_t dev_;
    void *ctx_ = nullptr;
};

TEST_P(Hc240Line, ReadsTheBlocksOverTheRealLine) {
    const line_case_t &t = GetParam();
    vqx_test::pty_pair pty;
    ASSERT_TRUE(pty.ok()) << pty.error();
    // The emulator takes the second end of the pair and the driver the first, so whatever one
    // writes the other reads.
    serial_emu::emulator incubator(vqx_test::pty_pair::target(pty.second()), serial_emu::hc240);
    ASSERT_TRUE(incubator.ok());
    // Set before the driver's call, so the first query already finds the values to answer with.
    incubator.set_reading(t.reading);
    const std::string path = "serial:" + vqx_test::pty_pair::target(pty.first());
    ASSERT_EQ(comm_device_create(&dev_, path.c_str()), 0);
    ASSERT_EQ(comm_device_open(&dev_, path.c_str(), 0), 0);
    ASSERT_EQ(driver_object_create(&ctx_, &dev_hc240_driver), 0);
    dev_driver_open_t o{&dev_, path.c_str(), nullptr};
    ASSERT_EQ(dev_hc240_driver.open(ctx_, &o), 0);
    hc240_data_t d{};
    dev_driver_request_t r = dev_request_make<hc240_read_request>(&d);
    EXPECT_EQ(dev_hc240_driver.call(ctx_, &r), t.result);
    const std::vector<serial_emu::heard_t> heard = incubator.wait_heard(t.queries);
    // Stops the test on a missing query; the index heard[1] below depends on it.
    ASSERT_EQ(heard.size(), t.queries);
    for (const serial_emu::heard_t &h : heard) EXPECT_TRUE(h.good) << h.bytes;
    // Blocks are asked in table order, so the second query heard is the one for 2010.
    EXPECT_EQ(heard[1].bytes, "?:2010:00::c3\r");
    // The same status values hold for each case, since both readings begin with kStatus.
    EXPECT_EQ(d.status1, 0x0001a0ffu);
    EXPECT_EQ(d.status4, 0xABCDu);
    EXPECT_EQ(d.temperature, t.temperature);
    EXPECT_EQ(std::memcmp(d.temperature_invalid, t.t_invalid, 3), 0);
    EXPECT_EQ(d.co2, t.co2);
    EXPECT_EQ(std::memcmp(d.co2_invalid, t.co2_invalid, 2), 0);
    EXPECT_EQ(d.o2, t.o2);
    EXPECT_EQ(std::memcmp(d.o2_invalid, t.o2_invalid, 2), 0);
    EXPECT_EQ(d.water_level, t.water);
    EXPECT_EQ(d.water_invalid, t.water_invalid);
}

// Ends with the separator so that the other blocks can be appended. It is wrapped in std::string
// where it is used, because two character arrays cannot be joined with +.
const char kStatus[] = "0001a0ff:00f0:0x12:ABCD:0000:0001|";

INSTANTIATE_TEST_SUITE_P(
    Incubator, Hc240Line,
    ::testing::Values(
        line_case_t{"in range",
                    std::string(kStatus) + "0037.00:0036.95:0199.00|0005.00:0004.98|0021.00:0020.50|0001.00",
                    0, 5, 3695, 498, 2050, 100, {0, 0, 0}, {0, 0}, {0, 0}, 0},
        line_case_t{"beyond the limits",
                    std::string(kStatus) + "0037.00:0200.00:-001.00|0100.00:0100.01|-000.01:0000.00|0001.01",
                    0, 5, 20000, 10001, 0, 101, {0, 1, 1}, {0, 1}, {1, 0}, 1}),
    [](const ::testing::TestParamInfo<line_case_t> &info) {
        std::string name = info.param.what;
        // GoogleTest does not accept spaces in a parameter name: "in range" becomes "in_range".
        for (char &ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

} // namespace
