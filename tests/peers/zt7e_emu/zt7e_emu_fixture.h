// A 0x7E module emulator on a socat pty pair for the tests of the ZT428 and ZT684 drivers and
// their tool rows: SetUp installs the fake clock and creates the channel on the pty's second
// end; start() runs the emulator with the model as set up so far and opens the channel; the
// driver contexts made with open_driver are destroyed at TearDown.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/comm/comm.h"
#include "common/driver_object.h"
#include "common/sys/time.h"
#include "k480/k480_frame.h"
#include "pty_pair.h"
#include "zt7e/zt7e_link.h"
#include "zt7e_emu.h"

namespace zt7e_test {

inline const uint8_t *u8(const std::string &s) {
    return reinterpret_cast<const uint8_t *>(s.data());
}

// A K480 reading's answer frame without its leading 0x00 and its CR, as a module passes it on.
inline std::string k480_channel(const k480_data_t &d) {
    uint8_t frame[K480_FRAME_MAX];
    const size_t n = k480_data_to_frame(&d, frame);
    return std::string(reinterpret_cast<char *>(frame) + 1, n - 2);
}
inline std::string zt652_channel(uint16_t serial, uint16_t rh, int32_t t) {
    k480_data_t d{};
    d.kind = 6;
    d.k6.serial = serial;
    d.k6.value1 = rh;
    d.k6.value2 = t;
    return k480_channel(d);
}

// One whole frame from a module's sensor sub-channel, a byte a read, parsed as the sensor's
// reading: 0, or the first failing read's result (1 for a frame that does not parse).
inline int read_sensor(const dev_subdriver_t &sub, void *module, zt7e_sensor_sub_t *s,
                       k480_data_t *out) {
    uint8_t frame[K480_FRAME_MAX];
    size_t n = 0;
    do {
        uint32_t one = 1;
        const int r = sub.read(module, s, &one, &frame[n], 1000);
        if (r != 0) return r;
    } while (frame[n++] != K480_CR && n < sizeof frame);
    for (size_t i = 1; i + 1 < n; i++)
        frame[i] &= 0x3F;
    *out = k480_data_t{};
    return k480_frame_to_data(frame, n, out) ? 0 : 1;
}

template <typename Model> class emu_fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, comm_register_standard_transports());
        pair_ = std::make_unique<vqx_test::pty_pair>();
        ASSERT_TRUE(pair_->ok()) << pair_->error();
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
    void start() {
        emu_ = std::make_unique<zt7e_emu::server>(model_);
        ASSERT_TRUE(emu_->start_tty(pair_->first()));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    }
    void *open_driver(const dev_driver_t *d, const void *param) {
        void *ctx = nullptr;
        EXPECT_EQ(0, driver_object_create(&ctx, d));
        const dev_driver_open_t o{&dev_, path_.c_str(), param};
        EXPECT_EQ(0, d->open(ctx, &o));
        contexts_.push_back({ctx, d});
        return ctx;
    }
    // Runs f on the model under the emulator's lock.
    template <typename F> void with(F f) {
        emu_->with([&] { f(model_); });
    }

    Model model_;
    std::unique_ptr<vqx_test::pty_pair> pair_;
    std::unique_ptr<zt7e_emu::server> emu_;
    std::string path_;
    comm_device_t dev_{};
    std::vector<std::pair<void *, const dev_driver_t *>> contexts_;
};

} // namespace zt7e_test
