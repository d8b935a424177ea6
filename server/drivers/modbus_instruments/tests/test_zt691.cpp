// ZT691 transmitter against the libmodbus slave on a loopback TCP port: the model check that
// ends the request before any further exchange, the three register blocks, and the connection
// modes without Modbus.
#include "modbus_instruments/zt691.h"

#include <gtest/gtest.h>

#include <string>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "instrument_emu.h"
#include "modbus/modbus.h"
#include "modbus_slave.h"

namespace {

class ZT691 : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }

    void SetUp() override {
        sys_fake_clock_install(10000, 1700000000, 0);
        ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
        path_ = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        ASSERT_EQ(0, comm_device_open(&dev_, path_.c_str(), 0));
        // Model code 0x0691; 1234, 0xABCD, 0x0010, 0x0102 and 987 in registers 2, 42, 98..100.
        instrument_emu::find("ZT691")->load(slave_);
    }
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, &dev_zt691_driver);
        comm_device_destroy(&dev_);
        slave_.stop();
        sys_fake_clock_remove();
    }
    void open(uint32_t mode) {
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt691_driver));
        const dev_driver_open_t o{&dev_, path_.c_str(),
                                  reinterpret_cast<const void *>(uintptr_t{(mode << 8) | 4})};
        ASSERT_EQ(0, dev_zt691_driver.open(ctx_, &o));
    }
    int read(zt691_values_t *v) {
        dev_driver_request_t r = dev_request_make<zt691_read_request>(v);
        return dev_zt691_driver.call(ctx_, &r);
    }

    vqx_test::modbus_slave slave_{4};
    std::string path_;
    comm_device_t dev_;
    void *ctx_ = nullptr;
};

TEST_F(ZT691, ReadsTheThreeBlocks) {
    open(1);
    zt691_values_t v{};
    ASSERT_EQ(read(&v), 0);
    EXPECT_EQ(v.a, 1234);
    EXPECT_EQ(v.b, 0xAB);
    EXPECT_EQ(v.c, 0xCD);
    EXPECT_EQ(v.d, static_cast<uint16_t>(0x0102 * 256 + 0x0010));
    EXPECT_EQ(v.e, 987);
    EXPECT_EQ(slave_.requests().size(), 3u);
}

TEST_F(ZT691, AnotherModelEndsAfterTheFirstBlock) {
    open(1);
    slave_.set_input(0, 0x0692);
    zt691_values_t v{};
    EXPECT_EQ(read(&v), 13);
    EXPECT_EQ(slave_.requests().size(), 1u);
    dev_driver_request_t r{};
    r.code = 2;
    EXPECT_EQ(dev_zt691_driver.call(ctx_, &r), 87);
}

// A record of another size, or none, is refused before the transmitter is asked.
TEST_F(ZT691, ReadsOfOtherSizesAreRefusedUnsent) {
    open(1);
    zt691_values_t v{};
    const uint32_t sizes[][2] = {{0, sizeof v - 1}, {0, sizeof v + 1}, {0, 0}, {2, sizeof v}};
    for (const auto &s : sizes) {
        dev_driver_request_t r = dev_request_make<zt691_read_request>(&v);
        r.param1 = s[0] != 0 ? &v : nullptr;
        r.size1 = s[0];
        r.size2 = s[1];
        if (s[1] == 0) r.param2 = nullptr;
        EXPECT_EQ(dev_zt691_driver.call(ctx_, &r), 87) << s[0] << "/" << s[1];
    }
    EXPECT_TRUE(slave_.requests().empty());
}

TEST_F(ZT691, OtherModesDoNotTalkModbus) {
    open(0);
    zt691_values_t v{};
    EXPECT_EQ(read(&v), 0x20000002);
    EXPECT_TRUE(slave_.requests().empty());
}

} // namespace
