// A K480 sensor behind a ZT681 recorder, end to end in a whole engine: the recorder (its
// emulator on loopback TCP, its driver run by a device class of this test that reads input 3 at
// every poll) lends input 3 to a ZT652 device whose path is "device:<recorder>/3". The sensor's
// device publishes the reading in its current-data record, as the site data carries it in the
// shared codec's form, and logs it through the engine's write path: after the stop its rows are
// in the main database.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/site.h"
#include "db/fdb/fdb.h"
#include "devices/device.h"
#include "devices/device_manager.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/registry.h"
#include "chain_class.h"
#include "engine_home.h"
#include "engine_site.h"
#include "engine_calls.h"
#include "engine_series.h"
#include "esc/zt681.h"
#include "isql.h"
#include "records/k480_record.h"
#include "vqx_client.h"
#include "vqx_test.h"
#include "zt681_emu.h"

namespace {

// The input the sensor hangs on (the sub-channel's address counts inputs from 1).
constexpr uint8_t zt681chain_input = 3;

// The recorder as a device of the engine: the reading of the sensor's input at every poll,
// which is what its sub-channel hands to the sensor's device.
int zt681chain_query(vqxs_device_t *device, int32_t code, void *arg) {
    int rc = 0;
    if (engine_test::class_describe(code, arg, "CHAINZT681", &dev_zt681_driver, &rc)) return rc;
    switch (code) {
    case VQXS_QUERY_CONFIG:
    case VQXS_QUERY_VARS:
    case VQXS_QUERY_STOP:
    case VQXS_QUERY_COMM_STOP:
        return 0;
    case VQXS_QUERY_POLL: {
        auto *poll = static_cast<vqxs_device_poll_t *>(arg);
        poll->interval_ms = 200;
        uint8_t input = zt681chain_input - 1;
        zt681_reading_t reading{};
        vqxs_device_request_t request = poll->request;
        request.code = ZT681_REQ_READING;
        request.param1 = &input;
        request.param2 = &reading;
        rc = vqxs_device_call(device, &request);
        if (rc != 0) return vqxs_device_comm_error(device, rc);
        return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, nullptr);
    }
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

const vqxs_device_class_t zt681chain_class = {"CHAINZT681", zt681chain_query};

class Zt681Chain : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(vqxs_device_class_register_test(&zt681chain_class), 0);
        registered_ = true;
        emu_ = std::make_unique<zt681_emu::emu_server>();
        // A humidity and temperature sensor on input 3: 45.5 %, 21.3 °C.
        emu_->with_recorder([](zt681_emu::emu_recorder &r) {
            r.inputs[zt681chain_input - 1] = zt681_emu::emu_input{'Y', 0x80, 4321, 455, 213, 0};
        });
        ASSERT_TRUE(emu_->start_tcp());
    }
    void TearDown() override {
        client_.reset();
        if (opened_) srv_.close(nullptr);
        if (emu_) emu_->stop();
        if (registered_) vqxs_device_class_unregister_test(&zt681chain_class);
    }
    vqxs::device *device(int id) { return engine_test::site_device(srv_, id); }
    // The values of a series in the main database.
    std::vector<std::string> values_of(const std::string &series) {
        return engine_test::series_values(home_, series);
    }

    std::unique_ptr<zt681_emu::emu_server> emu_;
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    bool opened_ = false, registered_ = false;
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
    engine_test::write_config(home_, rows, {"user/1"});
    const std::vector<uint16_t> ports = engine_test::open_service(srv_, home_);
    opened_ = !ports.empty();
    ASSERT_TRUE(opened_);
    ASSERT_NE(device(3), nullptr);
    ASSERT_NE(device(4), nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return device(4)->status == 0; }))
        << "recorder status " << device(3)->status << ", sensor status " << device(4)->status;

    // The site data names both devices, the recorder first; it ends with the sensor's entry:
    // number, record version, status, flags, the record's total length, then the record.
    client_ = engine_test::logged_in(ports[0], "anna");
    vqx_test::packet rep;
    ASSERT_EQ(client_->request(9, 0, engine_test::site_data_request({3, 4}), &rep), 0);
    ASSERT_EQ(vqxs_packet_code(rep.header.parameter), 0u);
    k480_data_t reading{};
    ASSERT_TRUE(engine_test::closing_record(rep.data, 4, VQXS_K480_RECORD_VERSION,
                                            vqxs_k480_data_serialize, &reading));
    EXPECT_EQ(reading.kind, 6u);
    EXPECT_EQ(reading.serial, 4321u);
    EXPECT_EQ(reading.k6.value1, 455);
    EXPECT_EQ(reading.k6.value2, 213);

    // Let a few logs happen, then stop: the sensor's series hold the input's reading.
    const uint32_t polls = device(4)->poll_count;
    ASSERT_TRUE(vqx_test::wait_until([&] { return device(4)->poll_count >= polls + 2; }));
    client_.reset();
    srv_.close(nullptr);
    opened_ = false;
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
