// The ZT514 GSM logger class over a scripted device port: a site that is not connected, a
// library device whose current-data record the test codes with the shared codec, and the
// device object whose calls answer from a script (each request kept as it goes on the wire).
// The alarm table (absent loggers remembered once and dropped when back), the two command
// tables and their enabling, the per-logger requests' bytes, the texts of a logger (input
// names, contact, problems, notes, icon) and the illuminance and rain coding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/list.h"
#include "controls/client_config.h"
#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "device/tests/device_test_support.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt514_device.h"
#include "records/zt514_record.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "zt514_record_support.h"

namespace {

// A connected logger: number, name, inputs (type per input, all enabled), battery 5.
vqxc_zt514_logger_t zt514t_logger(uint16_t serial, const char *name,
                                  std::vector<uint8_t> kinds = {1, 3})
{
    return zt514_test::connected_logger(serial, name, kinds);
}

// The record of these loggers at that list revision, taken by the library device.
void zt514t_publish(vqxc::device *device, const std::vector<vqxc_zt514_logger_t> &loggers,
                    uint32_t revision, int32_t state = 0, bool direct = false,
                    uint32_t now = 1790000000, bool memory_blocked = false)
{
    zt514_test::record_data r(loggers, revision);
    r.data.changes = revision;
    r.data.now = now;
    r.data.direct = direct ? 1 : 0;
    r.data.memory_blocked = memory_blocked ? 1 : 0;
    device_test::record(device, r.data, state);
}

using zt514t_device = device_test::wire_scripted<CDeviceZT514>;

std::string zt514t_entry(const device_alarm_entry_t &e)
{
    return std::to_string(e.id) + "/" + std::to_string(e.param) + ":" +
           (e.caption != 0 ? CDeviceGeneric::GetAlarmEntryText(&e).toStdString()
                           : std::string(e.text));
}

std::vector<std::string> zt514t_alarms(const CDeviceZT514 &device)
{
    std::vector<std::string> out;
    for (const device_alarm_entry_t *e = device.GetAlarmTable(); e->id != DEVICE_ALARM_END; ++e)
        out.push_back(zt514t_entry(*e));
    return out;
}

std::vector<int> zt514t_commands(const CDeviceZT514 &device)
{
    std::vector<int> out;
    for (const site_command_row_t *r = device.GetCommandTable();
         r->command != SITE_COMMAND_TABLE_END; ++r)
        out.push_back(r->command);
    return out;
}

} // namespace

// Per logger: absent, two thresholds per enabled input with a type, the supply; a logger asked
// about that is not listed is remembered once and has its row from the next build, until it
// is back.
TEST(Zt514Device, AlarmTableWithAbsentLoggers)
{
    device_test::offline_site<> s({{1, "ZT514"}});
    zt514t_device device(s.library[1], &s.site);
    vqxc_zt514_logger_t none = zt514t_logger(7, "", {0, 0, 0, 0, 0, 0, 0, 0});
    vqxc_zt514_logger_t two = zt514t_logger(41, "Pole", {1, 1, 0, 9});
    two.switches2[4 + 3] = 0; // the rain input switched off
    zt514t_publish(s.library[1], {none, two}, 1);
    EXPECT_EQ(zt514t_alarms(device),
              (std::vector<std::string>{
                  "1/7:ZT-514 nr 7: brak rejestratora",
                  "18/7:ZT-514 nr 7: alarm zasilania zewnętrznego",
                  "1/41:Pole: brak rejestratora",
                  "2/41:Pole: Temperatura 1 - próg dolny",
                  "10/41:Pole: Temperatura 1 - próg górny",
                  "3/41:Pole: Temperatura 2 - próg dolny",
                  "11/41:Pole: Temperatura 2 - próg górny",
                  "18/41:Pole: alarm zasilania zewnętrznego",
              }));

    // Found: the entry itself; asked twice for a logger that left: remembered once.
    int id = 11;
    const device_alarm_entry_t *found = device.GetAlarmDescriptor(0, 41, &id);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(zt514t_entry(*found), "11/41:Pole: Temperatura 2 - próg górny");
    id = 10;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(device.GetAlarmDescriptor(0, 77, &id)->id, ZT514_ALARM_ABSENT);
    EXPECT_EQ(device.AbsentLoggers(), (std::vector<std::pair<uint16_t, int32_t>>{{10, 77}}));
    // Not before the list changes; then its row.
    EXPECT_EQ(zt514t_alarms(device).size(), 8u);
    zt514t_publish(s.library[1], {none, two}, 2);
    std::vector<std::string> table = zt514t_alarms(device);
    ASSERT_EQ(table.size(), 9u);
    EXPECT_EQ(table.back(), "10/77:Nr 77: brak rejestratora");
    const device_alarm_entry_t *last = device.GetAlarmDescriptor(8, 0, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->caption, static_cast<int32_t>(vqxw::IDS_ZT514_ABSENT_LOGGER));
    EXPECT_EQ(last->argument, 77);
    EXPECT_EQ(device.GetAlarmDescriptor(9, 0, nullptr), nullptr);
    // Back in the list: dropped.
    zt514t_publish(s.library[1], {none, two, zt514t_logger(77, "Wrocil", {})}, 3);
    table = zt514t_alarms(device);
    EXPECT_EQ(table.size(), 10u);
    EXPECT_EQ(table.back(), "18/77:Wrocil: alarm zasilania zewnętrznego");
    EXPECT_TRUE(device.AbsentLoggers().empty());
}

// A server link ends with the logger's removal, a direct one with the SMS read instead; the
// first visible logger is selected when none is.
TEST(Zt514Device, CommandTablesByLink)
{
    device_test::offline_site<> s({{1, "ZT514"}});
    zt514t_device device(s.library[1], &s.site);
    vqxc_zt514_logger_t hidden = zt514t_logger(5, "Ukryty");
    hidden.hidden = 1;
    zt514t_publish(s.library[1], {hidden, zt514t_logger(9, "Widoczny")}, 1);
    const std::vector<int> common = {6701, 6704, 6705, 6706, 6707, 6708, 6712, 0, 6711, 6717,
                                     6715, 6716, 0,    4,    5,    6,    7,    0, 6710};
    std::vector<int> server = common, direct = common;
    server.push_back(6709);
    direct.push_back(6714);
    EXPECT_EQ(zt514t_commands(device), server);
    EXPECT_EQ(device.GetSelectedLogger(), 9);
    zt514t_publish(s.library[1], {zt514t_logger(9, "Widoczny")}, 1, 0, true);
    device.OnDataChanged();
    EXPECT_EQ(zt514t_commands(device), direct);
    // The rows' words: the data view is the default and in the panel, the settings on the tool
    // bar.
    const site_command_row_t *rows = device.GetCommandTable();
    EXPECT_EQ(rows[0].is_default, 1);
    EXPECT_EQ(rows[0].in_panel, 1);
    EXPECT_EQ(rows[0].icon, 266);
    EXPECT_EQ(rows[2].on_tool_bar, 1);
    EXPECT_EQ(rows[2].caption_id, static_cast<int>(vqxw::IDS_DEVICE_CMD_SETTINGS));
}

// Each per-logger command by the selected logger's record; the windows of other folders
// enable their commands only once set.
TEST(Zt514Device, CommandEnabling)
{
    device_test::offline_site<> s({{1, "ZT514"}});
    zt514t_device device(s.library[1], &s.site);
    struct enabling_case {
        const char *what;
        std::function<void(vqxc_zt514_logger_t &)> change;
        int command;
        bool enabled;
        int32_t state = 0;
    };
    const enabling_case cases[] = {
        {"erase: memory not yet erased", [](auto &) {}, ZT514_CMD_CLEAR_MEMORY, true},
        {"erase: memory erased", [](auto &r) { r.activity[2] = 1; }, ZT514_CMD_CLEAR_MEMORY,
         false},
        {"erase: no contact", [](auto &r) { r.state = 0; }, ZT514_CMD_CLEAR_MEMORY, false},
        {"erase: device down", [](auto &) {}, ZT514_CMD_CLEAR_MEMORY, false, 3},
        {"alarms: nothing latched", [](auto &) {}, ZT514_CMD_CLEAR_ALARMS, false},
        {"alarms: latched high", [](auto &r) { r.latch_hi[1] = 1; }, ZT514_CMD_CLEAR_ALARMS,
         true},
        {"alarms: latched on an input without type", [](auto &r) { r.latch_lo[5] = 1; },
         ZT514_CMD_CLEAR_ALARMS, false},
        {"alarms: latched supply", [](auto &r) { r.status[7] = 1; }, ZT514_CMD_CLEAR_ALARMS,
         true},
        {"errors: none", [](auto &) {}, ZT514_CMD_CLEAR_ERRORS, false},
        {"errors: SIM PIN", [](auto &r) { r.errors[13] = 1; }, ZT514_CMD_CLEAR_ERRORS, true},
        {"errors: a flash error alone", [](auto &r) { r.errors[0] = 1; }, ZT514_CMD_CLEAR_ERRORS,
         false},
        {"counters: zero", [](auto &) {}, ZT514_CMD_CLEAR_COUNTERS, false},
        {"counters: failed SMS", [](auto &r) { r.failed_sms = 2; }, ZT514_CMD_CLEAR_COUNTERS,
         true},
        {"pending: none", [](auto &) {}, ZT514_CMD_CANCEL_PENDING, false},
        {"pending: operator code",
         [](auto &r) { r.pending[VQXC_ZT514_SETTINGS_SIZE + VQXC_ZT514_P_OPERATOR] = 1; },
         ZT514_CMD_CANCEL_PENDING, true},
        {"pending: even without contact",
         [](auto &r) {
             r.state = 0;
             r.pending[VQXC_ZT514_SETTINGS_SIZE + VQXC_ZT514_P_SETTINGS] = 1;
         },
         ZT514_CMD_CANCEL_PENDING, true},
        {"new SMS flag clear", [](auto &) {}, ZT514_CMD_SMS_SEEN, false},
        {"new SMS flag set, no contact",
         [](auto &r) {
             r.new_sms = 1;
             r.state = 0;
         },
         ZT514_CMD_SMS_SEEN, true},
        {"SIM SMS: none", [](auto &) {}, ZT514_CMD_DELETE_SMS, false},
        {"SIM SMS: some", [](auto &r) { r.wake[5] = 1; }, ZT514_CMD_DELETE_SMS, true},
        {"test SMS: 1.0.5", [](auto &) {}, ZT514_CMD_SMS_TEST, true},
        {"test SMS: 1.0.4", [](auto &r) { r.fw_build = 4; }, ZT514_CMD_SMS_TEST, false},
        {"test SMS: version not valid", [](auto &r) { r.fw_valid = 0; }, ZT514_CMD_SMS_TEST,
         false},
        {"removal", [](auto &) {}, ZT514_CMD_REMOVE, true},
        {"SMS read on a server link", [](auto &) {}, ZT514_CMD_READ_SMS, false},
        {"settings sheet: a ready logger", [](auto &) {}, ZT514_CMD_SETTINGS, true},
        {"settings sheet: no contact", [](auto &r) { r.state = 0; }, ZT514_CMD_SETTINGS, false},
        {"operator codes: 1.0.5", [](auto &) {}, ZT514_CMD_OPERATOR_CODE, true},
        {"operator codes: 1.0.4", [](auto &r) { r.fw_build = 4; }, ZT514_CMD_OPERATOR_CODE,
         false},
        {"status view registered", [](auto &) {}, ZT514_CMD_STATUS, true},
    };
    for (const enabling_case &c : cases) {
        vqxc_zt514_logger_t r = zt514t_logger(41, "Pole");
        c.change(r);
        zt514t_publish(s.library[1], {r}, 1, c.state);
        device.SetSelectedLogger(41);
        EXPECT_EQ(device.IsCommandEnabled(c.command, 0), c.enabled) << c.what;
    }
    // No logger selected (none listed): the removal is disabled.
    zt514t_publish(s.library[1], {}, 2);
    device.SetSelectedLogger(0);
    EXPECT_FALSE(device.IsCommandEnabled(ZT514_CMD_REMOVE, 0));

    // A window set by its folder enables its command and runs with the selected logger.
    zt514t_publish(s.library[1], {zt514t_logger(41, "Pole")}, 3);
    device.SetSelectedLogger(41);
    int seen = 0;
    // The folder's own sheet comes back at the end.
    const auto registered = zt514_settings_window.get();
    zt514_settings_window.set([&](CDeviceZT514 &, uint16_t logger) {
        seen = logger;
        return 1;
    });
    EXPECT_TRUE(device.IsCommandEnabled(ZT514_CMD_SETTINGS, 0));
    EXPECT_EQ(device.ExecuteCommand(ZT514_CMD_SETTINGS, 0, 0), 1);
    EXPECT_EQ(seen, 41);
    zt514_settings_window.clear();
    EXPECT_FALSE(device.IsCommandEnabled(ZT514_CMD_SETTINGS, 0));
    EXPECT_EQ(device.ExecuteCommand(ZT514_CMD_SETTINGS, 0, 0), 0);
    zt514_settings_window.set(registered);
}

// The per-logger requests carry the selected logger's number (u16, little-endian) behind the
// record's length; a guarded command sends nothing without a logger or a ready one.
TEST(Zt514Device, PerLoggerRequestBytes)
{
    device_test::offline_site<> s({{1, "ZT514"}});
    zt514t_device device(s.library[1], &s.site);
    vqxc_zt514_logger_t r = zt514t_logger(0x1234, "Pole");
    r.latch_hi[0] = 1, r.errors[4] = 1, r.failed_gsm = 1, r.wake[5] = 1, r.new_sms = 1;
    r.pending[VQXC_ZT514_SETTINGS_SIZE] = 1;
    zt514t_publish(s.library[1], {r}, 1, 0, true);
    device.SetSelectedLogger(0x1234);
    const std::string wire = device_test::framed(std::string("\x34\x12", 2));
    const struct {
        int command, function;
    } cases[] = {
        {ZT514_CMD_CLEAR_MEMORY, 3},    {ZT514_CMD_CLEAR_ALARMS, 8},
        {ZT514_CMD_CLEAR_ERRORS, 9},    {ZT514_CMD_CANCEL_PENDING, 12},
        {ZT514_CMD_CLEAR_COUNTERS, 14}, {ZT514_CMD_SMS_SEEN, 16},
        {ZT514_CMD_READ_SMS, 17},       {ZT514_CMD_SMS_TEST, 18},
        {ZT514_CMD_DELETE_SMS, 20},
    };
    for (const auto &c : cases) {
        device.sent.clear();
        EXPECT_EQ(device.ExecuteCommand(c.command, 0, 0), 1) << c.command;
        ASSERT_EQ(device.sent.size(), 1u) << c.command;
        EXPECT_EQ(device.sent[0].function, c.function);
        EXPECT_EQ(device.sent[0].wire, wire) << c.command;
    }
    // Not ready (no contact): the ready-guarded ones send nothing, the others still do.
    r.state = 0;
    zt514t_publish(s.library[1], {r}, 2, 0, true);
    device.sent.clear();
    EXPECT_EQ(device.ExecuteCommand(ZT514_CMD_CLEAR_MEMORY, 0, 0), 0);
    EXPECT_EQ(device.ExecuteCommand(ZT514_CMD_CLEAR_COUNTERS, 0, 0), 0);
    EXPECT_EQ(device.ExecuteCommand(ZT514_CMD_SMS_SEEN, 0, 0), 1);
    EXPECT_EQ(device.functions(), std::vector<int>{16});
    // No logger: nothing.
    device.SetSelectedLogger(0);
    device.sent.clear();
    EXPECT_EQ(device.ExecuteCommand(ZT514_CMD_CANCEL_PENDING, 0, 0), 0);
    EXPECT_EQ(device.ExecuteCommand(ZT514_CMD_SMS_SEEN, 0, 0), 0);
    EXPECT_TRUE(device.sent.empty());
}

// The removal asks first (No sends nothing); the logged data of the selected logger opens its
// series, its name made safe.
TEST(Zt514Device, RemovalQuestionAndLoggedDataSeries)
{
    device_test::offline_site<> s({{1, "ZT514"}});
    zt514t_device device(s.library[1], &s.site);
    vqxc_zt514_logger_t r = zt514t_logger(41, "Hala/2");
    r.state = 0;
    // The memory is not read directly: the server's data open.
    zt514t_publish(s.library[1], {r}, 1, 0, false, 1790000000, true);
    device.SetSelectedLogger(41);
    {
        vqxw::message_box_script boxes({vqxw::IDNO});
        EXPECT_EQ(device.ExecuteCommand(ZT514_CMD_REMOVE, 0, 0), 0);
        EXPECT_EQ(device_test::boxes(boxes), "Na pewno usunąć z listry rejestrator: Hala/2?|");
        EXPECT_TRUE(device.sent.empty());
    }
    device_test::opened_windows opened;
    EXPECT_EQ(device.ExecuteCommand(DEVICE_CMD_GRAPH_24H, 0, 0), 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].kind, 1);
    EXPECT_EQ(opened[0].option, 7);
    EXPECT_TRUE(opened[0].image_path.isEmpty());
    ASSERT_EQ(opened[0].series.size(), 12u);
    EXPECT_EQ(opened[0].series[0], "Zaklad/PZT514/Hala_2/T");
    EXPECT_EQ(opened[0].series[11], "Zaklad/PZT514/Hala_2/DIR");
    EXPECT_TRUE(device.sent.empty());
    // A group header opens nothing.
    EXPECT_EQ(device.ExecuteCommand(DEVICE_CMD_GRAPH_24H, 0, -1), 1);
    EXPECT_EQ(opened.size(), 1u);
}

TEST(Zt514Texts, InputNames)
{
    const struct {
        std::vector<uint8_t> kinds;
        int input;
        bool short_form, lower;
        const char *name;
    } cases[] = {
        {{1, 2, 3}, 0, false, false, "Temperatura 1"},
        {{1, 2, 3}, 1, false, false, "Temperatura 2"},
        {{1, 2, 3}, 1, true, false, "T2"},
        {{1, 2, 3}, 2, false, false, "Wilgotność"},
        {{1, 2, 3}, 2, false, true, "wilgotność"},
        {{1, 2, 3}, 2, true, true, "RH"},
        {{4, 0, 5}, 2, true, false, "P2"},
        {{1, 3, 0, 9}, 2, false, false, "wejście 3"},
        {{1, 3, 0, 9}, 2, true, false, "wejście3"},
        {{1, 3, 0, 9, 12}, 4, false, false, "wejście 5"},
        {{6, 7, 8, 10, 11}, 0, true, false, "R"},
        {{6, 7, 8, 10, 11}, 4, false, false, "Kierunek wiatru"},
    };
    for (const auto &c : cases) {
        vqxc_zt514_logger_t r = zt514t_logger(1, "", c.kinds);
        EXPECT_EQ(Zt514InputName(r, c.input, c.short_form, c.lower).toStdString(), c.name)
            << c.name;
    }
}

// The contact text at the boundaries of its age and next-contact forms; a contact later than
// the server's time reads as just now.
TEST(Zt514Texts, ContactText)
{
    const uint32_t now = 1790000000;
    const struct {
        int64_t since; // now - last contact
        uint16_t w, v;
        const char *text;
    } cases[] = {
        {309, 600, 600, "poprz.5 min, nast.4 min (-71 dBm)"},
        {59, 600, 600, "poprz.<1 min, nast.9 min (-71 dBm)"},   // age 60
        {60, 600, 600, "poprz.1 min, nast.8 min (-71 dBm)"},    // age 61
        {7198, 7208, 7208, "poprz.119 min, nast.<10 s (-71 dBm)"}, // age 7199, next 9
        {7199, 9000, 9000, "poprz.2 h, nast.30 min (-71 dBm)"},   // age 7200
        {603, 600, 600, "poprz.10 min, nast.<10 s (-71 dBm)"},  // next -4
        {604, 600, 600, "poprz.10 min, nast.? (-71 dBm)"},      // next -5
        {300, 600, 900, "poprz.5 min, nast.9 min (-71 dBm)"},   // the longer second interval
        {569, 600, 600, "poprz.9 min, nast.<40 s (-71 dBm)"},   // next 30
        {-3600, 600, 600, "poprz.<1 min, nast.9 min (-71 dBm)"}, // a contact in the future
        {172800, 600, 600, "poprz.2 d, nast.? (-71 dBm)"},
    };
    for (const auto &c : cases) {
        vqxc_zt514_logger_t r = zt514t_logger(1, "");
        r.last_contact = static_cast<uint32_t>(int64_t(now) - c.since);
        r.interval = c.w;
        r.interval2 = c.v;
        r.link_level = 71;
        EXPECT_EQ(Zt514ContactText(now, r).toStdString(), c.text) << c.since;
    }
    vqxc_zt514_logger_t never = zt514t_logger(1, "");
    EXPECT_TRUE(Zt514ContactText(now, never).isEmpty());
}

TEST(Zt514Texts, IlluminanceAndRainCoding)
{
    const struct {
        uint32_t milli_lux;
        unsigned e, m;
    } cases[] = {
        {45, 0, 1},              // 0.045 lx
        {1000000, 7, 174},       // 1000 lx
        {188006400, 14, 255},    // the largest code used
        {0, 0, 0},
        {22, 0, 0},              // nearer 0 than 0.045 lx
        {23, 0, 1},
        {11475, 0, 255},         // 255 x 45 exactly
    };
    for (const auto &c : cases) {
        const uint16_t code = Zt514EncodeIlluminance(c.milli_lux);
        EXPECT_EQ(code >> 12, c.e) << c.milli_lux;
        EXPECT_EQ(((code >> 8) & 0xF) * 16 + (code & 0xF), c.m) << c.milli_lux;
        EXPECT_EQ(code & 0xF0, 0) << "bits 4-7 unused";
    }
    EXPECT_EQ(Zt514DecodeIlluminance(0x0001), 45u);
    EXPECT_EQ(Zt514DecodeIlluminance(0xEF0F), 188006400u);
    // Bits 4..7 are not read.
    EXPECT_EQ(Zt514DecodeIlluminance(0x7FFF), Zt514DecodeIlluminance(0x7F0F));
    // Every code decodes and encodes back to a code of the same value.
    for (uint32_t code = 0; code <= 0xEFFF; code += 0x0101) {
        const uint32_t v = Zt514DecodeIlluminance(static_cast<uint16_t>(code & 0xFF0F));
        EXPECT_EQ(Zt514DecodeIlluminance(Zt514EncodeIlluminance(v)), v) << code;
    }

    vqxc_zt514_logger_t r = zt514t_logger(1, "", {9});
    EXPECT_EQ(Zt514RainCountToTenths(r, 37), 37);
    EXPECT_EQ(Zt514RainTenthsToCount(r, 37), 37);
    r.switches2[3] = 1;
    EXPECT_EQ(Zt514RainCountToTenths(r, 37), 74);
    EXPECT_EQ(Zt514RainTenthsToCount(r, 75), 37);
    EXPECT_EQ(Zt514RainCountToTenths(r, 40000), static_cast<int16_t>(80000 & 0xFFFF));
}

// The problem and note lines and the icon, by the record's flags.
TEST(Zt514Texts, ProblemsNotesAndIcon)
{
    device_test::offline_site<> s({{1, "ZT514"}});
    zt514t_device device(s.library[1], &s.site);
    struct text_case {
        const char *what;
        std::function<void(vqxc_zt514_logger_t &)> change;
        std::vector<std::string> problems, notes;
        int icon;
    };
    const text_case cases[] = {
        {"all well", [](auto &) {}, {}, {}, 6},
        {"unsupported firmware",
         [](auto &r) {
             r.state = 3;
             r.battery_state = 0;
             r.pending[VQXC_ZT514_SETTINGS_SIZE] = 1;
         },
         {"Nieobsługiwana wersja oprogramowania urządzenia. Należy sprawdzić nowszą wersję "
          "programu VQX"},
         {},
         0},
        {"no contact, no logged data", [](auto &r) { r.state = 0; }, {"Brak komunikacji."}, {},
         0},
        {"battery 2, operation error 12",
         [](auto &r) {
             r.battery_state = 2;
             r.last_error = 12;
         },
         {"Błąd kasowania wszystkich SMS.", "Słaba bateria."},
         {},
         11},
        {"battery 3", [](auto &r) { r.battery_state = 3; }, {}, {}, 4},
        {"low alarm and its latch: one line",
         [](auto &r) {
             r.alarm_lo[0] = 1;
             r.latch_lo[0] = 1;
             r.latch_hi[1] = 1;
         },
         {"Temperatura - alarm dolny.", "Wilgotność - w przeszłości wystąpił alarm górny."},
         {},
         14},
        {"alarm on a disabled input",
         [](auto &r) {
             r.switches2[4] = 0;
             r.alarm_hi[0] = 1;
         },
         {},
         {},
         6},
        {"supply and its latch",
         [](auto &r) {
             r.status[6] = 1;
             r.status[7] = 1;
         },
         {"Alarm braku zasilania zewnętrznego."},
         {},
         14},
        {"latched voltage only, measurement error, new SMS",
         [](auto &r) {
             r.errors[6] = 1;
             r.errors[7] = 1;
             r.errors[8] = 1;
             r.err_meas[1] = 1;
             r.new_sms = 1;
         },
         {"Wilgotność - błąd pomiaru",
          "W przeszłości wystąpiła zbyt niska wartość napięcia baterii dla operacji GSM.",
          "Zbyt niska wartość napięcia zasilania by prowadzić rejestrację.",
          "Odczytaj wiadomości SMS w bazie danych."},
         {},
         14},
        {"reading, USB, SMS on SIM, pending",
         [](auto &r) {
             r.reading = 1;
             r.reading_done = 1;
             r.reading_total = 3;
             r.activity[0] = 1;
             r.wake[5] = 1;
             r.pending[VQXC_ZT514_SETTINGS_SIZE + VQXC_ZT514_P_DELETE_SMS] = 1;
         },
         {},
         {"Trwa odczyt danych (33 %).", "Odczyt rejestracji jest wstrzymany (aktywne USB).",
          "Na karcie są SMS'y do odczytania.", "Zapis ustawień"},
         6},
        {"reading without a total",
         [](auto &r) { r.reading = 1; },
         {},
         {"Trwa odczyt danych."},
         6},
    };
    const auto split = [](const QString &text) {
        std::vector<std::string> out;
        if (!text.isEmpty())
            for (const QString &l : text.split(QStringLiteral("\r\n")))
                out.push_back(l.toStdString());
        return out;
    };
    for (const text_case &c : cases) {
        vqxc_zt514_logger_t r = zt514t_logger(41, "Pole");
        c.change(r);
        zt514t_publish(s.library[1], {r}, 1);
        vqxc_zt514_logger_t held{};
        ASSERT_TRUE(device.CopyLogger(41, &held));
        QString problems, notes;
        EXPECT_EQ(device.GetLoggerProblems(&held, &problems), int(c.problems.size())) << c.what;
        EXPECT_EQ(split(problems), c.problems) << c.what;
        EXPECT_EQ(device.GetLoggerNotes(&held, &notes), int(c.notes.size())) << c.what;
        EXPECT_EQ(split(notes), c.notes) << c.what;
        EXPECT_EQ(device.GetLoggerIconIndex(&held), c.icon) << c.what;
    }
    // Without contact but with logged data: the time of the last data in the first line.
    vqxc_zt514_logger_t r = zt514t_logger(41, "Pole");
    r.state = 0;
    r.last_rec_time = 1790000000;
    QString problems;
    device.GetLoggerProblems(&r, &problems);
    EXPECT_TRUE(problems.startsWith(QStringLiteral("Brak komunikacji (")));
    EXPECT_TRUE(problems.endsWith(QStringLiteral(").")));
    // Names: its own, else by number; "???" for a logger not listed.
    EXPECT_EQ(device.GetLoggerName(nullptr, 41), QStringLiteral("Pole"));
    EXPECT_EQ(device.GetLoggerName(nullptr, 42), QStringLiteral("???"));
    EXPECT_EQ(Zt514LoggerTypeText(r), QStringLiteral("ZT-514 nr 41"));
}

TEST(Zt514Texts, EventTexts)
{
    device_test::offline_site<> s({{1, "ZT514"}});
    CDeviceZT514 device(s.library[1], &s.site);
    const struct {
        int function;
        const char *text;
    } cases[] = {
        {1, "odczyt danych"},         {2, "zapis danych"},
        {3, "kasowanie pamięci"},     {5, "odczyt pamięci"},
        {8, "kasowanie alarmów"},     {10, "usuwanie urządzenia"},
        {12, "Anulowanie oczekujących ustawień"},
        {19, "zapis danych"},         {20, "kasowanie wszystkich wiadomości SMS z karty SIM"},
        {21, "untouched"},            {0, "untouched"},
    };
    for (const auto &c : cases) {
        QString text = QStringLiteral("untouched");
        device.GetFunctionText(c.function, text);
        EXPECT_EQ(text.toStdString(), c.text) << c.function;
    }
}
