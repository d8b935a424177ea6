// The ZT516 radio network's device class over a scripted device port: a site that is not
// connected, a library device whose record the test codes with the model's own codec, and a
// device object whose calls answer from a script (kept with their bytes as they go on the
// wire). Alarm table with absent loggers (bounded, dropped when back), command enabling by the
// selected logger, the selection rules, the golden requests of functions 1002, 1003 and the
// clearing and clock commands (nothing sent on No), remarks and routes.
#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

#include "device/device_factory.h"
#include "device/device_generic.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt516_device.h"
#include "ui/message_box.h"
#include "zt516_test_support.h"

namespace {

using zt516_test::network;
using scripted_zt516 = device_test::scripted<CDeviceZT516, device_test::script_mode::wire>;

// The wire of a u16 address request: its total length (6) and the address.
std::string zt516dev_address_wire(uint16_t address)
{
    return std::string("\x06\x00\x00\x00", 4) + char(address & 0xFF) + char(address >> 8);
}

std::vector<int> zt516dev_ids(const device_alarm_entry_t *table)
{
    std::vector<int> ids;
    for (; table->id != DEVICE_ALARM_END; ++table)
        ids.push_back(table->id);
    return ids;
}

TEST(Zt516Device, FactoryGivesTheClass)
{
    device_test::offline_site<> s({{1, "ZT516"}});
    s.parts.MenuOf(s.site)->CreateDevices();
    EXPECT_NE(dynamic_cast<CDeviceZT516 *>(FindDevice(s.site, 1, false)), nullptr);
}

TEST(Zt516Device, AlarmTableKeepsAbsentLoggersOnceAndDropsThemWhenBack)
{
    device_test::offline_site<> s({{1, "ZT516"}});
    CDeviceZT516 device(s.library[1], &s.site);
    // No data yet: only the end entry.
    EXPECT_TRUE(zt516dev_ids(device.GetAlarmTable()).empty());

    network net;
    net.add(5);
    net.add(9);
    net.send(s.library[1], 1);
    const device_alarm_entry_t *table = device.GetAlarmTable();
    ASSERT_EQ(zt516dev_ids(table), (std::vector<int>{5, 9}));
    EXPECT_EQ(table[0].caption, int(vqxw::IDS_ZT516_NO_LOGGER));
    EXPECT_EQ(table[0].argument, 5);
    EXPECT_EQ(CDeviceGeneric::GetAlarmEntryText(&table[0]), QStringLiteral("Nr 5: brak czujnika"));

    int param0 = 0, param1 = 1;
    const struct {
        const char *what;
        int id;
        int *param;
        bool found;
    } asks[] = {
        {"a listed logger", 9, &param0, true},
        {"a listed logger, another parameter", 9, &param1, false},
        {"an absent logger", 33, nullptr, false},
        {"the same absent logger again", 33, nullptr, false},
        {"no id: no search", 0, nullptr, false},
        {"a negative id: no search", -4, nullptr, false},
    };
    for (const auto &a : asks) {
        const device_alarm_entry_t *e = device.GetAlarmDescriptor(0, a.id, a.param);
        ASSERT_NE(e, nullptr) << a.what;
        EXPECT_EQ(e->id == a.id, a.found) << a.what;
    }
    // Asked for many times, each id is remembered once; it shows from the next revision on.
    for (int i = 0; i < 50; ++i)
        device.GetAlarmDescriptor(0, 33, nullptr);
    EXPECT_EQ(zt516dev_ids(device.GetAlarmTable()), (std::vector<int>{5, 9}));
    net.send(s.library[1], 2);
    // Logger 9 (asked with another parameter) is in the list: its one entry is the list's.
    EXPECT_EQ(zt516dev_ids(device.GetAlarmTable()), (std::vector<int>{5, 9, 33}));
    // Logger 33 comes back: the remembered one is gone for good.
    net.add(33);
    net.send(s.library[1], 3);
    EXPECT_EQ(zt516dev_ids(device.GetAlarmTable()), (std::vector<int>{5, 9, 33}));
    net.send(s.library[1], 4);
    EXPECT_EQ(zt516dev_ids(device.GetAlarmTable()), (std::vector<int>{5, 9, 33}));
    ASSERT_NE(device.GetAlarmDescriptor(2, 0, nullptr), nullptr);
    EXPECT_EQ(device.GetAlarmDescriptor(3, 0, nullptr), nullptr);
}

TEST(Zt516Device, SelectionRules)
{
    device_test::offline_site<> s({{1, "ZT516"}});
    scripted_zt516 device(s.library[1], &s.site);
    EXPECT_EQ(device.GetSelectedAddress(), 0);
    network net;
    net.add(7);
    net.send(s.library[1], 1);
    // The first logger becomes the selection; with one logger address 0 selects it.
    EXPECT_EQ(device.GetSelectedAddress(), 7);
    EXPECT_TRUE(device.SelectLogger(0, false, false));
    EXPECT_EQ(device.GetSelectedAddress(), 7);
    net.add(12);
    net.send(s.library[1], 2);
    EXPECT_TRUE(device.SelectLogger(12, false, false));
    EXPECT_EQ(device.GetSelectedAddress(), 12);
    EXPECT_TRUE(device.SelectLogger(0, false, false));
    EXPECT_EQ(device.GetSelectedAddress(), 12);
    // Forced to 0, the next ask takes the first logger again.
    EXPECT_TRUE(device.SelectLogger(0, true, false));
    EXPECT_EQ(device.GetSelectedAddress(), 7);
    EXPECT_TRUE(device.sent.empty());
}

// Functions 1002 and 1003 as they go on the wire; a failed 1002 changes nothing.
TEST(Zt516Device, CurrentLoggerAndPollNowRequests)
{
    device_test::offline_site<> s({{1, "ZT516"}});
    scripted_zt516 device(s.library[1], &s.site);
    network net;
    net.add(7);
    net.add(0x1234);
    net.send(s.library[1], 1);
    vqxw::message_box_script boxes;
    ASSERT_TRUE(device.SelectLogger(0x1234, true, true));
    ASSERT_TRUE(device.RefreshLoggerList());
    ASSERT_EQ(device.functions(), (std::vector<int>{1002, 1003}));
    EXPECT_EQ(device.sent[0].wire, zt516dev_address_wire(0x1234));
    EXPECT_TRUE(device.sent[1].wire.empty());
    EXPECT_EQ(device.GetSelectedAddress(), 0x1234);

    // The interface's settings (function 22, no request) as the reply codec reads them.
    device.replies[22] = device_test::reply(vqxc_radio_interface_settings_t{5, 0x0203, 2});
    vqxc_radio_interface_settings_t interface_settings{};
    ASSERT_TRUE(device.ReadInterfaceSettings(&interface_settings, nullptr));
    EXPECT_TRUE(device.sent.back().wire.empty());
    EXPECT_EQ(interface_settings.channel, 5);
    EXPECT_EQ(interface_settings.address, 0x0203);
    EXPECT_EQ(interface_settings.power, 2);

    device.replies[1002] = [](CDeviceRequest *) { return false; };
    EXPECT_FALSE(device.SelectLogger(7, true, true));
    EXPECT_EQ(device.GetSelectedAddress(), 0x1234);
    EXPECT_EQ(device.sent.back().wire, zt516dev_address_wire(7));
}

TEST(Zt516Device, CommandEnabling)
{
    device_test::offline_site<> s({{1, "ZT516"}});
    scripted_zt516 device(s.library[1], &s.site);
    struct row {
        const char *what;
        int16_t state;
        uint8_t version;
        uint8_t input;
        int32_t device_state;
        bool simulator, voltage, erase, finder, data;
    };
    const row rows[] = {
        {"answering, version 11, input", 1, 11, 1, 0, true, true, true, true, true},
        {"answering, version 10", 1, 10, 0, 0, false, false, true, true, true},
        {"not heard yet", 2, 11, 1, 0, false, false, false, true, true},
        {"device not working", 1, 10, 1, 3, true, true, true, false, true},
    };
    zt516_dialogs_t dialogs;
    const auto run = [](CDeviceZT516 &) { return 1; };
    dialogs.simulator = dialogs.voltage = dialogs.finder = run;
    Zt516SetDialogs(dialogs);
    uint32_t revision = 1;
    for (const row &r : rows) {
        network net;
        uint8_t *l = net.add(4, r.state);
        l[ZT516_L_VERSION] = r.version;
        l[ZT516_L_HAS_IN] = r.input;
        net.send(s.library[1], revision++);
        // A state other than working keeps the record the device last had.
        if (r.device_state != 0)
            net.send(s.library[1], revision++, r.device_state);
        EXPECT_EQ(device.IsCommandEnabled(ZT516_CMD_SIMULATOR, 0), r.simulator) << r.what;
        EXPECT_EQ(device.IsCommandEnabled(ZT516_CMD_VOLTAGE, 0), r.voltage) << r.what;
        EXPECT_EQ(device.IsCommandEnabled(ZT516_CMD_ERASE, 0), r.erase) << r.what;
        EXPECT_EQ(device.IsCommandEnabled(ZT516_CMD_SET_CLOCK, 0), r.erase) << r.what;
        EXPECT_EQ(device.IsCommandEnabled(ZT516_CMD_FINDER, 0), r.finder) << r.what;
        EXPECT_EQ(device.IsCommandEnabled(ZT516_CMD_DATA, 0), r.data) << r.what;
    }
    // A dialog command waits for its dialog: disabled and doing nothing while unset.
    Zt516SetDialogs({});
    for (int command : {ZT516_CMD_FINDER, ZT516_CMD_SETTINGS, ZT516_CMD_INTERFACE,
                        ZT516_CMD_BROADCAST, ZT516_CMD_VOLTAGE}) {
        EXPECT_FALSE(device.IsCommandEnabled(command, 0)) << command;
        EXPECT_EQ(device.ExecuteCommand(command, 0, 0), 0) << command;
    }
    EXPECT_TRUE(device.sent.empty());
    // The communication settings wait for the framework's dialog; the comment for the site's.
    network working;
    working.add(4);
    working.send(s.library[1], revision++);
    EXPECT_FALSE(device.IsCommandEnabled(ZT516_CMD_COMM, 0));
    EXPECT_FALSE(device.IsCommandEnabled(DEVICE_CMD_ADD_COMMENT, 0));
    device_comm_settings_dialog.set([](QWidget *, device_comm_settings_form_t &) { return false; });
    EXPECT_TRUE(device.IsCommandEnabled(ZT516_CMD_COMM, 0));
    // Cancel: read with function 100, nothing written.
    device.replies[DEVICE_FN_COMM_READ] = device_test::reply(vqxs_device_comm_settings_t{});
    EXPECT_EQ(device.ExecuteCommand(ZT516_CMD_COMM, 0, 0), 0);
    EXPECT_EQ(device.functions(), (std::vector<int>{DEVICE_FN_COMM_READ}));
    device_comm_settings_dialog.clear();
    device.sent.clear();
    // The table: the data command first and default, 3617 reached only by its number.
    const site_command_row_t *table = device.GetCommandTable();
    EXPECT_EQ(table[0].command, ZT516_CMD_DATA);
    EXPECT_EQ(table[0].is_default, 1);
    int rows_count = 0;
    for (const site_command_row_t *r = table; r->command != SITE_COMMAND_TABLE_END; ++r) {
        EXPECT_NE(r->command, ZT516_CMD_BROADCAST);
        ++rows_count;
    }
    EXPECT_EQ(rows_count, 26);
}

// The clearing commands and the clock: No sends nothing; Yes sends the selected address.
TEST(Zt516Device, ClearingAndClockCommands)
{
    device_test::offline_site<> s({{1, "ZT516"}});
    scripted_zt516 device(s.library[1], &s.site);
    network net;
    uint8_t *l = net.add(0x0102);
    net.send(s.library[1], 1);
    {
        vqxw::message_box_script boxes({vqxw::IDNO, vqxw::IDNO});
        EXPECT_EQ(device.ExecuteCommand(ZT516_CMD_ERASE, 0, 0), 0);
        EXPECT_EQ(device.ExecuteCommand(ZT516_CMD_CLEAR_ALARMS, 0, 0), 0);
        EXPECT_TRUE(device.sent.empty());
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("(adres 258)")));
    }
    {
        vqxw::message_box_script boxes({vqxw::IDYES, vqxw::IDYES, vqxw::IDYES});
        EXPECT_EQ(device.ExecuteCommand(ZT516_CMD_ERASE, 0, 0), 1);
        EXPECT_EQ(device.ExecuteCommand(ZT516_CMD_CLEAR_ALARMS, 0, 0), 1);
        EXPECT_EQ(device.ExecuteCommand(ZT516_CMD_SET_CLOCK, 0, 0), 1);
        ASSERT_EQ(device.functions(), (std::vector<int>{7, 8, 3}));
        EXPECT_EQ(device.sent[0].wire, zt516dev_address_wire(0x0102));
        EXPECT_EQ(device.sent[1].wire, zt516dev_address_wire(0x0102));
        // Address, the server's time (-1) and a zero word.
        EXPECT_EQ(device.sent[2].wire,
                  std::string("\x0c\x00\x00\x00\x02\x01\xff\xff\xff\xff\x00\x00", 12));
    }
    // A logger clock ahead of the computer's while the memory holds data: refused with 5191.
    network::i32(l, ZT516_L_CLOCK, 2000000000);
    net.send(s.library[1], 2);
    device.sent.clear();
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_FALSE(device.SetLoggerClock(false));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Cofnięcie czasu")));
    }
    // With an empty memory it is set.
    l[ZT516_L_EMPTY] = 1;
    net.send(s.library[1], 3);
    EXPECT_TRUE(device.SetLoggerClock(false));
    EXPECT_EQ(device.functions(), (std::vector<int>{3}));
    // A group header of the logged-data commands does nothing.
    device.sent.clear();
    EXPECT_EQ(device.OpenData(1, -1), 1);
    EXPECT_TRUE(device.sent.empty());
}

TEST(Zt516Device, RemarksInOrderWithTheirTimes)
{
    device_test::offline_site<> s({{1, "ZT516"}});
    CDeviceZT516 device(s.library[1], &s.site);
    struct row {
        const char *what;
        std::vector<int> flags;
        int count;
        const char *text;
    };
    const row rows[] = {
        {"none", {}, 0, ""},
        {"logging error then EEPROM", {ZT516_L_EEPROM_ERROR, ZT516_L_LOG_ERROR}, 2,
         "Błąd - rejestracja została zakończona\r\nBłąd pamięci EEPROM"},
        {"a relay without external power", {ZT516_L_RELAY}, 1, "Brak zasilania przekaźnika"},
        {"a relay with external power", {ZT516_L_RELAY, ZT516_L_EXT_POWER}, 0, ""},
        {"overloaded before bad", {ZT516_L_BATTERY_BAD, ZT516_L_BATTERY_OVERLOAD}, 2, nullptr},
        {"a threshold without its time", {ZT516_L_T_LOW}, 1,
         "Przekroczenie rej. dolnego progu temp."},
    };
    for (const row &r : rows) {
        uint8_t l[VQXC_ZT516_LOGGER_SIZE] = {};
        for (int f : r.flags)
            l[f] = 1;
        QString text;
        EXPECT_EQ(device.FormatLoggerRemarks(l, &text), r.count) << r.what;
        if (r.text != nullptr)
            EXPECT_EQ(text, QString::fromUtf8(r.text)) << r.what;
        else
            EXPECT_TRUE(text.startsWith(QStringLiteral("Przeciążona"))) << r.what;
    }
    // A threshold with its time: a second line that does not count.
    uint8_t l[VQXC_ZT516_LOGGER_SIZE] = {};
    l[ZT516_L_RH_HIGH] = 1;
    network::i32(l, ZT516_L_RH_HIGH_TIME, 1700000000);
    QString text;
    EXPECT_EQ(device.FormatLoggerRemarks(l, &text), 1);
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1);
}

TEST(Zt516Device, RoutesFollowTheRelaysAndStopInALoop)
{
    device_test::offline_site<> s({{1, "ZT516"}});
    CDeviceZT516 device(s.library[1], &s.site);
    network net;
    net.add(12, 1, 7);
    net.add(7, 1, 3);
    net.add(3);
    net.add(5, 1, 6);
    net.add(6, 1, 5);
    net.add(20, 1, 99); // its relay is not in the list
    net.send(s.library[1], 1);
    device.Lock();
    const struct {
        int address;
        QString route;
    } rows[] = {
        {12, QStringLiteral("12<7<3")},
        {3, QStringLiteral("3")},
        {20, QStringLiteral("20")},
        {5, QStringLiteral("5") + QStringLiteral("<6<5").repeated(8) + QStringLiteral("<6")},
    };
    for (const auto &r : rows)
        EXPECT_EQ(device.FormatRoute(device.FindLogger(uint16_t(r.address))), r.route) << r.address;
    EXPECT_EQ(device.FormatRoute(nullptr), QStringLiteral("???"));
    device.Unlock();
}

} // namespace
