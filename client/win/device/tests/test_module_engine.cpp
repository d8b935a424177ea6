// The module and virtual device classes against a vqxdnt child: the logging settings of the
// switched-measurement (CUMULATIVE) device read, written and read again through its class's
// command, and nothing written on Cancel; the default views once their templates have
// factories; the calibration station's flow mode, ambient pressure
// and manual flow written through its routines and read back from its current-data record, the
// watch after the manual flow ending when the station reports the new value; the DWK and
// ASC105 boards' lists and the CS450, CO2A and FLOW meters' logging settings (each on its
// emulator on a pty)
// read, edited, written and read again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/cal_aero_device.h"
#include "device/display_device.h"
#include "device/io_module_device.h"
#include "device/device_document.h"
#include "device/view_device_data.h"
#include "site/site_documents.h"
#include "ui/doc_template.h"
#include "records/device_settings.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "device/device_string_ids.h"
#include "device_engine_fixture.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "pty_pair.h"
#include "serial_emu.h"

namespace module_engine_test {

class ModuleEngine : public device_engine_suite<ModuleEngine, void, device_engine_doc_ids> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"device/1", "type", "CUMULATIVE"},
                  {"device/1", "name", "Licznik"},
                  {"device/1", "id", "1"},
                  {"device/1", "path", "demo:cumulative"},
                  {"device/1", "log_run", "0"},
                  {"device/1", "log_period", "60"},
                  // Any device found by its name serves as the switch here.
                  {"device/1", "cumulative_switch_name", "Przelacznik"},
                  {"device/1", "cumulative_var_name", "Zaklad/Miernik/T"},
                  {"device/1", "cumulative_input_count", "2"},
                  {"device/2", "type", "ZT652"},
                  {"device/2", "name", "Przelacznik"},
                  {"device/2", "id", "2"},
                  {"device/2", "path", "demo:k480"},
                  // The station with a transmitter that is configured but never answers.
                  {"device/3", "type", "CAL_AERO"},
                  {"device/3", "name", "Stanowisko"},
                  {"device/3", "id", "3"},
                  {"device/3", "path", "demo:cal_aero"},
                  {"device/3", "cal_aero_cal_dev", "Przetwornik"},
                  {"device/4", "type", "ZT702SER"},
                  {"device/4", "name", "Przetwornik"},
                  {"device/4", "id", "4"},
                  {"device/4", "path", "serial:/dev/vqx-no-such-port-4"}};
        return o;
    }

protected:
    ModuleEngine() : device_engine_suite("modules-home-")
    {
        DeviceRegisterModules();
    }
    ~ModuleEngine() override
    {
        windows_.Close();
        release();
        DeviceUnregisterModules();
        device_log_settings_dialog.clear();
        cal_aero_value_dialog.clear();
    }
    CSite *connect()
    {
        windows_.Show(device_engine_suite::connect());
        return site_.get();
    }
    device_engine_windows windows_{ids_};
    // The device of that number once the poll has read its state as working (null: none).
    CDeviceGeneric *working(int number)
    {
        return device_engine_suite::working<CDeviceGeneric>(number);
    }

};

TEST_F(ModuleEngine, CumulativeLoggingSettingsRoundTrip)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceGeneric *device = working(1);
    ASSERT_NE(device, nullptr);
    ASSERT_NE(dynamic_cast<CDeviceCumulative *>(device), nullptr);
    vqxw::message_box_script boxes;
    std::vector<device_log_settings_form_t> seen;
    bool ok = true;
    device_log_settings_dialog.set([&](QWidget *, device_log_settings_form_t &form) {
        seen.push_back(form);
        form.log_run = 1;
        form.log_period = ok ? 120 : 300;
        return ok;
    });
    EXPECT_TRUE(device->IsCommandEnabled(4203, 0));
    EXPECT_EQ(device->ExecuteCommand(4203, 0, 0), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].log_run, 0);
    EXPECT_EQ(seen[0].log_period, 60u);
    // The second read shows what was written; Cancel writes nothing.
    ok = false;
    EXPECT_EQ(device->ExecuteCommand(4203, 0, 0), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].log_run, 1);
    EXPECT_EQ(seen[1].log_period, 120u);
    vqxs_device_log_settings_t settings{};
    ASSERT_EQ(device->Request<vqxs_device_log_read_function>(
                  false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, settings),
              1);
    EXPECT_TRUE(settings.log_run);
    EXPECT_EQ(settings.log_period, 120u);
    EXPECT_TRUE(boxes.boxes().empty());
}

// With their views' templates made, the data commands are enabled and the default view of
// each class opens its data view once (a second time activates it).
TEST_F(ModuleEngine, DefaultViews)
{
    vqxw::doc_template *cumulative = windows_.AddView("CViewCumulativeData");
    vqxw::doc_template *station = windows_.AddView("CViewCalAero");
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    const struct {
        int number, command;
        vqxw::doc_template *tpl;
    } rows[] = {{1, 4201, cumulative}, {3, 5601, station}};
    for (const auto &r : rows) {
        CDeviceGeneric *device = working(r.number);
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(device->IsCommandEnabled(r.command, 0));
        device->OpenDefaultView();
        device->OpenDefaultView();
        EXPECT_EQ(r.tpl->documents().size(), 1u) << r.command;
    }
}

TEST_F(ModuleEngine, CalAeroRoutinesRoundTrip)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *station = dynamic_cast<CDeviceCalAero *>(working(3));
    ASSERT_NE(station, nullptr);
    vqxw::message_box_script boxes;

    ASSERT_TRUE(station->SetFlowMode(4))
        << (boxes.boxes().empty() ? std::string() : boxes.boxes()[0].text.toStdString());
    EXPECT_EQ(station->FlowSequence(), 1u);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        const cal_aero_station_t s = station->Station();
        return s.mode == 4 && s.flow_sequence == 1;
    }));

    std::vector<cal_aero_value_form_t> seen;
    int32_t answer = 100500;
    cal_aero_value_dialog.set([&](QWidget *, cal_aero_value_form_t &form) {
        seen.push_back(form);
        form.value = answer;
        return true;
    });
    ASSERT_TRUE(station->ChangePressure());
    ASSERT_TRUE(vqx_test::wait_until([&] { return station->Station().set_value[0] == 100500; }));
    answer = 99000;
    ASSERT_TRUE(station->ChangePressure());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].value, 100500); // the second dialog starts from the written value

    answer = 1234;
    bool cancelled = true, done = false;
    ASSERT_TRUE(station->ChangeManualFlow(&cancelled, [&] { done = true; }));
    EXPECT_FALSE(cancelled);
    // The watch runs on the event loop's timer and ends once the station reports 12.34 m/s.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        QCoreApplication::processEvents();
        return done;
    }));
    EXPECT_EQ(station->Station().set_value[2], 1234);
    EXPECT_TRUE(boxes.boxes().empty());
}

// The emulators of the suite's engine, each on its pty: made once, with the engine's options.
struct serial_device {
    // speak: what a meter that talks unasked has on the line before the engine starts, once
    // for each poll a test may wait for.
    serial_device(const serial_emu::row_t &row, const std::string &reading,
                  const char *speak = nullptr)
    {
        if (!pty.ok())
            return;
        emu = std::make_unique<serial_emu::emulator>(vqx_test::pty_pair::target(pty.second()),
                                                     row);
        emu->set_reading(reading);
        for (int i = 0; speak != nullptr && i < 100; ++i)
            emu->speak(speak);
        path = "serial:" + vqx_test::pty_pair::target(pty.first());
    }
    vqx_test::pty_pair pty;
    std::unique_ptr<serial_emu::emulator> emu;
    std::string path;
};
serial_device &dwk_board()
{
    static serial_device d(serial_emu::dwk, "");
    return d;
}
serial_device &asc105_board()
{
    static serial_device d(serial_emu::asc105, "");
    return d;
}
serial_device &co2a_meter()
{
    static serial_device d(serial_emu::co2a, "", "1000");
    return d;
}
serial_device &flow_meter()
{
    static serial_device d(serial_emu::flow, "", "12345 678901");
    return d;
}
serial_device &cs450_meter()
{
    static serial_device d(serial_emu::cs450, "2\r\n SerNum = 12345 \r\n Pressure=1.5 psi\r\n "
                                              "Therm = -2.34 C\r\nSIG 1");
    return d;
}

class DisplayEngine : public device_engine_suite<DisplayEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        static const std::string dwk = dwk_board().path, asc105 = asc105_board().path,
                                 cs450 = cs450_meter().path, co2a = co2a_meter().path,
                                 flow = flow_meter().path;
        o.rows = {{"site", "name", "Zaklad"},
                  {"user_var/1", "name", "T"},
                  {"user_var/1", "info", "f6.1|C|888888.8|6|4|C9742400|49742400|49742410|49742410|7"},
                  {"user_var/1", "type", "2"},
                  {"user_var/1", "function", "(21.5)"},
                  {"device/1", "type", "DWK"},
                  {"device/1", "name", "Tablica"},
                  {"device/1", "id", "1"},
                  {"device/1", "path", dwk.c_str()},
                  {"device/1", "var1", "T"},
                  {"device/1", "font1", "3"},
                  {"device/1", "effect1", "1"},
                  {"device/2", "type", "ASC105"},
                  {"device/2", "name", "Tablica 2"},
                  {"device/2", "id", "2"},
                  {"device/2", "path", asc105.c_str()},
                  {"device/2", "var1", "T"},
                  {"device/3", "type", "CS450"},
                  {"device/3", "name", "Studnia"},
                  {"device/3", "id", "3"},
                  {"device/3", "path", cs450.c_str()},
                  {"device/3", "zero", "100"},
                  {"device/3", "log_run", "0"},
                  {"device/3", "log_period", "60"},
                  {"device/4", "type", "CO2A"},
                  {"device/4", "name", "Gaz"},
                  {"device/4", "id", "4"},
                  {"device/4", "path", co2a.c_str()},
                  {"device/4", "log_run", "0"},
                  {"device/4", "log_period", "60"},
                  {"device/5", "type", "FLOW"},
                  {"device/5", "name", "Woda"},
                  {"device/5", "id", "5"},
                  {"device/5", "path", flow.c_str()},
                  {"device/5", "log_run", "0"},
                  {"device/5", "log_period", "60"}};
        return o;
    }

protected:
    DisplayEngine() : device_engine_suite("display-home-")
    {
        DeviceRegisterModules();
    }
    ~DisplayEngine() override
    {
        release();
        DeviceUnregisterModules();
        dwk_settings_dialog.clear();
        asc105_settings_dialog.clear();
        device_log_settings_dialog.clear();
    }
    CDeviceGeneric *working(int number)
    {
        return device_engine_suite::working<CDeviceGeneric>(number);
    }
};

// The boards' lists: read, the last option of the one variable changed, written; the second
// read shows it; Cancel writes nothing.
TEST_F(DisplayEngine, BoardListsRoundTrip)
{
    ASSERT_NE(dwk_board().emu, nullptr);
    ASSERT_NE(asc105_board().emu, nullptr);
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    vqxw::message_box_script boxes;
    struct row_t {
        int number, command;
        vqxw::slot<bool(QWidget *, CSite *, QByteArray &)> &dialog;
        int option_size;      // bytes of each option
        uint32_t first, then; // the last option as configured, and as edited
    };
    const row_t rows[] = {{1, 4902, dwk_settings_dialog, 1, 1, 2},
                          {2, 3802, asc105_settings_dialog, 4, 162, 170}};
    for (const row_t &r : rows) {
        SCOPED_TRACE(r.command);
        CDeviceGeneric *device = working(r.number);
        ASSERT_NE(device, nullptr);
        std::vector<QByteArray> seen;
        bool ok = true;
        auto last = [&](const QByteArray &list) {
            uint32_t v = 0;
            std::memcpy(&v, list.constData() + list.size() - r.option_size,
                        static_cast<size_t>(r.option_size));
            return v;
        };
        r.dialog.set([&](QWidget *, CSite *, QByteArray &list) {
            seen.push_back(list);
            if (ok && list.size() >= r.option_size)
                std::memcpy(list.data() + list.size() - r.option_size, &r.then,
                            static_cast<size_t>(r.option_size));
            return ok;
        });
        EXPECT_TRUE(device->IsCommandEnabled(r.command, 0));
        EXPECT_EQ(device->ExecuteCommand(r.command, 0, 0), 1) << boxes.boxes().size();
        ASSERT_EQ(seen.size(), 1u);
        ASSERT_GE(seen[0].size(), 2 + r.option_size);
        EXPECT_EQ(seen[0].left(2), QByteArray("\x01\x00", 2)); // one variable
        EXPECT_EQ(last(seen[0]), r.first);
        ok = false;
        EXPECT_EQ(device->ExecuteCommand(r.command, 0, 0), 0);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].size(), seen[0].size());
        EXPECT_EQ(last(seen[1]), r.then);
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

// The meters' logging settings through their "Ustawienia rejestracji": read, written, read
// again; Cancel writes nothing.
TEST_F(DisplayEngine, MeterLoggingSettingsRoundTrip)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    vqxw::message_box_script boxes;
    struct row_t {
        const char *name;
        int number, command;
        std::function<bool(CDeviceGeneric *)> is_class;
    };
    const row_t rows[] = {
        {"CS450", 3, 5003, [](CDeviceGeneric *d) { return dynamic_cast<CDeviceCS450 *>(d); }},
        {"CO2A", 4, 6002, [](CDeviceGeneric *d) { return dynamic_cast<CDeviceCO2A *>(d); }},
        {"FLOW", 5, 8302, [](CDeviceGeneric *d) { return dynamic_cast<CDeviceFlow *>(d); }},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(r.name);
        CDeviceGeneric *device = working(r.number);
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(r.is_class(device));
        std::vector<device_log_settings_form_t> seen;
        bool ok = true;
        device_log_settings_dialog.set([&](QWidget *, device_log_settings_form_t &form) {
            seen.push_back(form);
            form.log_run = 1;
            form.log_period = 90;
            return ok;
        });
        EXPECT_EQ(device->ExecuteCommand(r.command, 0, 0), 1);
        ok = false;
        EXPECT_EQ(device->ExecuteCommand(r.command, 0, 0), 0);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].log_run, 0);
        EXPECT_EQ(seen[0].log_period, 60u);
        EXPECT_EQ(seen[1].log_run, 1);
        EXPECT_EQ(seen[1].log_period, 90u);
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace module_engine_test
