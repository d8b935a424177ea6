// K480 sensors behind the maker's Modbus modules, end to end in a whole engine: the module
// emulators on loopback UDP, their drivers run by device classes of this test that read the
// modules' current data at every poll; ZT652 devices on "device:<ZT432>/K480-3",
// "device:<ZT434>/K480", "device:<ZT436>/K480-2", "device:<ZT420>/5", "device:<ZT416>/4" (RTU
// on ptys) and a ZT661 on "device:<ZT310>/K480" (the sensor emulator on the converter's line,
// 300 7N1) read the sensors through the modules' K480 gateways and publish their
// variables, and after the stop the logged measurements are in the main database.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/server.h"
#include "core/site.h"
#include "core/vars.h"
#include "common/byteorder.h"
#include "db/fdb/fdb.h"
#include "devices/device.h"
#include "devices/device_manager.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/registry.h"
#include "engine_home.h"
#include "isql.h"
#include "k480/k480_frame.h"
#include "modbus/modbus.h"
#include "vqx_test.h"
#include "zt432_emu.h"
#include "ztmod/zt432.h"
#include "ztmod/zt434.h"
#include "ztmod/zt436.h"
#include "ztmod/zt420.h"
#include "ztmod/zt416.h"
#include "ztmod/zt310.h"
#include "peers.h"
#include "pty_pair.h"
#include "common/convert.h"

namespace {

// The module as a device of the engine: identified and its current data read at every poll.
int zt432chain_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH:
        return strcmp(static_cast<vqxs_device_match_t *>(arg)->type, "CHAINZT432") == 0;
    case VQXS_QUERY_DESCRIPTOR:
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &dev_zt432_driver;
        return 0;
    case VQXS_QUERY_CONFIG:
        // The modules answer as Modbus unit 1.
        return vqxs_device_open(device, modbus_open_param(1));
    case VQXS_QUERY_VARS:
    case VQXS_QUERY_STOP:
    case VQXS_QUERY_COMM_STOP:
        return 0;
    case VQXS_QUERY_POLL: {
        auto *poll = static_cast<vqxs_device_poll_t *>(arg);
        poll->interval_ms = 200;
        zt432_status_t status{};
        for (uint32_t request_code : {uint32_t(ZT432_REQ_IDENTIFY), uint32_t(ZT432_REQ_STATUS)}) {
            vqxs_device_request_t request = poll->request;
            request.code = request_code;
            request.param2 = request_code == ZT432_REQ_STATUS ? &status : nullptr;
            const int rc = vqxs_device_call(device, &request);
            if (rc != 0) return vqxs_device_comm_error(device, rc);
        }
        return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, nullptr);
    }
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

const vqxs_device_class_t zt432chain_class = {"CHAINZT432", zt432chain_query};

// The ZT434 as a device: its current-data request identifies the module when it must.
int zt434chain_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH:
        return strcmp(static_cast<vqxs_device_match_t *>(arg)->type, "CHAINZT434") == 0;
    case VQXS_QUERY_DESCRIPTOR:
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &dev_zt434_driver;
        return 0;
    case VQXS_QUERY_POLL: {
        auto *poll = static_cast<vqxs_device_poll_t *>(arg);
        poll->interval_ms = 200;
        zt434_status_t status{};
        vqxs_device_request_t request = poll->request;
        request.code = ZT434_REQ_STATUS;
        request.param2 = &status;
        const int rc = vqxs_device_call(device, &request);
        if (rc != 0) return vqxs_device_comm_error(device, rc);
        return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, nullptr);
    }
    default:
        return zt432chain_query(device, code, arg);
    }
}

const vqxs_device_class_t zt434chain_class = {"CHAINZT434", zt434chain_query};

// The ZT436 as a device: its status request identifies the module when it must.
int zt436chain_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH:
        return strcmp(static_cast<vqxs_device_match_t *>(arg)->type, "CHAINZT436") == 0;
    case VQXS_QUERY_DESCRIPTOR:
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &dev_zt436_driver;
        return 0;
    case VQXS_QUERY_POLL: {
        auto *poll = static_cast<vqxs_device_poll_t *>(arg);
        poll->interval_ms = 200;
        auto status = std::make_unique<zt436_status_t>();
        vqxs_device_request_t request = poll->request;
        request.code = ZT436_REQ_STATUS;
        request.param2 = status.get();
        const int rc = vqxs_device_call(device, &request);
        if (rc != 0) return vqxs_device_comm_error(device, rc);
        return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, nullptr);
    }
    default:
        return zt432chain_query(device, code, arg);
    }
}

const vqxs_device_class_t zt436chain_class = {"CHAINZT436", zt436chain_query};

// The ZT420 as a device: its eight inputs read at every poll.
int zt420chain_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH:
        return strcmp(static_cast<vqxs_device_match_t *>(arg)->type, "CHAINZT420") == 0;
    case VQXS_QUERY_DESCRIPTOR:
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &dev_zt420_driver;
        return 0;
    case VQXS_QUERY_POLL: {
        auto *poll = static_cast<vqxs_device_poll_t *>(arg);
        poll->interval_ms = 200;
        for (uint8_t index = 0; index < ZT420_INPUTS; ++index) {
            zt420_input_t input{};
            vqxs_device_request_t request = poll->request;
            request.code = ZT420_REQ_INPUT;
            request.param1 = &index;
            request.param2 = &input;
            const int rc = vqxs_device_call(device, &request);
            if (rc != 0) return vqxs_device_comm_error(device, rc);
        }
        return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, nullptr);
    }
    default:
        return zt432chain_query(device, code, arg);
    }
}

const vqxs_device_class_t zt420chain_class = {"CHAINZT420", zt420chain_query};

// The ZT416 as a device: its eight inputs read at every poll.
int zt416chain_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH:
        return strcmp(static_cast<vqxs_device_match_t *>(arg)->type, "CHAINZT416") == 0;
    case VQXS_QUERY_DESCRIPTOR:
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &dev_zt416_driver;
        return 0;
    case VQXS_QUERY_POLL: {
        auto *poll = static_cast<vqxs_device_poll_t *>(arg);
        poll->interval_ms = 200;
        for (uint8_t index = 0; index < ZT416_INPUTS; ++index) {
            zt416_input_t input{};
            vqxs_device_request_t request = poll->request;
            request.code = ZT416_REQ_INPUT;
            request.param1 = &index;
            request.param2 = &input;
            const int rc = vqxs_device_call(device, &request);
            if (rc != 0) return vqxs_device_comm_error(device, rc);
        }
        return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, nullptr);
    }
    default:
        return zt432chain_query(device, code, arg);
    }
}

const vqxs_device_class_t zt416chain_class = {"CHAINZT416", zt416chain_query};

// The ZT310 converter as a device: nothing to ask, it lends its line.
int zt310chain_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH:
        return strcmp(static_cast<vqxs_device_match_t *>(arg)->type, "CHAINZT310") == 0;
    case VQXS_QUERY_DESCRIPTOR:
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &dev_zt310_driver;
        return 0;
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

std::vector<std::string> zt432chain_matches(const std::string &text, const std::string &pattern) {
    std::vector<std::string> found;
    std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[1].str());
    return found;
}

class Zt432Chain : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(vqxs_device_class_register_test(&zt432chain_class), 0);
        ASSERT_EQ(vqxs_device_class_register_test(&zt434chain_class), 0);
        ASSERT_EQ(vqxs_device_class_register_test(&zt436chain_class), 0);
        ASSERT_EQ(vqxs_device_class_register_test(&zt420chain_class), 0);
        ASSERT_EQ(vqxs_device_class_register_test(&zt416chain_class), 0);
        ASSERT_EQ(vqxs_device_class_register_test(&zt310chain_class), 0);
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
        k480_data_t r{};
        r.kind = 6;
        r.k6.serial = 0x0777;
        r.k6.value1 = 611;
        r.k6.value2 = 205;
        uint8_t frame[K480_FRAME_MAX];
        const size_t n = k480_data_to_frame(&r, frame);
        module434_.k480_block = {uint8_t(n - 2)};
        module434_.k480_block.insert(module434_.k480_block.end(), frame + 1, frame + n - 1);
        server434_ = std::make_unique<zt432_emu::server>(module434_);
        ASSERT_EQ(0, server434_->start_udp()) << server434_->slave().error();
        // The ZT436 in command set 3 with a ZT652 on input 2.
        module436_.model = 436;
        module436_.protocol = 3;
        module436_.protocol_byte = 0x52;
        module436_.kinds[1] = 2;
        r.k6.serial = 0x0436;
        r.k6.value1 = 377;
        r.k6.value2 = -55;
        const size_t m = k480_data_to_frame(&r, frame);
        module436_.inputs = {uint8_t(m - 2)};
        module436_.inputs.insert(module436_.inputs.end(), frame + 1, frame + m - 1);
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
        if (opened_ && !closed_) srv_.close(nullptr);
        server_.reset();
        server434_.reset();
        server436_.reset();
        server420_.reset();
        server416_.reset();
        if (sensor310_) {
            sensor310_->write("quit\n");
            if (sensor310_->wait_exit(5000) < 0) sensor310_->kill();
        }
        vqxs_device_class_unregister_test(&zt432chain_class);
        vqxs_device_class_unregister_test(&zt434chain_class);
        vqxs_device_class_unregister_test(&zt436chain_class);
        vqxs_device_class_unregister_test(&zt420chain_class);
        vqxs_device_class_unregister_test(&zt416chain_class);
        vqxs_device_class_unregister_test(&zt310chain_class);
    }
    vqxs::device *device(int id) {
        vqxs::device_manager *m = srv_.site() != nullptr ? srv_.site()->device_manager() : nullptr;
        return m != nullptr ? m->find_device(id) : nullptr;
    }
    bool var_value(const char *name, int32_t *value) {
        vqxs_vars_t *vars = srv_.site()->vars();
        vqxs_var_lock(vars);
        vqxs_var_t *v = vqxs_var_find(vars, name);
        bool valid = v != nullptr && v->valid;
        if (valid) *value = int32_t(vqx::get_le32(v->value));
        vqxs_var_unlock(vars);
        return valid;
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
    engine_test::engine_home home_;
    vqxs::main srv_;
    bool opened_ = false, closed_ = false;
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
    srv_.close(nullptr);
    closed_ = true;
    const std::string file = (home_.path(VQXS_PATH_CACHE) / "cache_fdb.dat").string();
    std::string out = vqx_test::isql(
        file, "SELECT 'ID=' || id || '|' FROM tables WHERE type = 2 AND name = 'Lab/Czujnik/RH';",
        home_.root().string(), vqxdb_fdb_default_password());
    auto ids = zt432chain_matches(out, "ID=([0-9]+)\\|");
    ASSERT_EQ(ids.size(), 1u) << out;
    out = vqx_test::isql(file, "SELECT 'V=' || CAST(v AS INTEGER) || '|' FROM table" + ids[0] + ";",
                         home_.root().string(), vqxdb_fdb_default_password());
    auto values = zt432chain_matches(out, "V=(-?[0-9]+)\\|");
    ASSERT_FALSE(values.empty()) << out;
    for (const std::string &v : values) EXPECT_EQ("455", v) << out;
}

} // namespace
