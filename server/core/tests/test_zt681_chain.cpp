// A K480 sensor behind a ZT681 recorder, end to end in a whole engine: the recorder (its
// emulator on loopback TCP, its driver run by a device class of this test that reads input 3 at
// every poll) lends input 3 to a ZT652 device whose path is "device:<recorder>/3". The sensor's
// device publishes the reading in its current-data record, as the site data carries it in the
// shared codec's form, and logs it through the engine's write path: after the stop its rows are
// in the main database.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chain_class.h"
#include "chain_engine.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "esc/zt681.h"
#include "zt681_emu.h"

namespace {

// The input the sensor hangs on (the sub-channel's address counts inputs from 1).
constexpr uint8_t zt681chain_input = 3;

// The recorder as a device of the engine: the reading of the sensor's input at every poll,
// which is what its sub-channel hands to the sensor's device.
int zt681chain_query(vqxs_device_t *device, int32_t code, void *arg) {
    int rc = 0;
    if (engine_test::class_describe(code, arg, "CHAINZT681", &dev_zt681_driver, &rc)) return rc;
    if (engine_test::class_idle(code)) return 0;
    if (code != VQXS_QUERY_POLL) return VQXS_E_NOT_SUPPORTED;
    auto *poll = static_cast<vqxs_device_poll_t *>(arg);
    poll->interval_ms = 200;
    uint8_t input = zt681chain_input - 1;
    zt681_reading_t reading{};
    vqxs_device_request_t request = poll->request;
    vqxs_device_request_set(&request, dev_request_make<zt681_reading_request>(&input, &reading));
    rc = vqxs_device_call(device, &request);
    if (rc != 0) return vqxs_device_comm_error(device, rc);
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, nullptr);
}

const vqxs_device_class_t zt681chain_class = {"CHAINZT681", zt681chain_query};

class Zt681Chain : public engine_test::chain_engine {
  protected:
    void SetUp() override {
        register_class(&zt681chain_class);
        emu_ = std::make_unique<zt681_emu::emu_server>();
        // A humidity and temperature sensor on input 3: 45.5 %, 21.3 °C.
        emu_->with_recorder([](zt681_emu::emu_recorder &r) {
            r.inputs[zt681chain_input - 1] = zt681_emu::emu_input{'Y', 0x80, 4321, 455, 213, 0};
        });
        ASSERT_TRUE(emu_->start_tcp());
    }
    void TearDown() override {
        stop_engine();
        if (emu_) emu_->stop();
        chain_engine::TearDown();
    }

    std::unique_ptr<zt681_emu::emu_server> emu_;
};

TEST_F(Zt681Chain, SensorOnTheRecordersInputIsLoggedIntoTheDatabase) {
    const std::string recorder_path = "inet:127.0.0.1/" + std::to_string(emu_->port());
    const std::string sensor_path = "device:Rejestrator/" + std::to_string(zt681chain_input);
    const char *rows[][3] = {
        {"site", "name", "Lab"},
        {"user/1", "login", "anna"},
        {"user/1", "rights", "s"},
        {"device/1", "type", "CHAINZT681"},
        {"device/1", "name", "Rejestrator"},
        {"device/1", "id", "3"},
        {"device/1", "path", recorder_path.c_str()},
        {"device/2", "type", "ZT652"},
        {"device/2", "name", "Czujnik"},
        {"device/2", "id", "4"},
        {"device/2", "path", sensor_path.c_str()},
        {"device/2", "log_run", "1"},
        {"device/2", "log_period", "1"},
    };
    ASSERT_TRUE(open(rows, 3, 4));

    // The site data names both devices, the recorder first; it ends with the sensor's entry.
    k480_data_t reading{};
    ASSERT_TRUE(sensor_record(3, 4, "anna", &reading));
    EXPECT_EQ(reading.kind, 6u);
    EXPECT_EQ(reading.serial, 4321u);
    EXPECT_EQ(reading.k6.value1, 455);
    EXPECT_EQ(reading.k6.value2, 213);

    // Let a few logs happen, then stop: the sensor's series hold the input's reading.
    stop_after_polls(4);
    const std::vector<std::string> rh = values_of("Lab/Czujnik/RH");
    const std::vector<std::string> t = values_of("Lab/Czujnik/T");
    ASSERT_FALSE(rh.empty());
    EXPECT_EQ(t.size(), rh.size());
    for (const std::string &v : rh)
        EXPECT_EQ(v, "455");
    for (const std::string &v : t)
        EXPECT_EQ(v, "213");
}

} // namespace
