// The long-range radio network's device class over a scripted device port: a site that is not
// connected, a library device whose record the test codes with the model's own codec, and a
// device object whose calls answer from a script (kept with their bytes as they go on the wire).
// Alarm table by logger names with absent pairs (bounded, dropped when back), names, routes and
// broken routes, row images, the selection rule, command enabling, the golden requests of the
// functions the class sends (nothing sent on No), the clock's refusal, remarks in order and the
// series the logged-data commands open.
#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

#include "device/device_factory.h"
#include "device/device_generic.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/radio_dialog_support.h"
#include "loggers/zt516_dialog_support.h"
#include "loggers/zt516lr_device.h"
#include "ui/message_box.h"
#include "zt516lr_test_support.h"

namespace {

using lr_net = zt516lr_test::network;
using scripted_lr = device_test::scripted<CDeviceZT516LR, device_test::script_mode::wire>;

// The wire of a u16 address request: its total length (6) and the address.
std::string zt516lrdev_address_wire(uint16_t address)
{
    return std::string("\x06\x00\x00\x00", 4) + char(address & 0xFF) + char(address >> 8);
}

struct zt516lrdev_entry {
    int id;
    int param;
    QString text;
    bool operator==(const zt516lrdev_entry &) const = default;
};
std::vector<zt516lrdev_entry> zt516lrdev_table(const device_alarm_entry_t *table)
{
    std::vector<zt516lrdev_entry> out;
    for (; table->id != DEVICE_ALARM_END; ++table)
        out.push_back({table->id, table->param, CDeviceGeneric::GetAlarmEntryText(table)});
    return out;
}

TEST(Zt516LRDevice, FactoryGivesTheClass)
{
    device_test::offline_site<> s({{1, "ZT529"}});
    s.parts.MenuOf(s.site)->CreateDevices();
    auto *device = dynamic_cast<CDeviceZT516LR *>(FindDevice(s.site, 1, false));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetType(), 99);
}

// One entry per logger by its name; a pair asked about whose logger is absent gets its own from
// the next list revision, once however often it is asked, and leaves when the logger is back.
TEST(Zt516LRDevice, AlarmTableByNamesWithAbsentPairs)
{
    device_test::offline_site<> s({{1, "ZT529"}});
    CDeviceZT516LR device(s.library[1], &s.site);
    EXPECT_TRUE(zt516lrdev_table(device.GetAlarmTable()).empty());
    lr_net net;
    net.add(5, 1, 0, "Komora");
    net.add(7);
    // A name filling its whole field without an end: read within it.
    uint8_t *full = net.add(8);
    std::memset(full + ZT529_L_NAME, 'A', ZT529_L_NAME_SIZE);
    net.send(s.library[1], 1);
    const std::vector<zt516lrdev_entry> listed = {
        {1, 5, QStringLiteral("Komora: brak rejestratora")},
        {1, 7, QStringLiteral("VU-529 adres 7: brak rejestratora")},
        {1, 8, QString(ZT529_L_NAME_SIZE, QLatin1Char('A')) + QStringLiteral(": brak rejestratora")},
    };
    EXPECT_EQ(zt516lrdev_table(device.GetAlarmTable()), listed);

    int five = 5, nine = 9, zero = 0;
    const struct {
        const char *what;
        int id;
        int *param;
        bool found;
    } asks[] = {
        {"a listed logger", 1, &five, true},
        {"an absent logger", 1, &nine, false},
        {"the same pair again", 1, &nine, false},
        {"no parameter: 0", 1, nullptr, false},
        {"a zero parameter, the same pair", 1, &zero, false},
        {"no id: no search", 0, &nine, false},
    };
    for (const auto &a : asks) {
        const device_alarm_entry_t *e = device.GetAlarmDescriptor(0, a.id, a.param);
        ASSERT_NE(e, nullptr) << a.what;
        EXPECT_EQ(e->id == a.id && e->param == (a.param != nullptr ? *a.param : 0), a.found)
            << a.what;
    }
    for (int i = 0; i < 50; ++i)
        device.GetAlarmDescriptor(0, 1, &nine);
    // Shown from the next revision: each pair once, in the order asked.
    EXPECT_EQ(zt516lrdev_table(device.GetAlarmTable()), listed);
    net.send(s.library[1], 2);
    std::vector<zt516lrdev_entry> with_absent = listed;
    with_absent.push_back({1, 9, QStringLiteral("Adres 9: brak rejestratora")});
    with_absent.push_back({1, 0, QStringLiteral("Adres 0: brak rejestratora")});
    EXPECT_EQ(zt516lrdev_table(device.GetAlarmTable()), with_absent);
    // Logger 9 comes back: its pair leaves for good.
    net.add(9, 1, 0, "Hala");
    net.send(s.library[1], 3);
    std::vector<zt516lrdev_entry> back = listed;
    back.push_back({1, 9, QStringLiteral("Hala: brak rejestratora")});
    back.push_back({1, 0, QStringLiteral("Adres 0: brak rejestratora")});
    EXPECT_EQ(zt516lrdev_table(device.GetAlarmTable()), back);
    net.clear();
    net.add(5, 1, 0, "Komora");
    net.send(s.library[1], 4);
    EXPECT_EQ(zt516lrdev_table(device.GetAlarmTable()),
              (std::vector<zt516lrdev_entry>{listed[0], {1, 0, QStringLiteral("Adres 0: brak rejestratora")}}));
}

TEST(Zt516LRDevice, SelectionRuleSendsNothing)
{
    device_test::offline_site<> s({{1, "ZT529"}});
    scripted_lr device(s.library[1], &s.site);
    EXPECT_EQ(device.GetSelectedAddress(), 0);
    lr_net net;
    net.add(7);
    net.send(s.library[1], 1);
    EXPECT_EQ(device.GetSelectedAddress(), 7);
    device.SelectLogger(99);
    // One logger: whatever is asked, that logger.
    EXPECT_EQ(device.GetSelectedAddress(), 7);
    net.add(12);
    net.send(s.library[1], 2);
    EXPECT_TRUE(device.SelectLogger(12));
    EXPECT_EQ(device.GetSelectedAddress(), 12);
    // Two loggers: 0 leaves the selection.
    EXPECT_TRUE(device.SelectLogger(0));
    EXPECT_EQ(device.GetSelectedAddress(), 12);
    EXPECT_TRUE(device.sent.empty());
}

TEST(Zt516LRDevice, RoutesBrokenRoutesAndImages)
{
    device_test::offline_site<> s({{1, "ZT529"}});
    CDeviceZT516LR device(s.library[1], &s.site);
    lr_net net;
    net.add(12, 1, 7);
    net.add(7, 1, 3);
    net.add(3);
    net.add(5, 1, 6);
    net.add(6, 1, 5);
    net.add(20, 1, 99); // its relay is not in the list
    net.add(21, 1, 22); // relayed by a logger not heard yet
    net.add(22, 2);
    net.add(23, 3);
    net.add(24, 4);
    net.add(25, 0);
    net.add(26, 1);
    net.data.reading_address = 26;
    net.send(s.library[1], 1);
    device.Lock();
    const struct {
        int address;
        QString route;
        bool broken;
        int image;
    } rows[] = {
        {12, QStringLiteral("12<7<3"), false, 0},
        {3, QStringLiteral("3"), false, 0},
        {20, QStringLiteral("20"), false, 0},
        {21, QStringLiteral("21<22"), true, 0},
        {5, QStringLiteral("5") + QStringLiteral("<6<5").repeated(8) + QStringLiteral("<6"), false, 0},
        {22, QStringLiteral("22"), false, 3},
        {23, QStringLiteral("23"), false, 2},
        {24, QStringLiteral("24"), false, 5},
        {25, QStringLiteral("25"), false, 1},
        {26, QStringLiteral("26"), false, 4},
    };
    for (const auto &r : rows) {
        const uint8_t *l = device.FindLogger(uint16_t(r.address));
        ASSERT_NE(l, nullptr) << r.address;
        EXPECT_EQ(device.FormatRoute(l), r.route) << r.address;
        EXPECT_EQ(device.IsRouteBroken(l), r.broken) << r.address;
        EXPECT_EQ(device.GetLoggerImage(l), r.image) << r.address;
    }
    EXPECT_EQ(device.FormatRoute(nullptr), QStringLiteral("???"));
    EXPECT_FALSE(device.IsRouteBroken(nullptr));
    EXPECT_EQ(device.GetLoggerImage(nullptr), 1);
    EXPECT_EQ(device.GetLoggerName(nullptr), QStringLiteral("???"));
    EXPECT_TRUE(device.IsFirmwareUnsupported(device.FindLogger(23)));
    EXPECT_FALSE(device.IsFirmwareUnsupported(device.FindLogger(22)));
    device.Unlock();
    // The device not working: every logger not being read shows no communication.
    net.send(s.library[1], 2, 3);
    device.Lock();
    EXPECT_EQ(device.GetLoggerImage(device.FindLogger(12)), 1);
    EXPECT_FALSE(device.IsFirmwareUnsupported(device.FindLogger(23)));
    device.Unlock();
}

TEST(Zt516LRDevice, CommandEnabling)
{
    device_test::offline_site<> s({{1, "ZT529"}});
    scripted_lr device(s.library[1], &s.site);
    zt516lr_dialogs_t dialogs;
    const auto run = [](CDeviceZT516LR &) { return 1; };
    dialogs.finder = dialogs.simulator = dialogs.settings = dialogs.interface_info = run;
    dialogs.broadcast = dialogs.clock_counter = run;
    Zt516LRSetDialogs(dialogs);
    struct row {
        const char *what;
        int16_t state;
        int32_t device_state;
        bool per_logger, network_wide;
    };
    const row rows[] = {
        {"answering", 1, 0, true, true},
        {"not heard yet", 2, 0, false, true},
        {"firmware not supported", 3, 0, false, true},
        {"device not working", 1, 3, true, false},
    };
    uint32_t revision = 1;
    for (const row &r : rows) {
        lr_net net;
        net.add(4, r.state);
        net.add(6);
        net.send(s.library[1], revision++);
        if (r.device_state != 0)
            net.send(s.library[1], revision++, r.device_state);
        for (int command : {ZT516LR_CMD_SIMULATOR, ZT516LR_CMD_SET_CLOCK, ZT516LR_CMD_NAME,
                            ZT516LR_CMD_ERASE, ZT516LR_CMD_CLEAR_ERRORS, ZT516LR_CMD_CLOCK_COUNTER,
                            ZT516LR_CMD_POWER_LOSS_MEMORY})
            EXPECT_EQ(device.IsCommandEnabled(command, 0), r.per_logger) << r.what << " " << command;
        for (int command : {ZT516LR_CMD_FINDER, ZT516LR_CMD_INTERFACE, ZT516LR_CMD_BROADCAST})
            EXPECT_EQ(device.IsCommandEnabled(command, 0), r.network_wide) << r.what << " " << command;
        EXPECT_TRUE(device.IsCommandEnabled(ZT516LR_CMD_DATA, 0)) << r.what;
        EXPECT_TRUE(device.IsCommandEnabled(ZT516LR_CMD_STATUS, 0)) << r.what;
        // Outside the class's own: the framework's rule.
        for (int command : {int(ZT516LR_CMD_UNUSED), 7300, 7319, int(DEVICE_CMD_ADD_COMMENT)})
            EXPECT_EQ(device.IsCommandEnabled(command, 0),
                      device.CDeviceGeneric::IsCommandEnabled(command, 0))
                << r.what << " " << command;
    }
    // A dialog runs through its opener with the device.
    lr_net working;
    working.add(4);
    working.send(s.library[1], revision++);
    EXPECT_EQ(device.ExecuteCommand(ZT516LR_CMD_FINDER, 0, 0), 1);
    // A dialog command waits for its dialog: disabled and doing nothing while unset.
    Zt516LRSetDialogs({});
    for (int command : {ZT516LR_CMD_FINDER, ZT516LR_CMD_NAME, ZT516LR_CMD_INTERFACE,
                        ZT516LR_CMD_INTERFACE_CHANNEL, ZT516LR_CMD_BROADCAST, ZT516LR_CMD_NOISE,
                        ZT516LR_CMD_LOG_SETTINGS, ZT516LR_CMD_SIMULATOR, ZT516LR_CMD_CLOCK_COUNTER}) {
        EXPECT_FALSE(device.IsCommandEnabled(command, 0)) << command;
        EXPECT_EQ(device.ExecuteCommand(command, 0, 0), 0) << command;
    }
    EXPECT_TRUE(device.sent.empty());
    // The table: data first and default, the broadcast search only by its number, no voltage,
    // power or alarm clearing of the short-range class.
    std::vector<int> commands;
    const site_command_row_t *table = device.GetCommandTable();
    EXPECT_EQ(table[0].command, ZT516LR_CMD_DATA);
    EXPECT_EQ(table[0].is_default, 1);
    for (const site_command_row_t *r = table; r->command != SITE_COMMAND_TABLE_END; ++r)
        if (r->command != 0)
            commands.push_back(r->command);
    EXPECT_EQ(commands, (std::vector<int>{7301, 7306, 7313, 7315, 4, 5, 6, 7, 7310, 7309, 7308,
                                          7302, 7311, 7312, 7318, 7307, 7316, 7305}));
}

// The functions the class sends itself, as they go on the wire; a question answered No sends
// nothing.
TEST(Zt516LRDevice, GoldenRequestsOfItsFunctions)
{
    device_test::offline_site<> s({{1, "ZT529"}});
    scripted_lr device(s.library[1], &s.site);
    lr_net net;
    net.add(0x0102);
    net.add(9);
    net.send(s.library[1], 1);
    for (const device_test::asked_command &c : std::vector<device_test::asked_command>{
             {"erase", [&] { return device.ExecuteCommand(ZT516LR_CMD_ERASE, 0, 0) == 1; },
              [&] { return device.functions(); }, ZT516LR_FN_ERASE,
              QStringLiteral("Skasowanie pamięci rejestratora spowoduje nieodwracalne\nusunięcie "
                             "wszystkich nieodczytanych danych.\n\nCzy na pewno chcesz skasować "
                             "pamięć rejestratora (adres 258)?")},
             {"errors", [&] { return device.ExecuteCommand(ZT516LR_CMD_CLEAR_ERRORS, 0, 0) == 1; },
              [&] { return device.functions(); }, ZT516LR_FN_CLEAR_ERRORS,
              QStringLiteral("Na pewno skasować zgłaszane błędy (adres 258)?")},
             {"clock", [&] { return device.ExecuteCommand(ZT516LR_CMD_SET_CLOCK, 0, 0) == 1; },
              [&] { return device.functions(); }, ZT516LR_FN_SET_TIME,
              QStringLiteral("Synchronizacja zegara spowoduje ustawienie czasu w rejestratorze\n"
                             "na podstawie aktualnego czasu z zegara tego komputera.\n\nCzy chcesz "
                             "teraz ustawić czas w rejestratorze (adres 258)?")},
         }) {
        device.sent.clear();
        device_test::expect_asks_first(c);
        const std::string wire = device.sent.back().wire;
        if (c.function == ZT516LR_FN_SET_TIME)
            // Address, the server's time (-1) and a zero word.
            EXPECT_EQ(wire, std::string("\x0c\x00\x00\x00\x02\x01\xff\xff\xff\xff\x00\x00", 12));
        else
            EXPECT_EQ(wire, zt516lrdev_address_wire(0x0102)) << c.what;
    }
    device.sent.clear();
    vqxw::message_box_script boxes;
    ASSERT_TRUE(device.RefreshSelectedLogger());
    ASSERT_TRUE(device.RefreshLoggerList());
    ASSERT_EQ(device.functions(), (std::vector<int>{ZT516LR_FN_READ_NOW, ZT516LR_FN_POLL_NOW}));
    EXPECT_EQ(device.sent[0].wire, zt516lrdev_address_wire(0x0102));
    EXPECT_TRUE(device.sent[1].wire.empty());

    // The interface's channel and address (function 19, no request).
    device.replies[ZT516LR_FN_INTERFACE] =
        device_test::reply(vqxc_radio_interface_settings_t{5, 0x0203, 0});
    vqxc_radio_interface_settings_t interface_settings{};
    ASSERT_TRUE(device.ReadInterfaceSettings(&interface_settings, nullptr));
    EXPECT_TRUE(device.sent.back().wire.empty());
    EXPECT_EQ(interface_settings.channel, 5);
    EXPECT_EQ(interface_settings.address, 0x0203);

    // The memory (function 7): the address and the 8 raw bytes of the whole range; the power
    // loss read (function 30): the address. Both answered with an empty memory.
    device.sent.clear();
    EXPECT_EQ(device.OpenData(0, 0), 0);
    EXPECT_FALSE(device.ReadPowerLossMemory());
    ASSERT_EQ(device.functions(), (std::vector<int>{ZT516LR_FN_MEMORY, ZT516LR_FN_POWER_LOSS_MEMORY}));
    EXPECT_EQ(device.sent[0].wire, std::string("\x0e\x00\x00\x00\x02\x01\x00\x00\x00\x00\xff\xff\xff\xff", 14));
    EXPECT_EQ(device.sent[1].wire, zt516lrdev_address_wire(0x0102));
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[1].text, vqxw::load_string(vqxw::IDS_DEVICE_LOG_EMPTY));

    // A logger clock ahead of the computer's while the memory holds data: refused, nothing sent.
    lr_net::i32(net.at(0), ZT529_L_CLOCK, 2000000000);
    net.send(s.library[1], 2);
    device.sent.clear();
    {
        vqxw::message_box_script refusal({vqxw::IDOK});
        EXPECT_FALSE(device.SetLoggerClock(false));
        ASSERT_EQ(refusal.boxes().size(), 1u);
        EXPECT_TRUE(refusal.boxes()[0].text.startsWith(QStringLiteral("Cofnięcie czasu")));
    }
    EXPECT_TRUE(device.sent.empty());
    net.at(0)[ZT516LR_L_EMPTY] = 1;
    net.send(s.library[1], 3);
    EXPECT_TRUE(device.SetLoggerClock(false));
    EXPECT_EQ(device.functions(), (std::vector<int>{ZT516LR_FN_SET_TIME}));

    // A selected logger that has left the list: every logger command ends without a request.
    device.SelectLogger(0x0102);
    net.clear();
    net.add(9);
    net.add(10);
    net.send(s.library[1], 4);
    device.sent.clear();
    vqxw::message_box_script none;
    EXPECT_FALSE(device.SetLoggerClock(true));
    EXPECT_FALSE(device.EraseLoggerMemory());
    EXPECT_FALSE(device.ClearLoggerErrors());
    EXPECT_FALSE(device.ReadPowerLossMemory());
    EXPECT_EQ(device.OpenData(0, 0), 0);
    EXPECT_TRUE(device.sent.empty());
    EXPECT_TRUE(none.boxes().empty());
}

// The logged data of the selected logger: the series the server writes, by its name made safe
// (a "/" in it becomes "_") or by its address when it has none.
TEST(Zt516LRDevice, LoggedDataSeriesByTheServersNames)
{
    device_test::offline_site<> s({{1, "ZT529"}});
    scripted_lr device(s.library[1], &s.site);
    lr_net net;
    net.add(33, 1, 0, "Komora/1");
    net.add(52);
    net.data.reading = 1; // the server reads the memories: its cached data opens
    net.send(s.library[1], 1);
    device_test::opened_windows windows;
    EXPECT_EQ(device.ExecuteCommand(DEVICE_CMD_GRAPH_24H, 0, 0), 1);
    device.SelectLogger(52);
    EXPECT_EQ(device.ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 1);
    EXPECT_EQ(device.OpenData(2, -1), 1); // a group header: nothing
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].kind, 1);
    EXPECT_EQ(windows[0].series,
              (std::vector<std::string>{"Zaklad/PZT529/Komora_1/T", "Zaklad/PZT529/Komora_1/RH"}));
    EXPECT_EQ(windows[1].kind, 0);
    EXPECT_EQ(windows[1].series,
              (std::vector<std::string>{"Zaklad/PZT529/52/T", "Zaklad/PZT529/52/RH"}));
    EXPECT_TRUE(device.sent.empty());
}

TEST(Zt516LRDevice, RemarksInOrder)
{
    device_test::offline_site<> s({{1, "ZT529"}});
    CDeviceZT516LR device(s.library[1], &s.site);
    struct row {
        const char *what;
        std::vector<int> flags;
        int16_t state;
        int count;
        const char *text;
    };
    const row rows[] = {
        {"none", {}, 1, 0, ""},
        {"EEPROM after the logging error", {ZT516LR_L_EEPROM_ERROR, ZT516LR_L_LOG_ERROR}, 1, 2,
         "Błąd - rejestracja została zakończona\r\nBłąd pamięci EEPROM"},
        {"overloaded before bad, reset after", {ZT516LR_L_CLOCK_ERROR, ZT516LR_L_BATTERY_BAD, ZT516LR_L_BATTERY_TX}, 1, 3,
         "Przeciążona bateria. Należy wymienić baterię.\r\nMożliwe przerwanie rejestracji.\r\n"
         "Zła bateria. Należy wymienić baterię.\r\nMożliwe przerwanie rejestracji.\r\n"
         "Wykryto reset urządzenia. Należy wymienić baterię.\r\nMożliwe przerwanie rejestracji."},
        {"a relay without external power", {ZT516LR_L_RELAY}, 1, 1, "Brak zasilania przekaźnika"},
        {"a relay with external power", {ZT516LR_L_RELAY, ZT516LR_L_EXT_POWER}, 1, 0, ""},
        {"pyrometer, then the firmware", {ZT516LR_L_PYROMETER_ERROR}, 3, 2,
         "Błąd pirometru\r\nNieobsługiwana wersja firmware urządzenia"},
    };
    for (const row &r : rows) {
        uint8_t l[VQXC_ZT529_LOGGER_SIZE] = {};
        lr_net::i16(l, ZT529_L_STATE, r.state);
        for (int f : r.flags)
            l[f] = 1;
        QString text;
        EXPECT_EQ(device.FormatLoggerRemarks(l, &text), r.count) << r.what;
        EXPECT_EQ(text, QString::fromUtf8(r.text)) << r.what;
    }
}

// The folder's registration gives the long-range network every dialog its commands open, as it
// does the ZT516's (the twins share the dialogs' code).
TEST(Zt516LRDevice, TheFolderSetsEveryDialogOfTheCommands)
{
    const zt516lr_dialogs_t before = Zt516LRDialogs();
    const zt516_dialogs_t before516 = Zt516Dialogs();
    Zt516LRSetDialogs({});
    LoggersRegisterZT516Dialogs();
    LoggersRegisterRadioSearchDialogs();
    const zt516lr_dialogs_t &d = Zt516LRDialogs();
    const struct {
        const char *what;
        bool set;
    } rows[] = {{"finder", bool(d.finder)},
                {"minute counter", bool(d.clock_counter)},
                {"simulator", bool(d.simulator)},
                {"channel change", bool(d.noise)},
                {"settings", bool(d.settings)},
                {"log settings", bool(d.log_settings)},
                {"interface information", bool(d.interface_info)},
                {"interface channel", bool(d.interface_channel)},
                {"broadcast search", bool(d.broadcast)}};
    for (const auto &r : rows) EXPECT_TRUE(r.set) << r.what;
    Zt516LRSetDialogs(before);
    Zt516SetDialogs(before516);
}

} // namespace
