// The bus emulator on a socat pty pair for the tests of the drivers on its bus (the ZT620
// controllers', the ZT426 module's): SetUp installs the fake clock and creates the channel's
// device on the pty's second end, start() runs the emulator with the controllers added so far
// and opens the channel, and every driver context made with open_driver is destroyed at
// TearDown.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/comm/comm.h"
#include "common/driver_object.h"
#include "common/sys/time.h"
#include "pty_pair.h"
#include "zt620_emu.h"

namespace zt620_test {

class emu_fixture : public ::testing::Test {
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
        for (auto &[ctx, d] : contexts_)
            driver_object_destroy(&ctx, d);
        comm_device_destroy(&dev_);
        if (emu_) emu_->stop();
        emu_.reset();
        pair_.reset();
        comm_device_library_cleanup();
        sys_fake_clock_remove();
    }
    // Starts the emulator with the controllers added so far and opens the channel.
    void start() {
        ASSERT_TRUE(emu_->start_tty(pair_->first()));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    }
    // A context of the driver `d` opened for the controller at `address`, kept for TearDown.
    void *open_driver(const dev_driver_t *d, unsigned address) {
        void *ctx = nullptr;
        EXPECT_EQ(0, driver_object_create(&ctx, d));
        const uint32_t a = address;
        const dev_driver_open_t o{&dev_, path_.c_str(), &a};
        EXPECT_EQ(0, d->open(ctx, &o));
        contexts_.push_back({ctx, d});
        return ctx;
    }
    // The bytes the controller at `address` keeps under `name`.
    std::string block(unsigned address, const char *name) {
        std::string out;
        emu_->with_bus(
            [&](std::map<unsigned, zt620_emu::emu_controller> &b) { out = b[address].blocks[name]; });
        return out;
    }

    std::unique_ptr<vqx_test::pty_pair> pair_;
    std::unique_ptr<zt620_emu::emu_server> emu_;
    std::string path_;
    comm_device_t dev_{};
    std::vector<std::pair<void *, const dev_driver_t *>> contexts_;
};

} // namespace zt620_test
