// The ZT512 panel's class over records made with the shared codec (an offline site's library
// device) and a scripted device port: the alarm table with its absent-logger rows, the command
// table on a relay and on a direct link with its enabling, the contact, problem and type texts,
// the icon indexes, the settings' extraction and change flags, and the golden request bytes of
// the per-logger orders and of the group settings write.
#include <gtest/gtest.h>

#include <QString>

#include <cstring>
#include <string>
#include <vector>

#include "device/device_string_ids.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt512_device.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "device_test_support.h"
#include "zt512_test_support.h"

namespace {

using zt512_test::logger;
using zt512_test::publish;
using zt512_test::record_spec;

// Writes a table as "logger:alarm " pairs, so a whole table can be compared as one string: alarm 3
// of logger 17 becomes "17:3 ". The end row stops the walk and is not written; a null table gives
// an empty string.
std::string zt512t_ids(const device_alarm_entry_t *table)
{
    std::string out;
    for (const device_alarm_entry_t *e = table; e != nullptr && e->id != DEVICE_ALARM_END; ++e)
        out += std::to_string(e->param) + ":" + std::to_string(e->id) + " ";
    return out;
}

// Collects the command numbers up to the end row. Rows with command 0 stay in the list, so their
// places are compared as well.
std::vector<int> zt512t_commands(const site_command_row_t *rows)
{
    std::vector<int> out;
    for (; rows != nullptr && rows->command != SITE_COMMAND_TABLE_END; ++rows)
        out.push_back(rows->command);
    return out;
}

TEST(Zt512Device, AlarmRowsByVersionAndAbsentLoggersBounded)
{
    device_test::offline_site<> s({{1, "ZT512"}});
    CDeviceZT512 device(s.library[1], &s.site);
    // The three loggers cover the row sets: a plain one has alarms 1, 2, 3 and 6, humidity adds 4
    // and 5, and a door adds 7.
    vqxc_zt512_logger_t plain = logger(5, "Chłodnia");
    vqxc_zt512_logger_t humid = logger(7);
    humid.has_humidity = 1;
    vqxc_zt512_logger_t door = logger(9, "Brama");
    door.has_door = 1;
    record_spec spec{{plain, humid, door}};
    publish(s.library[1], spec);

    const device_alarm_entry_t *table = device.GetAlarmTable();
    EXPECT_EQ(zt512t_ids(table), "5:1 5:2 5:3 5:6 7:1 7:2 7:3 7:4 7:5 7:6 9:1 9:2 9:3 9:6 9:7 ");
    EXPECT_STREQ(table[0].text, "Chłodnia: brak rejestratora");
    // Logger 5 takes rows 0 to 3 and logger 7 starts at row 4, so row 7 is its alarm 4. It was
    // given no name, so the text uses its type and number.
    EXPECT_STREQ(table[7].text, "ZT-512 nr 7: alarm dolny RH");
    EXPECT_STREQ(table[14].text, "Brama: alarm otwarcia drzwi");
    // 4 + 6 + 5 rows come before the end row, which puts it at index 15.
    EXPECT_EQ(table[15].id, DEVICE_ALARM_END);
    EXPECT_EQ(table[15].argument, -1);

    // Alarm 3 of logger 17, asked for again and again: one row, at the next build.
    int32_t absent = 17;
    for (int i = 0; i < 5; ++i) {
        const device_alarm_entry_t *first = device.GetAlarmDescriptor(0, ZT512_ALARM_T_HI, &absent);
        ASSERT_NE(first, nullptr);
        // The first call finds none and returns the entry at the index; from then on the
        // absent logger's row is the one that matches.
        EXPECT_EQ(first->param, i == 0 ? 5 : 17);
    }
    // Asked for again rather than reusing the earlier pointer, since the absent logger's row
    // appears when the table is next built.
    table = device.GetAlarmTable();
    EXPECT_EQ(zt512t_ids(table),
              "5:1 5:2 5:3 5:6 7:1 7:2 7:3 7:4 7:5 7:6 9:1 9:2 9:3 9:6 9:7 17:3 ");
    // A row of an absent logger has no ready text; it carries a caption id and the logger number
    // as the argument instead.
    EXPECT_EQ(table[15].caption, static_cast<int32_t>(vqxw::IDS_ZT512_ALARM_ABSENT));
    EXPECT_EQ(table[15].argument, 17);
    EXPECT_STREQ(table[15].text, "");
    // A present logger's alarm is found and remembers nothing.
    int32_t present = 7;
    // Logger 7 has humidity, so this alarm is among its own rows and the lookup has a match.
    const device_alarm_entry_t *found = device.GetAlarmDescriptor(0, ZT512_ALARM_RH_HI, &present);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->param, 7);
    EXPECT_EQ(found->id, ZT512_ALARM_RH_HI);

    // Logger 17 comes back: its own rows, the absent one dropped (and not brought back).
    spec.loggers.push_back(logger(17));
    spec.revision = 2;
    publish(s.library[1], spec);
    EXPECT_EQ(zt512t_ids(device.GetAlarmTable()),
              "5:1 5:2 5:3 5:6 7:1 7:2 7:3 7:4 7:5 7:6 9:1 9:2 9:3 9:6 9:7 17:1 17:2 17:3 17:6 ");
    // With the logger gone again, a row 17:3 here would mean that the remembered alarm had
    // outlived the logger's return.
    spec.loggers.pop_back();
    spec.revision = 3;
    publish(s.library[1], spec);
    EXPECT_EQ(zt512t_ids(device.GetAlarmTable()),
              "5:1 5:2 5:3 5:6 7:1 7:2 7:3 7:4 7:5 7:6 9:1 9:2 9:3 9:6 9:7 ");

    // An empty panel: the end row alone, no first logger.
    publish(s.library[1], record_spec{{}, 4});
    // The table of an empty panel is still not null, so a caller can walk it to the end row. A
    // first logger of 0 means none.
    EXPECT_EQ(device.GetAlarmTable()[0].id, DEVICE_ALARM_END);
    EXPECT_EQ(device.FirstVisibleLogger(), 0);
}

TEST(Zt512Device, AlarmParameterNamesAndList)
{
    device_test::offline_site<> s({{1, "ZT512"}});
    CDeviceZT512 device(s.library[1], &s.site);
    // A removed logger can still be found by its name in a parameter text, but the parameter list
    // further down leaves it out.
    vqxc_zt512_logger_t hidden = logger(3, "Ukryty");
    hidden.removed = 1;
    publish(s.library[1], record_spec{{logger(5, "Chłodnia"), logger(6), hidden}});
    // A parameter text is "PZT512/", the logger's own name, and "/" with something after it.
    // "PZT512/Chłodnia/T" gives 5, while "PZT512Chłodnia/T" fails for want of the first slash and
    // "PZT512/Chłodnia" for want of the second.
    const struct {
        const char *text;
        int param; // 0: not found
    } cases[] = {
        {"PZT512/Chłodnia/T", 5},
        {"PZT512/Ukryty/RH", 3},
        {"PZT512/ZT-512 nr 6/T", 0}, // a logger without a name of its own
        {"PZT512/Chłodnia", 0},      // no "/" after the name
        {"Inny/Chłodnia/T", 0},
        {"PZT512Chłodnia/T", 0},
    };
    for (const auto &c : cases) {
        // Starts at 0, so the comparison below also shows that a failed parse leaves no logger
        // number in it.
        int param = 0;
        EXPECT_EQ(device.ParseAlarmParam(c.text, &param), c.param != 0) << c.text;
        EXPECT_EQ(param, c.param) << c.text;
    }
    std::vector<device_alarm_param_t> list;
    ASSERT_TRUE(device.GetAlarmParamList(&list));
    // Three loggers were published, and the removed one is not listed. The logger without a name
    // is listed under its type and number, although that text is not accepted when parsed back.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].param, 5);
    EXPECT_STREQ(list[1].name, "ZT-512 nr 6");
    QString text;
    device.GetAlarmParamText(5, text);
    EXPECT_EQ(text, QString::fromUtf8("Chłodnia"));
    // The string still holds the name from the call before, so the empty result shows that the
    // call clears it.
    device.GetAlarmParamText(6, text);
    EXPECT_EQ(text, QString());
    device.GetAlarmParamText(99, text);
    EXPECT_EQ(text, QString());
    EXPECT_EQ(device.GetLoggerName(nullptr, 99), QStringLiteral("???"));
}

TEST(Zt512Device, CommandTableOnRelayAndDirectLink)
{
    device_test::offline_site<> s({{1, "ZT512"}});
    CDeviceZT512 device(s.library[1], &s.site);
    // The two lists agree up to 6110. On a relay 6109 follows; a direct link drops it and adds a 0
    // row with 6102, 6103, 6115 and 6114 after it. The order is part of the comparison.
    const std::vector<int> relay = {6101, 6104, 6105, 6106, 6107, 6108, 6112, 6111, 0,
                                    4,    5,    6,    7,    0,    6110, 6109};
    const std::vector<int> direct = {6101, 6104, 6105, 6106, 6107, 6108, 6112, 6111, 0, 4, 5,
                                     6,    7,    0,    6110, 0,    6102, 6103, 6115, 6114};
    record_spec spec{{logger(5)}};
    publish(s.library[1], spec);
    EXPECT_EQ(zt512t_commands(device.GetCommandTable()), relay);
    // The selected logger was none: the first visible one is taken.
    EXPECT_EQ(device.GetSelectedLogger(), 5);
    // The kind of link comes with the record, so the same device object must give another table
    // after the next publish.
    spec.direct = true;
    spec.changes = 2;
    publish(s.library[1], spec);
    EXPECT_EQ(zt512t_commands(device.GetCommandTable()), direct);
    // The rows' words: data is default and in the panel, settings on the tool bar.
    const site_command_row_t *rows = device.GetCommandTable();
    EXPECT_EQ(rows[0].caption_id, static_cast<int>(vqxw::IDS_DEVICE_CMD_DATA));
    EXPECT_EQ(rows[0].icon, 266);
    EXPECT_EQ(rows[0].in_panel, 1);
    EXPECT_EQ(rows[0].is_default, 1);
    EXPECT_EQ(rows[2].on_tool_bar, 1);
    EXPECT_EQ(rows[2].icon, 267);
}

TEST(Zt512Device, PerLoggerCommandsEnabledByTheSelectedLogger)
{
    device_test::offline_site<> s({{1, "ZT512"}});
    CDeviceZT512 device(s.library[1], &s.site);
    // The folder's registration gives the sheets; without them their commands are greyed.
    zt512_settings_sheet.clear();
    zt512_wifi_config_sheet.clear();
    zt512_firmware_dialog.clear();
    // The order here is the order of the digits in the expected strings. "01001010000" has its
    // ones at positions 1, 4 and 6, so 6106, 6109 and 6111 are enabled. A command added in the
    // middle shifts the digits of each case.
    const int commands[] = {6105, 6106, 6107, 6108, 6109, 6110, 6111, 6112, 6115, 6102, 6114};
    // Gives a new logger for each case, so a case shows what its one or two changed members do.
    const auto base = [] { return logger(5); };
    // Read against the plain row: an erased memory takes away 6106, a past alarm adds 6107, an
    // error that can be cleared adds 6108, something pending adds 6110 and a link counter adds
    // 6112. The counter is -3, so a negative count enables its command too. A direct link swaps
    // 6109 for 6115.
    const struct {
        const char *what;
        vqxc_zt512_logger_t logger;
        bool direct;
        // 0 is a device that communicates; another value makes the loop publish the record a
        // second time with that state.
        int32_t state;
        const char *enabled; // per command above
    } cases[] = {
        {"plain", base(), false, 0, "01001010000"},
        {"memory erased", [&] { auto l = base(); l.mem_erased = 1; return l; }(), false, 0,
         "00001010000"},
        {"past door alarm", [&] { auto l = base(); l.latch_door = 1; return l; }(), false, 0,
         "01101010000"},
        {"past power alarm", [&] { auto l = base(); l.latch_power = 1; return l; }(), false, 0,
         "01101010000"},
        {"IIC error", [&] { auto l = base(); l.err_iic = 1; return l; }(), false, 0,
         "01011010000"},
        {"past low logging voltage", [&] { auto l = base(); l.latch_low_rec_voltage = 1; return l; }(),
         false, 0, "01011010000"},
        {"flash error is not cleared", [&] { auto l = base(); l.err_flash0 = 1; return l; }(), false,
         0, "01001010000"},
        {"link counters", [&] { auto l = base(); l.server_fail = -3; return l; }(), false, 0,
         "01001011000"},
        {"settings pending", [&] { auto l = base(); l.settings_pending = 1; return l; }(), false, 0,
         "01001110000"},
        {"clear order pending", [&] { auto l = base(); l.pending_clear_alarms = 1; return l; }(),
         false, 0, "01001110000"},
        {"not connected", [&] { auto l = base(); l.link_state = 0; l.latch_door = 1; return l; }(),
         false, 0, "00001000000"},
        {"direct link", base(), true, 0, "01000010100"},
        {"device not communicating", [&] { auto l = base(); l.settings_pending = 1; return l; }(),
         false, 3, "00001100000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        record_spec spec{{c.logger}};
        spec.direct = c.direct;
        publish(s.library[1], spec);
        // A device that stopped communicating keeps its last record.
        if (c.state != 0)
            publish(s.library[1], spec, c.state);
        // The commands act on the selected logger, so it must be set before they are asked about.
        device.SetSelectedLogger(5);
        std::string got;
        for (int command : commands)
            got += device.IsCommandEnabled(command, 0) ? '1' : '0';
        EXPECT_EQ(got, c.enabled);
    }
    // The settings sheet enables its command once its folder sets it.
    publish(s.library[1], record_spec{{base()}});
    // The function is not called here; being registered is what enables the command.
    zt512_settings_sheet.set([](CDeviceGeneric &, zt512_settings_form_t &) { return false; });
    EXPECT_TRUE(device.IsCommandEnabled(ZT512_CMD_SETTINGS, 0));
    // Cleared again so that the registration does not reach the tests that follow.
    zt512_settings_sheet.clear();
    // No logger selected: nothing per logger.
    device.SetSelectedLogger(0);
    EXPECT_FALSE(device.IsCommandEnabled(ZT512_CMD_SIGNAL, 0));
    EXPECT_FALSE(device.IsCommandEnabled(ZT512_CMD_CANCEL_PENDING, 0));
}

TEST(Zt512Device, ContactTextAtItsBoundaries)
{
    // A fixed time, passed in as an argument, keeps the texts independent of the clock.
    const uint32_t now = 1800000000;
    // Traced: age 61 is 1 whole minute, and 300 - 61 = 239 s to the next contact are 3 whole
    // minutes. Below a minute the time left is given as the next ten: 135 - 100 = 35 s becomes
    // "<40 s". A contact overdue by up to 4 s is still "<10 s"; from 5 s on it is "?". Hours begin
    // at 7200 s, and days at 172800 s for the time since the last contact.
    const struct {
        int64_t age;      // now - last contact + 1
        uint16_t interval, correction;
        const char *text;
    } cases[] = {
        {60, 300, 0, "poprz.<1 min, nast.4 min"},
        {61, 300, 0, "poprz.1 min, nast.3 min"},
        {7199, 7250, 0, "poprz.119 min, nast.<60 s"},
        {7200, 7300, 0, "poprz.2 h, nast.1 min"},
        {172799, 0, 0, "poprz.47 h, nast.?"},
        {172800, 0, 0, "poprz.2 d, nast.?"},
        // The next contact: the larger of the interval and the correction counts.
        {100, 95, 0, "poprz.1 min, nast.?"},      // -5 s
        {100, 96, 0, "poprz.1 min, nast.<10 s"},  // -4 s
        {100, 109, 0, "poprz.1 min, nast.<10 s"}, // 9 s
        {100, 10, 135, "poprz.1 min, nast.<40 s"}, // 35 s
        {100, 159, 0, "poprz.1 min, nast.<60 s"}, // 59 s
        {100, 160, 0, "poprz.1 min, nast.1 min"}, // 60 s
        {100, 0, 7300, "poprz.1 min, nast.2 h"},
        // A contact in the future: age 0, not billions of seconds.
        {-3600, 300, 0, "poprz.<1 min, nast.5 min"},
    };
    for (const auto &c : cases) {
        vqxc_zt512_logger_t l = logger(5);
        // Worked out in 64 bits, so the negative age gives a time after now: 1800000000 + 1 +
        // 3600, which still fits the 32-bit member. The + 1 matches the definition of the age in
        // the table.
        l.last_contact = static_cast<uint32_t>(int64_t(now) + 1 - c.age);
        l.server_interval = c.interval;
        l.contact_correction = c.correction;
        EXPECT_EQ(Zt512ContactText(now, &l).toStdString(), c.text) << "age " << c.age;
    }
    // Its contact time is left as logger() made it. Such a logger and a null one both give an
    // empty text.
    vqxc_zt512_logger_t never = logger(5);
    EXPECT_EQ(Zt512ContactText(now, &never), QString());
    EXPECT_EQ(Zt512ContactText(now, nullptr), QString());
}

TEST(Zt512Device, ProblemLinesTypesAndIcons)
{
    const auto base = [] { return logger(5); };
    // The lines are string ids in the order in which they must appear, and their number is also
    // the expected return value. Humidity problems depend on st_thermohygrometer, not on
    // has_humidity, which the alarm table goes by. The icon is 11 for a weak battery alone, 15 for
    // the alarms and errors, and 0 without contact or with unsupported firmware, whatever else is
    // set.
    const struct {
        const char *what;
        vqxc_zt512_logger_t logger;
        bool device_ok;
        std::vector<unsigned> lines;
        int icon;
    } cases[] = {
        {"none", base(), true, {}, 7},
        {"weak battery", [&] { auto l = base(); l.battery_state = 2; return l; }(), true,
         {vqxw::IDS_ZT512_PROBLEM_BATTERY}, 11},
        {"battery level above 7", [&] { auto l = base(); l.battery_state = 12; return l; }(), true,
         {}, 8},
        {"RH alarms without the humidity sensor",
         [&] { auto l = base(); l.alarm_rh_lo = l.latch_rh_hi = 1; return l; }(), true, {}, 7},
        {"RH alarms with it",
         [&] { auto l = base(); l.st_thermohygrometer = l.alarm_rh_lo = l.latch_rh_hi = 1; return l; }(),
         true, {vqxw::IDS_ZT512_PROBLEM_RH_LO, vqxw::IDS_ZT512_PROBLEM_PAST_RH_HI}, 15},
        {"a present alarm hides its past one",
         [&] { auto l = base(); l.alarm_t_hi = l.latch_t_hi = l.latch_t_lo = 1; return l; }(), true,
         {vqxw::IDS_ZT512_PROBLEM_T_HI, vqxw::IDS_ZT512_PROBLEM_PAST_T_LO}, 15},
        {"door only with the sensor",
         [&] { auto l = base(); l.alarm_door = 1; l.st_door_sensor = 1; l.latch_power = 1; return l; }(),
         true, {vqxw::IDS_ZT512_PROBLEM_DOOR, vqxw::IDS_ZT512_PROBLEM_PAST_POWER}, 15},
        {"voltages and errors in order",
         [&] {
             // Five flags give four lines, because the present logging voltage problem hides its
             // past one. The lines come in an order of their own, with the errors before the
             // voltages, not in the order of these assignments.
             auto l = base();
             l.latch_low_wifi_voltage = l.low_rec_voltage = l.latch_low_rec_voltage = 1;
             l.err_clock = l.err_mis = 1;
             return l;
         }(),
         true,
         {vqxw::IDS_ZT512_PROBLEM_REC_ERROR, vqxw::IDS_ZT512_PROBLEM_CLOCK,
          vqxw::IDS_ZT512_PROBLEM_PAST_WIFI_VOLTAGE, vqxw::IDS_ZT512_PROBLEM_REC_VOLTAGE},
         15},
        {"not connected", [&] { auto l = base(); l.link_state = 1; l.valid = 0; return l; }(), true,
         {vqxw::IDS_ZT512_PROBLEM_NO_CONTACT}, 0},
        {"device not communicating", base(), false, {vqxw::IDS_ZT512_PROBLEM_NO_CONTACT}, 0},
        {"unsupported firmware: that line alone",
         [&] { auto l = base(); l.link_state = 3; l.battery_state = 0; l.err_iic = 1; return l; }(),
         true, {vqxw::IDS_ZT512_PROBLEM_UNSUPPORTED}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString text;
        const int n = Zt512LoggerProblems(&c.logger, c.device_ok, &text);
        QStringList expected;
        for (unsigned id : c.lines)
            expected << vqxw::load_string(id);
        EXPECT_EQ(n, static_cast<int>(c.lines.size()));
        // Joining puts a line end between the lines and none after the last, so a single problem
        // is a plain line.
        EXPECT_EQ(text, expected.join(QStringLiteral("\r\n")));
        EXPECT_EQ(Zt512LoggerIconIndex(&c.logger, c.device_ok), c.icon);
    }
    // The time of the loss of contact goes into the line when it is known.
    vqxc_zt512_logger_t lost = logger(5);
    // The table has a lost contact with link state 1; here it is 0, with a time to report.
    lost.link_state = 0;
    lost.time = 1800000000;
    QString text;
    ASSERT_EQ(Zt512LoggerProblems(&lost, true, &text), 1);
    // The two ends of the line are compared; the time between them is not.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Brak komunikacji ("))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(")."))) << text.toStdString();
    // A null logger gives icon 0 and no problem, even though the device is passed as working.
    EXPECT_EQ(Zt512LoggerIconIndex(nullptr, true), 0);
    EXPECT_EQ(Zt512LoggerProblems(nullptr, true, &text), 0);

    // "DT" appears for a door without humidity; a logger with both is again a plain "ZT-512".
    const struct {
        uint8_t humidity, door;
        const char *type;
    } types[] = {{0, 0, "ZT-512 nr 5"}, {1, 0, "ZT-512 nr 5"}, {0, 1, "ZT-512DT nr 5"},
                 {1, 1, "ZT-512 nr 5"}};
    for (const auto &t : types) {
        vqxc_zt512_logger_t l = logger(5);
        l.has_humidity = t.humidity;
        l.has_door = t.door;
        EXPECT_EQ(Zt512LoggerTypeText(&l).toStdString(), t.type);
    }
    // All members are zero, the logger number too, and the type text is then empty.
    vqxc_zt512_logger_t empty{};
    EXPECT_EQ(Zt512LoggerTypeText(&empty), QString());
    // 17 icons allow the indexes 0 to 16, so the highest one expected above, 15, is within the
    // list. Removing icons can break that.
    EXPECT_EQ(Zt512LoggerIcons().size(), 17u);
}

TEST(Zt512Device, SettingsExtractionAndChangeFlags)
{
    // The current settings lie in the logger's own members under other names: server_interval
    // becomes interval, door_alarm_on becomes signal_door and current_name becomes name.
    vqxc_zt512_logger_t l = logger(5);
    l.server_interval = 120;
    l.t_hi = 305;
    l.door_alarm_on = 1;
    l.power_alarm_on = 0;
    std::strcpy(l.current_name, "Magazyn");
    l.relay_on = 1;
    // The pending copy gets an interval of 60 against the current 120, which tells the two
    // extractions apart, and a change flag that must not come through.
    l.pending.interval = 60;
    l.pending.serial = 5;
    l.pending.change_config = 1;
    // False takes the settings now in the logger, true the pending copy.
    const vqxc_zt512_settings_t now = Zt512ExtractSettings(l, false);
    EXPECT_EQ(now.serial, 5);
    EXPECT_EQ(now.interval, 120);
    EXPECT_EQ(now.t_hi, 305);
    EXPECT_EQ(now.signal_door, 1);
    EXPECT_EQ(now.signal_power, 0);
    EXPECT_STREQ(now.name, "Magazyn");
    EXPECT_EQ(now.relay_on, 1);
    // Extraction gives the change flags as 0, so flags found after a comparison come from that
    // comparison or from the edit.
    EXPECT_EQ(now.change_config + now.change_name + now.change_relay, 0);
    const vqxc_zt512_settings_t pending = Zt512ExtractSettings(l, true);
    EXPECT_EQ(pending.interval, 60);
    // The pending copy had this flag at 1; it belongs to the earlier write and is not carried into
    // a new edit.
    EXPECT_EQ(pending.change_config, 0);

    // Settings and logging switches count as configuration, and the rename flag counts with the
    // name. The changed password byte is the last of 24, so the comparison must cover the whole
    // field and not stop at a null.
    const struct {
        const char *what;
        void (*edit)(vqxc_zt512_settings_t &);
        const char *flags; // config, name, relay
    } cases[] = {
        {"nothing", [](vqxc_zt512_settings_t &) {}, "000"},
        {"threshold", [](vqxc_zt512_settings_t &s) { s.t_lo = -50; }, "100"},
        {"logging switch", [](vqxc_zt512_settings_t &s) { s.rec_enthalpy = 1; }, "100"},
        {"name", [](vqxc_zt512_settings_t &s) { s.name[0] = 'X'; }, "010"},
        {"rename flag", [](vqxc_zt512_settings_t &s) { s.rename = 1; }, "010"},
        {"relay password", [](vqxc_zt512_settings_t &s) { s.relay_password[23] = 1; }, "001"},
        {"all three", [](vqxc_zt512_settings_t &s) { s.interval = 1; s.name[3] = 'q'; s.relay_present = 1; },
         "111"},
        {"a flag already set stays", [](vqxc_zt512_settings_t &s) { s.change_relay = 1; }, "001"},
    };
    for (const auto &c : cases) {
        vqxc_zt512_settings_t edited = now;
        c.edit(edited);
        // The flags are written into the second argument. They are set for differences but not
        // cleared, as the last case shows with a flag and no difference.
        Zt512CompareSettings(now, edited);
        // Three single characters in braces make a three-character string, such as "100".
        const std::string got = {char('0' + edited.change_config), char('0' + edited.change_name),
                                 char('0' + edited.change_relay)};
        EXPECT_EQ(got, c.flags) << c.what;
    }
}

// The little-endian bytes of a value.
template <class T> std::string zt512t_le(T v)
{
    // Shifting takes the bytes out by value, so the result does not depend on the byte order of
    // the machine. A negative number keeps its two's complement form: int16_t -100 is 0xFF9C and
    // gives the bytes 9C FF.
    std::string out(sizeof v, '\0');
    for (size_t i = 0; i < sizeof v; ++i)
        out[i] = static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
    return out;
}

TEST(Zt512Device, PerLoggerOrdersSendTheLoggerNumber)
{
    device_test::offline_site<> s({{1, "ZT512"}});
    device_test::wire_scripted<CDeviceZT512> device(s.library[1], &s.site);
    // The two bytes of 0x1234 differ, so a wrong byte order in the request would show.
    vqxc_zt512_logger_t l = logger(0x1234);
    // Gives the orders something to act on: a past alarm and an error here, and a link counter in
    // the next line.
    l.latch_t_lo = l.err_iic = 1;
    l.router_fail = 4;
    // Logger 3 comes first in the record, so the number sent must be that of the selected logger
    // and not of the first one.
    publish(s.library[1], record_spec{{logger(3), l}});
    device.SetSelectedLogger(0x1234);
    const struct {
        int command;
        int function;
    } cases[] = {
        {ZT512_CMD_CLEAR_MEMORY, ZT512_FN_CLEAR_MEMORY},
        {ZT512_CMD_CLEAR_ALARMS, ZT512_FN_CLEAR_ALARMS},
        {ZT512_CMD_CLEAR_ERRORS, ZT512_FN_CLEAR_ERRORS},
        {ZT512_CMD_CLEAR_COUNTERS, ZT512_FN_CLEAR_COUNTERS},
        {ZT512_CMD_SIGNAL, ZT512_FN_SIGNAL},
        {ZT512_CMD_CANCEL_PENDING, ZT512_FN_CANCEL_PENDING},
    };
    for (const auto &c : cases) {
        // Each command is then checked to send exactly one request.
        device.sent.clear();
        EXPECT_EQ(device.ExecuteCommand(c.command, 0, 0), 1) << c.command;
        ASSERT_EQ(device.sent.size(), 1u) << c.command;
        EXPECT_EQ(device.sent[0].function, c.function);
        // The request: its total (u32, itself included), then the number as a u16.
        EXPECT_EQ(device.sent[0].wire, std::string("\x06\x00\x00\x00\x34\x12", 6)) << c.command;
    }
    // The selected logger without contact: the orders that need it send nothing; the
    // cancellation of pending settings still goes.
    l.link_state = 0;
    // The selection made above still applies after the new record, so the calls below act on the
    // same logger without selecting it again.
    publish(s.library[1], record_spec{{logger(3), l}});
    device.sent.clear();
    // 0 means that the command did nothing, against 1 for one that was carried out.
    EXPECT_EQ(device.ExecuteCommand(ZT512_CMD_CLEAR_ALARMS, 0, 0), 0);
    EXPECT_EQ(device.ExecuteCommand(ZT512_CMD_SIGNAL, 0, 0), 0);
    EXPECT_TRUE(device.sent.empty());
    EXPECT_EQ(device.ExecuteCommand(ZT512_CMD_CANCEL_PENDING, 0, 0), 1);
    EXPECT_EQ(device.functions(), std::vector<int>{ZT512_FN_CANCEL_PENDING});
}

TEST(Zt512Device, SettingsSheetWritesTheGroupOnlyWhenSomethingChanged)
{
    device_test::offline_site<> s({{1, "ZT512"}});
    device_test::wire_scripted<CDeviceZT512> device(s.library[1], &s.site);
    vqxc_zt512_logger_t l = logger(5);
    zt512_test::set_sheet_settings(l);
    l.relay_present = 1;
    // Six characters without a terminating null; the account is sent below with its length of 6.
    std::memcpy(l.relay_account, "AB1234", 6);
    publish(s.library[1], record_spec{{l, logger(6), logger(7)}});

    // The sheet registered below reads this object by reference, so assigning to it sets what the
    // next sheet returns. The 300 is the threshold the logger already has, so the first answer
    // changes nothing.
    struct sheet_answer {
        bool ok;
        std::vector<uint16_t> chosen;
        int16_t t_hi;
        bool apply_alarms;
    } answer{true, {}, 300, false};
    // Plays the user: it checks that the form comes filled from the logger, writes the answer into
    // it and returns true for OK or false for Cancel.
    zt512_settings_sheet.set([&](CDeviceGeneric &, zt512_settings_form_t &form) {
        EXPECT_EQ(form.logger.serial, 5);
        EXPECT_EQ(form.settings.interval, 120);
        form.settings.t_hi = answer.t_hi;
        form.chosen = answer.chosen;
        form.apply_alarms = answer.apply_alarms;
        return answer.ok;
    });
    // Cancel, and OK with nothing changed on the logger alone: nothing is written.
    answer.ok = false;
    // Both a cancelled sheet and an unchanged one return true. False is expected further down,
    // when the question about pending settings is cancelled.
    EXPECT_TRUE(device.EditLoggerSettings(5));
    answer.ok = true;
    EXPECT_TRUE(device.EditLoggerSettings(5));
    // A group of the logger itself alone is no reason to write.
    answer.chosen = {5};
    EXPECT_TRUE(device.EditLoggerSettings(5));
    EXPECT_TRUE(device.sent.empty());

    // A threshold changed, the alarms also to loggers 6 and 7.
    answer = {true, {5, 6, 7}, 315, true};
    ASSERT_TRUE(device.EditLoggerSettings(5));
    // One request covers the three loggers; there is not one write for each.
    ASSERT_EQ(device.functions(), std::vector<int>{ZT512_FN_GROUP_SETTINGS});
    // The settings in their wire order, then the group.
    std::string body;
    body += zt512t_le<uint16_t>(5) + zt512t_le<uint16_t>(120) + zt512t_le<uint16_t>(300);
    body += std::string("\x14\x00", 2);              // router timeout 20, back-off
    body += std::string("\x0a\x01", 2);              // logging and measuring periods
    body += std::string("\x01\x01\x00\x00", 4);      // logging on, DP, WM, ENT
    // The signalling switches are one byte each, with temperature alone switched on.
    body += std::string("\x01\x00\x00\x00", 4);      // signalling T, RH, door, power
    // The changed threshold is the second value: 315 is 0x013B and goes out as 3B 01. The values
    // beside it are those the logger had.
    body += zt512t_le<int16_t>(-100) + zt512t_le<int16_t>(315) + zt512t_le<int16_t>(200) +
            zt512t_le<int16_t>(800) + zt512t_le<uint16_t>(30);
    body += std::string("\x02\x03", 2);              // the two delays
    body += std::string("\x00", 1);                  // rename
    // The name has a fixed size: the length in front is 32, padding included, as 4 characters and
    // 28 nulls make up the field.
    body += zt512t_le<uint32_t>(32) + std::string("Hala") + std::string(28, '\0');
    body += std::string("\x00\x01", 2);              // relay on, relay present
    body += zt512t_le<uint32_t>(6) + std::string("AB1234");
    // An empty password still takes its 24 bytes, again behind a length.
    body += zt512t_le<uint32_t>(24) + std::string(24, '\0');
    // Just the configuration flag is set, since a threshold changed and the name and relay did
    // not.
    body += std::string("\x01\x00\x00", 3);          // the change flags
    // These bytes carry the form's choice of what the other loggers take over; here that is the
    // alarms.
    body += std::string("\x00\x01\x00", 3);          // apply logging, alarms, connection
    // The number of loggers comes first, then their serials as u16, the edited logger among them.
    body += zt512t_le<uint16_t>(3) + zt512t_le<uint16_t>(5) + zt512t_le<uint16_t>(6) +
            zt512t_le<uint16_t>(7);
    EXPECT_EQ(device.sent[0].wire, device_test::framed(body));

    // A settings write pending: the question; Cancel ends, No takes the pending copy.
    vqxc_zt512_logger_t pending = l;
    pending.settings_pending = 1;
    // The pending copy equals the current settings except for the interval, 60 against 120, so the
    // interval tells which of the two was loaded.
    pending.pending = Zt512ExtractSettings(l, false);
    pending.pending.interval = 60;
    publish(s.library[1], record_spec{{pending}, 2});
    device.sent.clear();
    {
        // Each script has a block of its own, so its answers apply to the call beside it.
        vqxw::message_box_script boxes({vqxw::IDCANCEL});
        EXPECT_FALSE(device.EditLoggerSettings(5));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_ZT512_ASK_PENDING));
    }
    vqxc_zt512_settings_t got{};
    vqxc_zt512_logger_t copy{};
    {
        // No takes the pending copy, and with it the interval of 60.
        vqxw::message_box_script boxes({vqxw::IDNO});
        ASSERT_TRUE(device.LoadLoggerSettings(5, &got, &copy));
        EXPECT_EQ(got.interval, 60);
    }
    {
        // Yes takes the logger's current settings, and with them the interval of 120.
        vqxw::message_box_script boxes({vqxw::IDYES});
        ASSERT_TRUE(device.LoadLoggerSettings(5, &got, &copy));
        EXPECT_EQ(got.interval, 120);
    }
    // Loading the settings and asking the question send nothing to the device.
    EXPECT_TRUE(device.sent.empty());
    // The registered function refers to the local answer, so it must not stay set after this test
    // has returned.
    zt512_settings_sheet.clear();
}

TEST(Zt512Device, LoggedDataOfTheSelectedLogger)
{
    device_test::offline_site<> s({{1, "ZT512"}});
    device_test::scripted<CDeviceZT512> device(s.library[1], &s.site);
    device_test::opened_windows opened;
    publish(s.library[1], record_spec{{logger(5, "Hala/2"), logger(6)}});
    device.SetSelectedLogger(5);
    // A group header opens nothing.
    EXPECT_EQ(device.ExecuteCommand(DEVICE_CMD_GRAPH_24H, -1, 0), 1);
    EXPECT_TRUE(opened.empty());
    // The memory is read by the server: the site's cached series of the logger, the "/" of
    // its name kept out of the series path.
    EXPECT_EQ(device.ExecuteCommand(DEVICE_CMD_GRAPH_24H, 0, 0), 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].kind, 1);
    // With its slash kept, "Hala/2" would add a level to the path. As "Hala_2" it stays one part
    // between "PZT512" and the quantity.
    EXPECT_EQ(opened[0].series, (std::vector<std::string>{"Zaklad/PZT512/Hala_2/T",
                                                          "Zaklad/PZT512/Hala_2/RH",
                                                          "Zaklad/PZT512/Hala_2/DOOR"}));
    EXPECT_TRUE(device.sent.empty());
}

TEST(Zt512Device, WifiConfigurationReadsEditsAndWritesTheModule)
{
    device_test::offline_site<> s({{1, "ZT512"}});
    device_test::wire_scripted<CDeviceZT512> device(s.library[1], &s.site);
    record_spec spec{{logger(5)}};
    spec.direct = true;
    publish(s.library[1], spec);
    device.SetSelectedLogger(5);
    vqxc_zt512_wifi_t module{};
    // The version is a little-endian u16 at offset 426: 0x01E1 is 481, shown as 4.81.
    module.block[426] = 0xE1; // 481: current
    module.block[427] = 0x01;
    // A mark by which the sheet and the dialog below recognise the block that was read.
    module.block[20] = 'h';
    device.replies[ZT512_FN_WIFI_READ] = device_test::reply(module);
    // The folder's registration gives the sheet and the firmware dialog.
    zt512_wifi_config_sheet.clear();
    zt512_firmware_dialog.clear();

    // Without its sheet the command is greyed and does nothing.
    EXPECT_FALSE(device.IsCommandEnabled(ZT512_CMD_WIFI_CONFIG, 0));
    // 0 is returned before anything is sent, not even the read of the block.
    EXPECT_EQ(device.ExecuteCommand(ZT512_CMD_WIFI_CONFIG, 0, 0), 0);
    EXPECT_TRUE(device.sent.empty());

    // The sheet below reads these two by reference, so the loop sets what it does in each case.
    bool ok = false;
    bool rename = false;
    zt512_wifi_config_sheet.set([&](CDeviceGeneric &, zt512_wifi_form_t &form) {
        EXPECT_EQ(form.wifi.block[20], 'h');
        EXPECT_EQ(form.logger.serial, 5);
        // Set in each call, but in the form's block and not in the scripted one, so every read
        // starts again from the same bytes.
        form.wifi.block[278] = 1; // DHCP on
        // Renaming changes the logger's settings and not the block, which adds the settings write
        // to the case.
        if (rename)
            form.settings.rename = 1;
        return ok;
    });
    ASSERT_TRUE(device.IsCommandEnabled(ZT512_CMD_WIFI_CONFIG, 0));
    // When both are written the order matters to the test: the logger's settings go before the
    // module's block.
    const struct {
        const char *what;
        bool ok, rename;
        std::vector<int> functions;
    } cases[] = {
        {"cancelled: only the read", false, false, {ZT512_FN_WIFI_READ}},
        {"the block alone", true, false, {ZT512_FN_WIFI_READ, ZT512_FN_WIFI_WRITE}},
        {"the settings first", true, true, {ZT512_FN_WIFI_READ, ZT512_FN_SETTINGS, ZT512_FN_WIFI_WRITE}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ok = c.ok;
        rename = c.rename;
        device.sent.clear();
        // No answers are given, because a module at 4.81 is expected to raise no message.
        vqxw::message_box_script boxes;
        EXPECT_EQ(device.ExecuteCommand(ZT512_CMD_WIFI_CONFIG, 0, 0), 1);
        EXPECT_EQ(device.functions(), c.functions);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    // The block goes back whole behind its total.
    vqxc_zt512_wifi_t written = module;
    written.block[278] = 1;
    EXPECT_EQ(device.last(ZT512_FN_WIFI_WRITE)->wire,
              device_test::framed(std::string(reinterpret_cast<const char *>(written.block),
                                              sizeof written.block)));

    // An old module: told before the sheet, asked for the update after it (No: nothing more).
    module.block[426] = 0xE8; // 4.88
    module.block[427] = 0x01;
    // The reply is set again after the module's bytes change.
    device.replies[ZT512_FN_WIFI_READ] = device_test::reply(module);
    ok = true;
    rename = false;
    device.sent.clear();
    {
        // The answers go in order: OK to the notice before the sheet, No to the question after it.
        vqxw::message_box_script boxes({vqxw::IDOK, vqxw::IDNO});
        EXPECT_EQ(device.ExecuteCommand(ZT512_CMD_WIFI_CONFIG, 0, 0), 1);
        ASSERT_EQ(boxes.boxes().size(), 2u) << device_test::boxes(boxes);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                  "Wersja firmware modułu WIFI to 4.88.\nNalezy skonfigurować ustawienia WIFI, a "
                  "następnie zaktualizować firmware modułu WIFI do wersji 4.81");
        EXPECT_EQ(boxes.boxes()[1].text.toStdString(),
                  "Czy zaktualizować firmware modułu WIFI do wersji 4.81?");
    }
    // The block was written although the update was declined, and no firmware request followed.
    EXPECT_EQ(device.functions(), (std::vector<int>{ZT512_FN_WIFI_READ, ZT512_FN_WIFI_WRITE}));
    zt512_wifi_config_sheet.clear();

    // The firmware command: a current module says so, another opens the dialog.
    int dialogs = 0;
    zt512_firmware_dialog.set([&](CDeviceGeneric &, int logger, const vqxc_zt512_wifi_t &wifi) {
        EXPECT_EQ(logger, 5);
        EXPECT_EQ(wifi.block[20], 'h'); // the block just read
        ++dialogs;
    });
    // The module is still at 4.88 here, so the command opens the dialog instead of the message.
    ASSERT_TRUE(device.IsCommandEnabled(ZT512_CMD_FIRMWARE, 0));
    EXPECT_EQ(device.ExecuteCommand(ZT512_CMD_FIRMWARE, 0, 0), 1);
    EXPECT_EQ(dialogs, 1);
    // The high byte is still 0x01, so this alone brings the version back to 481.
    module.block[426] = 0xE1;
    device.replies[ZT512_FN_WIFI_READ] = device_test::reply(module);
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(device.ExecuteCommand(ZT512_CMD_FIRMWARE, 0, 0), 1);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Firmware WiFi jest aktualny");
    }
    // Still 1: the current module got its message and no second dialog.
    EXPECT_EQ(dialogs, 1);
    zt512_firmware_dialog.clear();
    // The server's update: No sends nothing.
    device.sent.clear();
    vqxc_zt512_fw_reply_t reply{};
    {
        vqxw::message_box_script boxes({vqxw::IDNO});
        // True although nothing was started: declining is not reported as a failure.
        EXPECT_TRUE(device.StartServerFirmwareUpdate(nullptr, &reply));
    }
    EXPECT_TRUE(device.sent.empty());
}

} // namespace

