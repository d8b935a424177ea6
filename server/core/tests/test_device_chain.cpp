// A device behind another device's sub-channel, end to end in a whole engine: a ZT424 module
// (the module emulator on loopback UDP, its driver run by a device class of this test that
// polls the module's status) carries a K480 sensor reading on its input 1; a ZT652 device
// whose path is "device:<module>/K480-1" reads that sensor through the module's driver and
// publishes the reading.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/server.h"
#include "core/site.h"
#include "devices/device.h"
#include "devices/device_manager.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/registry.h"
#include "chain_class.h"
#include "engine_home.h"
#include "engine_site.h"
#include "k480/k480_frame.h"
#include "vqx_test.h"
#include "ztdm9_emu.h"
#include "ztdp/zt424.h"
#include "ztdp/ztdm9.h"
#include "ztdp/ztdm9_k480.h"
#include "ztdp/ztdm9_model.h"
#include "ztdp/ztdm9_status.h"

namespace {

// A ZT-652 reading as the module reports a sensor on an input.
const std::vector<uint8_t> devchain_sensor = {2, 0x01, 0x12, 0x34, 0x05, 0x01, 0xF4, 0x00, 0xE6};

// The module as a device of the engine: the ZT424 driver, its status asked at every poll.
int devchain_module_query(vqxs_device_t *device, int32_t code, void *arg) {
    int rc = 0;
    if (engine_test::class_describe(code, arg, "CHAINMODULE", &dev_zt424_driver, &rc)) return rc;
    if (engine_test::class_idle(code)) return 0;
    if (code != VQXS_QUERY_POLL) return VQXS_E_NOT_SUPPORTED;
    return engine_test::poll_status<ztdm9_model_status_t>(device, arg, ZTDM9_REQ_STATUS);
}

const vqxs_device_class_t devchain_module_class = {"CHAINMODULE", devchain_module_query};

class DeviceChain : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(vqxs_device_class_register_test(&devchain_module_class), 0);
        // Status: block 31 alone, the sensor reading on input 1.
        ztdm9_emu::status_answer a;
        a.mask = 0x80000000u;
        std::vector<uint8_t> values = {0, 2, 0, uint8_t(devchain_sensor.size())};
        values.insert(values.end(), devchain_sensor.begin(), devchain_sensor.end());
        a.blocks = {0, uint8_t(values.size())};
        a.blocks.insert(a.blocks.end(), values.begin(), values.end());
        module_.status = {a};
        udp_ = std::make_unique<ztdm9_emu::udp_server>(module_);
        ASSERT_TRUE(udp_->ok());
    }
    void TearDown() override {
        if (opened_) srv_.close(nullptr);
        udp_.reset();
        vqxs_device_class_unregister_test(&devchain_module_class);
    }
    vqxs::device *device(int id) { return engine_test::site_device(srv_, id); }

    ztdm9_emu::module module_{"ZT-424"};
    std::unique_ptr<ztdm9_emu::udp_server> udp_;
    engine_test::engine_home home_;
    vqxs::main srv_;
    bool opened_ = false;
};

TEST_F(DeviceChain, SensorBehindTheModuleIsReadThroughItsSubChannel) {
    const std::string module_path = "inet:127.0.0.1/" + std::to_string(udp_->port());
    const char *rows[][3] = {
        {"device/1", "type", "CHAINMODULE"}, {"device/1", "name", "Modul"},
        {"device/1", "id", "3"},             {"device/1", "path", module_path.c_str()},
        {"device/2", "type", "ZT652"},       {"device/2", "name", "Czujnik"},
        {"device/2", "id", "4"},             {"device/2", "path", "device:Modul/K480-1"},
    };
    engine_test::write_config(home_, rows);
    opened_ = !engine_test::open_service(srv_, home_).empty();
    ASSERT_TRUE(opened_);
    ASSERT_NE(device(3), nullptr);
    ASSERT_NE(device(4), nullptr);

    // What the sensor's device must end up with: the module's report as a K480 reading.
    ztdm9_sensor_t sensor;
    ASSERT_EQ(ztdm9_decode_sensor(devchain_sensor.data(), devchain_sensor.size(), &sensor), 0);
    k480_data_t expected{};
    ASSERT_EQ(ztdm9_sensor_to_k480(&sensor, &expected), 0);
    ASSERT_EQ(expected.kind, 6u);

    ASSERT_TRUE(vqx_test::wait_until([&] { return device(4)->status == 0; }))
        << "status asked " << module_.count(129) << ", module status " << device(3)->status << ", sensor status " << device(4)->status
        << "\n"
        << vqx_test::read_file(home_.path(VQXS_PATH_LOG) / "vqxs.log");
    EXPECT_GT(module_.count(129), 0); // the module's status was asked
    vqxs::device *d = device(4);
    vqxs_device_lock(d);
    k480_data_t record;
    std::memcpy(&record, d->data_record(), sizeof record);
    vqxs_device_unlock(d);
    EXPECT_EQ(record.kind, expected.kind);
    EXPECT_EQ(record.serial, expected.serial);
}

} // namespace
