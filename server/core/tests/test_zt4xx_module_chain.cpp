// The sensors behind the ZT426, ZT428 and ZT684 modules, end to end in a whole engine: the
// ZT426's and the ZT428's drivers are run by device classes of this test, the ZT684 by its own
// class, each polling its module on its emulator (the ZT426 on the ZT620 bus emulator, the
// ZT428 and the ZT684 on the 0x7E module emulators, each on a socat pty); ZT652 devices on
// "device:<ZT426>/ZT652", "device:<ZT428>/1" and "device:<ZT684>/1" read the modules' cached
// readings as K480 frames, publish their variables and log their measurements, which are in
// the main database after the stop.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "chain_class.h"
#include "core/server.h"
#include "devices/device.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/registry.h"
#include "engine_home.h"
#include "engine_series.h"
#include "engine_site.h"
#include "pty_pair.h"
#include "vqx_test.h"
#include "zt426/zt426.h"
#include "zt620_emu.h"
#include "zt7e/zt428.h"
#include "zt7e/zt684.h"
#include "zt7e_emu.h"
#include "zt7e_emu_fixture.h"

namespace {

// One request of a poll, of a driver's kind K with its records: the device's status follows a
// failure.
template <class K, class... R> int modchain_call(vqxs_device_t *device, void *arg, R... records) {
    return vqxs_device_call_on<K>(device, static_cast<vqxs_device_poll_t *>(arg)->request,
                                  records...);
}

int modchain_ok(vqxs_device_t *device, void *arg) {
    static_cast<vqxs_device_poll_t *>(arg)->interval_ms = 200;
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, nullptr);
}

int modchain_common(vqxs_device_t *device, int32_t code, const void *open_param) {
    switch (code) {
    case VQXS_QUERY_CONFIG:
        return vqxs_device_open(device, open_param);
    case VQXS_QUERY_VARS:
    case VQXS_QUERY_STOP:
    case VQXS_QUERY_COMM_STOP:
        return 0;
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

// The ZT426 as its device class polls it: version, the serial number from 4.03, the reading.
int modchain_zt426(vqxs_device_t *device, int32_t code, void *arg) {
    int rc = 0;
    if (engine_test::class_describe(code, arg, "CHAINZT426", &dev_zt426_driver, &rc)) return rc;
    if (code != VQXS_QUERY_POLL) return modchain_common(device, code, nullptr);
    zt426_version_t version{};
    if ((rc = modchain_call<zt426_version_request>(device, arg, &version)) != 0)
        return vqxs_device_comm_error(device, rc);
    uint16_t serial = 0;
    if (version.major * 256 + version.minor >= 1027 &&
        (rc = modchain_call<zt426_serial_request>(device, arg, &serial)) != 0)
        return vqxs_device_comm_error(device, rc);
    zt426_reading_t reading{};
    if ((rc = modchain_call<zt426_reading_request>(device, arg, &reading)) != 0)
        return vqxs_device_comm_error(device, rc);
    return modchain_ok(device, arg);
}

// The ZT428: its info and its data set.
const uint32_t g_modchain_zt428_address = 0;
int modchain_zt428(vqxs_device_t *device, int32_t code, void *arg) {
    int rc = 0;
    if (engine_test::class_describe(code, arg, "CHAINZT428", &dev_zt428_driver, &rc)) return rc;
    if (code != VQXS_QUERY_POLL) return modchain_common(device, code, &g_modchain_zt428_address);
    zt428_info_t info{};
    if ((rc = modchain_call<zt428_info_request>(device, arg, &info)) != 0)
        return vqxs_device_comm_error(device, rc);
    zt428_slot_t slots[ZT428_CHANNELS];
    if ((rc = modchain_call<zt428_get_data_request>(device, arg, &slots)) != 0)
        return vqxs_device_comm_error(device, rc);
    return modchain_ok(device, arg);
}

const vqxs_device_class_t g_modchain_classes[] = {{"CHAINZT426", modchain_zt426},
                                                   {"CHAINZT428", modchain_zt428}};

class ModuleChain : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const vqxs_device_class_t &c : g_modchain_classes)
            ASSERT_EQ(vqxs_device_class_register_test(&c), 0);
        ASSERT_TRUE(pair426_.ok()) << pair426_.error();
        ASSERT_TRUE(pair428_.ok()) << pair428_.error();
        ASSERT_TRUE(pair684_.ok()) << pair684_.error();
        bus_.add(255, 'Z');
        ASSERT_TRUE(bus_.start_tty(pair426_.first()));
        module_.channels[1] = zt7e_test::zt652_channel(0x0428, 611, -35);
        zt428_ = std::make_unique<zt7e_emu::server>(module_);
        ASSERT_TRUE(zt428_->start_tty(pair428_.first()));
        // Slot 1 a ZT652: serial 0x0684, 72.5 %, 18.4 C.
        std::string zt652 = zt7e_emu::zt684_block(2, false, 1);
        zt652.replace(1, 2, std::string("\x06\x84", 2));
        zt652.replace(4, 2, std::string("\x02\xD5", 2));
        zt652.replace(16, 2, std::string("\x00\xB8", 2));
        station_.current =
            zt7e_emu::zt684_statistics(1700000000, 600, zt7e_emu::zt684_nine({zt652}));
        zt684_ = std::make_unique<zt7e_emu::server>(station_);
        ASSERT_TRUE(zt684_->start_tty(pair684_.first()));
    }
    void TearDown() override {
        stop();
        bus_.stop();
        if (zt428_) zt428_->stop();
        if (zt684_) zt684_->stop();
        for (const vqxs_device_class_t &c : g_modchain_classes)
            vqxs_device_class_unregister_test(&c);
    }
    void stop() {
        if (opened_ && !closed_) srv_.close(nullptr);
        closed_ = true;
    }
    vqxs::device *device(int id) { return engine_test::site_device(srv_, id); }
    // The sensor device is OK and publishes these values.
    bool reads(int id, const std::string &name, int32_t rh, int32_t t) {
        return vqx_test::wait_until([&] {
            int32_t a = 0, b = 0;
            return device(id)->status == VQXS_DEVICE_STATUS_OK &&
                   engine_test::var_value(srv_, (name + "/RH").c_str(), &a) &&
                   engine_test::var_value(srv_, (name + "/T").c_str(), &b) && a == rh && b == t;
        });
    }

    vqx_test::pty_pair pair426_, pair428_, pair684_;
    zt620_emu::emu_server bus_;
    zt7e_emu::zt428_module module_;
    zt7e_emu::zt684_station station_;
    std::unique_ptr<zt7e_emu::server> zt428_, zt684_;
    engine_test::engine_home home_;
    vqxs::main srv_;
    bool opened_ = false, closed_ = false;
};

TEST_F(ModuleChain, SensorsBehindTheModulesArePublishedAndLogged) {
    const std::string p426 = "serial:" + pair426_.second();
    const std::string p428 = "serial:" + pair428_.second();
    const std::string p684 = "serial:" + pair684_.second();
    const char *rows[][3] = {
        {"site", "name", "Lab"},
        {"device/1", "type", "CHAINZT426"}, {"device/1", "name", "Dach"},
        {"device/1", "id", "3"},            {"device/1", "path", p426.c_str()},
        {"device/2", "type", "ZT652"},      {"device/2", "name", "Zewn"},
        {"device/2", "id", "4"},            {"device/2", "path", "device:Dach/ZT652"},
        {"device/2", "log_run", "1"},       {"device/2", "log_period", "1"},
        {"device/3", "type", "CHAINZT428"}, {"device/3", "name", "Deszcz"},
        {"device/3", "id", "5"},            {"device/3", "path", p428.c_str()},
        {"device/4", "type", "ZT652"},      {"device/4", "name", "Czujnik428"},
        {"device/4", "id", "6"},            {"device/4", "path", "device:Deszcz/1"},
        {"device/4", "log_run", "1"},       {"device/4", "log_period", "1"},
        {"device/5", "type", "ZT684"},      {"device/5", "name", "Stacja"},
        {"device/5", "id", "7"},            {"device/5", "path", p684.c_str()},
        {"device/5", "poll_period", "200"},
        {"device/6", "type", "ZT652"},      {"device/6", "name", "Czujnik684"},
        {"device/6", "id", "8"},            {"device/6", "path", "device:Stacja/1"},
        {"device/6", "log_run", "1"},       {"device/6", "log_period", "1"},
    };
    engine_test::write_config(home_, rows);
    opened_ = !engine_test::open_service(srv_, home_).empty();
    ASSERT_TRUE(opened_);
    for (int id : {3, 4, 5, 6, 7, 8})
        ASSERT_NE(device(id), nullptr) << id;

    EXPECT_TRUE(reads(4, "Zewn", 456, -12))
        << "module status " << device(3)->status << ", sensor status " << device(4)->status << "\n"
        << vqx_test::read_file(home_.path(VQXS_PATH_LOG) / "vqxs.log");
    EXPECT_EQ(0x1234, device(4)->serial);
    EXPECT_TRUE(reads(6, "Czujnik428", 611, -35))
        << "module status " << device(5)->status << ", sensor status " << device(6)->status;
    EXPECT_EQ(0x0428, device(6)->serial);
    EXPECT_TRUE(reads(8, "Czujnik684", 725, 184))
        << "station status " << device(7)->status << ", sensor status " << device(8)->status;
    EXPECT_EQ(0x0684, device(8)->serial);

    // A few logged values, then the stop: they are in the main database.
    const uint32_t polls = device(8)->poll_count;
    ASSERT_TRUE(vqx_test::wait_until([&] { return device(8)->poll_count >= polls + 2; }));
    stop();
    for (const auto &[series, value] : {std::pair<const char *, const char *>{"Lab/Zewn/RH", "456"},
                                        {"Lab/Czujnik428/T", "-35"},
                                        {"Lab/Czujnik684/RH", "725"}}) {
        const auto values = engine_test::series_values(home_, series);
        ASSERT_FALSE(values.empty()) << series;
        for (const std::string &v : values)
            EXPECT_EQ(value, v) << series;
    }
}

} // namespace
