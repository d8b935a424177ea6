// The fixture of the device class tests whose device talks on a channel of the test transports:
// the engine's request queue and node, a configuration tree for the device's keys and the fake
// clock; the device wired and polled as the device manager and a group thread do.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "channels.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "devices/device.h"
#include "fake_channel.h"
#include "support_device_wiring.h"

namespace vqx_test {

class line_device_test : public ::testing::Test {
  protected:
    void SetUp() override {
        if (demo_transport_)
            ASSERT_TRUE(start_channels({&fake_transport, &comm_transport_demo}));
        else
            ASSERT_TRUE(start_channels({&fake_transport}));
        fake_channel_reset();
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        cfg_init(&tree_);
        sys_fake_clock_install(1000000, 1700000000, 0);
    }
    void TearDown() override {
        if (device_ != nullptr) device_->close_driver();
        device_.reset();
        sys_fake_clock_remove();
        cfg_destroy(&tree_);
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        line_.reset();
        fake_channel_reset();
        comm_device_library_cleanup();
    }
    // Opens the line on path; the comm result.
    int open_line(const char *path) {
        line_ = std::make_unique<channel>();
        return line_->open(path);
    }
    device_wiring wiring() { return {&line_->dev, &queue_, &node_}; }
    // One poll with interval_ms asked; the interval the class set goes to interval_ms_.
    int poll(uint32_t interval_ms = 0) {
        return device_poll(*device_, wiring(), &interval_ms_, interval_ms);
    }

    bool demo_transport_ = false; // the demo transport registered beside the fake one
    access_queue_t queue_{};
    access_request_t node_{};
    cfg_node_t tree_;
    std::unique_ptr<channel> line_;
    std::unique_ptr<vqxs::device> device_;
    uint32_t interval_ms_ = 0; // what the last poll asked
};

} // namespace vqx_test
