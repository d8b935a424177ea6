// The ZT527 system's class over records made with the shared codec (loggers as raw blocks) and
// a scripted device port: the per-input alarm rows and names, the command table and its
// enabling, the problem and notice lines, the icon indexes, the settings' extraction and change
// flags, and the golden request bytes of the per-logger orders and of the group write.
#include <gtest/gtest.h>

#include <QString>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "loggers/loggers_string_ids.h"
#include "loggers/zt527_device.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "device_test_support.h"
#include "zt527_record_support.h"

namespace {

// A connected logger block: its number, name, battery 6 and the inputs' kinds (enabled).
vqxc_zt527_logger_t zt527t_logger(uint16_t serial, const char *name, std::vector<uint8_t> kinds = {})
{
    vqxc_zt527_logger_t l = zt527_test::connected_logger(serial, name);
    // The kinds fill the inputs from the first one up, and each gets its enable byte as well,
    // because an input counts as used only with both. {1, 1, 3} therefore turns on inputs 0, 1 and
    // 2 and leaves the rest as the connected block has them.
    for (size_t i = 0; i < kinds.size(); ++i) {
        l.block[ZT527_B_KIND + i] = kinds[i];
        l.block[ZT527_B_CH_ON + i] = 1;
    }
    return l;
}

void zt527t_publish(vqxc::device *device, const std::vector<vqxc_zt527_logger_t> &loggers,
                    uint32_t revision = 1, bool direct = false, int32_t state = 0)
{
    zt527_test::record_data r(loggers, revision);
    r.data.changes = 1;
    r.data.direct = direct ? 1 : 0;
    r.data.memory_blocked = 1;
    device_test::record(device, r.data, state);
}

std::string zt527t_ids(const device_alarm_entry_t *table)
{
    // Flattens a table to "param:id " pairs in row order, so one string comparison checks the
    // rows, their order and their number. The table ends at the DEVICE_ALARM_END row; a null table
    // gives an empty string.
    std::string out;
    for (const device_alarm_entry_t *e = table; e != nullptr && e->id != DEVICE_ALARM_END; ++e)
        out += std::to_string(e->param) + ":" + std::to_string(e->id) + " ";
    return out;
}

TEST(Zt527Device, PerInputAlarmRowsAndNames)
{
    device_test::offline_site<> s({{1, "ZT527"}});
    CDeviceZT527 device(s.library[1], &s.site);
    // Two inputs share kind 1 and one has kind 3. A kind used twice gets numbered names
    // (Temperatura 1 and 2), while the single humidity input stays without a number.
    vqxc_zt527_logger_t l = zt527t_logger(5, "Stacja", {1, 1, 3});
    // A kind whose input is off, and an input enabled without a kind: no rows.
    l.block[ZT527_B_KIND + 4] = 9;
    l.block[ZT527_B_CH_ON + 5] = 1;
    zt527t_publish(s.library[1], {l});
    const device_alarm_entry_t *table = device.GetAlarmTable();
    // For input i, counted from 0, the low alarm has id 2 + i and the high alarm 10 + i, so input
    // 1 gives 5:3 and 5:11. These pairs stand between the logger's own rows, 1 for absence and 18
    // for external power, which do not depend on the inputs.
    EXPECT_EQ(zt527t_ids(table), "5:1 5:2 5:10 5:3 5:11 5:4 5:12 5:18 ");
    EXPECT_STREQ(table[0].text, "Stacja: brak rejestratora");
    EXPECT_STREQ(table[3].text, "Stacja: Temperatura 2 - próg dolny");
    EXPECT_STREQ(table[6].text, "Stacja: Wilgotność - próg górny");
    EXPECT_STREQ(table[7].text, "Stacja: alarm zasilania zewnętrznego");

    const struct {
        int input;
        bool short_form, lower;
        const char *name;
    } names[] = {
        {0, false, false, "Temperatura 1"}, {1, true, false, "T2"}, {2, true, false, "RH"},
        {2, false, true, "wilgotność"},     {4, true, false, "RAIN"}, {5, false, false, "wejście 6"},
        {7, true, false, "wejście 8"},
    };
    // A name follows from the kind even when the input is off, as input 4 shows with RAIN. Without
    // a kind the name falls back to the input's number counted from 1, and then the short form
    // changes nothing.
    for (const auto &n : names)
        EXPECT_EQ(Zt527ChannelName(l, n.input, n.short_form, n.lower).toStdString(), n.name)
            << n.input;
    // The rain channel counts only when enabled; the resolution doubles its values.
    EXPECT_FALSE(Zt527HasRainChannel(l));
    l.block[ZT527_B_CH_ON + 4] = 1;
    EXPECT_TRUE(Zt527HasRainChannel(l));
    l.block[ZT527_B_RAIN_DOUBLE] = 1;
    // Doubling 0x9000 gives 0x12000, of which the low 16 bits remain.
    EXPECT_EQ(Zt527ScaleRain(l, 0x9000), 0x2000); // cut to 16 bits
    // The way back halves and drops the remainder: 7 / 2 = 3.
    EXPECT_EQ(Zt527UnscaleRain(l, 7), 3);

    // An absent logger's alarm: one row, dropped when the logger is back.
    int32_t absent = 9;
    // Asking three times for the same absent logger must still add a single row, otherwise the
    // table would grow with every lookup.
    for (int i = 0; i < 3; ++i)
        device.GetAlarmDescriptor(0, 10, &absent);
    table = device.GetAlarmTable();
    EXPECT_EQ(zt527t_ids(table), "5:1 5:2 5:10 5:3 5:11 5:4 5:12 5:18 9:10 ");
    EXPECT_EQ(table[8].caption, static_cast<int32_t>(vqxw::IDS_ZT527_ALARM_ABSENT));
    zt527t_publish(s.library[1], {l, zt527t_logger(9, "")}, 2);
    // The rain input was enabled above, so its pair 5:6 and 5:14 now appears. Logger 9 has no
    // inputs in use and gets just its two fixed rows in place of 9:10.
    EXPECT_EQ(zt527t_ids(device.GetAlarmTable()),
              "5:1 5:2 5:10 5:3 5:11 5:4 5:12 5:6 5:14 5:18 9:1 9:18 ");
}

TEST(Zt527Device, CommandsEnablingProblemsAndIcons)
{
    device_test::offline_site<> s({{1, "ZT527"}});
    CDeviceZT527 device(s.library[1], &s.site);
    zt527t_publish(s.library[1], {zt527t_logger(5, "A", {1})});
    std::vector<int> commands;
    for (const site_command_row_t *r = device.GetCommandTable(); r->command != SITE_COMMAND_TABLE_END; ++r)
        commands.push_back(r->command);
    EXPECT_EQ(commands, (std::vector<int>{7101, 7104, 7105, 7106, 7107, 7108, 7112, 7111, 7115, 0, 4,
                                          5, 6, 7, 0, 7110, 7109}));
    // On a direct link: without the deletion, with a separator and the module's three commands.
    EXPECT_EQ(Zt527CommandRows(true).size(), commands.size() + 1 - 1 + 4);

    // Gives the place of each command's digit in the strings below: "10010101" means that 7106,
    // 7109, 7111 and 7115 are enabled and the other four are not.
    const int order[] = {7106, 7107, 7108, 7109, 7110, 7111, 7112, 7115};
    const auto with = [](int at, uint8_t value) {
        vqxc_zt527_logger_t l = zt527t_logger(5, "A", {1});
        l.block[at] = value;
        return l;
    };
    // Each case after the first changes one byte of the plain logger, so a digit that differs from
    // "10010101" is due to that byte alone. A past alarm of input 3, which has no kind, must not
    // enable 7107.
    const struct {
        const char *what;
        vqxc_zt527_logger_t logger;
        const char *enabled;
    } cases[] = {
        {"plain", zt527t_logger(5, "A", {1}), "10010101"},
        {"memory erased", with(ZT527_B_MEM_ERASED, 1), "00010101"},
        {"past low alarm of an input of a kind", with(ZT527_B_CH_LATCH_LO, 1), "11010101"},
        {"past alarm of an input of no kind", with(ZT527_B_CH_LATCH_HI + 3, 1), "10010101"},
        {"past power alarm", with(ZT527_B_LATCH_POWER, 1), "11010101"},
        {"IIC error", with(58, 1), "10110101"},
        {"flash error is not cleared", with(53, 1), "10010101"},
        {"link counters", with(ZT527_B_SERVER_FAIL, 0xFE), "10010111"},
        {"pending operation", with(441, 1), "10011101"},
        {"not connected", with(ZT527_B_STATE, 0), "00010000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zt527t_publish(s.library[1], {c.logger});
        device.SetSelectedLogger(5);
        std::string got;
        for (int command : order)
            got += device.IsCommandEnabled(command, 0) ? '1' : '0';
        EXPECT_EQ(got, c.enabled);
    }

    // Problems in their order, the notices apart.
    vqxc_zt527_logger_t l = zt527t_logger(5, "A", {1, 3});
    // Five lines are expected from seven bytes set: the past high alarm gives way to the present
    // one, and input 6 has no kind. The operation error comes first, then the inputs in order,
    // then the battery line.
    l.block[ZT527_B_OP_ERROR] = 4;
    l.block[ZT527_B_CH_HI + 1] = 1;
    l.block[ZT527_B_CH_LATCH_HI + 1] = 1; // hidden by the present one
    l.block[ZT527_B_CH_LATCH_LO] = 1;
    l.block[ZT527_B_CH_ERR] = 1;
    l.block[60] = 1;
    l.block[ZT527_B_CH_ERR + 6] = 1; // an input that is not used
    QString text;
    EXPECT_EQ(Zt527LoggerProblems(&l, true, &text), 5);
    EXPECT_EQ(text.toStdString(),
              "Błąd kasowania pamięci.\r\n"
              "Temperatura - w przeszłości wystąpił alarm dolny.\r\n"
              "Temperatura - błąd pomiaru\r\n"
              "Wilgotność - alarm górny.\r\n"
              "W przeszłości wystąpiła zbyt niska wartość napięcia baterii dla operacji WiFi.");
    // Progress is cut, not rounded: 3 of 8 is 37.5 and shows as 37 %.
    l.block[ZT527_B_READING] = 1;
    l.block[ZT527_B_READ_DONE] = 3;
    l.block[ZT527_B_READ_ALL] = 8;
    l.block[ZT527_B_PENDING] = 1;
    EXPECT_EQ(Zt527LoggerActivity(&l, true, false, &text), 2);
    EXPECT_EQ(text.toStdString(), "Trwa odczyt danych (37 %).\r\nZapis ustawień");
    EXPECT_EQ(Zt527LoggerActivity(&l, true, true, &text), 1);
    // With a total of zero there is nothing to divide by, so the line stays but loses its
    // percentage.
    l.block[ZT527_B_READ_ALL] = 0;
    EXPECT_EQ(Zt527LoggerActivity(&l, true, false, &text), 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Trwa odczyt danych.")));

    // A problem adds 8 to the index and external power adds 16. Battery 4 with both gives 5 + 8 +
    // 16 = 29, and battery 8 falls back to 0.
    const struct {
        uint8_t battery, ext_power;
        bool problem;
        int icon;
    } icons[] = {{6, 0, false, 7}, {6, 0, true, 15}, {6, 1, false, 23}, {4, 1, true, 29}, {8, 0, false, 0}};
    for (const auto &c : icons) {
        vqxc_zt527_logger_t i = zt527t_logger(5, "A", {1});
        i.block[ZT527_B_BATTERY] = c.battery;
        i.block[ZT527_B_EXT_POWER] = c.ext_power;
        i.block[57] = c.problem ? 1 : 0;
        EXPECT_EQ(Zt527LoggerIconIndex(&i, true), c.icon) << int(c.battery) << int(c.ext_power);
    }
    // The type text ignores the logger's name "A"; the name function gives this same form when the
    // name is empty.
    EXPECT_EQ(Zt527LoggerTypeText(&l).toStdString(), "ZT-527 nr 5");
    EXPECT_EQ(Zt527LoggerName(zt527t_logger(12, "")).toStdString(), "ZT-527 nr 12");
}

TEST(Zt527Device, SettingsAndRequestBytes)
{
    vqxc_zt527_logger_t l = zt527t_logger(0x0102, "A", {1});
    // Each filled byte holds the low eight bits of its own offset, so a setting copied from a
    // neighbouring place shows up as a wrong value. The state, hidden and pending bytes keep what
    // the connected block gave them.
    for (int at = 0; at < VQXC_ZT527_LOGGER_SIZE; ++at)
        if (at >= 100 && at < 612 && at != ZT527_B_STATE && at != ZT527_B_HIDDEN && at != ZT527_B_PENDING &&
            (at < 280 || at > 441))
            l.block[at] = static_cast<uint8_t>(at);
    const vqxc_zt527_settings_t s = Zt527ExtractSettings(l, false);
    const struct {
        int to, from;
    } spots[] = {{0, 122}, {3, 125}, {4, 126}, {6, 240}, {37, 271}, {38, 272}, {42, 176}, {43, 177},
                 {44, 276}, {45, 234}, {47, 236}, {49, 105}, {50, 106}, {65, 121}, {66, 544},
                 {97, 575}, {98, 576}, {99, 577}, {130, 608}};
    for (const auto &p : spots)
        EXPECT_EQ(s.block[p.to], l.block[p.from]) << p.to;
    EXPECT_EQ(s.block[48], 0);
    // The serial 0x0102 has two different bytes, which proves that the low one is stored first.
    EXPECT_EQ(s.block[134], 0x02);
    EXPECT_EQ(s.block[135], 0x01);
    const struct {
        int byte;
        const char *flags;
    } changes[] = {{0, "100"}, {65, "100"}, {66, "010"}, {98, "010"}, {99, "001"}, {130, "001"}};
    // The spots lie at the edges of three ranges: a change in 0 to 65 raises byte 131, in 66 to 98
    // byte 132, in 99 to 130 byte 133. The comparison writes these flags into the edited copy.
    for (const auto &c : changes) {
        vqxc_zt527_settings_t edited = s;
        edited.block[c.byte] ^= 0xFF;
        Zt527CompareSettings(s, edited);
        const std::string got = {char('0' + edited.block[131]), char('0' + edited.block[132]),
                                 char('0' + edited.block[133])};
        EXPECT_EQ(got, c.flags) << c.byte;
    }

    device_test::offline_site<> site({{1, "ZT527"}});
    device_test::wire_scripted<CDeviceZT527> device(site.library[1], &site.site);
    zt527t_publish(site.library[1], {zt527t_logger(0x1234, "A", {1})});
    device.SetSelectedLogger(0x1234);
    EXPECT_EQ(device.ExecuteCommand(ZT527_CMD_READ_AFTER_FAILURE, 0, 0), 1);
    EXPECT_EQ(device.ExecuteCommand(ZT527_CMD_SIGNAL, 0, 0), 1);
    ASSERT_EQ(device.functions(), (std::vector<int>{ZT527_FN_READ_AFTER_FAILURE, ZT512_FN_SIGNAL}));
    // Both orders carry the same body: a four-byte length, low byte first, that counts itself (4 +
    // 2 = 6), then the serial. The explicit size 6 is needed because the text contains zero bytes.
    for (const auto &c : device.sent)
        EXPECT_EQ(c.wire, std::string("\x06\x00\x00\x00\x34\x12", 6));

    // The group write: the raw block with the logger's number, the flags and the list.
    device.sent.clear();
    // Stands in for the settings window: it edits one byte, picks two loggers and returns true as
    // if accepted. Logger 7 is in no published record, yet it must still reach the list.
    zt527_settings_sheet.set([](CDeviceGeneric &, zt527_settings_form_t &form) {
        form.settings.block[10] = 0x55;
        form.chosen = {0x1234, 7};
        form.apply_connection = true;
        return true;
    });
    ASSERT_TRUE(device.EditLoggerSettings(0x1234));
    zt527_settings_sheet.clear();
    // One request serves both chosen loggers; the assertion also guards the access to the first
    // sent entry below.
    ASSERT_EQ(device.functions(), std::vector<int>{ZT512_FN_GROUP_SETTINGS});
    vqxc_zt527_settings_t expected = Zt527ExtractSettings(zt527t_logger(0x1234, "A", {1}), false);
    expected.block[10] = 0x55;
    // Byte 10 lies in the first range, so the edit raises this flag and leaves the other two at
    // zero.
    expected.block[131] = 1;
    std::string body(reinterpret_cast<const char *>(expected.block), sizeof expected.block);
    // After three flag bytes comes the list: a 16-bit count of 2, then 0x1234 and 7 in the order
    // chosen, each low byte first.
    body += std::string("\x00\x00\x01", 3) + std::string("\x02\x00\x34\x12\x07\x00", 6);
    EXPECT_EQ(device.sent[0].wire, device_test::framed(body));
}

} // namespace
