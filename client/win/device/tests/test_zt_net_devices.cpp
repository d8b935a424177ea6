// The ZT432 concentrator and the network devices ZT434, ZT436, ZT826 and ZT952 over a scripted
// device port: a site that is not connected, library devices whose current-data records the
// test codes with the models' own codecs, and device objects whose calls answer from a script
// (replies coded and decoded by the functions' codecs). The tables and their enabling, the
// configuration records byte by byte (firmware formats 3 and 6 of the ZT432, the ZT434's 64
// bytes, the ZT436's and ZT826's blocks at their offsets with the bytes not edited sent back as
// read), the refused password, the ZT952's output corrections, the logging-memory decisions and
// the questions before erasing or stamping the production time.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/site_exchange.h"
#include "common/pbuf.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "device/zt432_device.h"
#include "device/zt436_device.h"
#include "records/device_records.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "site_engine_fixture.h"
#include "device_test_support.h"
#include "vqx_test.h"

namespace zt_net_test {

std::string net_text(const char *field, size_t width)
{
    return std::string(field, strnlen(field, width));
}

// A firmware file of these bytes in a folder of its own, the file the file chooser gives until
// the end of its scope.
struct net_firmware_file {
    net_firmware_file(const char *folder, const char *name, const std::string &bytes)
        : dir(folder), path((dir.path() / name).string())
    {
        FILE *f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f != nullptr) {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        DeviceSetFileChooser([this](QWidget *, const QString &, const QString &) {
            return QString::fromStdString(path);
        });
    }
    ~net_firmware_file() { DeviceSetFileChooser(nullptr); }
    vqx_test::temp_dir dir;
    std::string path;
};

// The slots of this family taken back at the end of a test.
struct net_slots {
    ~net_slots()
    {
        zt432_config_dialog.clear();
        zt432_alarms_dialog.clear();
        zt432_cal_dialog.clear();
        zt434_config_dialog.clear();
        zt434_cal_dialog.clear();
        zt436_config_dialog.clear();
        zt826_config_dialog.clear();
        zt952_settings_dialog.clear();
        zt952_test_dialog.clear();
        device_log_settings_dialog.clear();
        device_log_data_opener.clear();
    }
};

zt432_data_t zt432_record()
{
    zt432_data_t d{};
    d.password_set = 1;
    d.eth_mode = 0;
    d.ip_mode = 2;
    const uint8_t ip[4] = {192, 168, 7, 20}, mask[4] = {255, 255, 255, 0};
    std::memcpy(d.ip, ip, 4);
    std::memcpy(d.mask, mask, 4);
    d.modbus_address = 12;
    d.port1_mode = 0x83; // MODBUS with bit 7 set
    d.port2_mode = 18;
    d.port1_option = 0x21;
    d.port2_option = 0x42;
    const uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x12, 0x34, 0x56};
    std::memcpy(d.mac, mac, 6);
    d.log_period = 60;
    std::strcpy(d.name, "HALA-A");
    d.reserved16 = 0xBEEF;
    d.log_mode = 2;
    for (int i = 0; i < ZT432_INPUTS; ++i)
        d.inputs[i].kind = static_cast<uint8_t>(i == 2 ? 1 : 4);
    return d;
}

} // namespace zt_net_test

using namespace zt_net_test;

// The factory makes each model's class; the tables hold the rows of each model in order, and
// the default view command is the data view's.
TEST(ZtNetDevices, FactoryAndTables)
{
    DeviceRegisterZT432();
    DeviceRegisterZT436();
    device_test::offline_site<'N'> s(
        {{1, "ZT432"}, {2, "ZT434"}, {3, "ZT436"}, {4, "ZT826"}, {5, "ZT952"}});
    s.parts.MenuOf(s.site)->CreateDevices();
    EXPECT_NE(dynamic_cast<CDeviceZT432 *>(FindDevice(s.site, 1, false)), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT434 *>(FindDevice(s.site, 2, false)), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT436 *>(FindDevice(s.site, 3, false)), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT826 *>(FindDevice(s.site, 4, false)), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT952 *>(FindDevice(s.site, 5, false)), nullptr);
    const struct {
        int number;
        std::vector<int> commands; // -1 a separator
        int default_command;
    } rows[] = {
        {1, {802, 801, -1, 803, 811, 804, 810, -1, 4, 5, 6, 7, -1, 809, 806}, 801},
        {2, {902, 901, -1, 903, 906, 907, -1, 4, 5, 6, 7, -1, 905}, 901},
        {3, {4102, 4101, -1, 4103, 4106, -1, 4, 5, 6, 7, -1, 4105}, 4101},
        {4, {4502, 4501, -1, 4503, 4506, -1, 4, 5, 6, 7, -1, 4505}, 4501},
        {5, {7902, 7901, -1, 7903, 7906, -1, 4, 5, 6, 7, -1, 7905, 7911}, 7901},
    };
    for (const auto &r : rows) {
        CDeviceGeneric *device = FindDevice(s.site, r.number, false);
        ASSERT_NE(device, nullptr);
        std::vector<int> commands;
        int default_command = 0;
        for (const site_command_row_t *row = device->GetCommandTable(); row->command != -1;
             ++row) {
            commands.push_back(row->command == 0 ? -1 : row->command);
            if (row->is_default)
                default_command = row->command;
        }
        EXPECT_EQ(commands, r.commands) << r.number;
        EXPECT_EQ(default_command, r.default_command) << r.number;
    }
    const site_command_row_t *zt432 = FindDevice(s.site, 1, false)->GetCommandTable();
    EXPECT_EQ(vqxw::load_string(zt432[3].caption_id).toStdString(), "Konfiguracja");
    EXPECT_EQ(vqxw::load_string(zt432[6].caption_id).toStdString(), "Kalibracja");
    EXPECT_EQ(zt432[3].icon, 314);
    DeviceUnregisterZT432();
    DeviceUnregisterZT436();
}

// State OK greys the routines of a device that does not communicate; a dialog slot that is
// empty greys its command; views need their templates; the ZT952 test needs the value at 56.
TEST(ZtNetDevices, Enabling)
{
    net_slots restore;
    device_test::offline_site<'N'> s(
        {{1, "ZT432"}, {2, "ZT434"}, {3, "ZT436"}, {4, "ZT826"}, {5, "ZT952"}});
    CDeviceZT432 zt432(s.library[1], &s.site);
    CDeviceZT434 zt434(s.library[2], &s.site);
    CDeviceZT436 zt436(s.library[3], &s.site);
    CDeviceZT826 zt826(s.library[4], &s.site);
    CDeviceZT952 zt952(s.library[5], &s.site);
    vqxs_zt952_fields_t fields{};
    fields.value56 = 1;
    auto records = [&](int32_t state) {
        device_test::record_at(s.library[1], zt432_record(), 6, state);
        device_test::record_at(s.library[2], zt434_data_t{}, 2, state);
        device_test::record_at(s.library[3], zt436_data_t{}, 2, state);
        device_test::record_at(s.library[4], zt826_data_t{}, 1, state);
        device_test::record_at(s.library[5], fields, 3, state);
    };
    const struct {
        CDeviceGeneric *device;
        std::vector<int> routines; // state OK and their slots
    } devices[] = {
        {&zt432, {803, 804, 806, 809, 810, 811}},
        {&zt434, {903, 905, 907}},
        {&zt436, {4103, 4105}},
        {&zt826, {4503, 4505}},
        {&zt952, {7903, 7905}},
    };
    records(0);
    // Without dialogs: the routines with a dialog are greyed, the others enabled.
    for (const auto &d : devices) {
        for (int command : d.routines) {
            const bool needs_dialog = command % 100 == 3 || command == 810 || command == 811 ||
                                      command == 907;
            EXPECT_EQ(d.device->IsCommandEnabled(command, 0), !needs_dialog) << command;
        }
        // The views have no templates in this site.
        const int base = d.routines[0] - d.routines[0] % 100;
        EXPECT_FALSE(d.device->IsCommandEnabled(base + 1, 0));
        EXPECT_FALSE(d.device->IsCommandEnabled(base + 2, 0));
    }
    zt432_config_dialog.set([](QWidget *, zt432_config_form_t &) { return true; });
    zt432_alarms_dialog.set([](QWidget *, zt432_alarms_form_t &) { return true; });
    zt432_cal_dialog.set([](QWidget *, CDeviceZT432 &, zt432_cal_form_t &) { return true; });
    zt434_config_dialog.set([](QWidget *, zt434_config_form_t &) { return true; });
    zt434_cal_dialog.set([](QWidget *, CDeviceZT434 &, zt434_cal_form_t &) { return true; });
    zt436_config_dialog.set([](QWidget *, zt436_config_form_t &) { return true; });
    zt826_config_dialog.set([](QWidget *, zt826_config_form_t &) { return true; });
    zt952_settings_dialog.set([](QWidget *, zt952_settings_form_t &) { return true; });
    zt952_test_dialog.set([](QWidget *, CDeviceZT952 &, zt952_test_form_t &) { return true; });
    device_log_settings_dialog.set([](QWidget *, device_log_settings_form_t &) { return true; });
    for (const auto &d : devices)
        for (int command : d.routines)
            EXPECT_TRUE(d.device->IsCommandEnabled(command, 0)) << command;
    // The logging settings are enabled whatever the state.
    for (int command : {906, 4106, 4506, 7906})
        EXPECT_TRUE(command < 1000   ? zt434.IsCommandEnabled(command, 0)
                    : command < 4500 ? zt436.IsCommandEnabled(command, 0)
                    : command < 7900 ? zt826.IsCommandEnabled(command, 0)
                                     : zt952.IsCommandEnabled(command, 0))
            << command;
    // The ZT952 test: greyed below 2 at 56.
    EXPECT_FALSE(zt952.IsCommandEnabled(ZT952_CMD_TEST, 0));
    fields.value56 = 2;
    records(0);
    EXPECT_TRUE(zt952.IsCommandEnabled(ZT952_CMD_TEST, 0));
    // A device that does not communicate: every routine greyed, the logging settings not.
    records(3);
    for (const auto &d : devices)
        for (int command : d.routines)
            EXPECT_FALSE(d.device->IsCommandEnabled(command, 0)) << command;
    EXPECT_FALSE(zt952.IsCommandEnabled(ZT952_CMD_TEST, 0));
    EXPECT_TRUE(zt436.IsCommandEnabled(ZT436_CMD_LOGGING, 0));
}

// The ZT432's configuration routine by record format: what is read before the sheet, what
// the sheet is given, the 228-byte record written (change flags, the Ethernet bytes, the port
// codes, the names and units), the scaling written after the accepted configuration only when
// it changed, the password fields, the refused password (1317, nothing else written, the
// command failed) and Cancel (nothing written).
TEST(ZtNetDevices, ZT432ConfigurationByFormat)
{
    net_slots restore;
    struct config_case {
        const char *what;
        int version;
        int ethernet;      // the index the sheet chooses
        bool edit_name;    // the sheet changes the name of input 2
        bool edit_unit;    // the sheet changes the unit of input 4
        bool edit_scaling; // the sheet changes input 1's coefficient A
        bool set_new;      // "Ustaw nowe hasło"
        bool empty_name;   // the device has no name for input 2
        uint8_t reply;     // the device's answer
        std::vector<int> functions;
        uint8_t eth_byte, change_flags;
    };
    const config_case cases[] = {
        {"format 3: no names, no scaling", 3, 2, false, false, false, false, false, 1, {7}, 5,
         1},
        {"format 6, units changed", 6, 3, false, true, false, true, false, 1, {18, 19, 14, 7}, 3,
         5},
        {"format 6, names changed", 6, 4, true, false, false, false, false, 1, {18, 19, 14, 7},
         7, 3},
        // The name shown in place of the empty one goes back empty: no names changed.
        {"format 6, empty name shown", 6, 0, false, false, false, false, true, 1,
         {18, 19, 14, 7}, 0, 1},
        // Edited, it is written.
        {"format 6, empty name edited", 6, 0, true, false, false, false, true, 1,
         {18, 19, 14, 7}, 0, 3},
        {"format 6, scaling only", 6, 1, false, false, true, false, false, 1,
         {18, 19, 14, 7, 15}, 1, 1},
        {"format 5, names not compared", 5, 0, true, true, false, false, false, 1, {14, 7}, 0,
         1},
        // The scaling changed, but the refused configuration stops the command.
        {"refused password", 4, 0, false, false, true, false, false, 0, {14, 7}, 0, 1},
    };
    for (const config_case &c : cases) {
        SCOPED_TRACE(c.what);
        device_test::offline_site<'N'> s({{1, "ZT432"}});
        device_test::scripted<CDeviceZT432> device(s.library[1], &s.site);
        device_test::record_at(s.library[1], [&] {
            zt432_data_t d = zt432_record();
            d.head.version = static_cast<uint8_t>(c.version);
            return d;
        }(), c.version);
        zt432_names_t names{}, units{};
        for (int i = 0; i < ZT432_INPUTS; ++i)
            names.text[i][0] = static_cast<char>('A' + i);
        std::strcpy(names.text[0], "Temp");
        if (c.empty_name)
            names.text[1][0] = 0; // the device's input name stands in
        std::strcpy(units.text[3], "%RH");
        units.text[3][7] = 'x'; // after the text's zero: not part of it
        zt432_scaling_record_t scaling{};
        scaling.entry[0] = {10, -20, 1, 0};
        device.replies[VQXC_ZT432_FUNC_NAMES] = device_test::reply(names);
        device.replies[VQXC_ZT432_FUNC_UNITS] = device_test::reply(units);
        device.replies[VQXC_ZT432_FUNC_GET_SCALING] = device_test::reply(scaling);
        device.replies[VQXC_ZT432_FUNC_CONFIG] = device_test::reply(c.reply);
        std::vector<zt432_config_form_t> seen;
        bool ok = true;
        zt432_config_dialog.set([&](QWidget *, zt432_config_form_t &f) {
            seen.push_back(f);
            f.password.password = QStringLiteral("tajne123XYZ"); // cut to 8
            f.password.set_new_password = c.set_new;
            f.password.new_password = QStringLiteral("nowe");
            f.ethernet = c.ethernet;
            if (c.edit_name)
                f.input_name[1] = QStringLiteral("Wilg");
            if (c.edit_unit)
                f.input_unit[3] = QStringLiteral("%");
            if (c.edit_scaling)
                f.scaling.entry[0].coef_a = 11;
            return ok;
        });
        vqxw::message_box_script boxes;
        EXPECT_EQ(device.EditConfig(), c.reply == 1) << device_test::boxes(boxes);
        EXPECT_EQ(device.functions(), c.functions);
        ASSERT_EQ(seen.size(), 1u);
        const zt432_config_form_t &f = seen[0];
        EXPECT_EQ(f.version, c.version);
        EXPECT_EQ(f.scaling_page, c.version > 3);
        EXPECT_EQ(f.above_3, c.version > 3);
        EXPECT_TRUE(f.above_1);
        EXPECT_TRUE(f.password.protected_by_password);
        EXPECT_EQ(f.ethernet, 0);
        EXPECT_EQ(f.ip_config, 2);
        EXPECT_EQ(f.address[0], 0xC0A80714u);
        EXPECT_EQ(f.address[1], 0xFFFFFF00u);
        EXPECT_EQ(f.port[0], 1); // 0x83
        EXPECT_EQ(f.port[1], 16);
        EXPECT_EQ(f.input_type[2], 1);
        EXPECT_EQ(f.name.toStdString(), "HALA-A");
        EXPECT_EQ(f.log_period, 60);
        EXPECT_EQ(f.log_mode, c.version >= 4 ? 2 : 0); // from format 4
        if (c.version >= 6) {
            EXPECT_EQ(f.input_name[0].toStdString(), "Temp");
            EXPECT_EQ(f.input_name[1].toStdString(),
                      c.empty_name ? s.library[1]->get_input_name(2) : "B");
            EXPECT_EQ(f.input_unit[3].toStdString(), "%RH");
        } else {
            EXPECT_TRUE(f.input_name[0].isEmpty());
        }
        const device_test::call *call = device.last(VQXC_ZT432_FUNC_CONFIG);
        ASSERT_NE(call, nullptr);
        const auto w = call->as<zt432_config_write_t>();
        EXPECT_EQ(net_text(w.current_password, 9), "tajne123");
        EXPECT_EQ(net_text(w.new_password, 9), c.set_new ? "nowe" : "tajne123");
        EXPECT_EQ(w.current_password[8], 0);
        EXPECT_EQ(w.eth_mode, c.eth_byte);
        EXPECT_EQ(w.ip_mode, 2);
        EXPECT_EQ(w.ip[0], 192);
        EXPECT_EQ(w.ip[3], 20);
        EXPECT_EQ(w.mask[3], 0);
        EXPECT_EQ(w.modbus_address, 12);
        EXPECT_EQ(w.port1_mode, 3);
        EXPECT_EQ(w.port2_mode, 18);
        // The MAC address and the ports' options go back as the record has them.
        EXPECT_EQ(w.mac[0], 0x00);
        EXPECT_EQ(w.mac[2], 0xC2);
        EXPECT_EQ(w.mac[5], 0x56);
        EXPECT_EQ(w.port1_option, 0x21);
        EXPECT_EQ(w.port2_option, 0x42);
        EXPECT_EQ(w.input_type[2], 1);
        EXPECT_EQ(w.log_period, 60);
        EXPECT_EQ(net_text(w.name, 17), "HALA-A");
        EXPECT_EQ(w.reserved16, 0xBEEF);
        EXPECT_EQ(w.log_mode, c.version >= 4 ? 2 : 0);
        EXPECT_EQ(w.change_flags, c.change_flags);
        if (c.version >= 6) {
            EXPECT_EQ(net_text(w.input_name[1], 9),
                      c.edit_name ? "Wilg" : c.empty_name ? "" : "B");
        }
        if (c.edit_scaling && c.reply == 1) {
            const device_test::call *sc = device.last(VQXC_ZT432_FUNC_SET_SCALING);
            ASSERT_NE(sc, nullptr);
            EXPECT_EQ(sc->as<zt432_scaling_record_t>().entry[0].coef_a, 11);
            EXPECT_EQ(sc->as<zt432_scaling_record_t>().entry[0].coef_b, -20);
        }
        if (c.reply == 0) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Podane hasło jest nieprawidłowe !");
        } else {
            EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        }
        // Cancel reads again and writes nothing.
        ok = false;
        device.sent.clear();
        EXPECT_FALSE(device.EditConfig());
        for (int function : device.functions())
            EXPECT_TRUE(function != VQXC_ZT432_FUNC_CONFIG &&
                        function != VQXC_ZT432_FUNC_SET_SCALING)
                << function;
    }
}

// A failed configuration write sends no scaling; a failed scaling write after it fails the
// command; a failed names read opens no sheet.
TEST(ZtNetDevices, ZT432ConfigurationStopsAtAFailure)
{
    net_slots restore;
    device_test::offline_site<'N'> s({{1, "ZT432"}});
    device_test::scripted<CDeviceZT432> device(s.library[1], &s.site);
    zt432_data_t d = zt432_record();
    d.head.version = 6;
    device_test::record_at(s.library[1], d, 6);
    int runs = 0;
    zt432_config_dialog.set([&](QWidget *, zt432_config_form_t &f) {
        ++runs;
        f.scaling.entry[3].coef_b = 99;
        return true;
    });
    device.replies[VQXC_ZT432_FUNC_NAMES] = device_test::reply(zt432_names_t{});
    device.replies[VQXC_ZT432_FUNC_UNITS] = device_test::reply(zt432_names_t{});
    device.replies[VQXC_ZT432_FUNC_GET_SCALING] = device_test::reply(zt432_scaling_record_t{});
    device.replies[VQXC_ZT432_FUNC_CONFIG] = [](CDeviceRequest *) { return false; };
    EXPECT_FALSE(device.EditConfig());
    EXPECT_EQ(device.functions(), (std::vector<int>{18, 19, 14, 7}));
    device.sent.clear();
    device.replies[VQXC_ZT432_FUNC_CONFIG] = device_test::reply(uint8_t{1});
    device.replies[VQXC_ZT432_FUNC_SET_SCALING] = [](CDeviceRequest *) { return false; };
    EXPECT_FALSE(device.EditConfig());
    EXPECT_EQ(device.functions(), (std::vector<int>{18, 19, 14, 7, 15}));
    device.sent.clear();
    device.replies[VQXC_ZT432_FUNC_UNITS] = [](CDeviceRequest *) { return false; };
    EXPECT_FALSE(device.EditConfig());
    EXPECT_EQ(device.functions(), (std::vector<int>{18, 19}));
    EXPECT_EQ(runs, 2);
}

// The alarms need format 4 (below: the firmware message, nothing sent, done); the alarm and
// calibration dialogs get the inputs of the record and write what they edited.
TEST(ZtNetDevices, ZT432AlarmsAndCalibration)
{
    net_slots restore;
    device_test::offline_site<'N'> s({{1, "ZT432"}});
    device_test::scripted<CDeviceZT432> device(s.library[1], &s.site);
    zt432_data_t d = zt432_record();
    d.head.version = 3;
    device_test::record_at(s.library[1], d, 3);
    zt432_alarm_t alarms{};
    alarms.entry[15] = {1, 3, 0, 2, -50, 300, 10};
    device.replies[VQXC_ZT432_FUNC_GET_ALARMS] = device_test::reply(alarms);
    std::vector<zt432_alarms_form_t> seen;
    zt432_alarms_dialog.set([&](QWidget *, zt432_alarms_form_t &f) {
        seen.push_back(f);
        f.alarms.entry[15].high = 400;
        return true;
    });
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(device.EditAlarms());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                  "Wymagany jest firmware ZT-432 w wersji >= 1.3.x");
        EXPECT_TRUE(device.sent.empty());
        EXPECT_TRUE(seen.empty());
    }
    d.head.version = 4;
    device_test::record_at(s.library[1], d, 4);
    EXPECT_TRUE(device.EditAlarms());
    EXPECT_EQ(device.functions(), (std::vector<int>{16, 17}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].alarms.entry[15].low, -50);
    EXPECT_EQ(seen[0].inputs[2].kind, 1);
    EXPECT_EQ(device.last(17)->as<zt432_alarm_t>().entry[15].high, 400);

    zt432_cal_t cal{};
    cal.entry[2] = {5, 6, 7, 8};
    device.replies[VQXC_ZT432_FUNC_GET_CAL] = device_test::reply(cal);
    bool ok = true;
    zt432_cal_dialog.set([&](QWidget *, CDeviceZT432 &, zt432_cal_form_t &f) {
        EXPECT_TRUE(f.voltage_input[2]);
        EXPECT_FALSE(f.voltage_input[0]);
        EXPECT_EQ(f.cal.entry[2].cal_i, 7);
        f.cal.entry[2].offset = -3;
        return ok;
    });
    device.sent.clear();
    EXPECT_TRUE(device.Calibrate());
    EXPECT_EQ(device.functions(), (std::vector<int>{10, 11}));
    EXPECT_EQ(device.last(11)->as<zt432_cal_t>().entry[2].offset, -3);
    ok = false;
    device.sent.clear();
    EXPECT_FALSE(device.Calibrate());
    EXPECT_EQ(device.functions(), (std::vector<int>{10}));
}

// The clock with the record's synchronisation flag; the erase after its question (No sends
// nothing); firmware from the chosen file as it is.
TEST(ZtNetDevices, ZT432ClockEraseAndFirmware)
{
    net_slots restore;
    device_test::offline_site<'N'> s({{1, "ZT432"}});
    device_test::scripted<CDeviceZT432> device(s.library[1], &s.site);
    zt432_data_t d = zt432_record();
    d.head.version = 4;
    device_test::record_at(s.library[1], d, 4);
    {
        vqxw::message_box_script boxes({vqxw::IDNO, vqxw::IDYES});
        EXPECT_FALSE(device.EraseMemory());
        EXPECT_TRUE(device.sent.empty());
        EXPECT_TRUE(device.EraseMemory());
        EXPECT_EQ(device.functions(), (std::vector<int>{6}));
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                  "NZT432: skasowanie pamięci rejestracji spowoduje nieodwracalną utratę danych "
                  "z pamięci koncentratora.\n\nCzy skasować pamięć rejestracji ?");
    }
    {
        device.sent.clear();
        vqxw::message_box_script boxes({vqxw::IDYES});
        EXPECT_TRUE(device.SetClock());
        EXPECT_EQ(device.functions(), (std::vector<int>{8}));
        EXPECT_NEAR(double(device.sent[0].as<uint32_t>()), double(time(nullptr)), 60.0);
    }
    {
        net_firmware_file file("zt432-firmware-", "zt432.fw", std::string("FW\0\x01", 4));
        device.sent.clear();
        EXPECT_EQ(device.ExecuteCommand(ZT432_CMD_FIRMWARE, 0, 0), 1);
    }
    ASSERT_EQ(device.functions(), (std::vector<int>{2}));
    EXPECT_EQ(device.sent[0].request, std::string("FW\0\x01", 4));
}

// Firmware from the chosen file: as it is through function 2 for the ZT434, ZT436 and ZT826,
// behind its 4-byte length (most significant first) for the ZT952.
TEST(ZtNetDevices, FirmwareOfEachModel)
{
    net_slots restore;
    device_test::offline_site<'N'> s({{1, "ZT434"}, {2, "ZT436"}, {3, "ZT826"}, {4, "ZT952"}});
    device_test::scripted<CDeviceZT434> zt434(s.library[1], &s.site);
    device_test::scripted<CDeviceZT436> zt436(s.library[2], &s.site);
    device_test::scripted<CDeviceZT826> zt826(s.library[3], &s.site);
    device_test::scripted<CDeviceZT952> zt952(s.library[4], &s.site);
    device_test::record_at(s.library[1], zt434_data_t{}, 2);
    device_test::record_at(s.library[2], zt436_data_t{}, 2);
    device_test::record_at(s.library[3], zt826_data_t{}, 1);
    device_test::record_at(s.library[4], vqxs_zt952_fields_t{}, 3);
    const std::string plain("\x01\x02\x03", 3), sized("\0\0\0\x03\x01\x02\x03", 7);
    {
        net_firmware_file file("ztnet-firmware-", "image.fw", plain);
        EXPECT_EQ(zt434.ExecuteCommand(ZT434_CMD_FIRMWARE, 0, 0), 1);
        EXPECT_EQ(zt436.ExecuteCommand(ZT436_CMD_FIRMWARE, 0, 0), 1);
        EXPECT_EQ(zt826.ExecuteCommand(ZT826_CMD_FIRMWARE, 0, 0), 1);
        EXPECT_EQ(zt952.ExecuteCommand(ZT952_CMD_FIRMWARE, 0, 0), 1);
    }
    for (const auto *sent : {&zt434.sent, &zt436.sent, &zt826.sent}) {
        ASSERT_EQ(sent->size(), 1u);
        EXPECT_EQ((*sent)[0].function, 2);
        EXPECT_EQ((*sent)[0].request, plain);
    }
    ASSERT_EQ(zt952.sent.size(), 1u);
    EXPECT_EQ(zt952.sent[0].function, 2);
    EXPECT_EQ(zt952.sent[0].request, sized);
}

// The ZT434's 64-byte record: the port codes by index (5 shown as off and written as 0), the
// Ethernet bytes, the new password only with its box, the refused password.
TEST(ZtNetDevices, ZT434Configuration)
{
    net_slots restore;
    device_test::offline_site<'N'> s({{1, "ZT434"}});
    device_test::scripted<CDeviceZT434> device(s.library[1], &s.site);
    zt434_data_t d{};
    d.head.version = 2;
    d.eth_mode = 7;
    d.ip_mode = 1;
    d.port1_mode = 5;
    d.port2_mode = 4;
    d.modbus_address = 3;
    d.port2_option = 7;
    d.mac[5] = 0x99;
    const uint8_t peer[4] = {10, 0, 0, 9};
    std::memcpy(d.peer, peer, 4);
    std::strcpy(d.name, "PRZETWORNIK");
    device_test::record_at(s.library[1], d, 2);
    std::vector<zt434_config_form_t> seen;
    bool ok = true;
    uint8_t reply = 1;
    zt434_config_dialog.set([&](QWidget *, zt434_config_form_t &f) {
        seen.push_back(f);
        f.password.password = QStringLiteral("abc");
        f.password.set_new_password = seen.size() == 2;
        f.password.new_password = QStringLiteral("xyz");
        f.port[1] = 1;
        f.ethernet = 2;
        f.name = QStringLiteral("NOWA-NAZWA-DLUGA-1234");
        return ok;
    });
    device.replies[VQXC_ZT434_FUNC_CONFIG] = [&](CDeviceRequest *r) {
        return device_test::reply(reply)(r);
    };
    vqxw::message_box_script boxes;
    EXPECT_TRUE(device.EditConfig());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].ethernet, 4);
    EXPECT_EQ(seen[0].ip_config, 1);
    EXPECT_EQ(seen[0].port[0], 0);
    EXPECT_EQ(seen[0].port[1], 2);
    EXPECT_EQ(seen[0].address[3], 0x0A000009u);
    EXPECT_TRUE(seen[0].above_1);
    EXPECT_EQ(seen[0].name.toStdString(), "PRZETWORNIK");
    ASSERT_EQ(device.functions(), (std::vector<int>{4}));
    auto w = device.sent[0].as<zt434_config_write_t>();
    EXPECT_EQ(net_text(w.current_password, 9), "abc");
    EXPECT_EQ(net_text(w.new_password, 9), "abc");
    EXPECT_EQ(w.eth_mode, 5);
    EXPECT_EQ(w.ip_mode, 1);
    EXPECT_EQ(w.port1_mode, 0);
    EXPECT_EQ(w.port2_mode, 3);
    EXPECT_EQ(w.modbus_address, 3);
    EXPECT_EQ(w.port2_option, 7);
    EXPECT_EQ(w.mac[5], 0x99);
    EXPECT_EQ(w.peer[0], 10);
    EXPECT_EQ(w.peer[3], 9);
    EXPECT_EQ(net_text(w.name, 17), "NOWA-NAZWA-DLUGA");
    EXPECT_TRUE(boxes.boxes().empty());
    reply = 0;
    EXPECT_TRUE(device.EditConfig());
    w = device.sent[1].as<zt434_config_write_t>();
    EXPECT_EQ(net_text(w.new_password, 9), "xyz");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Podane hasło jest nieprawidłowe !");
    ok = false;
    EXPECT_FALSE(device.EditConfig());
    EXPECT_EQ(device.sent.size(), 2u);
}

// The blocks' named fields lie at the offsets the devices use.
TEST(ZtNetDevices, BlockOffsets)
{
    const struct {
        const char *field;
        size_t offset, expected;
    } rows[] = {
        {"zt436 data protocol", offsetof(zt436_data_t, protocol), 32},
        {"zt436 data password", offsetof(zt436_data_t, password_set), 36},
        {"zt436 data name", offsetof(zt436_data_t, name), 37},
        {"zt436 data input names", offsetof(zt436_data_t, input_name), 69},
        {"zt436 data ethernet", offsetof(zt436_data_t, eth_mode), 137},
        {"zt436 data ip mode", offsetof(zt436_data_t, ip_mode), 138},
        {"zt436 data address", offsetof(zt436_data_t, ip), 140},
        {"zt436 data mask", offsetof(zt436_data_t, mask), 144},
        {"zt436 data gateway", offsetof(zt436_data_t, gateway), 148},
        {"zt436 data inputs", offsetof(zt436_data_t, inputs), 428},
        {"zt436 data input 1", offsetof(zt436_data_t, inputs) + sizeof(zt432_input_t), 468},
        {"zt436 data log mode", offsetof(zt436_data_t, log_auto), 588},
        {"zt436 data log state", offsetof(zt436_data_t, log_read_progress), 590},
        {"zt436 config password", offsetof(zt436_config_write_t, password), 0},
        {"zt436 config new password", offsetof(zt436_config_write_t, new_password), 16},
        {"zt436 config name", offsetof(zt436_config_write_t, name), 32},
        {"zt436 config kinds", offsetof(zt436_config_write_t, kinds), 64},
        {"zt436 config input names", offsetof(zt436_config_write_t, input_name), 68},
        {"zt436 config ethernet", offsetof(zt436_config_write_t, eth_mode), 132},
        {"zt436 config ip mode", offsetof(zt436_config_write_t, ip_mode), 133},
        {"zt436 config address", offsetof(zt436_config_write_t, ip), 136},
        {"zt436 config mask", offsetof(zt436_config_write_t, mask), 140},
        {"zt436 config gateway", offsetof(zt436_config_write_t, gateway), 144},
        {"zt436 config size", sizeof(zt436_config_write_t), 148},
        {"zt826 data target", offsetof(zt826_data_t, target), 42},
        {"zt826 data password", offsetof(zt826_data_t, password_set), 48},
        {"zt826 settings password", offsetof(zt826_settings_t, password), 0},
        {"zt826 settings new password", offsetof(zt826_settings_t, new_password), 32},
        {"zt826 settings name", offsetof(zt826_settings_t, name), 73},
        {"zt826 settings enable", offsetof(zt826_settings_t, enable), 105},
        {"zt826 settings input names", offsetof(zt826_settings_t, input_name), 110},
        {"zt826 settings ethernet", offsetof(zt826_settings_t, eth_mode), 190},
        {"zt826 settings ip mode", offsetof(zt826_settings_t, ip_mode), 191},
        {"zt826 settings addresses", offsetof(zt826_settings_t, address), 195},
        {"zt826 settings address 4", offsetof(zt826_settings_t, address) + 12, 207},
        {"zt826 settings sensor", offsetof(zt826_settings_t, sensor_type), 852},
        {"zt826 settings size", sizeof(zt826_settings_t), 856},
        {"zt952 data 28", offsetof(vqxs_zt952_fields_t, value28), 28},
        {"zt952 data 56", offsetof(vqxs_zt952_fields_t, value56), 56},
        {"zt952 data voltage", offsetof(vqxs_zt952_fields_t, voltage_level), 180},
        {"zt952 data current", offsetof(vqxs_zt952_fields_t, current_level), 182},
        {"zt952 settings production", offsetof(vqxs_zt952_settings_t, production_time), 0},
        {"zt952 settings voltage", offsetof(vqxs_zt952_settings_t, voltage_correction), 64},
        {"zt952 settings current", offsetof(vqxs_zt952_settings_t, current_correction), 72},
        {"zt952 settings size", sizeof(vqxs_zt952_settings_t), 80},
        {"zt952 test value", offsetof(vqxs_zt952_test_t, value16), 16},
    };
    for (const auto &r : rows)
        EXPECT_EQ(r.offset, r.expected) << r.field;
}

// The ZT436's 148-byte block from the current-data record and the sheet: texts cut to their
// widths and zero-filled, the type codes of the inputs, the addresses most significant first.
TEST(ZtNetDevices, ZT436Configuration)
{
    net_slots restore;
    device_test::offline_site<'N'> s({{1, "ZT436"}});
    device_test::scripted<CDeviceZT436> device(s.library[1], &s.site);
    zt436_data_t d{};
    d.protocol = 3;
    d.password_set = 1;
    std::strcpy(d.name, "MODUL-436");
    std::strcpy(d.input_name[2], "Temperatura");
    d.eth_mode = 3;
    d.ip_mode = 0;
    const uint8_t gateway[4] = {172, 16, 0, 1};
    std::memcpy(d.gateway, gateway, 4);
    for (int i = 0; i < ZT436_INPUTS; ++i)
        d.inputs[i].kind = static_cast<uint8_t>(3 + i);
    device_test::record_at(s.library[1], d, 2);
    device.replies[VQXC_ZT436_FUNC_CONFIG] = device_test::reply(uint8_t{1});
    std::vector<zt436_config_form_t> seen;
    bool ok = true;
    zt436_config_dialog.set([&](QWidget *, zt436_config_form_t &f) {
        seen.push_back(f);
        f.password.password = QStringLiteral("0123456789abcdefXYZ"); // cut to 15
        f.password.set_new_password = true;
        f.password.new_password = QStringLiteral("nowe");
        f.name = QString(40, QLatin1Char('n'));
        f.input_name[0] = QStringLiteral("Wejście pierwsze z długą nazwą");
        f.ethernet = 4;
        return ok;
    });
    vqxw::message_box_script boxes;
    EXPECT_TRUE(device.EditConfig());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].protocol, 3);
    EXPECT_TRUE(seen[0].password.protected_by_password);
    EXPECT_EQ(seen[0].ethernet, 3);
    EXPECT_EQ(seen[0].address[2], 0xAC100001u);
    EXPECT_EQ(seen[0].input_type[3], 6);
    EXPECT_EQ(seen[0].input_name[2].toStdString(), "Temperatura");
    EXPECT_EQ(seen[0].name.toStdString(), "MODUL-436");
    ASSERT_EQ(device.functions(), (std::vector<int>{6}));
    const std::string &b = device.sent[0].request;
    ASSERT_EQ(b.size(), 148u);
    EXPECT_EQ(b.substr(0, 16), std::string("0123456789abcde\0", 16));
    EXPECT_EQ(b.substr(16, 16), std::string("nowe") + std::string(12, '\0'));
    EXPECT_EQ(b.substr(32, 32), std::string(31, 'n') + '\0');
    EXPECT_EQ(b.substr(64, 4), std::string("\x03\x04\x05\x06", 4));
    // A name of more than 15 bytes ends before a character is cut in two.
    const std::string first = b.substr(68, 16);
    EXPECT_EQ(first.find('\0'), 15u);
    EXPECT_EQ(QString::fromUtf8(first.c_str()).toStdString(), "Wejście pierws");
    EXPECT_EQ(b.substr(68 + 32, 16), std::string("Temperatura") + std::string(5, '\0'));
    EXPECT_EQ(uint8_t(b[132]), 7);
    EXPECT_EQ(uint8_t(b[133]), 0);
    EXPECT_EQ(b.substr(144, 4), std::string("\xAC\x10\x00\x01", 4));
    ok = false;
    EXPECT_FALSE(device.EditConfig());
    EXPECT_EQ(device.sent.size(), 1u);
    EXPECT_TRUE(boxes.boxes().empty());
}

// The ZT826's 856-byte block: read with a cleared block, edited through its named fields and
// sent back with every byte the sheet does not edit as read; enable bytes by input number.
TEST(ZtNetDevices, ZT826ConfigurationKeepsWhatItDoesNotEdit)
{
    net_slots restore;
    device_test::offline_site<'N'> s({{1, "ZT826"}});
    device_test::scripted<CDeviceZT826> device(s.library[1], &s.site);
    zt826_data_t d{};
    d.target = 3;
    d.password_set = 1;
    device_test::record_at(s.library[1], d, 1);
    zt826_settings_t block{};
    auto *raw = reinterpret_cast<uint8_t *>(&block);
    for (size_t i = 0; i < sizeof block; ++i)
        raw[i] = static_cast<uint8_t>(i * 7 + 1);
    std::memset(block.password, 0, sizeof block.password);
    std::memset(block.new_password, 0, sizeof block.new_password);
    std::strcpy(block.name, "ANALIZATOR");
    for (int i = 0; i < VQXC_ZT826_INPUTS; ++i) {
        std::memset(block.input_name[i], 0, 16);
        std::strcpy(block.input_name[i], "kanal");
        block.enable[i] = static_cast<uint8_t>(i == 1 ? 0 : i + 1);
    }
    block.eth_mode = 1;
    block.ip_mode = 2;
    block.sensor_type = 1;
    std::vector<std::string> requests;
    device.replies[VQXC_ZT826_FUNC_READ_SETTINGS] = [&](CDeviceRequest *r) {
        requests.emplace_back(static_cast<const char *>(r->request), r->request_length);
        return device_test::reply(block)(r);
    };
    device.replies[VQXC_ZT826_FUNC_WRITE_SETTINGS] = device_test::reply(uint8_t{1});
    std::vector<zt826_config_form_t> seen;
    bool ok = true;
    zt826_config_dialog.set([&](QWidget *, zt826_config_form_t &f) {
        seen.push_back(f);
        f.password.password = QStringLiteral("haslo");
        f.input_active[1] = false;
        f.input_active[2] = true;
        f.input_active[4] = false;
        f.input_name[3] = QStringLiteral("0-10V");
        f.sensor_type = 2;
        return ok;
    });
    EXPECT_TRUE(device.EditConfig());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], std::string(856, '\0'));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, 3);
    EXPECT_TRUE(seen[0].password.protected_by_password);
    EXPECT_EQ(seen[0].ethernet, 1);
    EXPECT_EQ(seen[0].ip_config, 2);
    EXPECT_EQ(seen[0].name.toStdString(), "ANALIZATOR");
    EXPECT_FALSE(seen[0].input_active[1]);
    EXPECT_TRUE(seen[0].input_active[4]);
    EXPECT_EQ(seen[0].address[0], ZtNetAddress(block.address[0]));
    EXPECT_EQ(seen[0].sensor_type, 1u);
    const device_test::call *call = device.last(VQXC_ZT826_FUNC_WRITE_SETTINGS);
    ASSERT_NE(call, nullptr);
    const std::string &w = call->request;
    ASSERT_EQ(w.size(), 856u);
    const std::string before(reinterpret_cast<const char *>(&block), sizeof block);
    // The edited fields.
    EXPECT_EQ(w.substr(0, 6), std::string("haslo\0", 6));
    EXPECT_EQ(w.substr(32, 6), std::string("haslo\0", 6));
    EXPECT_EQ(std::string(w.data() + 105, 5), std::string("\x01\x00\x03\x04\x00", 5));
    EXPECT_EQ(w.substr(110 + 3 * 16, 16), std::string("0-10V") + std::string(11, '\0'));
    EXPECT_EQ(uint8_t(w[852]), 2);
    // Every other byte as read.
    const auto edited = [](size_t i) {
        return i < 64 || (i >= 73 && i < 190 + 2) || (i >= 195 && i < 211) || i >= 852;
    };
    size_t differing = 0;
    for (size_t i = 0; i < 856; ++i)
        if (!edited(i) && w[i] != before[i])
            ++differing;
    EXPECT_EQ(differing, 0u);
    // The addresses rewritten with the values they had are as read too; the name is
    // zero-filled after its text.
    EXPECT_EQ(w.substr(195, 16), before.substr(195, 16));
    EXPECT_EQ(w.substr(73, 11), std::string("ANALIZATOR\0", 11));
    ok = false;
    device.sent.clear();
    EXPECT_FALSE(device.EditConfig());
    EXPECT_EQ(device.functions(), (std::vector<int>{6}));
}

// The ZT952's output corrections: the cases of the rule (the half of the level added before
// the truncating division whatever the sign, 5 % the most, the least level of each output),
// a pair whose product overflows 32 bits, and clearing without looking at the level.
TEST(ZtNetDevices, ZT952OutputCalibration)
{
    const struct {
        bool current;
        uint16_t present, measured;
        bool ok;
        int16_t correction;
    } rows[] = {
        {true, 10000, 9900, true, 1000},
        {true, 10000, 10100, true, -999},
        {true, 10000, 9400, false, 0},
        {true, 10000, 10500, true, -4999},
        {true, 8999, 8999, false, 0},
        {false, 4499, 4499, false, 0},
        {false, 4500, 4500, true, 0},
        // (20000 - 62950) * 100000 wraps in 32 bits to a correction of -1.
        {true, 20000, 62950, false, 0},
        {true, 10000, 60000, false, 0},
        {true, 0xFFFE, 0, false, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << r.present << " " << r.measured);
        int16_t d = 12345;
        EXPECT_EQ(Zt952OutputCorrection(r.present, r.measured,
                                        r.current ? 9000 : 4500, &d),
                  r.ok);
        if (r.ok) {
            EXPECT_EQ(d, r.correction);
        }
    }

    net_slots restore;
    device_test::offline_site<'N'> s({{1, "ZT952"}});
    device_test::scripted<CDeviceZT952> device(s.library[1], &s.site);
    vqxs_zt952_fields_t fields{};
    fields.current_level = 10000;
    fields.voltage_level = 4499;
    device_test::record_at(s.library[1], fields, 3);
    vqxs_zt952_settings_t settings{};
    settings.production_time = 1700000000;
    settings.voltage_correction = 77;
    settings.current_correction = 55;
    std::memset(settings.bytes4, 0x5A, sizeof settings.bytes4);
    device.replies[4] = device_test::reply(settings);
    int16_t d = 0;
    EXPECT_TRUE(device.CalibrateCurrentOutput(9900, &d));
    EXPECT_EQ(d, 1000);
    ASSERT_EQ(device.functions(), (std::vector<int>{4, 5}));
    auto written = device.sent[1].as<vqxs_zt952_settings_t>();
    EXPECT_EQ(written.current_correction, 1000);
    EXPECT_EQ(written.voltage_correction, 77);
    EXPECT_EQ(written.production_time, 1700000000);
    EXPECT_EQ(written.bytes4[59], 0x5A);
    // Too large, too low a level, an overflowing pair: nothing asked, nothing written.
    device.sent.clear();
    EXPECT_FALSE(device.CalibrateCurrentOutput(9400, &d));
    EXPECT_FALSE(device.CalibrateVoltageOutput(4400, &d));
    fields.current_level = 20000;
    device_test::record_at(s.library[1], fields, 3);
    EXPECT_FALSE(device.CalibrateCurrentOutput(62950, &d));
    EXPECT_TRUE(device.sent.empty());
    // "Zeruj kalibrację": 0 written whatever the level.
    EXPECT_TRUE(device.CalibrateVoltageOutput(0xFFFF, &d));
    EXPECT_EQ(d, 0);
    written = device.sent[1].as<vqxs_zt952_settings_t>();
    EXPECT_EQ(written.voltage_correction, 0);
    EXPECT_EQ(written.current_correction, 55);
}

// The ZT952's settings: the dialog gets the values at 56 and 28; the production time is
// stamped only when not set and the user agrees; Cancel writes nothing. The test dialog gets
// the test record and needs the value at 56.
TEST(ZtNetDevices, ZT952SettingsAndTest)
{
    net_slots restore;
    device_test::offline_site<'N'> s({{1, "ZT952"}});
    device_test::scripted<CDeviceZT952> device(s.library[1], &s.site);
    vqxs_zt952_fields_t fields{};
    fields.value28 = 28;
    fields.value56 = 1;
    device_test::record_at(s.library[1], fields, 3);
    vqxs_zt952_settings_t settings{};
    settings.production_time = VQXS_ZT952_PRODUCTION_NOT_SET;
    device.replies[4] = [&](CDeviceRequest *r) { return device_test::reply(settings)(r); };
    std::vector<zt952_settings_form_t> seen;
    bool ok = true;
    zt952_settings_dialog.set([&](QWidget *, zt952_settings_form_t &f) {
        seen.push_back(f);
        f.settings.bytes4[0] = 9;
        return ok;
    });
    {
        vqxw::message_box_script boxes({vqxw::IDNO, vqxw::IDYES});
        EXPECT_TRUE(device.EditSettings());
        EXPECT_EQ(device.last(5)->as<vqxs_zt952_settings_t>().production_time, -1);
        EXPECT_EQ(device.last(5)->as<vqxs_zt952_settings_t>().bytes4[0], 9);
        EXPECT_TRUE(device.EditSettings());
        EXPECT_NEAR(double(device.last(5)->as<vqxs_zt952_settings_t>().production_time),
                    double(time(nullptr)), 60.0);
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                  "Czy ustawić czas produkcji urządzenia na czas bieżący?");
        settings.production_time = 1600000000;
        EXPECT_TRUE(device.EditSettings());
        EXPECT_EQ(boxes.boxes().size(), 2u); // not asked
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0].value28, 28u);
        EXPECT_EQ(seen[0].value56, 1u);
        ok = false;
        device.sent.clear();
        EXPECT_FALSE(device.EditSettings());
        EXPECT_EQ(device.functions(), (std::vector<int>{4}));
    }
    vqxs_zt952_test_t test{};
    test.outputs[3] = 1;
    test.value16 = 4242;
    device.replies[6] = device_test::reply(test);
    std::vector<zt952_test_form_t> tests;
    zt952_test_dialog.set([&](QWidget *, CDeviceZT952 &, zt952_test_form_t &f) {
        tests.push_back(f);
        return true;
    });
    device.sent.clear();
    EXPECT_EQ(device.RunTest(), 0); // 1 at 56
    EXPECT_TRUE(device.sent.empty());
    fields.value56 = 2;
    device_test::record_at(s.library[1], fields, 3);
    EXPECT_EQ(device.RunTest(), 1);
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].outputs[3], 1);
    EXPECT_EQ(tests[0].value16, 4242u);
}

// The logging memory of the ZT432, ZT436 and ZT826: the direct read when the mode byte is 0
// (an empty image shows 1354), the server's read asked for while its state word is not 1000,
// the cached data otherwise and for a device that does not communicate; a group header does
// nothing.
TEST(ZtNetDevices, LogMemoryDecisions)
{
    net_slots restore;
    device_test::offline_site<'N'> s({{1, "ZT432"}, {2, "ZT436"}, {3, "ZT826"}});
    device_test::scripted<CDeviceZT432> zt432(s.library[1], &s.site);
    device_test::scripted<CDeviceZT436> zt436(s.library[2], &s.site);
    device_test::scripted<CDeviceZT826> zt826(s.library[3], &s.site);
    device_test::opened_windows opened;
    struct memory_case {
        const char *what;
        uint8_t mode;
        uint16_t state_word;
        int32_t state;
        std::vector<int> functions;
        bool empty_message;
        size_t opened;
    };
    const memory_case cases[] = {
        {"direct", 0, 0xFFFF, 0, {1001}, true, 0},
        {"server reads, not done", 1, 500, 0, {1000}, false, 1},
        {"server reads, done", 1, 1000, 0, {}, false, 1},
        {"not communicating", 0, 0, 3, {}, false, 1},
    };
    auto record = [&](const memory_case &c) {
        zt432_data_t d4 = zt432_record();
        d4.head.version = 4;
        d4.head.log_auto = c.mode;
        d4.head.log_read_progress = c.state_word;
        device_test::record_at(s.library[1], d4, 4, c.state);
        zt436_data_t d6{};
        d6.log_auto = c.mode;
        d6.log_read_progress = c.state_word;
        device_test::record_at(s.library[2], d6, 2, c.state);
        zt826_data_t d8{};
        d8.log_auto = c.mode;
        d8.log_read_progress = c.state_word;
        device_test::record_at(s.library[3], d8, 1, c.state);
    };
    for (const memory_case &c : cases) {
        SCOPED_TRACE(c.what);
        record(c);
        for (CDeviceGeneric *device :
             std::initializer_list<CDeviceGeneric *>{&zt432, &zt436, &zt826}) {
            auto sent = [&]() -> std::vector<int> {
                if (device == &zt432)
                    return zt432.functions();
                if (device == &zt436)
                    return zt436.functions();
                return zt826.functions();
            };
            zt432.sent.clear();
            zt436.sent.clear();
            zt826.sent.clear();
            opened.clear();
            vqxw::message_box_script boxes;
            EXPECT_EQ(device->ExecuteCommand(DEVICE_CMD_GRAPH_24H, 0, 0), 1);
            EXPECT_EQ(sent(), c.functions) << device->GetName().toStdString();
            EXPECT_EQ(opened.size(), c.opened);
            if (!opened.empty()) {
                EXPECT_TRUE(opened[0].image_path.isEmpty());
                EXPECT_EQ(opened[0].kind, 1);
            }
            ASSERT_EQ(boxes.boxes().size(), c.empty_message ? 1u : 0u) << device_test::boxes(boxes);
            if (c.empty_message) {
                EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Pamieć rejestracji jest pusta");
            }
            // A group header: nothing.
            EXPECT_EQ(device->ExecuteCommand(DEVICE_CMD_GRAPH_24H, -1, 0), 1);
            EXPECT_EQ(sent(), c.functions);
        }
    }
    // The ZT434 and ZT952 have no logging memory: their logged data is the site's cached data,
    // nothing asked of the device; a group header does nothing.
    {
        device_test::offline_site<'N'> s2({{1, "ZT434"}, {2, "ZT952"}});
        device_test::scripted<CDeviceZT434> zt434(s2.library[1], &s2.site);
        device_test::scripted<CDeviceZT952> zt952(s2.library[2], &s2.site);
        device_test::record_at(s2.library[1], zt434_data_t{}, 2);
        device_test::record_at(s2.library[2], vqxs_zt952_fields_t{}, 3);
        const struct {
            int command, kind;
        } kinds[] = {{DEVICE_CMD_DATABASE, 0}, {DEVICE_CMD_GRAPH_24H, 1}, {DEVICE_CMD_REPORT_24H, 2}};
        for (CDeviceGeneric *device : std::initializer_list<CDeviceGeneric *>{&zt434, &zt952})
            for (const auto &k : kinds) {
                opened.clear();
                EXPECT_EQ(device->ExecuteCommand(k.command, 0, 0), 1);
                ASSERT_EQ(opened.size(), 1u);
                EXPECT_TRUE(opened[0].image_path.isEmpty());
                EXPECT_EQ(opened[0].kind, k.kind);
                if (k.command != DEVICE_CMD_DATABASE) { // the database has no groups
                    EXPECT_EQ(device->ExecuteCommand(k.command, -1, 0), 1);
                    EXPECT_EQ(opened.size(), 1u);
                }
            }
        EXPECT_TRUE(zt434.sent.empty());
        EXPECT_TRUE(zt952.sent.empty());
    }
    // The server's read failing ends with nothing opened.
    record(cases[1]);
    zt436.replies[1000] = [](CDeviceRequest *) { return false; };
    opened.clear();
    EXPECT_EQ(zt436.ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 0);
    EXPECT_TRUE(opened.empty());
}

// The texts the routines put into records: cut by bytes, never inside a character; the
// password fields; the Ethernet and port lists both ways.
TEST(ZtNetDevices, FieldHelpers)
{
    char field[9];
    ZtNetPutText(field, sizeof field, QStringLiteral("abcdefghij"), 8);
    EXPECT_EQ(std::string(field, 9), std::string("abcdefgh\0", 9));
    ZtNetPutText(field, sizeof field, QStringLiteral("zażółć"), 8);
    EXPECT_EQ(QString::fromUtf8(field).toStdString(), "zażół");
    ZtNetPutText(field, sizeof field, QString(), 8);
    EXPECT_EQ(std::string(field, 9), std::string(9, '\0'));
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(ZtNetEthernetIndex(ZtNetEthernetByte(i)), i);
    const uint8_t bytes[] = {0, 1, 5, 3, 7};
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(ZtNetEthernetByte(i), bytes[i]);
    EXPECT_EQ(ZtNetEthernetIndex(6), 0); // not fixed: auto
    EXPECT_EQ(Zt434PortIndex(5), 0);
    EXPECT_EQ(Zt434PortCode(Zt434PortIndex(3)), 3);
    EXPECT_EQ(Zt434PortCode(Zt434PortIndex(4)), 4);
    QString secret = QStringLiteral("tajne");
    ZtNetWipe(secret);
    EXPECT_TRUE(secret.isEmpty());
}
