// The ZT516 and ZT529 drivers against the base-station emulator over a real serial line (a
// socat pty pair, RTU): ZT516 discovery and a log page, ZT529 READ_ALL payloads of every length
// class and the log from the node's RAM.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "pty_pair.h"
#include "radio/zt516.h"
#include "radio/zt529.h"
#include "radio_base_emu.h"

namespace {

class RadioEmu : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }

    // The core's pauses after a failed exchange pass on the fake clock; the line's own
    // time-outs stay real.
    void SetUp() override { sys_fake_clock_install(1000000, 1800000000, 0); }
    void start(const dev_driver_t *driver, bool long_range) {
        driver_ = driver;
        base_.long_range = long_range;
        ASSERT_TRUE(pair_.ok()) << pair_.error();
        server_ = std::make_unique<radio_base_emu::server>(base_);
        const int baud = long_range ? 115200 : 19200;
        ASSERT_EQ(0, server_->start_rtu(pair_.first(), baud, 'E')) << server_->slave().error();
        path_ = "serial:" + pair_.second();
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, driver));
        const dev_driver_open_t o{&dev_, path_.c_str(), nullptr};
        ASSERT_EQ(0, driver->open(ctx_, &o));
        ASSERT_EQ(0, comm_device_open(&dev_, path_.c_str(), 0));
    }
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, driver_);
        ctx_ = nullptr;
        comm_device_destroy(&dev_);
        server_.reset();
        sys_fake_clock_remove();
    }
    int call(uint32_t code, void *p1, void *p2) {
        dev_driver_request_t r{};
        r.code = code;
        r.param1 = p1;
        r.param2 = p2;
        return driver_->call(ctx_, &r);
    }

    vqx_test::pty_pair pair_;
    radio_base_emu::base base_;
    std::unique_ptr<radio_base_emu::server> server_;
    std::string path_;
    comm_device_t dev_{};
    const dev_driver_t *driver_ = nullptr;
    void *ctx_ = nullptr;
};

TEST_F(RadioEmu, ZT516DiscoversEachNodeOnceThenNoneAndReadsALogPage) {
    base_.nodes[0x0021].firmware = 103;
    base_.nodes[0x0034].firmware = 103;
    auto &pg = base_.nodes[0x0034].pages[12];
    pg[0] = 0x80;
    pg[1] = 10;  // minutes apart
    pg[2] = 100; // minute 100 after 2000
    pg[5] = pg[6] = pg[7] = 2;
    pg[8] = 0xFA; // 250
    pg[10] = 0x18;
    pg[11] = 0xFC; // -1000
    start(&zt516_driver, false);

    // Each step finds one node not found before (found nodes are silenced), then none.
    std::vector<uint16_t> found;
    for (int i = 0; i < 3; ++i) {
        zt516_found_t f{};
        ASSERT_EQ(call(ZT516_DISCOVER, nullptr, &f), 0) << i;
        found.push_back(f.node);
    }
    EXPECT_EQ(found, (std::vector<uint16_t>{0x0021, 0x0034, 0}));
    EXPECT_TRUE(base_.nodes[0x0021].silent);
    ASSERT_EQ(call(ZT516_DISCOVER_END, nullptr, nullptr), 0);
    EXPECT_FALSE(base_.nodes[0x0021].silent);
    EXPECT_FALSE(base_.nodes[0x0034].silent);

    zt516_pages_t in{0x0034, 12, 1, -1};
    radio_log_t log{};
    ASSERT_EQ(call(ZT516_LOG_PAGES, &in, &log), 0);
    ASSERT_EQ(log.count, 2u);
    const uint32_t first = 946684800u + 100u * 60u;
    EXPECT_EQ(log.items[0].time, first);
    EXPECT_EQ(log.items[1].time, first + 600u);
    EXPECT_EQ(log.items[0].temperature, 250);
    EXPECT_EQ(log.items[1].temperature, -1000);
    EXPECT_EQ(call(ZT516_FREE_LOG, nullptr, &log), 0);
}

// A long-range READ_ALL payload (after the kind byte) of `length` bytes with the kind byte
// counted: temperature 25.0, humidity 50.0, the newest RAM values 10, 20, ... from byte 27.
std::vector<uint8_t> lr_read_all(size_t length, bool humidity) {
    std::vector<uint8_t> p(length, 0);
    p[5] = 0xFA;
    p[7] = 0xF4;
    p[8] = 0x01;
    p[17] = 10; // interval, minutes
    p[18] = 0x46;
    p[19] = humidity ? 0x10 : 0;
    p[24] = 100;
    for (size_t at = 27, i = 0; at + 1 < length; at += 2, ++i)
        p[at] = static_cast<uint8_t>(10 * (i + 1));
    p.erase(p.begin()); // the kind byte is the emulator's
    return p;
}

TEST_F(RadioEmu, ZT529ReadAllPayloadsAndTheLogFromRam) {
    const struct {
        size_t length;
        bool humidity;
        int result;
        uint32_t ram_items;
    } cases[] = {
        {26, false, 13, 0}, {27, false, 0, 0}, {28, false, 0, 0},
        {35, false, 0, 4},  {35, true, 0, 2},  {46, false, 0, 8},
        {46, true, 0, 4},   {47, false, 13, 0},
    };
    uint16_t address = 0x0100;
    for (const auto &c : cases)
        base_.nodes[address++].read_all = lr_read_all(c.length, c.humidity);
    start(&zt529_driver, true);
    address = 0x0100;
    for (const auto &c : cases) {
        uint16_t node = address++;
        radio_read_all_lr_t r{};
        EXPECT_EQ(call(ZT529_READ_ALL, &node, &r), c.result) << c.length;
        if (c.result != 0) continue;
        EXPECT_EQ(r.temperature, 250) << c.length;
        EXPECT_EQ(r.humidity, 500) << c.length;
        zt529_log_t log{};
        ASSERT_EQ(call(ZT529_LOG_RAM, &node, &log), 0) << c.length;
        EXPECT_EQ(log.count, c.ram_items) << c.length << (c.humidity ? " with humidity" : "");
        if (log.count > 0) {
            // Oldest first, one interval apart, ending with the newest value.
            EXPECT_EQ(log.items[log.count - 1].temperature, 10) << c.length;
            EXPECT_EQ(log.items[log.count - 1].time - log.items[0].time, (log.count - 1) * 600u);
        }
        EXPECT_EQ(call(ZT529_FREE_LOG, nullptr, &log), 0);
    }
}

} // namespace
