// K480 sensors behind the maker's Modbus modules, end to end in a whole engine: the module
// emulators on loopback UDP, their drivers run by device classes of this test that read the
// modules' current data at every poll; ZT652 devices on "device:<ZT432>/K480-3",
// "device:<ZT434>/K480", "device:<ZT436>/K480-2", "device:<ZT420>/5", "device:<ZT416>/4" (RTU
// on ptys) and a ZT661 on "device:<ZT310>/K480" (the sensor emulator on the converter's line,
// 300 7N1) read the sensors through the modules' K480 gateways and publish their
// variables, and after the stop the logged measurements are in the main database. A module
// time-out leaves the gateway's reads timing out until the module's next good poll, and the
// tunnel refused while the module is not OK; ZT652s read a K480 sensor emulator through the
// ZT432's and the ZT434's network serial ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "core/server.h"
#include "core/site.h"
#include "core/vars.h"
#include "common/byteorder.h"
#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "db/fdb/fdb.h"
#include "devices/device.h"
#include "devices/device_group.h"
#include "devices/device_manager.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/registry.h"
#include "chain_class.h"
#include "engine_home.h"
#include "engine_site.h"
#include "engine_series.h"
#include "isql.h"
#include "k480/k480_frame.h"
#include "k480_block.h"
#include "modbus/modbus.h"
#include "vqx_test.h"
#include "zt432_emu.h"
#include "ztmod/zt432.h"
#include "ztmod/zt434.h"
#include "ztmod/zt436.h"
#include "ztmod/zt420.h"
#include "ztmod/zt416.h"
#include "ztmod/zt310.h"
#include "netns.h"
#include "peers.h"
#include "pty_pair.h"
#include "common/convert.h"

namespace {

// While set, the ZT432 class's poll asks the module nothing and keeps its status: nothing but
// the test's own requests reaches the module.
std::atomic<bool> g_zt432chain_hold{false};

// The module as a device of the engine: identified and its current data read at every poll.
int zt432chain_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH:
        return strcmp(static_cast<vqxs_device_match_t *>(arg)->type, "CHAINZT432") == 0;
    case VQXS_QUERY_DESCRIPTOR:
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &dev_zt432_driver;
        return 0;
    case VQXS_QUERY_CONFIG: {
        // The modules answer as Modbus unit 1.
        const int rc = vqxs_device_open(device, modbus_open_param(1));
        if (rc != 0 || device->driver != &dev_zt432_driver) return rc;
        // A silent module times out within 100 + 200 + 400 + 800 ms (four UDP attempts, each
        // waiting twice the one before).
        uint32_t timeout_ms = 100;
        return dev_request_run<modbus_set_timeout_request>(
            modbus_driver, static_cast<zt432_ctx_t *>(device->driver_ctx)->modbus, &timeout_ms);
    }
    case VQXS_QUERY_VARS:
    case VQXS_QUERY_STOP:
    case VQXS_QUERY_COMM_STOP:
        return 0;
    case VQXS_QUERY_POLL: {
        auto *poll = static_cast<vqxs_device_poll_t *>(arg);
        poll->interval_ms = 200;
        if (g_zt432chain_hold.load()) return 0;
        zt432_status_t status{};
        int rc = vqxs_device_call_on<zt432_identify_request>(device, poll->request, nullptr);
        if (rc == 0) rc = vqxs_device_call_on<zt432_status_request>(device, poll->request, &status);
        if (rc != 0) return vqxs_device_comm_error(device, rc);
        return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, nullptr);
    }
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

const vqxs_device_class_t zt432chain_class = {"CHAINZT432", zt432chain_query};

// A poll that reads every input, one request of kind K each (the 0-based index its record).
template <class K> int zt432chain_poll_inputs(vqxs_device_t *device, void *arg, uint8_t inputs) {
    auto *poll = static_cast<vqxs_device_poll_t *>(arg);
    poll->interval_ms = 200;
    for (uint8_t index = 0; index < inputs; ++index) {
        typename K::out::type input{};
        const int rc = vqxs_device_call_on<K>(device, poll->request, &index, &input);
        if (rc != 0) return vqxs_device_comm_error(device, rc);
    }
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, nullptr);
}

// The ZT434 as a device: its current-data request identifies the module when it must.
int zt434chain_query(vqxs_device_t *device, int32_t code, void *arg) {
    int rc = 0;
    if (engine_test::class_describe(code, arg, "CHAINZT434", &dev_zt434_driver, &rc)) return rc;
    if (code == VQXS_QUERY_POLL)
        return engine_test::poll_status_of<zt434_status_request>(device, arg);
    return zt432chain_query(device, code, arg);
}

const vqxs_device_class_t zt434chain_class = {"CHAINZT434", zt434chain_query};

// The ZT436 as a device: its status request identifies the module when it must.
int zt436chain_query(vqxs_device_t *device, int32_t code, void *arg) {
    int rc = 0;
    if (engine_test::class_describe(code, arg, "CHAINZT436", &dev_zt436_driver, &rc)) return rc;
    if (code == VQXS_QUERY_POLL)
        return engine_test::poll_status_of<zt436_status_request>(device, arg);
    return zt432chain_query(device, code, arg);
}

const vqxs_device_class_t zt436chain_class = {"CHAINZT436", zt436chain_query};

// The ZT420 as a device: its eight inputs read at every poll.
int zt420chain_query(vqxs_device_t *device, int32_t code, void *arg) {
    int rc = 0;
    if (engine_test::class_describe(code, arg, "CHAINZT420", &dev_zt420_driver, &rc)) return rc;
    if (code == VQXS_QUERY_POLL)
        return zt432chain_poll_inputs<zt420_input_request>(device, arg, ZT420_INPUTS);
    return zt432chain_query(device, code, arg);
}

const vqxs_device_class_t zt420chain_class = {"CHAINZT420", zt420chain_query};

// The ZT416 as a device: its eight inputs read at every poll.
int zt416chain_query(vqxs_device_t *device, int32_t code, void *arg) {
    int rc = 0;
    if (engine_test::class_describe(code, arg, "CHAINZT416", &dev_zt416_driver, &rc)) return rc;
    if (code == VQXS_QUERY_POLL)
        return zt432chain_poll_inputs<zt416_input_request>(device, arg, ZT416_INPUTS);
    return zt432chain_query(device, code, arg);
}

const vqxs_device_class_t zt416chain_class = {"CHAINZT416", zt416chain_query};

// The ZT310 converter as a device: nothing to ask, it lends its line.
int zt310chain_query(vqxs_device_t *device, int32_t code, void *arg) {
    int rc = 0;
    if (engine_test::class_describe(code, arg, "CHAINZT310", &dev_zt310_driver, &rc)) return rc;
    switch (code) {
    case VQXS_QUERY_CONFIG:
        return 0;
    case VQXS_QUERY_POLL:
        static_cast<vqxs_device_poll_t *>(arg)->interval_ms = 200;
        return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, nullptr);
    default:
        return zt432chain_query(device, code, arg);
    }
}

const vqxs_device_class_t zt310chain_class = {"CHAINZT310", zt310chain_query};

const vqxs_device_class_t *const g_zt432chain_classes[] = {&zt432chain_class, &zt434chain_class,
                                                           &zt436chain_class, &zt420chain_class,
                                                           &zt416chain_class, &zt310chain_class};

// A whole engine with this test's module classes.
class Zt432ChainEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const vqxs_device_class_t *c : g_zt432chain_classes)
            ASSERT_EQ(vqxs_device_class_register_test(c), 0);
    }
    void TearDown() override {
        stop();
        g_zt432chain_hold = false;
        for (const vqxs_device_class_t *c : g_zt432chain_classes)
            vqxs_device_class_unregister_test(c);
    }
    void stop() {
        if (opened_ && !closed_) srv_.close(nullptr);
        closed_ = true;
    }
    vqxs::device *device(int id) { return engine_test::site_device(srv_, id); }
    bool var_value(const char *name, int32_t *value) {
        return engine_test::var_value(srv_, name, value);
    }

    engine_test::engine_home home_;
    vqxs::main srv_;
    bool opened_ = false, closed_ = false;
};

class Zt432Chain : public Zt432ChainEngine {
  protected:
    void SetUp() override {
        Zt432ChainEngine::SetUp();
        if (HasFatalFailure()) return;
        module_.format = 9;
        module_.inputs = {1, 0x00, 0x10, 0}; // input 1 a voltage, input 2 unused
        const auto sensor = zt432_emu::compact_zt652(0x1234, 455, -12, 0);
        module_.inputs.insert(module_.inputs.end(), sensor.begin(), sensor.end());
        module_.inputs.insert(module_.inputs.end(), 5, 0);
        server_ = std::make_unique<zt432_emu::server>(module_);
        ASSERT_EQ(0, server_->start_udp()) << server_->slave().error();
        // The ZT434 in data format 2 with a ZT652 on its K480 input.
        module434_.model = 434;
        module434_.format = 2;
        module434_.k480_block = vqx_test::k480_block_of(vqx_test::k480_zt652(0x0777, 611, 205));
        server434_ = std::make_unique<zt432_emu::server>(module434_);
        ASSERT_EQ(0, server434_->start_udp()) << server434_->slave().error();
        // The ZT436 in command set 3 with a ZT652 on input 2.
        module436_.model = 436;
        module436_.protocol = 3;
        module436_.protocol_byte = 0x52;
        module436_.kinds[1] = 2;
        module436_.inputs = vqx_test::k480_block_of(vqx_test::k480_zt652(0x0436, 377, -55));
        server436_ = std::make_unique<zt432_emu::server>(module436_);
        ASSERT_EQ(0, server436_->start_udp()) << server436_->slave().error();
        // The ZT420 in RTU on a pty pair, a humidity and temperature sensor on input 5.
        ASSERT_TRUE(pair_.ok()) << pair_.error();
        module420_.model = 420;
        auto &in = module420_.input_registers;
        in[500] = 1, in[501] = 0x0003, in[502] = 0x0420, in[504] = 1;
        for (int k = 0; k < 2; ++k) {
            const uint32_t bits = conv_double_to_ieee_single(k == 0 ? 48.8 : 19.5);
            in[uint16_t(540 + 2 * k)] = uint16_t(bits);
            in[uint16_t(541 + 2 * k)] = uint16_t(bits >> 16);
        }
        server420_ = std::make_unique<zt432_emu::server>(module420_);
        ASSERT_EQ(0, server420_->start_rtu(pair_.first(), 19200, 'E')) << server420_->slave().error();
        // The ZT416 in RTU on a second pty pair, a ZT-652 on input 4.
        ASSERT_TRUE(pair416_.ok()) << pair416_.error();
        module416_.model = 416;
        auto &r416 = module416_.input_registers;
        r416[400] = 1, r416[401] = 0x0003, r416[402] = 0x0416, r416[404] = 1;
        for (int k = 0; k < 2; ++k) {
            const uint32_t bits = conv_double_to_ieee_single(k == 0 ? 33.25 : -7.5);
            r416[uint16_t(440 + 2 * k)] = uint16_t(bits);
            r416[uint16_t(441 + 2 * k)] = uint16_t(bits >> 16);
        }
        server416_ = std::make_unique<zt432_emu::server>(module416_);
        ASSERT_EQ(0, server416_->start_rtu(pair416_.first(), 19200, 'E')) << server416_->slave().error();
        // The K480 bus behind the ZT310: the sensor emulator on a third pty pair.
        ASSERT_TRUE(pair310_.ok()) << pair310_.error();
        sensor310_ = std::make_unique<vqx_test::child_process>(
            std::vector<std::string>{vqx_test::peer_program("k480_sensor"), pair310_.first()});
        ASSERT_TRUE(sensor310_->ok());
        ASSERT_TRUE(sensor310_->wait_for_output("ready\n", 10000)) << sensor310_->output();
    }
    void TearDown() override {
        stop();
        server_.reset();
        server434_.reset();
        server436_.reset();
        server420_.reset();
        server416_.reset();
        if (sensor310_) {
            sensor310_->write("quit\n");
            if (sensor310_->wait_exit(5000) < 0) sensor310_->kill();
        }
        Zt432ChainEngine::TearDown();
    }

    zt432_emu::module module_;
    std::unique_ptr<zt432_emu::server> server_;
    zt432_emu::module module434_;
    std::unique_ptr<zt432_emu::server> server434_;
    zt432_emu::module module436_;
    std::unique_ptr<zt432_emu::server> server436_;
    vqx_test::pty_pair pair_;
    zt432_emu::module module420_;
    std::unique_ptr<zt432_emu::server> server420_;
    vqx_test::pty_pair pair416_;
    zt432_emu::module module416_;
    std::unique_ptr<zt432_emu::server> server416_;
    vqx_test::pty_pair pair310_;
    std::unique_ptr<vqx_test::child_process> sensor310_;
};

TEST_F(Zt432Chain, SensorsOnModuleInputsArePublishedAndLogged) {
    const std::string module_path = "inet:127.0.0.1/" + std::to_string(server_->port());
    const std::string path434 = "inet:127.0.0.1/" + std::to_string(server434_->port());
    const std::string path436 = "inet:127.0.0.1/" + std::to_string(server436_->port());
    const std::string path420 = "serial:" + pair_.second();
    const std::string path416 = "serial:" + pair416_.second();
    const std::string path310 = "serial:" + pair310_.second() + ":300/7/n/1/n";
    const char *rows[][3] = {
        {"site", "name", "Lab"},
        {"device/1", "type", "CHAINZT432"},  {"device/1", "name", "Modul"},
        {"device/1", "id", "3"},             {"device/1", "path", module_path.c_str()},
        {"device/2", "type", "ZT652"},       {"device/2", "name", "Czujnik"},
        {"device/2", "id", "4"},             {"device/2", "path", "device:Modul/K480-3"},
        {"device/2", "log_run", "1"},        {"device/2", "log_period", "1"},
        {"device/3", "type", "CHAINZT434"},  {"device/3", "name", "Modul434"},
        {"device/3", "id", "5"},             {"device/3", "path", path434.c_str()},
        {"device/4", "type", "ZT652"},       {"device/4", "name", "Czujnik434"},
        {"device/4", "id", "6"},             {"device/4", "path", "device:Modul434/K480"},
        {"device/5", "type", "CHAINZT436"},  {"device/5", "name", "Modul436"},
        {"device/5", "id", "7"},             {"device/5", "path", path436.c_str()},
        {"device/6", "type", "ZT652"},       {"device/6", "name", "Czujnik436"},
        {"device/6", "id", "8"},             {"device/6", "path", "device:Modul436/K480-2"},
        {"device/7", "type", "CHAINZT420"},  {"device/7", "name", "Modul420"},
        {"device/7", "id", "9"},             {"device/7", "path", path420.c_str()},
        {"device/8", "type", "ZT652"},       {"device/8", "name", "Czujnik420"},
        {"device/8", "id", "10"},            {"device/8", "path", "device:Modul420/5"},
        {"device/9", "type", "CHAINZT416"},  {"device/9", "name", "Modul416"},
        {"device/9", "id", "11"},            {"device/9", "path", path416.c_str()},
        {"device/10", "type", "ZT652"},      {"device/10", "name", "Czujnik416"},
        {"device/10", "id", "12"},           {"device/10", "path", "device:Modul416/4"},
        {"device/11", "type", "CHAINZT310"}, {"device/11", "name", "Konwerter"},
        {"device/11", "id", "13"},           {"device/11", "path", path310.c_str()},
        {"device/12", "type", "ZT661"},      {"device/12", "name", "Stacja"},
        {"device/12", "id", "14"},           {"device/12", "path", "device:Konwerter/K480"},
        {"device/12", "packet_timeout", "500"},
    };
    engine_test::write_config(home_, rows);
    opened_ = !engine_test::open_service(srv_, home_).empty();
    ASSERT_TRUE(opened_);
    ASSERT_NE(device(3), nullptr);
    ASSERT_NE(device(4), nullptr);

    ASSERT_TRUE(vqx_test::wait_until([&] { return device(4)->status == 0; }))
        << "module status " << device(3)->status << ", sensor status " << device(4)->status
        << ", current data asked " << module_.count(0x64) << "\n"
        << vqx_test::read_file(home_.path(VQXS_PATH_LOG) / "vqxs.log");
    int32_t rh = 0, t = 0;
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return var_value("Czujnik/RH", &rh) && var_value("Czujnik/T", &t); }));
    EXPECT_EQ(455, rh);
    EXPECT_EQ(-12, t);
    EXPECT_EQ(0x1234, device(4)->serial);
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return var_value("Czujnik434/RH", &rh) && var_value("Czujnik434/T", &t); }))
        << "module status " << device(5)->status << ", sensor status " << device(6)->status;
    EXPECT_EQ(611, rh);
    EXPECT_EQ(205, t);
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return var_value("Czujnik436/RH", &rh) && var_value("Czujnik436/T", &t); }))
        << "module status " << device(7)->status << ", sensor status " << device(8)->status;
    EXPECT_EQ(377, rh);
    EXPECT_EQ(-55, t);
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return var_value("Czujnik420/RH", &rh) && var_value("Czujnik420/T", &t); }))
        << "module status " << device(9)->status << ", sensor status " << device(10)->status;
    EXPECT_EQ(488, rh);
    EXPECT_EQ(195, t);
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return var_value("Czujnik416/RH", &rh) && var_value("Czujnik416/T", &t); }))
        << "module status " << device(11)->status << ", sensor status " << device(12)->status;
    EXPECT_EQ(333, rh); // 33.25 rounds half away from zero
    EXPECT_EQ(-75, t);
    // The sensor on the converter's bus sends its frame until the station has read it.
    int32_t p = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        if (var_value("Stacja/P", &p) && var_value("Stacja/RH", &rh)) return true;
        sensor310_->write("send 10 777 10132 455 -12\n");
        return false;
    })) << "converter status " << device(13)->status << ", station status " << device(14)->status
        << "\n" << sensor310_->output();
    EXPECT_EQ(10132, p);
    EXPECT_EQ(455, rh);

    // A few logged values, then the stop: they are in the main database.
    const uint32_t polls = device(4)->poll_count;
    ASSERT_TRUE(vqx_test::wait_until([&] { return device(4)->poll_count >= polls + 2; }));
    stop();
    auto values = engine_test::series_values(home_, "Lab/Czujnik/RH");
    ASSERT_FALSE(values.empty());
    for (const std::string &v : values)
        EXPECT_EQ("455", v);
}

// One ZT432 with a ZT-652 on input 3 and a ZT652 device reading it through "device:Modul/K480-3".
class Zt432ChainTimeout : public Zt432ChainEngine {
  protected:
    void SetUp() override {
        Zt432ChainEngine::SetUp();
        if (HasFatalFailure()) return;
        module_.format = 9;
        module_.inputs = {0, 0};
        const auto sensor = zt432_emu::compact_zt652(0x2222, 512, 87, 0);
        module_.inputs.insert(module_.inputs.end(), sensor.begin(), sensor.end());
        module_.inputs.insert(module_.inputs.end(), 5, 0);
        server_ = std::make_unique<zt432_emu::server>(module_);
        ASSERT_EQ(0, server_->start_udp()) << server_->slave().error();
        const std::string path = "inet:127.0.0.1/" + std::to_string(server_->port());
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"device/1", "type", "CHAINZT432"},
            {"device/1", "name", "Modul"},
            {"device/1", "id", "3"},
            {"device/1", "path", path.c_str()},
            {"device/2", "type", "ZT652"},
            {"device/2", "name", "Czujnik"},
            {"device/2", "id", "4"},
            {"device/2", "path", "device:Modul/K480-3"},
            {"device/2", "packet_timeout", "500"},
        };
        engine_test::write_config(home_, rows);
        opened_ = !engine_test::open_service(srv_, home_).empty();
        ASSERT_TRUE(opened_);
        ASSERT_NE(device(3), nullptr);
        ASSERT_NE(device(4), nullptr);
        ASSERT_TRUE(sensor_reads(512, 87))
            << "module status " << device(3)->status << ", sensor status " << device(4)->status;
    }
    void TearDown() override {
        stop();
        server_.reset();
        Zt432ChainEngine::TearDown();
    }
    // The sensor device is OK and publishes these values.
    bool sensor_reads(int32_t rh, int32_t t) {
        return vqx_test::wait_until([&] {
            int32_t a = 0, b = 0;
            return device(4)->status == VQXS_DEVICE_STATUS_OK && var_value("Czujnik/RH", &a) &&
                   var_value("Czujnik/T", &b) && a == rh && b == t;
        });
    }
    // Waits for n more polls of the device.
    bool polls_pass(int id, uint32_t n) {
        const uint32_t from = device(id)->poll_count;
        return vqx_test::wait_until([&] { return device(id)->poll_count >= from + n; });
    }

    zt432_emu::module module_;
    std::unique_ptr<zt432_emu::server> server_;
};

TEST_F(Zt432ChainTimeout, GatewayTimesOutUntilTheModulesNextGoodPoll) {
    // A request of the module outside its poll times out while the poll is held: the module
    // stays OK, its readings are gone and nothing brings them back.
    g_zt432chain_hold = true;
    ASSERT_TRUE(polls_pass(3, 2));
    server_->slave().script_silence(4); // every attempt of one request
    zt432_status_t status{};
    EXPECT_EQ(1460, vqxs_device_call_direct<zt432_status_request>(device(3), &status));
    EXPECT_EQ(uint32_t(VQXS_DEVICE_STATUS_OK), device(3)->status);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return device(4)->status == VQXS_DEVICE_STATUS_TIMEOUT;
    })) << "sensor status "
        << device(4)->status;
    ASSERT_TRUE(polls_pass(4, 1));
    EXPECT_EQ(uint32_t(VQXS_DEVICE_STATUS_TIMEOUT), device(4)->status);
    int32_t rh = 0;
    EXPECT_FALSE(var_value("Czujnik/RH", &rh));

    // The module's next good poll brings the sensor's new values.
    {
        std::lock_guard<std::mutex> g(module_.m);
        const auto sensor = zt432_emu::compact_zt652(0x2222, 498, 91, 0);
        std::copy(sensor.begin(), sensor.end(), module_.inputs.begin() + 2);
    }
    g_zt432chain_hold = false;
    EXPECT_TRUE(sensor_reads(498, 91))
        << "module status " << device(3)->status << ", sensor status " << device(4)->status;
}

TEST_F(Zt432ChainTimeout, TunnelCannotOpenWhileTheModuleIsNotOk) {
    // The module's own poll times out four times in a row (its identification, four attempts
    // each): the module is not OK until it answers again.
    server_->slave().script_silence(4 * 4);
    ASSERT_TRUE(vqx_test::wait_until([&] { return device(3)->status != VQXS_DEVICE_STATUS_OK; }));
    EXPECT_EQ(uint32_t(VQXS_DEVICE_STATUS_TIMEOUT), device(3)->status);
    comm_device_t tunnel;
    comm_device_init(&tunnel);
    ASSERT_EQ(0, comm_device_create(&tunnel, "device:Modul/K480-3"));
    EXPECT_EQ(0x2000000a, comm_device_open(&tunnel, "device:Modul/K480-3", 0));
    comm_device_destroy(&tunnel);
    // The sensor's own channel is refused the same way: its path shows the tunnel not ready.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxs::device_comm_group *g = device(4)->attached().group;
        return g != nullptr && g->path_status() == 13;
    })) << "sensor status "
        << device(4)->status;
    EXPECT_NE(uint32_t(VQXS_DEVICE_STATUS_OK), device(4)->status);

    // Once the module answers and is polled again, the sensor reads through it.
    EXPECT_TRUE(sensor_reads(512, 87))
        << "module status " << device(3)->status << ", sensor status " << device(4)->status;
}

// ---- pass-through ports ------------------------------------------------------------------------
//
// The modules' serial-port services listen on fixed ports below 1024 of the module's host, and
// the module's own Modbus on UDP 502. The scenario runs in a child test program inside a user and
// network namespace of its own, where it has a loopback of its own and may bind those ports.

constexpr const char *zt432chain_ports_env = "VQX_ZTMOD_PORTS_MODEL";

// A module's network serial port: the listener on the module's host (UDP 1002 for the ZT432's
// port 2, TCP 1001 for the ZT434's port 1) carrying bytes to and from one end of a pty pair,
// where the K480 sensor emulator writes. The TCP port takes the ZT434's three settings bytes
// first and answers CR LF. Over UDP the line's bytes go to the peer that last sent a datagram,
// before any to the one socket of the namespace connected to the port.
class zt432chain_port {
  public:
    zt432chain_port(bool tcp, uint16_t port, const std::string &terminal) : tcp_(tcp), port_(port) {
        pty_ = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (pty_ < 0) {
            fail("open " + terminal);
            return;
        }
        termios t{};
        if (tcgetattr(pty_, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(pty_, TCSANOW, &t);
        }
        sock_ = ::socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
        if (sock_ < 0) {
            fail("socket");
            return;
        }
        const int on = 1;
        setsockopt(sock_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(sock_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            (tcp && ::listen(sock_, 4) != 0)) {
            fail("bind or listen " + std::to_string(port));
            return;
        }
        thread_ = std::thread([this] { run(); });
    }
    ~zt432chain_port() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int fd : {pty_, sock_, conn_})
            if (fd >= 0) ::close(fd);
    }
    const std::string &error() const { return error_; }
    // The settings bytes of each connection (TCP), as hexadecimal text.
    std::vector<std::string> settings() {
        std::lock_guard<std::mutex> g(m_);
        return settings_;
    }

  private:
    void fail(const std::string &what) { error_ = what + ": " + strerror(errno); }
    // The local port of the one UDP socket of the namespace connected to the port, or 0.
    uint16_t connected_client() const {
        std::ifstream f("/proc/net/udp");
        std::string line;
        char want[16];
        snprintf(want, sizeof want, "0100007F:%04X", unsigned(port_));
        std::getline(f, line); // the heading
        while (std::getline(f, line)) {
            std::istringstream in(line);
            std::string slot, local, remote;
            if (in >> slot >> local >> remote && remote == want && local.size() > 9)
                return uint16_t(strtoul(local.c_str() + 9, nullptr, 16));
        }
        return 0;
    }
    void from_line() {
        uint8_t b[256];
        const ssize_t n = ::read(pty_, b, sizeof b);
        if (n <= 0) return;
        if (tcp_) {
            if (conn_ >= 0 && settings_got_ == 3) (void)::send(conn_, b, size_t(n), MSG_NOSIGNAL);
            return;
        }
        if (peer_.sin_port == 0) {
            const uint16_t client = connected_client();
            if (client == 0) return; // nobody listens: the line's bytes are lost
            peer_.sin_family = AF_INET;
            peer_.sin_port = htons(client);
            peer_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        }
        (void)::sendto(sock_, b, size_t(n), 0, reinterpret_cast<sockaddr *>(&peer_), sizeof peer_);
    }
    void from_network(int fd) {
        uint8_t b[256];
        if (!tcp_) {
            socklen_t len = sizeof peer_;
            const ssize_t n =
                ::recvfrom(fd, b, sizeof b, 0, reinterpret_cast<sockaddr *>(&peer_), &len);
            if (n > 0) (void)!::write(pty_, b, size_t(n));
            return;
        }
        const size_t want = settings_got_ < 3 ? 3 - settings_got_ : sizeof b;
        const ssize_t n = ::recv(fd, b, want, 0);
        if (n <= 0) {
            ::close(conn_);
            conn_ = -1;
            return;
        }
        if (settings_got_ == 3) {
            (void)!::write(pty_, b, size_t(n));
            return;
        }
        std::memcpy(settings_bytes_ + settings_got_, b, size_t(n));
        settings_got_ += size_t(n);
        if (settings_got_ < 3) return;
        char hex[8];
        snprintf(hex, sizeof hex, "%02X%02X%02X", settings_bytes_[0], settings_bytes_[1],
                 settings_bytes_[2]);
        {
            std::lock_guard<std::mutex> g(m_);
            settings_.push_back(hex);
        }
        (void)::send(conn_, "\r\n", 2, MSG_NOSIGNAL);
    }
    void run() {
        while (!stop_) {
            pollfd fds[3] = {{pty_, POLLIN, 0}, {sock_, POLLIN, 0}, {conn_, POLLIN, 0}};
            if (::poll(fds, conn_ >= 0 ? 3 : 2, 50) <= 0) continue;
            if (fds[0].revents & POLLIN) from_line();
            if (fds[1].revents & POLLIN) {
                if (!tcp_) {
                    from_network(sock_);
                } else {
                    // A new connection replaces the one before, as the module's single port does.
                    const int fd = ::accept(sock_, nullptr, nullptr);
                    if (fd >= 0) {
                        if (conn_ >= 0) ::close(conn_);
                        conn_ = fd;
                        settings_got_ = 0;
                    }
                }
            }
            if (conn_ >= 0 && (fds[2].revents & (POLLIN | POLLHUP))) from_network(conn_);
        }
    }

    bool tcp_;
    uint16_t port_;
    int pty_ = -1, sock_ = -1, conn_ = -1;
    sockaddr_in peer_{};
    uint8_t settings_bytes_[3] = {};
    size_t settings_got_ = 0;
    std::mutex m_;
    std::vector<std::string> settings_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::string error_;
};

// The scenario inside the namespace: the model's emulator on UDP 502, its port on the fixed
// port, the K480 sensor emulator behind it, and a whole engine with the module and a ZT652 on
// the module's port.
class Zt432ChainPortsInside : public Zt432ChainEngine {};

TEST_F(Zt432ChainPortsInside, K480SensorReadThroughThePort) {
    const char *model = getenv(zt432chain_ports_env);
    if (model == nullptr)
        GTEST_SKIP() << "run by Zt432ChainPorts in a network namespace of its own";
    const bool zt434 = strcmp(model, "434") == 0;
    ASSERT_EQ(0, vqx_test::netns_loopback_up());

    zt432_emu::module module;
    module.model = zt434 ? 434 : 432;
    module.format = zt434 ? 2 : 9;
    module.inputs.assign(8, 0);
    zt432_emu::server server(module);
    ASSERT_EQ(0, server.start_udp(502)) << server.slave().error();
    vqx_test::pty_pair pair;
    ASSERT_TRUE(pair.ok()) << pair.error();
    zt432chain_port port(zt434, zt434 ? 1001 : 1002, pair.second());
    ASSERT_EQ("", port.error());
    vqx_test::child_process sensor({vqx_test::peer_program("k480_sensor"), pair.first()});
    ASSERT_TRUE(sensor.ok());
    ASSERT_TRUE(sensor.wait_for_output("ready\n", 10000)) << sensor.output();

    const char *sensor_path = zt434 ? "device:Modul/COM1" : "device:Modul/PORT2";
    const char *rows[][3] = {
        {"site", "name", "Lab"},
        {"device/1", "type", zt434 ? "CHAINZT434" : "CHAINZT432"},
        {"device/1", "name", "Modul"},
        {"device/1", "id", "3"},
        {"device/1", "path", "inet:127.0.0.1"},
        {"device/2", "type", "ZT652"},
        {"device/2", "name", "Czujnik"},
        {"device/2", "id", "4"},
        {"device/2", "path", sensor_path},
        {"device/2", "packet_timeout", "500"},
    };
    engine_test::write_config(home_, rows);
    opened_ = !engine_test::open_service(srv_, home_).empty();
    ASSERT_TRUE(opened_);
    ASSERT_NE(device(4), nullptr);
    // The sensor sends its frame every 300 ms until the device has read it.
    int32_t rh = 0, t = 0;
    auto sent = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        if (var_value("Czujnik/RH", &rh) && var_value("Czujnik/T", &t)) return true;
        if (std::chrono::steady_clock::now() - sent >= std::chrono::milliseconds(300)) {
            sensor.write("send 6 4660 455 -12\n");
            sent = std::chrono::steady_clock::now();
        }
        return false;
    })) << "module status "
        << device(3)->status << ", sensor status " << device(4)->status;
    EXPECT_EQ(455, rh);
    EXPECT_EQ(-12, t);
    EXPECT_EQ(4660u, device(4)->serial);
    if (!zt434) return;

    // The K480 device's own line settings (7 data bits) are not the port's: the port opened at
    // 9600 8N1. A channel given 19200 8E1 sends those.
    auto settings = port.settings();
    ASSERT_FALSE(settings.empty());
    EXPECT_EQ("0000A3", settings.front());
    comm_device_t channel;
    comm_device_init(&channel);
    ASSERT_EQ(0, comm_device_create(&channel, sensor_path));
    serial_settings_t even{19200, SERIAL_DATA_BITS_8, SERIAL_PARITY_EVEN, SERIAL_STOP_ONE,
                           SERIAL_FLOW_NONE};
    EXPECT_EQ(0, comm_device_control(&channel, COMM_CTL_SERIAL_DEFAULTS, sizeof even, &even));
    EXPECT_EQ(0, comm_device_open(&channel, sensor_path, 0));
    comm_device_close(&channel);
    comm_device_destroy(&channel);
    settings = port.settings();
    ASSERT_FALSE(settings.empty());
    EXPECT_EQ("120051", settings.back());
}

// Each model's pass-through port, each in a namespace of its own (both modules use UDP 502 of
// their host).
TEST(Zt432ChainPorts, K480SensorBehindEachModelsPort) {
    const std::vector<std::string> way = vqx_test::netns_unshare();
    if (way.empty())
        GTEST_SKIP() << "the kernel refuses this process a user or network namespace; the "
                        "module ports are fixed below 1024 and run only in one";
    for (const char *model : {"432", "434"}) {
        SCOPED_TRACE(model);
        std::string output;
        EXPECT_EQ(0, vqx_test::netns_run_self(way, std::string(zt432chain_ports_env) + "=" + model,
                                              "Zt432ChainPortsInside.*", &output))
            << output;
        EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test.")) << output;
    }
}

} // namespace
