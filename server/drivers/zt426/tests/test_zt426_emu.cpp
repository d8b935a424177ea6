// The ZT426 driver against the ZT620 bus emulator on a socat pty pair, sharing the line with a
// ZT620A controller: both answer on the same channel, each at its own address.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "pty_pair.h"
#include "zt426/zt426.h"
#include "zt620/zt620a.h"
#include "zt620_emu.h"

namespace zt426_emu_test {

class Zt426Emu : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, comm_register_standard_transports());
        pair_ = std::make_unique<vqx_test::pty_pair>();
        ASSERT_TRUE(pair_->ok()) << pair_->error();
        emu_ = std::make_unique<zt620_emu::emu_server>();
        path_ = "serial:" + pair_->second();
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
    }
    void TearDown() override {
        if (zt426_ != nullptr) driver_object_destroy(&zt426_, &dev_zt426_driver);
        if (zt620a_ != nullptr) driver_object_destroy(&zt620a_, &dev_zt620a_driver);
        comm_device_destroy(&dev_);
        if (emu_) emu_->stop();
        emu_.reset();
        pair_.reset();
        comm_device_library_cleanup();
        sys_fake_clock_remove();
    }
    void start() {
        ASSERT_TRUE(emu_->start_tty(pair_->first()));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
        ASSERT_EQ(0, driver_object_create(&zt426_, &dev_zt426_driver));
        const dev_driver_open_t o{&dev_, path_.c_str(), nullptr};
        ASSERT_EQ(0, dev_zt426_driver.open(zt426_, &o));
        ASSERT_EQ(0, driver_object_create(&zt620a_, &dev_zt620a_driver));
        const uint32_t address = 12;
        const dev_driver_open_t oa{&dev_, path_.c_str(), &address};
        ASSERT_EQ(0, dev_zt620a_driver.open(zt620a_, &oa));
    }
    int call(uint32_t code, void *out) {
        dev_driver_request_t q{code, nullptr, out, nullptr, nullptr, nullptr};
        return dev_zt426_driver.call(zt426_, &q);
    }

    std::unique_ptr<vqx_test::pty_pair> pair_;
    std::unique_ptr<zt620_emu::emu_server> emu_;
    std::string path_;
    comm_device_t dev_{};
    void *zt426_ = nullptr;
    void *zt620a_ = nullptr;
};

TEST_F(Zt426Emu, ModuleAndControllerShareTheLine) {
    emu_->add(255, 'Z');
    emu_->add(12, 'A');
    start();
    for (int round = 0; round < 2; round++) {
        zt426_version_t v{};
        ASSERT_EQ(0, call(ZT426_REQ_VERSION, &v)) << round;
        EXPECT_EQ(5, v.major);
        EXPECT_EQ(0, v.minor);
        EXPECT_EQ(2024, v.year);
        uint16_t serial = 0;
        ASSERT_EQ(0, call(ZT426_REQ_SERIAL, &serial));
        EXPECT_EQ(1234, serial);
        zt426_reading_t r{};
        ASSERT_EQ(0, call(ZT426_REQ_READING, &r));
        EXPECT_EQ(1, r.valid);
        EXPECT_EQ(0x1234, r.k.serial);
        EXPECT_EQ(456, r.k.value1);
        EXPECT_EQ(-12, r.k.value2);
        // The controller behind it on the same line.
        zt62x_ident_t id{};
        dev_driver_request_t q{ZT62X_REQ_IDENT, nullptr, &id, nullptr, nullptr, nullptr};
        ASSERT_EQ(0, dev_zt620a_driver.call(zt620a_, &q)) << round;
        EXPECT_EQ('A', id.model);
    }
    // A module that does not acknowledge: the query fails after its attempts, the cache forgets.
    emu_->set_fault(255, zt620_emu::emu_fault::no_ack, ZT426_ATTEMPTS);
    zt426_reading_t r{};
    EXPECT_EQ(SYS_ERROR_TIMEOUT, call(ZT426_REQ_READING, &r));
    EXPECT_EQ(0, static_cast<zt426_ctx_t *>(static_cast<zt620_comm_t *>(zt426_))->data_valid);
}

} // namespace zt426_emu_test
