// The carbon-dioxide meters, the relay module, the maker's small models and the other makers'
// instruments against a vqxdnt child, each device on its emulator: the Modbus instruments
// (ZT820, ZT824, ZT827, ZT821, ZT667, ZT672, ZT691) on the instrument emulators over loopback
// TCP, the ODE2 inverter and the MPP04 flow meter on Modbus slaves of their registers, the
// serial instruments (MA500, MML16R, PCC50, SR50A, WSH, WXT520) on the board and meter emulator
// on a pty, the ZT548SER on the air-flow emulator. Through each class's own commands: the
// settings read, written and read again (nothing written on Cancel), the relays switched and
// seen in the next poll, the inverter's speed limit and mode, the ZT824's memory read directly
// into the private folder, the ZT672 configuration written with its password, which the client
// log never holds.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/log.h"
#include "device/co2_meter_device.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "device/instrument_devices.h"
#include "device/small_model_devices.h"
#include "device/zt416_device.h"
#include "flow_emu.h"
#include "instrument_emu.h"
#include "modbus_instruments/zt672.h"
#include "modbus_slave.h"
#include "pty_pair.h"
#include "records/device_settings.h"
#include "serial_emu.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "device_engine_fixture.h"
#include "site_engine_fixture.h"
#include "ui/message_box.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace co2_engine_test {

// The Modbus instruments, each on its own loopback slave: made once for the suite's engine.
struct co2_modbus_device {
    std::unique_ptr<vqx_test::modbus_slave> slave;
    std::string path;
    std::string unit;
};
// The ODE2 inverter's two holding registers (control word, speed) on unit 2; the MPP04 flow
// meter's registers on unit 5 (its key "address").
constexpr uint8_t kCO2InverterUnit = 2;
constexpr uint8_t kCO2FlowMeterUnit = 5;
co2_modbus_device &co2_modbus(const char *model)
{
    static std::map<std::string, co2_modbus_device> all;
    co2_modbus_device &d = all[model];
    if (d.slave)
        return d;
    if (std::strcmp(model, "ODE2") == 0) {
        d.slave = std::make_unique<vqx_test::modbus_slave>(kCO2InverterUnit);
        d.slave->set_holding(0, 0);
        d.slave->set_holding(1, 120);
        d.unit = std::to_string(kCO2InverterUnit);
    } else if (std::strcmp(model, "MPP04") == 0) {
        d.slave = std::make_unique<vqx_test::modbus_slave>(kCO2FlowMeterUnit);
        instrument_emu::set_single(*d.slave, 0, 12.5f);
        d.slave->set_input(1000, 7);
    } else if (const instrument_emu::instrument *emu = instrument_emu::find(model)) {
        d.slave = std::make_unique<vqx_test::modbus_slave>(emu->unit);
        emu->load(*d.slave);
        d.unit = std::to_string(emu->unit);
    } else {
        return d;
    }
    if (d.slave->start_tcp() == 0)
        d.path = "inet:tcp/127.0.0.1/" + std::to_string(d.slave->port());
    return d;
}

// The serial instruments, each on its pty.
struct co2_serial_device {
    co2_serial_device(const serial_emu::row_t &row, const std::string &reading)
    {
        if (!pty.ok())
            return;
        emu = std::make_unique<serial_emu::emulator>(vqx_test::pty_pair::target(pty.second()),
                                                     row);
        emu->set_reading(reading);
        path = "serial:" + vqx_test::pty_pair::target(pty.first());
    }
    vqx_test::pty_pair pty;
    std::unique_ptr<serial_emu::emulator> emu;
    std::string path;
};
co2_serial_device &co2_serial(const serial_emu::row_t &row, const char *reading)
{
    static std::map<std::string, std::unique_ptr<co2_serial_device>> all;
    auto &d = all[row.name];
    if (!d)
        d = std::make_unique<co2_serial_device>(row, reading);
    return *d;
}

// The ZT548SER's probe on the air-flow emulator, on its pty.
struct co2_flow_line {
    co2_flow_line()
    {
        emu.with_device([](flow_emu::emu_flow &d) { d.kind = flow_emu::model::zt548; });
        if (pty.ok() && emu.start_tty(pty.first()))
            path = "serial:" + pty.second();
    }
    ~co2_flow_line() { emu.stop(); }
    vqx_test::pty_pair pty;
    flow_emu::emu_server emu;
    std::string path;
};
const std::string &co2_flow_path()
{
    static co2_flow_line line;
    return line.path;
}

// The engine's keys folder with the vendor constant the ZT672's writes are authorised with.
const std::string &co2_keys_dir()
{
    static vqx_test::temp_dir dir("co2-engine-keys-");
    static const std::string path = [] {
        const std::filesystem::path key = dir.path() / ZT672_KEY_FILE;
        std::ofstream(key, std::ios::binary)
            .write(reinterpret_cast<const char *>(instrument_emu::k_zt672_constant),
                   ZT672_KEY_SIZE);
        std::filesystem::permissions(key, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::owner_write);
        return dir.path().string();
    }();
    return path;
}

// The devices of the suite's site: number, type, name, path, Modbus unit and a further key.
struct co2_row {
    int number;
    const char *type;
    const char *name;
    std::string path, unit;
    const char *key = nullptr, *value = nullptr;
};
const std::vector<co2_row> &co2_rows()
{
    static const std::vector<co2_row> rows = [] {
        std::vector<co2_row> r;
        int n = 1;
        for (const char *model :
             {"ZT820", "ZT824", "ZT827", "ZT821", "ZT667", "ZT672", "ZT691", "ODE2", "MPP04"}) {
            const co2_modbus_device &d = co2_modbus(model);
            r.push_back({n++, model, model, d.path, d.unit});
            // The inverter's own limit above the speeds the test writes.
            if (std::strcmp(model, "ODE2") == 0) {
                r.back().key = "ode2_speed_limit";
                r.back().value = "600";
            }
            if (std::strcmp(model, "MPP04") == 0) {
                r.back().key = "address";
                r.back().value = "5";
            }
            // The ZT824's memory is not read by the server: the client reads it directly.
            if (std::strcmp(model, "ZT824") == 0) {
                r.back().key = "auto_log_read";
                r.back().value = "0";
            }
        }
        const struct {
            const char *type;
            const serial_emu::row_t &row;
            const char *reading, *key, *value;
        } serial[] = {
            {"MA500", serial_emu::ma500, "p 12.34 Pa f 5.6 m/s b 1.013 bar", nullptr, nullptr},
            {"MML16R", serial_emu::mml16r, "", nullptr, nullptr},
            {"PCC50", serial_emu::pcc50, "", nullptr, nullptr},
            {"SR50A", serial_emu::sr50a, "01;1500;180;21.50;01010;", "address", "01"},
            {"WSH", serial_emu::wsh, "", nullptr, nullptr},
            {"WXT520", serial_emu::wxt520,
             "0R0,Dm=123D,Sm=2.5M,Ua=45.6P,Pa=1013.2H,Rc=1.23M,Rd=10s,Ri=0.4M,Hc=0.1M,Hd=7s,"
             "Hi=0.2M",
             nullptr, nullptr},
        };
        for (const auto &s : serial)
            r.push_back({n++, s.type, s.type, co2_serial(s.row, s.reading).path, "", s.key,
                         s.value});
        r.push_back({n++, "ZT548SER", "ZT548SER", co2_flow_path(), ""});
        // The camera without a camera: configured, never answering. (The MEMMERT's appliance
        // library stand-in answers only in the process that loads it, and an engine without the
        // library does not start with the chamber configured; the ZT647GPRS needs the GPRS
        // server's listening path and the recorder's frames.)
        r.push_back({n++, "PLANET_ICA102", "PLANET_ICA102", "serial:/dev/vqx-no-such-port-61", ""});
        return r;
    }();
    return rows;
}
int co2_number(const char *type)
{
    for (const co2_row &r : co2_rows())
        if (std::strcmp(r.type, type) == 0)
            return r.number;
    return 0;
}

class CO2Engine : public device_engine_suite<CO2Engine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"}, {"site", "dir_keys", co2_keys_dir()}};
        for (const co2_row &r : co2_rows()) {
            const std::string section = "device/" + std::to_string(r.number);
            o.rows.push_back({section, "type", r.type});
            o.rows.push_back({section, "name", r.name});
            o.rows.push_back({section, "id", std::to_string(r.number)});
            o.rows.push_back({section, "path", r.path});
            o.rows.push_back({section, "log_run", "0"});
            o.rows.push_back({section, "log_period", "60"});
            if (!r.unit.empty())
                o.rows.push_back({section, "modbus_address", r.unit});
            if (r.key != nullptr)
                o.rows.push_back({section, r.key, r.value});
            if (std::strcmp(r.type, "ZT672") == 0)
                o.rows.push_back({section, "password", instrument_emu::k_zt672_password});
        }
        return o;
    }

protected:
    CO2Engine() : device_engine_suite("co2-home-")
    {
        DeviceRegisterCO2Meters();
        DeviceRegisterSmallModels();
        DeviceRegisterInstruments();
    }
    ~CO2Engine() override
    {
        release();
        DeviceUnregisterCO2Meters();
        DeviceUnregisterSmallModels();
        DeviceUnregisterInstruments();
        device_log_settings_dialog.clear();
        zt820_settings_dialog.clear();
        zt824_settings_dialog.clear();
        zt827_flash_dialog.clear();
        zt672_config_dialog.clear();
        mml16r_settings_dialog.clear();
    }
    // The device of that type once the poll has read its state as working (null: none).
    CDeviceGeneric *working(const char *type)
    {
        return device_engine_suite::working<CDeviceGeneric>(co2_number(type));
    }
};

// The meters' settings: read, edited (period, logging, samples, a threshold of each alarm, a
// buzzer), written; the second read shows them; Cancel writes nothing.
TEST_F(CO2Engine, MeterSettingsRoundTrip)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    vqxw::message_box_script boxes;
    for (const char *type : {"ZT820", "ZT824"}) {
        SCOPED_TRACE(type);
        const bool zt824 = std::strcmp(type, "ZT824") == 0;
        CDeviceGeneric *device = working(type);
        ASSERT_NE(device, nullptr) << server_->output();
        ASSERT_NE(dynamic_cast<CDeviceZT820 *>(device), nullptr);
        std::vector<zt820_settings_form_t> seen;
        bool ok = true;
        auto &dialog = zt824 ? zt824_settings_dialog : zt820_settings_dialog;
        dialog.set([&](QWidget *, zt820_settings_form_t &f) {
            seen.push_back(f);
            f.period = 7;
            f.logging_on = true;
            f.samples = 3;
            f.thresholds[1] = 1234;
            f.thresholds[3] = f.alarm2_temperature ? -40 : 2345;
            f.buzzer_alarm2 = true;
            return ok;
        });
        const int command = zt824 ? ZT824_CMD_SETTINGS : ZT820_CMD_SETTINGS;
        EXPECT_TRUE(device->IsCommandEnabled(command, 0));
        EXPECT_EQ(device->ExecuteCommand(command, 0, 0), 1) << server_->output();
        ok = false;
        EXPECT_EQ(device->ExecuteCommand(command, 0, 0), 0);
        EXPECT_EQ(device->ExecuteCommand(command, 0, 0), 0);
        ASSERT_EQ(seen.size(), 3u);
        for (size_t i = 1; i < 3; ++i) {
            EXPECT_EQ(seen[i].period, 7u);
            EXPECT_EQ(seen[i].samples, 3u);
            EXPECT_EQ(seen[i].thresholds[1], 1234);
            EXPECT_EQ(seen[i].thresholds[3], seen[0].alarm2_temperature ? -40 : 2345);
            EXPECT_TRUE(seen[i].buzzer_alarm2);
            EXPECT_EQ(seen[i].thresholds[0], seen[0].thresholds[0]);
        }
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

// The ZT824's logging memory, which the server does not read itself: read directly (function
// 9), its image written to the private folder as "vqx.<n>.fdb" and handed to the logged-data
// window with the direct read's title.
TEST_F(CO2Engine, DirectMemoryReadLandsInThePrivateFolder)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    vqxw::message_box_script boxes;
    auto *zt824 = dynamic_cast<CDeviceZT824 *>(working("ZT824"));
    ASSERT_NE(zt824, nullptr) << server_->output();
    ASSERT_TRUE(vqx_test::wait_until([&] {
        zt820_data_t d{};
        return ZtPanelRecordCopy(*zt824, &d) && d.log_count > 0;
    }));
    zt820_data_t d{};
    ASSERT_TRUE(ZtPanelRecordCopy(*zt824, &d));
    EXPECT_EQ(d.auto_read, 0);
    std::vector<device_log_open_t> opened;
    device_log_data_opener.set([&](CDeviceGeneric &, const device_log_open_t &open) {
        opened.push_back(open);
        return true;
    });
    EXPECT_EQ(zt824->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 1) << server_->output();
    device_log_data_opener.clear();
    ASSERT_EQ(opened.size(), 1u)
        << (boxes.boxes().empty() ? "" : boxes.boxes()[0].text.toStdString());
    const std::filesystem::path image = opened[0].image_path.toStdString();
    EXPECT_EQ(image.parent_path().string(), DeviceLogImageDir().toStdString());
    EXPECT_EQ(image.filename().string().rfind("vqx.", 0), 0u);
    EXPECT_EQ(image.extension().string(), ".fdb");
    EXPECT_GT(std::filesystem::file_size(image), 0u);
    EXPECT_EQ(opened[0].title.toStdString(),
              zt824->GetName().toStdString() + ": bezpośredni odczyt z pamięci rejestracji");
    EXPECT_EQ((std::filesystem::status(image.parent_path()).permissions() &
               std::filesystem::perms::all),
              std::filesystem::perms::owner_all);
    std::filesystem::remove(image);
    EXPECT_TRUE(boxes.boxes().empty());
}

// The ZT827's flash settings and the ZT821's relays: written through the routines, the flash
// read back, the relay seen in the module's register and in the next poll's record.
TEST_F(CO2Engine, FlashSettingsAndRelays)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    vqxw::message_box_script boxes;
    auto *zt827 = dynamic_cast<CDeviceZT827 *>(working("ZT827"));
    ASSERT_NE(zt827, nullptr) << server_->output();
    std::vector<zt827_flash_record_t> seen;
    bool ok = true;
    zt827_flash_dialog.set([&](QWidget *, zt827_flash_form_t &f) {
        seen.push_back(f.record);
        f.record.words[0] = 800;
        f.record.words[1] = 1200;
        f.record.words[4] = 25;
        return ok;
    });
    ASSERT_TRUE(zt827->EditFlashSettings()) << server_->output();
    ok = false;
    EXPECT_FALSE(zt827->EditFlashSettings());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].words[0], 800);
    EXPECT_EQ(seen[1].words[1], 1200);
    EXPECT_EQ(seen[1].words[4], 25);
    for (int i : {2, 3, 5, 6})
        EXPECT_EQ(seen[1].words[i], seen[0].words[i]) << i;

    auto *zt821 = dynamic_cast<CDeviceZT821 *>(working("ZT821"));
    ASSERT_NE(zt821, nullptr) << server_->output();
    vqx_test::modbus_slave &slave = *co2_modbus("ZT821").slave;
    const uint16_t before = slave.holding(0);
    const int relay = (before & (1u << 3)) != 0 ? 4 : 3;
    ASSERT_TRUE(zt821->SetRelay(relay, true)) << server_->output();
    EXPECT_NE(slave.holding(0) & (1u << relay), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        zt821_status_t status{};
        return ZtPanelRecordCopy(*zt821, &status) && status.state[relay] != 0;
    }));
    // Already on: done, nothing changes; then off again.
    EXPECT_TRUE(zt821->SetRelay(relay, true));
    ASSERT_TRUE(zt821->SetRelay(relay, false));
    EXPECT_EQ(slave.holding(0) & (1u << relay), 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

// The logging settings of every class that has them, through its own command: read, edited,
// written; the second read shows them; Cancel writes nothing. The MML16R's list the same way.
TEST_F(CO2Engine, LoggingSettingsRoundTrip)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    vqxw::message_box_script boxes;
    const struct {
        const char *type;
        int command;
    } rows[] = {{"ZT827", ZT827_CMD_LOGGING}, {"ZT821", ZT821_CMD_LOGGING},
                {"ZT667", ZT667_CMD_LOGGING}, {"ZT672", ZT672_CMD_LOGGING},
                {"ZT691", ZT691_CMD_LOGGING}, {"PCC50", PCC50_CMD_LOGGING},
                {"SR50A", SR50A_CMD_LOGGING}, {"WSH", WSH_CMD_LOGGING},
                {"WXT520", WXT520_CMD_LOGGING}, {"ODE2", ODE2_CMD_LOGGING},
                {"MPP04", MPP04_CMD_LOGGING}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.type);
        CDeviceGeneric *device = working(r.type);
        ASSERT_NE(device, nullptr) << server_->output();
        std::vector<device_log_settings_form_t> seen;
        bool ok = true;
        device_log_settings_dialog.set([&](QWidget *, device_log_settings_form_t &form) {
            seen.push_back(form);
            form.log_run = 1;
            form.log_period = ok ? 120 : 300;
            return ok;
        });
        EXPECT_TRUE(device->IsCommandEnabled(r.command, 0));
        EXPECT_EQ(device->ExecuteCommand(r.command, 0, 0), 1);
        ok = false;
        EXPECT_EQ(device->ExecuteCommand(r.command, 0, 0), 0);
        EXPECT_EQ(device->ExecuteCommand(r.command, 0, 0), 0);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0].log_period, 60u);
        for (size_t i = 1; i < 3; ++i) {
            EXPECT_EQ(seen[i].log_run, 1);
            EXPECT_EQ(seen[i].log_period, 120u);
        }
    }
    // The letter board's list: the texts read, one added, written; read again.
    CDeviceGeneric *board = working("MML16R");
    ASSERT_NE(board, nullptr) << server_->output();
    std::vector<QByteArray> lists;
    bool ok = true;
    mml16r_settings_dialog.set([&](QWidget *, CSite *, QByteArray &list) {
        lists.push_back(list);
        return ok;
    });
    EXPECT_TRUE(board->IsCommandEnabled(MML16R_CMD_SETTINGS, 0));
    EXPECT_EQ(board->ExecuteCommand(MML16R_CMD_SETTINGS, 0, 0), 1) << server_->output();
    ok = false;
    EXPECT_EQ(board->ExecuteCommand(MML16R_CMD_SETTINGS, 0, 0), 0);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[1], lists[0]);
    ASSERT_GE(lists[0].size(), 2);
    EXPECT_TRUE(boxes.boxes().empty());
    // The MA500 and the ZT548SER have no settings of their own: their commands are the data
    // view's; they work on their emulators.
    CDeviceGeneric *ma500 = working("MA500");
    ASSERT_NE(ma500, nullptr) << server_->output();
    EXPECT_NE(dynamic_cast<CDeviceMA500 *>(ma500), nullptr);
    CDeviceGeneric *zt548 = working("ZT548SER");
    ASSERT_NE(zt548, nullptr) << server_->output();
    EXPECT_NE(dynamic_cast<CDeviceZT548Ser *>(zt548), nullptr);
}

// The camera, which has no emulator here, is made by the factory for the engine's device; its
// default view opens nothing.
TEST_F(CO2Engine, CameraWithoutEmulator)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *camera =
        dynamic_cast<CDevicePlanetICA102 *>(FindDevice(*site_, co2_number("PLANET_ICA102"), false));
    ASSERT_NE(camera, nullptr);
    camera->OpenDefaultView();
    EXPECT_EQ(camera->ExecuteCommand(DEVICE_CMD_DATA, 0, 0), 0);
}

// The ODE2's routines of its data view: the speed limit from the present one, written and seen
// in the inverter's register and the next poll; the mode written as its control word.
TEST_F(CO2Engine, InverterSpeedLimitAndMode)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    vqxw::message_box_script boxes;
    auto *ode2 = dynamic_cast<CDeviceODE2 *>(working("ODE2"));
    ASSERT_NE(ode2, nullptr) << server_->output();
    vqx_test::modbus_slave &slave = *co2_modbus("ODE2").slave;
    std::vector<int> seen;
    int value = 250;
    ode2_speed_limit_dialog.set([&](QWidget *, ode2_speed_limit_form_t &f) {
        seen.push_back(f.value);
        f.value = value;
        return true;
    });
    ASSERT_TRUE(ode2->EditSpeedLimit()) << server_->output();
    EXPECT_EQ(slave.holding(1), 250);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        ode2_data_t d{};
        return ZtPanelRecordCopy(*ode2, &d) && d.frequency == 250;
    }));
    value = 330;
    ASSERT_TRUE(ode2->EditSpeedLimit());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], 250);
    EXPECT_EQ(slave.holding(1), 330);
    ASSERT_TRUE(ode2->SetMode(1)) << server_->output();
    EXPECT_EQ(slave.holding(0), 1);
    EXPECT_TRUE(boxes.boxes().empty());
    ode2_speed_limit_dialog.clear();
}

// The ZT672's configuration: read, the device name and a limit edited, written with the
// controller's password (authorised by the engine), read again; the client log written during
// it holds no password.
TEST_F(CO2Engine, ZT672ConfigurationKeepsThePasswordOutOfTheLog)
{
    device_engine_log log("co2-log-");
    ASSERT_TRUE(log.Open());
    sys_log_print(nullptr, SYS_LOG_INFO, "test", "log open");
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    vqxw::message_box_script boxes;
    auto *zt672 = dynamic_cast<CDeviceZT672 *>(working("ZT672"));
    ASSERT_NE(zt672, nullptr) << server_->output();
    std::vector<zt672_config_record_t> seen;
    bool ok = true;
    zt672_config_dialog.set([&](QWidget *, CDeviceGeneric &, zt672_config_record_t &c) {
        seen.push_back(c);
        std::strcpy(c.name, "Klimat2");
        c.rh_max = 77;
        return ok;
    });
    ASSERT_TRUE(zt672->EditConfiguration()) << server_->output();
    ok = false;
    EXPECT_TRUE(zt672->EditConfiguration());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_STREQ(seen[1].name, "Klimat2");
    EXPECT_EQ(seen[1].rh_max, 77);
    EXPECT_TRUE(boxes.boxes().empty());
    release();
    sys_log_print(nullptr, SYS_LOG_INFO, "test", "log closing");
    const std::string text = log.Text();
    EXPECT_NE(text.find("log open"), std::string::npos);
    EXPECT_EQ(text.find(instrument_emu::k_zt672_password), std::string::npos);
}

} // namespace co2_engine_test
