// A logger driver on the channel of a path, for the tests that run a driver against an emulated
// logger: made and opened with the object, closed and destroyed with it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/comm/comm.h"
#include "common/driver_object.h"

namespace ztlog_test {

class driver_on_path {
  public:
    // The channel of the path is made, the driver made and opened on it, and the channel
    // opened: after the driver, or before it when open_first (a channel its owner opened
    // already). ok() tells whether every step succeeded.
    driver_on_path(const dev_driver_t *driver, const std::string &path, bool open_first = false,
                   const void *param = nullptr)
        : driver_(driver), path_(path) {
        comm_device_init(&dev_);
        ok_ = comm_device_create(&dev_, path_.c_str()) == 0;
        if (ok_ && open_first) ok_ = comm_device_open(&dev_, path_.c_str(), 0) == 0;
        if (ok_) ok_ = driver_object_create(&ctx_, driver_) == 0;
        if (ok_) {
            dev_driver_open_t open{&dev_, path_.c_str(), param};
            ok_ = driver_->open(ctx_, &open) == 0;
        }
        if (ok_ && !open_first) ok_ = comm_device_open(&dev_, path_.c_str(), 0) == 0;
    }
    ~driver_on_path() {
        if (ctx_) driver_->close(ctx_);
        comm_device_close(&dev_);
        driver_object_destroy(&ctx_, driver_);
        comm_device_destroy(&dev_);
    }
    driver_on_path(const driver_on_path &) = delete;
    driver_on_path &operator=(const driver_on_path &) = delete;

    bool ok() const { return ok_; }
    int call(uint32_t code, void *param1, void *param2) {
        dev_driver_request_t r{code, param1, param2, nullptr, nullptr, nullptr};
        return driver_->call(ctx_, &r);
    }
    // A request made for its kind (dev_request_make), with its records' sizes.
    int call(dev_driver_request_t r) { return driver_->call(ctx_, &r); }
    void *ctx() const { return ctx_; }

  private:
    const dev_driver_t *driver_;
    std::string path_;
    comm_device_t dev_;
    void *ctx_ = nullptr;
    bool ok_ = false;
};

} // namespace ztlog_test
