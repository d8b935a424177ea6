// The whole engine of the chain tests: a module's device of a test class (registered for the
// test) and a K480 sensor's device on one of the module's sub-channels, the engine opened on
// their configuration, the sensor's current-data record read from the site data as a client
// sees it, and the engine stopped after a few of the sensor's polls so that its series can be
// read from the main database.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/server.h"
#include "devices/registry.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_series.h"
#include "engine_site.h"
#include "records/k480_record.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace engine_test {

class chain_engine : public ::testing::Test {
  protected:
    // Registers the module's test class for the test; its peers start after.
    void register_class(const vqxs_device_class_t *c) {
        ASSERT_EQ(vqxs_device_class_register_test(c), 0);
        class_ = c;
    }
    // Stops the engine (when it runs) before the peers are stopped.
    void stop_engine() {
        client_.reset();
        if (opened_) srv_.close(nullptr);
        opened_ = false;
    }
    void TearDown() override {
        stop_engine();
        if (class_ != nullptr) vqxs_device_class_unregister_test(class_);
    }
    vqxs::device *device(int id) { return site_device(srv_, id); }

    // Opens the engine on the rows (user/1 a user who logs in as `user`); true once the
    // sensor's device reports its status 0.
    template <size_t N>
    ::testing::AssertionResult open(const char *const (&rows)[N][3], uint32_t module,
                                    uint32_t sensor) {
        write_config(home_, rows, {"user/1"});
        ports_ = open_service(srv_, home_);
        opened_ = !ports_.empty();
        if (!opened_) return ::testing::AssertionFailure() << "the engine did not open";
        if (device(int(module)) == nullptr || device(int(sensor)) == nullptr)
            return ::testing::AssertionFailure() << "a device is missing";
        if (!vqx_test::wait_until([&] { return device(int(sensor))->status == 0; }))
            return ::testing::AssertionFailure()
                   << "module status " << device(int(module))->status << ", sensor status "
                   << device(int(sensor))->status;
        return ::testing::AssertionSuccess();
    }
    // The sensor's record closing the site data of both devices, the module first, as `user`
    // reads it; false when it does not decode with the shared codec.
    bool sensor_record(uint32_t module, uint32_t sensor, const char *user, k480_data_t *out) {
        client_ = logged_in(ports_[0], user);
        vqx_test::packet rep;
        if (client_->request(9, 0, site_data_request({module, sensor}), &rep) != 0 ||
            vqxs_packet_code(rep.header.parameter) != 0)
            return false;
        return closing_record(rep.data, sensor, VQXS_K480_RECORD_VERSION, vqxs_k480_data_serialize,
                              out);
    }
    // Lets the sensor be polled twice more, then stops the engine.
    void stop_after_polls(uint32_t sensor) {
        const uint32_t polls = device(int(sensor))->poll_count;
        EXPECT_TRUE(
            vqx_test::wait_until([&] { return device(int(sensor))->poll_count >= polls + 2; }));
        stop_engine();
    }
    // The values of a series in the main database.
    std::vector<std::string> values_of(const std::string &series) {
        return series_values(home_, series);
    }

    engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    bool opened_ = false;
    const vqxs_device_class_t *class_ = nullptr;
};

} // namespace engine_test
