// A module driver against the module emulator, opened as a device's comm group opens it (the
// driver first, then the channel), and its requests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/driver_object.h"
#include "common/driver_request.h"
#include "modbus/modbus.h"
#include "pty_pair.h"
#include "request_case.h"
#include "zt432_emu.h"

class ZtmodEmulated : public ::testing::Test {
  protected:
    explicit ZtmodEmulated(const dev_driver_t *driver = nullptr) : driver_(driver) {
        comm_device_init(&dev_);
    }
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, driver_);
        comm_device_destroy(&dev_);
        server_.reset();
    }

    // The emulator of module_ on loopback UDP; the driver on "inet:127.0.0.1/" + its port.
    void start_udp() {
        server_ = std::make_unique<zt432_emu::server>(module_);
        ASSERT_EQ(0, server_->start_udp()) << server_->slave().error();
        path_ = "inet:127.0.0.1/" + std::to_string(server_->port());
        open_driver(path_, path_);
    }
    // The emulator in RTU at 19200 8E1 on the pair's first end; the driver on "serial:" + the
    // second.
    void start_rtu(vqx_test::pty_pair &pair) {
        server_ = std::make_unique<zt432_emu::server>(module_);
        ASSERT_EQ(0, server_->start_rtu(pair.first(), 19200, 'E')) << server_->slave().error();
        path_ = "serial:" + pair.second();
        open_driver(path_, path_);
    }
    // The driver opened on open_path (Modbus unit 1), then the channel made on `channel`.
    void open_driver(const std::string &channel, const std::string &open_path) {
        ASSERT_EQ(0, comm_device_create(&dev_, channel.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, driver_));
        dev_driver_open_t o{&dev_, open_path.c_str(), modbus_open_param(1)};
        ASSERT_EQ(0, driver_->open(ctx_, &o));
        ASSERT_EQ(0, comm_device_open(&dev_, channel.c_str(), 0));
    }
    int call(uint32_t code, void *p1 = nullptr, void *p2 = nullptr) {
        dev_driver_request_t r{code, p1, p2, nullptr, nullptr, nullptr};
        return driver_->call(ctx_, &r);
    }
    // A request of kind K with its records, made with their sizes.
    template <class K, class... R> int call(R... records) {
        return dev_request_run<K>(*driver_, ctx_, records...);
    }
    int call(const vqx_test::request_case &c) { return vqx_test::run_case(*driver_, ctx_, c); }
    // Every request the emulated module received.
    int received() {
        std::lock_guard<std::mutex> g(module_.m);
        int n = 0;
        for (const auto &[function, count] : module_.counts)
            n += count;
        return n;
    }
    // Each case answers `rc` (87: refused) and the module receives nothing.
    void expect_refused(const std::vector<vqx_test::request_case> &cases, int rc = 87) {
        const int before = received();
        for (const auto &c : cases)
            EXPECT_EQ(rc, call(c)) << c.what;
        EXPECT_EQ(before, received());
    }

    const dev_driver_t *driver_;
    zt432_emu::module module_;
    std::unique_ptr<zt432_emu::server> server_;
    std::string path_;
    comm_device_t dev_;
    void *ctx_ = nullptr;
};
