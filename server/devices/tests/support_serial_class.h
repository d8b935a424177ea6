// The fixture of the device class tests whose device talks to an emulator on a pty pair: the
// fake clock, the line library with its transports, the engine's request queue and node, a
// configuration tree for the device's keys and the captured variables; the emulator started on
// the pair's first end, the line opened on its second, and the device wired and polled there as
// the device manager and a group thread do.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "channels.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "devices/device.h"
#include "devices/registry.h"
#include "pty_pair.h"
#include "records/device_records.h"
#include "support_class_calls.h"
#include "support_device_wiring.h"

namespace vqx_test {

class serial_class_test : public ::testing::Test {
  protected:
    // The engine side with the clock at `now` and the variables captured by ops (by
    // class_var_ops, emptied, when NULL).
    void start_engine(uint32_t now = 1700000000, const vqxs_device_var_ops_t *ops = nullptr) {
        sys_fake_clock_install(1000000, now, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, comm_register_standard_transports());
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        cfg_init(&tree_);
        vqxs_device_set_var_ops(ops != nullptr ? ops : class_var_ops());
        class_vars().clear();
    }
    void stop_engine() {
        vqxs_device_set_var_ops(nullptr);
        cfg_destroy(&tree_);
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        comm_device_library_cleanup();
        sys_fake_clock_remove();
    }
    // The emulator started on a new pty pair's first end and the line opened on its second.
    template <class Emu> void open_line(Emu &emu) {
        pair_ = std::make_unique<pty_pair>();
        ASSERT_TRUE(pair_->ok()) << pair_->error();
        ASSERT_TRUE(emu.start_tty(pair_->first()));
        path_ = "serial:" + pair_->second();
        line_ = std::make_unique<channel>();
        ASSERT_EQ(line_->open(path_), 0);
    }
    // The class `type` as device `id` named `name`, wired and configured on the line.
    void open_device(const char *type, int32_t id, const char *name) {
        vqxs_device_query_t query = nullptr;
        ASSERT_EQ(vqxs_device_class_resolve(type, &query), 0);
        device_ = std::make_unique<vqxs::device>(query, id, nullptr, nullptr, nullptr, name, type);
        ASSERT_EQ(device_wire(*device_, wiring(), type, &tree_, path_.c_str()), 0);
    }
    void close_device() {
        if (device_ != nullptr) device_->close_driver();
        device_.reset();
    }
    // The device and its line closed, then the emulator (when there is one) stopped.
    template <class Emu> void close_line(Emu *emu) {
        close_device();
        line_.reset();
        if (emu != nullptr) emu->stop();
    }
    device_wiring wiring() { return {&line_->dev, &queue_, &node_}; }
    int poll(uint32_t *next = nullptr) { return device_poll(*device_, wiring(), next); }
    // The record of the device's snapshot as a client decodes it with the model table's codec.
    template <class Record> Record model_record(const char *model) {
        Record r{};
        const vqxc_device_model_t *row = vqxc_device_model_find(model);
        EXPECT_NE(row, nullptr);
        if (row == nullptr) return r;
        EXPECT_EQ(device_snapshot_decode(*device_, row->codec, device_->data_version, &r), 0);
        return r;
    }

    access_queue_t queue_{};
    access_request_t node_{};
    cfg_node_t tree_;
    std::unique_ptr<pty_pair> pair_;
    std::unique_ptr<channel> line_;
    std::unique_ptr<vqxs::device> device_;
    std::string path_;
};

} // namespace vqx_test
