// The ZT432 concentrator and the network devices ZT434, ZT436 and ZT826 against a vqxdnt child
// whose devices are the modules' emulator (tests/peers/zt432_emu) in Modbus over UDP: the
// configuration read, written and read again through the engine, the refused password, the
// functions the engine refuses (the logging memory, a ZT826 password change) ending with the
// server's answer in the site's error box, and no password in the client log written meanwhile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/log.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/zt432_device.h"
#include "device/zt436_device.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "device_engine_fixture.h"
#include "zt_net_engine_rows.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "zt432_emu.h"

namespace zt_net_engine_test {

std::string vqx_net_hex(const std::string &bytes)
{
    std::string out;
    char two[4];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x ", c);
        out += two;
    }
    return out;
}

// The passwords the tests type; none may reach the client log.
const char *const kNetSecrets[] = {"stare436", "nowe436x", "zt432pwd", "zt434pwd", "zt826new"};

// The emulators live for the suite; the engine child is started once they serve.
struct net_engine_peers {
    net_engine_peers()
    {
        zt432.format = 6;
        zt432.inputs = {1, 0x01, 0x2C, 4, 0x00, 0x10};
        for (int i = 2; i < 8; ++i)
            zt432.inputs.push_back(0);
        zt434.model = 434;
        zt434.format = 2;
        zt436.model = 436;
        zt436.protocol = 3;
        zt436.protocol_byte = 0x03;
        std::memcpy(zt436.config.data(), "stare436", 8);
        zt826.model = 826;
        zt826.program_a = 1;
        zt826.area = ""; // the settings read names the block with the cleared password
        zt826.channel_data = {1, 2, 3, 4, 0, 0x03, 0x52, 0x00, 0xD2, 0x80, 0x00, 0x13, 0x88};
        const char name[] = "ANALIZATOR";
        std::memcpy(zt826.block.data() + 8, name, sizeof name);
        // The servers were made before the models were set: they identify as these now.
        zt434_server.set_product("ZT-434");
        zt436_server.set_product("ZT-436");
        zt826_server.set_product("ZT-826");
        ok = zt432_server.start_udp() == 0 && zt434_server.start_udp() == 0 &&
             zt436_server.start_udp() == 0 && zt826_server.start_udp() == 0;
    }
    zt432_emu::module zt432, zt434, zt436, zt826;
    zt432_emu::server zt432_server{zt432}, zt434_server{zt434}, zt436_server{zt436},
        zt826_server{zt826};
    bool ok = false;
};

class ZtNetEngine : public device_engine_suite<ZtNetEngine, net_engine_peers> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"}};
        zt_net_engine_device(o, "1", "ZT432", "Koncentrator", peers_->zt432_server);
        o.rows.push_back({"device/1", "input2", "Wilgotnosc"});
        zt_net_engine_device(o, "2", "ZT434", "Przetwornik", peers_->zt434_server);
        zt_net_engine_device(o, "3", "ZT436", "Modul", peers_->zt436_server);
        zt_net_engine_device(o, "4", "ZT826", "Analizator", peers_->zt826_server);
        return o;
    }

protected:
    ZtNetEngine() : device_engine_suite("ztnet-home-")
    {
        DeviceRegisterZT432();
        DeviceRegisterZT436();
    }
    ~ZtNetEngine() override
    {
        release();
        DeviceUnregisterZT432();
        DeviceUnregisterZT436();
        zt432_config_dialog.clear();
        zt432_alarms_dialog.clear();
        zt432_cal_dialog.clear();
        zt434_config_dialog.clear();
        zt434_cal_dialog.clear();
        zt436_config_dialog.clear();
        zt826_config_dialog.clear();
        device_log_data_opener.clear();
    }
    void SetUp() override
    {
        ASSERT_TRUE(peers_->ok) << "emulators not serving";
        engine_suite::SetUp();
    }
    // The client log so far has none of the passwords.
    static void expect_no_secret(const std::string &text)
    {
        EXPECT_FALSE(text.empty());
        for (const char *secret : kNetSecrets)
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
};

} // namespace zt_net_engine_test

using namespace zt_net_engine_test;

// The ZT432's configuration through the engine: the sheet fed from the record, the names
// (the empty ones shown as the site's input names, written back empty) and the scaling; the
// configuration written first and the scaling after the module took it; the second read shows
// the scaling written, the module holds the configuration; Cancel writes nothing.
TEST_F(ZtNetEngine, ZT432ConfigurationRoundTrip)
{
    device_engine_log log("ztnet-log-");
    ASSERT_TRUE(log.Open());
    sys_log_print(nullptr, SYS_LOG_INFO, "test", "log open");
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT432>(1);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return device->GetVersion() == 6; }));
    std::vector<zt432_config_form_t> seen;
    bool write = true;
    zt432_config_dialog.set([&](QWidget *, zt432_config_form_t &f) {
        seen.push_back(f);
        f.password.password = QStringLiteral("zt432pwd");
        f.name = QStringLiteral("HALA-B");
        f.scaling.entry[0].coef_a = static_cast<int16_t>(f.scaling.entry[0].coef_a + 5);
        f.input_unit[0] = QStringLiteral("mV");
        return write;
    });
    const int settings_before = peers_->zt432.count(0x68);
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(device->EditConfig()) << device_test::boxes(boxes);
        write = false;
        EXPECT_FALSE(device->EditConfig()) << device_test::boxes(boxes);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].version, 6);
    EXPECT_TRUE(seen[0].scaling_page);
    EXPECT_EQ(seen[0].name.toStdString(), "EMULATED-ZT432");
    EXPECT_EQ(seen[0].input_type[0], 1);
    // The module has no input names: the site's stand in ("?" without one).
    EXPECT_EQ(seen[0].input_name[1].toStdString(), "Wilgotnosc");
    EXPECT_EQ(seen[0].input_name[0].toStdString(), "?");
    EXPECT_EQ(seen[1].scaling.entry[0].coef_a, seen[0].scaling.entry[0].coef_a + 5);
    // The module got one configuration, with the name written.
    EXPECT_EQ(peers_->zt432.count(0x68), settings_before + 1);
    std::string settings;
    {
        std::lock_guard<std::mutex> g(peers_->zt432.m);
        settings.assign(peers_->zt432.settings.begin(), peers_->zt432.settings.end());
    }
    EXPECT_NE(settings.find("HALA-B"), std::string::npos);
    // The site's name stood in for the empty one and was not edited: it goes back empty.
    EXPECT_EQ(settings.find("Wilgotno"), std::string::npos);
    expect_no_secret(log.Text());
}

// The ZT432's alarm rules through the engine: read, written, read again with the written
// values; the calibration read and written to the module; the input readings; the clock set
// after its question and the memory erased after its.
TEST_F(ZtNetEngine, ZT432AlarmsCalibrationClockAndErase)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT432>(1);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return device->GetVersion() == 6; }));
    std::vector<zt432_alarms_form_t> alarms;
    bool write = true;
    zt432_alarms_dialog.set([&](QWidget *, zt432_alarms_form_t &f) {
        alarms.push_back(f);
        f.alarms.entry[4] = {1, 2, 0, 1, -15, 250, 30};
        return write;
    });
    std::vector<zt432_cal_form_t> cals;
    zt432_cal_dialog.set([&](QWidget *, CDeviceZT432 &, zt432_cal_form_t &f) {
        cals.push_back(f);
        f.cal.entry[1] = {3, 1001, 1002, 1003};
        return write;
    });
    vqxw::message_box_script boxes({vqxw::IDYES, vqxw::IDYES});
    EXPECT_TRUE(device->EditAlarms()) << device_test::boxes(boxes);
    EXPECT_TRUE(device->Calibrate()) << device_test::boxes(boxes);
    write = false;
    EXPECT_FALSE(device->EditAlarms()) << device_test::boxes(boxes);
    EXPECT_FALSE(device->Calibrate()) << device_test::boxes(boxes);
    ASSERT_EQ(alarms.size(), 2u);
    EXPECT_EQ(alarms[1].alarms.entry[4].enabled, 1);
    EXPECT_EQ(alarms[1].alarms.entry[4].input, 2);
    EXPECT_EQ(alarms[1].alarms.entry[4].low, -15);
    EXPECT_EQ(alarms[1].alarms.entry[4].high, 250);
    EXPECT_EQ(alarms[0].inputs[0].kind, 1);
    // The calibration reaches the module (its registers, not what the emulator reads back).
    ASSERT_EQ(cals.size(), 2u);
    EXPECT_TRUE(cals[0].voltage_input[0]);
    std::string written;
    {
        std::lock_guard<std::mutex> g(peers_->zt432.m);
        written.assign(peers_->zt432.calibration.begin(), peers_->zt432.calibration.end());
    }
    // The module's layout: each quantity for the eight inputs, most significant byte first.
    ASSERT_EQ(written.size(), 64u) << vqx_net_hex(written);
    EXPECT_EQ(written.substr(2, 2), std::string("\x00\x03", 2)) << vqx_net_hex(written);
    EXPECT_EQ(written.substr(16 + 2, 2), std::string("\x03\xE9", 2));
    EXPECT_EQ(written.substr(32 + 2, 2), std::string("\x03\xEA", 2));
    EXPECT_EQ(written.substr(48 + 2, 2), std::string("\x03\xEB", 2));
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    zt432_readings_t readings{};
    EXPECT_TRUE(device->ReadInputLevels(&readings)) << device_test::boxes(boxes);

    const int erases = peers_->zt432.count(0x67);
    EXPECT_TRUE(device->SetClock()) << device_test::boxes(boxes);
    EXPECT_TRUE(device->EraseMemory()) << device_test::boxes(boxes);
    ASSERT_EQ(boxes.boxes().size(), 2u) << device_test::boxes(boxes);
    EXPECT_EQ(boxes.left(), 0u);
    uint32_t clock = 0;
    {
        std::lock_guard<std::mutex> g(peers_->zt432.m);
        clock = peers_->zt432.clock;
    }
    EXPECT_NEAR(double(clock), double(time(nullptr)), 120.0);
    EXPECT_EQ(peers_->zt432.count(0x67), erases + 1);
}

// The ZT434's 64-byte configuration reaches the module with its port codes and name; its
// calibration is read and written.
TEST_F(ZtNetEngine, ZT434ConfigurationWrite)
{
    device_engine_log log("ztnet-log-");
    ASSERT_TRUE(log.Open());
    sys_log_print(nullptr, SYS_LOG_INFO, "test", "log open");
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT434>(2);
    ASSERT_NE(device, nullptr);
    std::vector<zt434_config_form_t> seen;
    bool write = true;
    zt434_config_dialog.set([&](QWidget *, zt434_config_form_t &f) {
        seen.push_back(f);
        f.password.password = QStringLiteral("zt434pwd");
        f.port[0] = 1;
        f.name = QStringLiteral("PRZETWORNIK-2");
        return write;
    });
    const int before = peers_->zt434.count(0x65);
    vqxw::message_box_script boxes;
    EXPECT_TRUE(device->EditConfig()) << device_test::boxes(boxes);
    write = false;
    EXPECT_FALSE(device->EditConfig());
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name.toStdString(), seen[1].name.toStdString());
    EXPECT_EQ(peers_->zt434.count(0x65), before + 1);
    std::string settings;
    {
        std::lock_guard<std::mutex> g(peers_->zt434.m);
        settings.assign(peers_->zt434.settings.begin(), peers_->zt434.settings.end());
    }
    EXPECT_NE(settings.find("PRZETWORNIK-2"), std::string::npos);

    // The calibration read and written to the module; the input readings.
    std::vector<zt434_cal_form_t> cals;
    zt434_cal_dialog.set([&](QWidget *, CDeviceZT434 &, zt434_cal_form_t &f) {
        cals.push_back(f);
        f.cal.entry[2] = {7, 1234};
        return cals.size() == 1;
    });
    const int writes = peers_->zt434.count(0x66);
    EXPECT_TRUE(device->Calibrate()) << device_test::boxes(boxes);
    EXPECT_FALSE(device->Calibrate()) << device_test::boxes(boxes);
    EXPECT_EQ(cals.size(), 2u);
    EXPECT_EQ(peers_->zt434.count(0x66), writes + 1);
    std::string calibration;
    {
        std::lock_guard<std::mutex> g(peers_->zt434.m);
        calibration.assign(peers_->zt434.calibration.begin(), peers_->zt434.calibration.end());
    }
    EXPECT_NE(calibration.find(std::string("\x04\xD2", 2)), std::string::npos)
        << vqx_net_hex(calibration);
    zt434_readings_t readings{};
    EXPECT_TRUE(device->ReadInputLevels(&readings)) << device_test::boxes(boxes);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    expect_no_secret(log.Text());
}

// The ZT436's configuration with its password: the old password accepted and a new one set;
// the old one then refused (message 1317, still done, nothing taken); the new one accepted.
TEST_F(ZtNetEngine, ZT436ConfigurationAndPassword)
{
    device_engine_log log("ztnet-log-");
    ASSERT_TRUE(log.Open());
    sys_log_print(nullptr, SYS_LOG_INFO, "test", "log open");
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT436>(3);
    ASSERT_NE(device, nullptr);
    struct step {
        const char *password;
        bool set_new;
        bool refused;
    };
    const step steps[] = {
        {"stare436", true, false},
        {"stare436", false, true},
        {"nowe436x", false, false},
    };
    size_t at = 0;
    std::vector<zt436_config_form_t> seen;
    zt436_config_dialog.set([&](QWidget *, zt436_config_form_t &f) {
        seen.push_back(f);
        f.password.password = QString::fromLatin1(steps[at].password);
        f.password.set_new_password = steps[at].set_new;
        f.password.new_password = QStringLiteral("nowe436x");
        f.name = QStringLiteral("MODUL-%1").arg(at);
        return true;
    });
    for (at = 0; at < std::size(steps); ++at) {
        SCOPED_TRACE(at);
        vqxw::message_box_script boxes;
        EXPECT_TRUE(device->EditConfig()) << device_test::boxes(boxes);
        if (steps[at].refused) {
            ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
            EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Podane hasło jest nieprawidłowe !");
        } else {
            EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        }
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].password.password.isEmpty()); // the sheet starts with none
    std::string config;
    {
        std::lock_guard<std::mutex> g(peers_->zt436.m);
        config.assign(peers_->zt436.config.begin(), peers_->zt436.config.end());
    }
    EXPECT_NE(config.find("MODUL-2"), std::string::npos);
    EXPECT_EQ(config.find("MODUL-1"), std::string::npos);
    expect_no_secret(log.Text());
}

// The ZT826's 856-byte block: read, edited, written and read again with the written values;
// a password change is refused by the server (its answer in the site's error box).
TEST_F(ZtNetEngine, ZT826SettingsRoundTripAndPasswordChange)
{
    device_engine_log log("ztnet-log-");
    ASSERT_TRUE(log.Open());
    sys_log_print(nullptr, SYS_LOG_INFO, "test", "log open");
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT826>(4);
    ASSERT_NE(device, nullptr);
    std::vector<zt826_config_form_t> seen;
    bool write = true, change_password = false;
    zt826_config_dialog.set([&](QWidget *, zt826_config_form_t &f) {
        seen.push_back(f);
        f.name = QStringLiteral("HALA-2");
        f.input_active[2] = true;
        f.input_active[1] = false;
        f.password.set_new_password = change_password;
        f.password.new_password = QStringLiteral("zt826new");
        return write;
    });
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(device->EditConfig()) << device_test::boxes(boxes);
        write = false;
        EXPECT_FALSE(device->EditConfig()) << device_test::boxes(boxes);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name.toStdString(), "ANALIZATOR");
    EXPECT_EQ(seen[1].name.toStdString(), "HALA-2");
    EXPECT_TRUE(seen[1].input_active[2]);
    EXPECT_FALSE(seen[1].input_active[1]);
    {
        std::lock_guard<std::mutex> g(peers_->zt826.m);
        EXPECT_EQ(peers_->zt826.block[42], 3); // the third input's enable byte
    }
    write = true;
    change_password = true;
    vqxw::message_box_script boxes({vqxw::IDOK});
    EXPECT_FALSE(device->EditConfig());
    ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Serwer: ")))
        << device_test::boxes(boxes);
    expect_no_secret(log.Text());
}

// The logging memory the engine leaves unread (functions 1000 and 1001): the database, graph
// and report commands end with the server's answer in the site's error box; nothing opens.
TEST_F(ZtNetEngine, LogMemoryReadsShowTheServersAnswer)
{
    ASSERT_TRUE(connect()->IsConnected());
    int opened = 0;
    device_log_data_opener.set([&](CDeviceGeneric &, const device_log_open_t &) {
        ++opened;
        return true;
    });
    for (int number : {1, 3, 4}) {
        SCOPED_TRACE(number);
        CDeviceGeneric *device = working<CDeviceGeneric>(number);
        ASSERT_NE(device, nullptr);
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(device->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Serwer: ")))
            << device_test::boxes(boxes);
    }
    EXPECT_EQ(opened, 0);
}

namespace zt_net_engine_test {

// A ZT952 served by an engine child that loads the libusb stand-in of tests/peers/zt952_usb
// (the meter behind it lives in the child).
class ZtNetUsbEngine : public device_engine_suite<ZtNetUsbEngine> {
public:
    static void SetUpTestSuite()
    {
        const char *old = std::getenv("LD_LIBRARY_PATH");
        const std::string saved = old != nullptr ? old : "";
        std::string path = vqx_test::peer_program("zt952_usb");
        if (!saved.empty())
            path += ":" + saved;
        setenv("LD_LIBRARY_PATH", path.c_str(), 1);
        server_ = new vqxc_test::server_child(options());
        if (old != nullptr)
            setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
        else
            unsetenv("LD_LIBRARY_PATH");
    }
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"device/1", "type", "ZT952"},
                  {"device/1", "name", "Pylomierz"},
                  {"device/1", "id", "1"},
                  {"device/1", "path", "usb:00952001"},
                  {"device/1", "log_run", "0"},
                  {"device/1", "log_period", "60"}};
        return o;
    }

protected:
    ZtNetUsbEngine() : device_engine_suite("ztnet-usb-home-")
    {
        DeviceRegisterZT436();
    }
    ~ZtNetUsbEngine() override
    {
        release();
        DeviceUnregisterZT436();
        zt952_settings_dialog.clear();
        zt952_test_dialog.clear();
        device_log_settings_dialog.clear();
    }
    CDeviceZT952 *working() { return device_engine_suite::working<CDeviceZT952>(1); }
};

} // namespace zt_net_engine_test

// The ZT952's settings read, written and read again with the written correction; the current
// output's correction cleared through the settings; the logging settings; the test dialog
// given the meter's test record (the meter's level in use at 56 is 3).
TEST_F(ZtNetUsbEngine, ZT952SettingsRoundTrip)
{
    ASSERT_TRUE(connect()->IsConnected()) << server_->output();
    CDeviceZT952 *device = working();
    ASSERT_NE(device, nullptr) << server_->output();
    std::vector<zt952_settings_form_t> seen;
    bool write = true;
    zt952_settings_dialog.set([&](QWidget *, zt952_settings_form_t &f) {
        seen.push_back(f);
        f.settings.voltage_correction = 1234;
        return write;
    });
    vqxw::message_box_script boxes;
    EXPECT_TRUE(device->EditSettings()) << device_test::boxes(boxes);
    write = false;
    EXPECT_FALSE(device->EditSettings()) << device_test::boxes(boxes);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].value56, 3u);
    EXPECT_EQ(seen[1].settings.voltage_correction, 1234);
    int16_t correction = 1;
    EXPECT_TRUE(device->CalibrateCurrentOutput(0xFFFF, &correction)) << device_test::boxes(boxes);
    EXPECT_EQ(correction, 0);

    std::vector<device_log_settings_form_t> logs;
    device_log_settings_dialog.set([&](QWidget *, device_log_settings_form_t &f) {
        logs.push_back(f);
        f.log_period = 120;
        return logs.size() == 1;
    });
    EXPECT_TRUE(device->ExecuteCommand(ZT952_CMD_LOGGING, 0, 0)) << device_test::boxes(boxes);
    EXPECT_FALSE(device->ExecuteCommand(ZT952_CMD_LOGGING, 0, 0));
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].log_period, 60u);
    EXPECT_EQ(logs[1].log_period, 120u);

    std::vector<zt952_test_form_t> tests;
    zt952_test_dialog.set([&](QWidget *, CDeviceZT952 &, zt952_test_form_t &f) {
        tests.push_back(f);
        return true;
    });
    EXPECT_TRUE(device->IsCommandEnabled(ZT952_CMD_TEST, 0));
    EXPECT_EQ(device->ExecuteCommand(ZT952_CMD_TEST, 0, 0), 1) << device_test::boxes(boxes);
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].outputs[0], 1); // the meter's first test output is on
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
}
