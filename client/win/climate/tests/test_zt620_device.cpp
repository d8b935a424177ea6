// The ZT620 controllers' device objects over a scripted device port (a site that is not
// connected, the current data coded by the models' codecs, calls answered from a script and kept):
// the tables, the enabling by state, program and protocol, the settings road around the sheets'
// slots (read, sheet, second check, write; nothing written on Cancel or a failed check), the
// ZT620E's settings taken from the poll, the information texts, the logging memory, the end of a
// cycle, the factory settings and the program upload with its image check.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "climate/climate_sheets.h"
#include "climate/climate_string_ids.h"
#include "climate/zt620_device.h"
#include "climate/zt620_fields.h"
#include "climate/zt620_settings_dump.h"
#include "common/pbuf.h"
#include "site/site_config.h"
#include "device/device_host.h"
#include "device/device_string_ids.h"
#include "device/tests/device_test_support.h"
#include "site/progress_record.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"
#include "climate_device_test_support.h"

namespace {

// Stands in for the connection of a real device object: `replies` maps a function number to its
// answer, and `sent` and `functions()` keep the calls in order. A read with no scripted reply
// fails, while writes such as function 9 succeed without one, so tests script only the reads.
template <class T> using scripted = device_test::scripted<T>;

// The default-button bits of a message box's type.
constexpr unsigned kZt620tDefaultButton = 0xF00u;

// The fixed versions and dates come back as literals in later tests: ROM 5.1 of 07.09.2011 in the
// information texts, program 2.15 as 2 * 256 + 15 in the set-up sheet's arguments. Changing one
// here means changing those. App state 0 is the one in which the settings commands are enabled.
zt62x_ident_t zt620t_ident(uint8_t app_state = 0, uint8_t protocol = 8, uint8_t letter = 'A')
{
    zt62x_ident_t v{};
    v.rom_major = 5;
    v.rom_minor = 1;
    v.rom_day = 7;
    v.rom_month = 9;
    v.rom_year = 2011;
    v.app_state = app_state;
    v.model = letter;
    v.flash_major = 2;
    v.flash_minor = 15;
    v.flash_day = 3;
    v.flash_month = 4;
    v.flash_year = 2019;
    // The protocol number travels in `layout`; a 0 there is shown as "-" by the information texts.
    v.layout = protocol;
    return v;
}

// Data has to be a plain record, because memset writes over the whole object, padding included.
// Apart from the ident everything is 0, which also means no alarm and logging counters of 0.
template <class Data> Data zt620t_data(const zt62x_ident_t &ident)
{
    Data d;
    std::memset(&d, 0, sizeof d);
    d.ident = ident;
    return d;
}

// A site with one controller of each kind that has current data.
struct zt620t_bench {
    // The numbers are the keys into `s.library` used throughout the tests. The site has to be
    // declared before the devices: members are built in the order of declaration, and each device
    // takes its library entry and the site's address in its initializer.
    device_test::offline_site<> s{{{1, "ZT620A"}, {2, "ZT620B"}, {3, "ZT620C"}, {4, "ZT620D"},
                                   {5, "ZT620E"}}};
    scripted<CDeviceZT620A> a{s.library[1], &s.site};
    scripted<CDeviceZT620B> b{s.library[2], &s.site};
    scripted<CDeviceZT620C> c{s.library[3], &s.site};
    scripted<CDeviceZT620D> d{s.library[4], &s.site};
    scripted<CDeviceZT620E> e{s.library[5], &s.site};
    // Puts the same ident into the current data of the A, C, D and E, whatever letter the ident
    // carries; the B gets none. State 0 means communication works, and the tests use 3 for none.
    // It may be called again on a live bench, which is how a program is made to stop while a sheet
    // is open.
    void publish_all(const zt62x_ident_t &ident, int32_t state = 0)
    {
        climate_device_test::publish(s.library[1], zt620t_data<zt620a_data_t>(ident), state);
        climate_device_test::publish(s.library[3], zt620t_data<zt620c_data_t>(ident), state);
        climate_device_test::publish(s.library[4], zt620t_data<zt620d_data_t>(ident), state);
        climate_device_test::publish(s.library[5], zt620t_data<zt620e_data_t>(ident), state);
    }
};

// Every sheet slot set for the scope: what the sheet was handed, OK or Cancel, and an action run
// while it is open.
struct zt620t_sheets {
    // The slots are global and the lambdas keep `this`, so the object must stay in place until its
    // destructor runs. Two of them must not live at the same time: the later one would take over
    // the slots and its destructor would empty them for both. The values written by the edits
    // differ from the 10 that zt620t_settings() puts in `gen_b`, so a written record shows that
    // the sheet's edit was kept.
    zt620t_sheets()
    {
        zt620_settings_sheet.set([this](CDeviceGeneric &, zt620a_settings_t &r) {
            return open("settings", [&] { r.gen_b = 1234; });
        });
        zt620_advanced_sheet.set([this](CDeviceGeneric &, zt620a_settings_t &r) {
            return open("advanced", [&] { r.gen_b = 77; });
        });
        // This sheet also receives the ROM's major number and the program version as one word, for
        // program 2.15 the value 2 * 256 + 15 = 527.
        zt620a_setup_sheet.set(
            [this](CDeviceGeneric &, zt620a_settings_t &r, unsigned rom, unsigned program) {
                handed = {rom, program};
                return open("setup", [&] { r.gen_b = 5; });
            });
        zt620c_settings_sheet.set([this](CDeviceGeneric &, zt620c_settings_t &, uint8_t variant) {
            handed = {variant};
            return open("c settings", [] {});
        });
        zt620c_setup_sheet.set(
            [this](CDeviceGeneric &, zt620c_settings_t &, uint8_t rom, uint8_t protocol) {
                handed = {rom, protocol};
                return open("c setup", [] {});
            });
        zt620d_settings_sheet.set([this](CDeviceGeneric &, zt620d_settings_t &, uint8_t protocol) {
            handed = {protocol};
            return open("d settings", [] {});
        });
        // The record is copied before the edit, so `seen_e` holds what the device object prepared
        // and not the 0x5A the sheet puts into `flags`.
        zt620e_settings_sheet.set([this](CDeviceGeneric &, zt620e_settings_t &r) {
            seen_e = r;
            return open("e settings", [&] { r.flags = 0x5A; });
        });
        zt620e_pid_sheet.set([this](CDeviceGeneric &, zt620e_settings_t &r) {
            seen_e = r;
            return open("e pid", [&] { r.flags = 0x5A; });
        });
    }
    // A settings command is enabled only while its sheet's slot is filled. Slots left set would
    // change the enabling seen by the next test in the process and would call into a destroyed
    // object.
    ~zt620t_sheets()
    {
        zt620_settings_sheet.clear();
        zt620_advanced_sheet.clear();
        zt620a_setup_sheet.clear();
        zt620c_settings_sheet.clear();
        zt620c_setup_sheet.clear();
        zt620d_settings_sheet.clear();
        zt620e_settings_sheet.clear();
        zt620e_pid_sheet.clear();
    }
    // The edit is made even when the answer will be Cancel, so a test that finds nothing written
    // proves that the edited record was dropped, not that there was no edit. `while_open` runs
    // last, after the edit and before the answer, so a change of the current data is in place when
    // the device object makes its second check.
    template <class Edit> bool open(const char *name, Edit edit)
    {
        opened.push_back(name);
        edit();
        if (while_open)
            while_open();
        return answer;
    }
    // True closes the sheet with OK, false with Cancel.
    bool answer = true;
    // Left empty, it is skipped; an empty std::function would throw if it were called.
    std::function<void()> while_open;
    std::vector<std::string> opened;
    // Replaced, not extended, by each sheet that is handed numbers, so it has to be checked before
    // the next such sheet opens.
    std::vector<unsigned> handed;
    zt620e_settings_t seen_e{};
};

// The base record of the settings tests. 10 in `gen_b` is the mark that the sheets overwrite, and
// layout 8 is the version the dump test later sets against the version the controller reports.
zt620a_settings_t zt620t_settings()
{
    zt620a_settings_t s;
    std::memset(&s, 0, sizeof s);
    s.layout = 8;
    s.gen_b = 10;
    return s;
}

// The record's carried bytes (its members without the padding between them).
std::vector<uint8_t> zt620t_image(const zt620a_settings_t &record)
{
    // Tests compare these vectors instead of the structs, since padding bytes have no defined
    // value and would make equal records look different.
    std::vector<uint8_t> image(kZt620ASettingsImageSize);
    Zt620ASettingsToImage(record, image.data());
    return image;
}

// The record as the device object receives it from the scripted reply (coded and decoded as
// the reply helper does).
zt620a_settings_t zt620t_as_read(const zt620a_settings_t &record)
{
    // Tests compare a written record with this result and not with the one they scripted, because
    // the format changes it on the way: a record scripted with layout 8 arrives as version 2, as
    // the dump test's warning shows. `out` is cleared first so that a field the format doesn't
    // carry is 0. The copy gives the coder a record it may write to, since the same function also
    // decodes.
    zt620a_settings_t copy = record, out;
    std::memset(&out, 0, sizeof out);
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(vqxs_zt620a_settings_serialize(&pb, PBUF_MODE_ENCODE, &copy, 1, nullptr), 0);
    // Decoding has to begin at the first byte, and after the encoding the buffer stands at its
    // end.
    pbuf_rewind(&pb);
    EXPECT_EQ(vqxs_zt620a_settings_serialize(&pb, PBUF_MODE_DECODE, &out, 1, nullptr), 0);
    pbuf_free(&pb);
    return out;
}

} // namespace

// Pins the static tables of the five classes: the command rows in menu order, the alarm bits with
// their captions and the names of the calls.
TEST(Zt620Device, TablesAndEventTexts)
{
    zt620t_bench t;
    // The position of a code matters as well as its presence. The first 5 is at index 12 here, and
    // the row checks below count from it, so a row inserted before the graph group moves them all.
    // The ZT620D has one 5 and one 6 fewer than the ZT620A: its groups end at item 3.
    EXPECT_EQ(climate_device_test::commands_of(t.a),
              (std::vector<int>{1, 2, 0, 1301, 1302, 1303, 1304, 1305, 1309, 1310, 1311, 0, 5, 5,
                                5, 5, 5, 6, 6, 6, 6, 6, 4, 1307, 0, 7, 8, 0, 1308, 1306}));
    EXPECT_TRUE(climate_device_test::commands_of(t.b).empty());
    EXPECT_EQ(climate_device_test::commands_of(t.c),
              (std::vector<int>{1, 0, 1501, 1502, 1503, 1504, 0, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 4,
                                1505, 0, 7, 8, 0, 1506}));
    EXPECT_EQ(climate_device_test::commands_of(t.d),
              (std::vector<int>{1, 2, 0, 1601, 1602, 1603, 0, 5, 5, 5, 5, 6, 6, 6, 6, 4, 1605, 0, 7,
                                0, 1606, 1604}));
    EXPECT_EQ(climate_device_test::commands_of(t.e),
              (std::vector<int>{1701, 1702, 1714, 2, 0, 1705, 1706, 1707, 1708, 1712, 1713, 0, 4,
                                1710, 7, 0, 1711}));
    // The groups of the ZT620A's graph: the head, then its four items.
    const site_command_row_t *rows = t.a.GetCommandTable();
    // Variant -1 marks the group head, which has a tool bar button; items 1 to 4 are kept off the
    // tool bar and appear in the panel.
    EXPECT_EQ(rows[12].variant, -1);
    EXPECT_EQ(rows[12].on_tool_bar, 1);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(rows[12 + i].variant, i);
        EXPECT_EQ(rows[12 + i].on_tool_bar, 0);
        EXPECT_EQ(rows[12 + i].in_panel, 1);
    }
    // Index 15 is 12 + 3, so group 3 is the CO2 group, the one the graph command is run with in
    // the logging test.
    EXPECT_EQ(vqxw::load_string(static_cast<unsigned>(rows[15].caption_id)), QStringLiteral("CO2"));

    // Alarms: bit and caption; the ZT620E's table is empty, the B and C have none.
    auto alarms = [](const device_alarm_entry_t *table) {
        // A null table and one that begins with DEVICE_ALARM_END both give an empty list. That is
        // why the B, C and E are checked by their pointers below and not through this helper.
        std::vector<std::pair<int, QString>> out;
        for (; table != nullptr && table->id != DEVICE_ALARM_END; ++table)
            out.emplace_back(table->id, vqxw::load_string(static_cast<unsigned>(table->caption)));
        return out;
    };
    const auto a = alarms(t.a.GetAlarmTable());
    ASSERT_EQ(a.size(), 11u);
    // Position and bit go together in the two entries checked: position 2 holds 1 << 2 = 4 and
    // position 10 holds 1 << 10 = 0x400.
    EXPECT_EQ(a[2], std::make_pair(4, QStringLiteral("Alarm T powietrza (mokry)")));
    EXPECT_EQ(a[10], std::make_pair(0x400, QStringLiteral("Alarm CO2")));
    const auto d = alarms(t.d.GetAlarmTable());
    ASSERT_EQ(d.size(), 8u);
    EXPECT_EQ(d[2], std::make_pair(4, QStringLiteral("Alarm T nagrzewnicy")));
    EXPECT_EQ(d[3], std::make_pair(8, QStringLiteral("Alarm T chłodnicy")));
    ASSERT_NE(t.e.GetAlarmTable(), nullptr);
    EXPECT_EQ(t.e.GetAlarmTable()->id, DEVICE_ALARM_END);
    EXPECT_EQ(t.b.GetAlarmTable(), nullptr);
    EXPECT_EQ(t.c.GetAlarmTable(), nullptr);

    // Event texts by function and variant ("-": unchanged).
    struct text_case {
        int function;
        const char *a, *b, *c, *d, *e;
    };
    // A function number has no common meaning across the variants. Function 10, for one, writes
    // the time on the A and D, writes data on the B and C and reads the memory on the E, so a text
    // can't be looked up by the number alone.
    const text_case texts[] = {
        {1, "odczyt danych", "odczyt danych", "odczyt danych", "odczyt danych", "odczyt danych"},
        {3, "odczyt czasu", "odczyt czasu", "odczyt czasu", "odczyt czasu", "odczyt czasu"},
        {7, "odczyt danych", "zapis czasu", "odczyt danych", "odczyt danych", "odczyt danych"},
        {8, "odczyt danych", "odczyt danych", "odczyt danych", "odczyt danych", "zapis danych"},
        {10, "zapis czasu", "zapis danych", "zapis danych", "zapis czasu", "odczyt pamięci"},
        {12, "kasowanie pamięci", "odczyt pamięci", "kasowanie pamięci", "kasowanie pamięci",
         "oczyszczanie danych"},
        {13, "zapis danych", "kasowanie pamięci", "zapis danych", "zapis danych", "-"},
        {15, "odczyt danych", "zapis danych", "oczyszczanie danych", "oczyszczanie danych", "-"},
        {16, "oczyszczanie danych", "zapis danych", "-", "-", "-"},
        {17, "-", "oczyszczanie danych", "-", "-", "-"},
        {100, "zapis danych", "-", "-", "-", "-"},
        {18, "-", "-", "-", "-", "-"},
    };
    const CDeviceGeneric *devices[] = {&t.a, &t.b, &t.c, &t.d, &t.e};
    for (const text_case &c : texts) {
        const char *expected[] = {c.a, c.b, c.c, c.d, c.e};
        for (int v = 0; v < 5; ++v) {
            // The text is preset because GetFunctionText leaves its argument untouched for a
            // function it doesn't know; "-" then survives and matches the table.
            QString text = QStringLiteral("-");
            devices[v]->GetFunctionText(c.function, text);
            EXPECT_EQ(text.toStdString(), expected[v]) << c.function << " variant " << v;
        }
    }
}

// Checks what each command depends on: communication for the information and the program upload; a
// running program as well for the settings, the clock, erasing and reading the log; and protocol 3
// or higher for the ZT620A's factory settings and settings files.
TEST(Zt620Device, EnablingFollowsStateProgramAndProtocol)
{
    zt620t_sheets sheets;
    // The factory command needs a prompt to be set before it is enabled. Nothing here executes it,
    // so the answer doesn't matter.
    zt620_password_prompt.set([](QString &) { return false; });
    struct enable_case {
        const char *what;
        int32_t state;
        uint8_t app_state, protocol;
        bool info, firmware, settings, clock, factory;
    };
    // The first two rows differ only in the protocol and move only the last column, which fixes
    // the limit between 2 and 3. App states 1 and 2 both count as not running, yet they leave the
    // upload enabled, since that is how a controller gets its program.
    const enable_case cases[] = {
        {"running, protocol 3", 0, 0, 3, true, true, true, true, true},
        {"running, protocol 2", 0, 0, 2, true, true, true, true, false},
        {"program state 2 does not run", 0, 2, 8, true, true, false, false, false},
        {"no program", 0, 1, 8, true, true, false, false, false},
        {"no communication", 3, 0, 8, false, false, false, false, false},
    };
    for (const enable_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt620t_bench t;
        t.publish_all(zt620t_ident(c.app_state, c.protocol), c.state);
        EXPECT_EQ(t.a.IsCommandEnabled(DEVICE_CMD_INFO, 0), c.info);
        EXPECT_EQ(t.a.IsCommandEnabled(ZT620A_CMD_FIRMWARE, 0), c.firmware);
        for (int command : {ZT620A_CMD_SETTINGS, ZT620A_CMD_ADVANCED, ZT620A_CMD_SETUP})
            EXPECT_EQ(t.a.IsCommandEnabled(command, 0), c.settings) << command;
        EXPECT_EQ(t.a.IsCommandEnabled(ZT620A_CMD_CLOCK, 0), c.clock);
        EXPECT_EQ(t.a.IsCommandEnabled(ZT620A_CMD_ERASE, 0), c.clock);
        EXPECT_EQ(t.a.IsCommandEnabled(DEVICE_CMD_READ_LOG, 0), c.clock);
        EXPECT_EQ(t.a.IsCommandEnabled(ZT620A_CMD_FACTORY, 0), c.factory);
        EXPECT_EQ(t.c.IsCommandEnabled(ZT620C_CMD_SETTINGS, 0), c.settings);
        EXPECT_EQ(t.c.IsCommandEnabled(ZT620C_CMD_FIRMWARE, 0), c.firmware);
        EXPECT_EQ(t.d.IsCommandEnabled(ZT620D_CMD_SETTINGS, 0), c.settings);
        // Compared with the settings column and not with the factory one: the ZT620D's factory
        // command stays on with protocol 2, where the ZT620A's goes off.
        EXPECT_EQ(t.d.IsCommandEnabled(ZT620D_CMD_FACTORY, 0), c.settings);
        EXPECT_EQ(t.d.IsCommandEnabled(DEVICE_CMD_INFO, 0), c.info);
        EXPECT_EQ(t.e.IsCommandEnabled(ZT620E_CMD_SETTINGS, 0), c.settings);
        EXPECT_EQ(t.e.IsCommandEnabled(ZT620E_CMD_PID, 0), c.settings);
        EXPECT_EQ(t.e.IsCommandEnabled(ZT620E_CMD_FIRMWARE, 0), c.firmware);
        // The settings files need protocol 3, as the factory settings do.
        EXPECT_EQ(t.a.IsCommandEnabled(ZT620A_CMD_SAVE_FILE, 0), c.factory);
        EXPECT_EQ(t.a.IsCommandEnabled(ZT620A_CMD_LOAD_FILE, 0), c.factory);
        // The views of another folder are not registered here: their commands stay off.
        for (int command : std::initializer_list<int>{DEVICE_CMD_DATA, ZT620A_CMD_TUNING, ZT620A_CMD_DEBUG})
            EXPECT_FALSE(t.a.IsCommandEnabled(command, 0)) << command;
        for (int command : std::initializer_list<int>{ZT620E_CMD_STATUS, ZT620E_CMD_DATA, ZT620E_CMD_SCHEDULER})
            EXPECT_FALSE(t.e.IsCommandEnabled(command, 0)) << command;
        EXPECT_FALSE(t.b.IsCommandEnabled(ZT620B_CMD_DATA, 0));
    }
    // Without their sheets the settings commands are off even while the program runs.
    zt620t_bench t;
    // Both ident defaults are used, a running program and protocol 8, so what is off below is off
    // because of the empty slot.
    t.publish_all(zt620t_ident());
    zt620_settings_sheet.clear();
    zt620c_setup_sheet.clear();
    EXPECT_FALSE(t.a.IsCommandEnabled(ZT620A_CMD_SETTINGS, 0));
    // Each command looks at its own slot: clearing the settings sheet leaves the advanced one
    // available.
    EXPECT_TRUE(t.a.IsCommandEnabled(ZT620A_CMD_ADVANCED, 0));
    EXPECT_FALSE(t.c.IsCommandEnabled(ZT620C_CMD_SETUP, 0));
    // ExecuteCommand doesn't rely on the caller having asked IsCommandEnabled; with the slot empty
    // it returns 0 before the record is read.
    EXPECT_FALSE(t.a.ExecuteCommand(ZT620A_CMD_SETTINGS, 0, 0));
    EXPECT_TRUE(t.a.sent.empty());
    // With the prompt gone the factory command is off as well, although program and protocol would
    // allow it.
    zt620_password_prompt.clear();
    EXPECT_FALSE(t.a.IsCommandEnabled(ZT620A_CMD_FACTORY, 0));
}

// The road of every settings command: the check, the read, the sheet, the check again where the
// variant has it, the write of the edited record. Cancel, and a controller whose program stopped
// while the sheet was open, write nothing.
TEST(Zt620Device, SettingsCommandsReadEditAndWrite)
{
    // `functions` lists the calls made when the sheet is closed with OK, the write as its last
    // element. `checks_again` tells whether the variant looks at the program's state a second time
    // after the sheet.
    struct road_case {
        const char *what;
        char variant;
        int command;
        std::vector<int> functions; // with OK
        bool checks_again;
    };
    // The ZT620E has a single call because its record comes from the polled data and function 8 is
    // its write; on the others 8 reads and 9 writes. The ZT620C has no second check, so it writes
    // even when the program stopped while the sheet was open.
    const road_case cases[] = {
        {"A settings", 'A', ZT620A_CMD_SETTINGS, {8, 9}, true},
        {"A advanced", 'A', ZT620A_CMD_ADVANCED, {8, 9}, true},
        {"A set-up", 'A', ZT620A_CMD_SETUP, {8, 9}, true},
        {"C settings", 'C', ZT620C_CMD_SETTINGS, {8, 9}, false},
        {"C set-up", 'C', ZT620C_CMD_SETUP, {8, 9}, false},
        {"D settings", 'D', ZT620D_CMD_SETTINGS, {8, 9}, true},
        {"E settings", 'E', ZT620E_CMD_SETTINGS, {8}, true},
        {"E PID", 'E', ZT620E_CMD_PID, {8}, true},
    };
    enum class ending { ok, cancel, stopped };
    for (const road_case &c : cases) {
        for (ending end : {ending::ok, ending::cancel, ending::stopped}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(static_cast<int>(end)));
            zt620t_sheets sheets;
            zt620t_bench t;
            t.publish_all(zt620t_ident(0, 6, c.variant));
            // The scripted devices are of different types with no common type for `sent`, so the
            // loop takes a pointer to the device's base class and one to its call list.
            CDeviceZT620 *device = nullptr;
            std::vector<device_test::call> *sent = nullptr;
            switch (c.variant) {
            case 'A':
                device = &t.a, sent = &t.a.sent;
                t.a.replies[8] = device_test::reply(zt620t_settings());
                break;
            case 'C': {
                device = &t.c, sent = &t.c.sent;
                zt620c_settings_t r{};
                t.c.replies[8] = device_test::reply(r);
                break;
            }
            case 'D': {
                device = &t.d, sent = &t.d.sent;
                zt620d_settings_t r{};
                t.d.replies[8] = device_test::reply(r);
                break;
            }
            // No reply is scripted for the ZT620E, which has nothing to read before its sheet.
            default: device = &t.e, sent = &t.e.sent; break;
            }
            sheets.answer = end != ending::cancel;
            // The sheet still answers OK in this case, so only the second check can hold the write
            // back. App state 1 is published from inside the sheet, after the first check has
            // passed.
            if (end == ending::stopped)
                sheets.while_open = [&] { t.publish_all(zt620t_ident(1, 6, c.variant)); };
            // Has to exist before the command runs, since it is what receives the message boxes
            // opened meanwhile.
            vqxw::message_box_script boxes;
            const int result = device->ExecuteCommand(c.command, 0, 0);
            ASSERT_EQ(sheets.opened.size(), 1u);
            std::vector<int> functions;
            for (const auto &call : *sent)
                functions.push_back(call.function);
            // For "A settings" stopped under the sheet this is false: calls {8}, result 0 and one
            // box. For "C settings" in the same case it is true: calls {8, 9}, result 1 and no
            // box.
            const bool written = end == ending::ok || (end == ending::stopped && !c.checks_again);
            std::vector<int> expected = c.functions;
            // Drops the write from the end: {8, 9} becomes {8}, and the ZT620E's {8} becomes an
            // empty list.
            if (!written)
                expected.pop_back();
            EXPECT_EQ(functions, expected);
            EXPECT_EQ(result, written ? 1 : 0);
            EXPECT_EQ(boxes.boxes().size(), end == ending::stopped && c.checks_again ? 1u : 0u);
            if (end == ending::stopped && c.checks_again) {
                EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_ZT620_NO_PROGRAM));
            }
            if (written && c.variant == 'A') {
                // The base record has 10 here, and the three sheets of the ZT620A put in 1234, 77
                // or 5.
                const auto record = sent->back().as<zt620a_settings_t>();
                EXPECT_NE(record.gen_b, 10); // the sheet's edit went out
            }
            if (written && c.variant == 'E') {
                EXPECT_EQ(sent->back().as<zt620e_settings_t>().flags, 0x5A);
            }
        }
    }
    // What the sheets are handed from the current data.
    zt620t_sheets sheets;
    zt620t_bench t;
    // The letter goes into the data of the A and D too; of the sheets opened below, only the
    // ZT620C's settings sheet is handed it.
    t.publish_all(zt620t_ident(0, 6, 'C'));
    t.a.replies[8] = device_test::reply(zt620t_settings());
    zt620c_settings_t c{};
    t.c.replies[8] = device_test::reply(c);
    zt620d_settings_t d{};
    t.d.replies[8] = device_test::reply(d);
    EXPECT_TRUE(t.a.EditSetup());
    // The ROM's major number 5 and the program 2.15 as 2 * 256 + 15.
    EXPECT_EQ(sheets.handed, (std::vector<unsigned>{5, 2 * 256 + 15}));
    EXPECT_TRUE(t.c.EditSettings());
    EXPECT_EQ(sheets.handed, (std::vector<unsigned>{'C'}));
    EXPECT_TRUE(t.c.EditSetup());
    EXPECT_EQ(sheets.handed, (std::vector<unsigned>{5, 6}));
    EXPECT_TRUE(t.d.EditSettings());
    EXPECT_EQ(sheets.handed, (std::vector<unsigned>{6}));
}

// A refused command has to name its reason in exactly one box, and the refusal must come before
// the first call and before the sheet opens.
TEST(Zt620Device, CommandsOfAStoppedControllerTellWhyAndSendNothing)
{
    // The slots are filled so that the settings command isn't turned away for want of a sheet,
    // which would hide the check under test.
    zt620t_sheets sheets;
    struct stop_case {
        const char *what;
        int32_t state;
        uint8_t app_state;
        QString box;
    };
    const stop_case cases[] = {
        {"no program", 0, 1, vqxw::load_string(vqxw::IDS_ZT620_NO_PROGRAM)},
        {"program state 2", 0, 2, vqxw::load_string(vqxw::IDS_ZT620_NO_PROGRAM)},
        {"no communication", 3, 0,
         vqxw::format_string(vqxw::IDS_DEVICE_NO_COMMUNICATION, QStringLiteral("PZT620A"))},
    };
    for (const stop_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt620t_bench t;
        t.publish_all(zt620t_ident(c.app_state), c.state);
        for (int command : std::initializer_list<int>{ZT620A_CMD_SETTINGS, ZT620A_CMD_CLOCK, ZT620A_CMD_ERASE}) {
            // A new script for each command keeps the count at one box per command instead of
            // adding up over the three.
            vqxw::message_box_script boxes;
            EXPECT_EQ(t.a.ExecuteCommand(command, 0, 0), 0) << command;
            ASSERT_EQ(boxes.boxes().size(), 1u) << command;
            EXPECT_EQ(boxes.boxes()[0].text, c.box);
        }
        EXPECT_TRUE(t.a.sent.empty());
        EXPECT_TRUE(sheets.opened.empty());
    }
}

// The ZT620E has no read call for its settings: GetSettings gathers the record from the fields of
// the last polled state, which are grouped and numbered differently there. Every source field gets
// its own run of numbers, so a value copied from the wrong place or shifted by one shows at once.
TEST(Zt620Device, ZT620ESettingsComeFromThePoll)
{
    zt620t_bench t;
    zt620e_data_t d = zt620t_data<zt620e_data_t>(zt620t_ident(0, 6, 'E'));
    d.state.byte1 = 11;
    for (int i = 0; i < 5; ++i)
        d.state.bytes2_6[i] = static_cast<uint8_t>(21 + i);
    for (int i = 0; i < 11; ++i)
        d.state.values16_26[i] = static_cast<uint16_t>(1600 + i);
    for (int i = 0; i < 3; ++i)
        d.state.values27_29[i] = static_cast<int16_t>(-270 - i);
    for (int i = 0; i < 22; ++i)
        d.state.bytes7_28[i] = static_cast<uint8_t>(70 + i);
    d.state.flags = 0x81;
    for (int i = 0; i < 20; ++i)
        d.state.groups[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 3; ++i)
        d.state.values32_34[i] = static_cast<int16_t>(320 + i);
    d.state.bytes29_30[0] = 29, d.state.bytes29_30[1] = 30;
    for (int i = 0; i < 31; ++i)
        d.state.values35_65[i] = static_cast<int16_t>(3500 + i);
    climate_device_test::publish(t.s.library[5], d);
    zt620e_settings_t s{};
    ASSERT_TRUE(t.e.GetSettings(&s));
    // The six bytes are joined from two sources, `byte1` in front and the five of `bytes2_6`
    // behind it, so the last one is 21 + 4 = 25.
    EXPECT_EQ(s.bytes1_6[0], 11);
    EXPECT_EQ(s.bytes1_6[5], 25);
    // Value 19 of the state is not a setting: the ten words skip it.
    EXPECT_EQ(s.values1_10[2], 1602);
    // From here the target runs one behind its source: index 3 takes source index 4 (1604), and
    // index 9 takes source index 10 (1610), the last of the eleven words.
    EXPECT_EQ(s.values1_10[3], 1604);
    EXPECT_EQ(s.values1_10[9], 1610);
    EXPECT_EQ(s.values11_13[2], -272);
    // Only the last five of the 22 bytes are settings: source indexes 17 to 21, holding 87 to 91.
    EXPECT_EQ(s.bytes7_11[0], 70 + 17);
    EXPECT_EQ(s.bytes7_11[4], 70 + 21);
    EXPECT_EQ(s.flags, 0x81);
    EXPECT_EQ(s.groups[19], 19);
    EXPECT_EQ(s.values14_16[2], 322);
    EXPECT_EQ(s.bytes12_13[1], 30);
    EXPECT_EQ(s.values17_47[0], 3500);
    EXPECT_EQ(s.values17_47[30], 3530);
    // The sheet opens on those values without asking the controller.
    zt620t_sheets sheets;
    sheets.answer = false;
    // The sheet is answered with Cancel, so the false result is expected. What counts is that the
    // sheet saw the polled values while `sent` stayed empty.
    EXPECT_FALSE(t.e.EditSettings());
    EXPECT_TRUE(t.e.sent.empty());
    EXPECT_EQ(sheets.seen_e.values17_47[30], 3530);
}

// Checks the texts of the information dialog for each app state, first from the plain function and
// then in the opened dialog.
TEST(Zt620Device, InformationTexts)
{
    struct info_case {
        uint8_t app_state, letter, protocol;
        const char *type, *program, *protocol_text;
    };
    // App state 2 still shows letter and version, although its commands are off as for a stopped
    // program. State 1 says that there is no program, and a letter of 0 gives an unknown program
    // under the bare type name. An app state without a text, here 7, leaves type and program
    // empty. The protocol is shown in each of these cases, with "-" for 0.
    const info_case cases[] = {
        {0, 'A', 8, "ZT-620 A", "2.15 / 03.04.2019", "8"},
        {2, 'D', 0, "ZT-620 D", "2.15 / 03.04.2019", "-"},
        {0, 0, 3, "ZT-620", "nieznana", "3"},
        {1, 'A', 3, "ZT-620", "brak programu", "3"},
        {7, 'A', 3, "", "", "3"},
    };
    for (const info_case &c : cases) {
        const zt620_info_texts_t t = Zt620InfoTexts(zt620t_ident(c.app_state, c.protocol, c.letter));
        EXPECT_EQ(t.rom.toStdString(), "5.1 / 07.09.2011");
        EXPECT_EQ(t.type.toStdString(), c.type) << int(c.app_state);
        EXPECT_EQ(t.program.toStdString(), c.program) << int(c.app_state);
        EXPECT_EQ(t.protocol.toStdString(), c.protocol_text);
    }
    // The dialog opens also without a running program, under the device's name.
    zt620t_bench t;
    t.publish_all(zt620t_ident(1));
    QString caption, program;
    // ExecuteCommand doesn't return until the dialog is closed, so what to read and which button
    // to press is laid down beforehand. The texts are copied out in the look step because the
    // dialog is gone afterwards.
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
        caption = d.windowTitle();
        program = d.Control<QLabel>(1931)->text();
    });
    user.press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    EXPECT_EQ(t.a.ExecuteCommand(DEVICE_CMD_INFO, 0, 0), 1);
    // No run left over means that the dialog did open; without this a command that opened nothing
    // would leave only the empty strings to tell.
    EXPECT_EQ(script.left(), 0u);
    EXPECT_EQ(caption, QStringLiteral("PZT620A - Informacje"));
    EXPECT_EQ(program, QStringLiteral("brak programu"));
    EXPECT_TRUE(t.a.sent.empty());
}

// Covers reading the logging memory through its branches: synchronised by the server, program
// stopped, memory empty, memory with content. Then come the commands that ask before they erase
// the memory or end a cycle.
TEST(Zt620Device, LoggingMemoryAndCycleEnd)
{
    struct sync_case {
        const char *what;
        int8_t server_logging;
        int16_t controller, server;
        bool sends;
    };
    // A call goes out only if the server does the logging, the controller's counter isn't 0 and
    // the two counters differ. With 9 in the controller and 3 at the server something is to be
    // fetched; 7 and 7 mean the server is up to date.
    const sync_case cases[] = {
        {"the client reads itself", 0, 5, 1, false},
        {"counters equal", 1, 7, 7, false},
        {"controller counter 0", 1, 0, 3, false},
        {"counters differ", 1, 9, 3, true},
    };
    for (const sync_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt620t_bench t;
        auto d = zt620t_data<zt620a_data_t>(zt620t_ident());
        d.auto_log_read = c.server_logging;
        d.state.log_last = c.controller;
        d.log_position = c.server;
        climate_device_test::publish(t.s.library[1], d);
        // The result is 1 in every row, so it doesn't tell whether a call was needed; only `sent`
        // does.
        EXPECT_EQ(t.a.ExecuteCommand(DEVICE_CMD_READ_LOG, 0, 0), 1);
        if (!c.sends) {
            EXPECT_TRUE(t.a.sent.empty());
            continue;
        }
        ASSERT_EQ(t.a.functions(), std::vector<int>{11});
        // {0, 0, 0} coded behind its length.
        EXPECT_EQ(t.a.sent[0].request, device_test::framed(std::string(10, '\0')));
    }

    // A controller whose program does not run: the server's data, after message 5129.
    {
        zt620t_bench t;
        t.publish_all(zt620t_ident(1));
        // Collects the windows a command asks for, so the tests can look at the window's kind,
        // image file and series.
        device_test::opened_windows windows;
        vqxw::message_box_script boxes;
        EXPECT_EQ(t.a.ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 1);
        ASSERT_EQ(windows.size(), 1u);
        // An empty path means that no memory image was fetched. The window is opened all the same,
        // and the command returns 1 although the message came first.
        EXPECT_TRUE(windows[0].image_path.isEmpty());
        EXPECT_EQ(windows[0].kind, 0);
        EXPECT_EQ(device_test::boxes(boxes),
                  vqxw::load_string(vqxw::IDS_ZT620_NO_PROGRAM).toStdString() + "|");
        EXPECT_TRUE(t.a.sent.empty());
    }
    // The client reads the memory: an empty one ends with 1354 (the ZT620C hands it on); a
    // graph of group 3 names the CO2 variables.
    {
        zt620t_bench t;
        t.publish_all(zt620t_ident(0, 6, 'A'));
        device_test::opened_windows windows;
        // The reply is a valid frame with nothing in it, which is not the same as a missing reply:
        // the read succeeds and finds the memory empty.
        t.a.replies[11] = device_test::raw(device_test::framed(""));
        t.c.replies[11] = device_test::raw(device_test::framed(""));
        vqxw::message_box_script boxes;
        EXPECT_EQ(t.a.ExecuteCommand(DEVICE_CMD_GRAPH_24H, 3, 0), 0);
        EXPECT_EQ(device_test::boxes(boxes), "Pamieć rejestracji jest pusta|");
        EXPECT_TRUE(windows.empty());
        // The ZT620C shows the same message but returns 1, and it opens no window: the count
        // checked after the next graph is still one. The second expected text holds the message
        // twice because a single script collects both boxes.
        EXPECT_EQ(t.c.ExecuteCommand(DEVICE_CMD_GRAPH_24H, 3, 0), 1);
        EXPECT_EQ(device_test::boxes(boxes), "Pamieć rejestracji jest pusta|Pamieć rejestracji jest pusta|");
        t.a.replies[11] = device_test::raw(device_test::framed("OBRAZ"));
        EXPECT_EQ(t.a.ExecuteCommand(DEVICE_CMD_GRAPH_24H, 3, 0), 1);
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].kind, 1);
        EXPECT_FALSE(windows[0].image_path.isEmpty());
        // Each name is built from the site, the device and the variable. Group 3 brings the CO2
        // set value and the measured CO2, and the comments series closes the list.
        EXPECT_EQ(windows[0].series,
                  (std::vector<std::string>{"Zaklad/PZT620A/CO2 zadane", "Zaklad/PZT620A/CO2",
                                            "Zaklad/PZT620A/komentarz"}));
        // The command leaves the image on disk for the window to read, so the test has to remove
        // it.
        QFile::remove(windows[0].image_path);
        // A group the variant does not have opens nothing.
        EXPECT_EQ(t.d.ExecuteCommand(DEVICE_CMD_REPORT_24H, 4, 0), 0);
        // The group head pops up the group's items.
        std::vector<int> popped;
        // Takes the place of the pop-up menu; its true result is what lets the command return 1.
        t.a.show_group_menu = [&](CDeviceGeneric &, int command) {
            popped.push_back(command);
            return true;
        };
        EXPECT_EQ(t.a.ExecuteCommand(DEVICE_CMD_REPORT_24H, -1, 0), 1);
        EXPECT_EQ(popped, std::vector<int>{DEVICE_CMD_REPORT_24H});
    }
    // Erasing and ending the cycle ask first.
    {
        zt620t_bench t;
        t.publish_all(zt620t_ident());
        // The helper is given the command, the calls made, the function number expected and the
        // question. Function 12 erases the memory and 105 ends the cycle.
        device_test::expect_asks_first(
            {"erase", [&] { return t.d.ExecuteCommand(ZT620D_CMD_ERASE, 0, 0) == 1; },
             [&] { return t.d.functions(); }, 12,
             QStringLiteral("Czy na pewno chcesz skasować pamięć rejestracji\nw regulatorze "
                            "'PZT620D' ?")});
        device_test::expect_asks_first(
            {"end", [&] { return t.c.ExecuteCommand(DEVICE_CMD_END_CYCLE, 0, 0) == 1; },
             [&] { return t.c.functions(); }, 105,
             QStringLiteral("PZT620C:\n\nCzy na pewno chcesz zakończyć cykl fermentacji i "
                            "przenieść dane do archiwum ?")});
    }
}

// The command asks for the code, then for a confirmation, and only then sends function 14;
// stopping at either step sends nothing.
TEST(Zt620Device, FactorySettingsNeedTheAccessCode)
{
    struct code_case {
        const char *typed;
        bool prompt_ok;
        std::vector<int> answers;
        std::vector<int> functions;
        size_t boxes;
    };
    // The right code leads to the confirmation, and No there still leaves one box and no call. The
    // same code with a blank behind it is refused, so the text is compared without trimming.
    // Cancelling the prompt is silent even though the right code was typed.
    const code_case cases[] = {
        {"8206", true, {vqxw::IDYES}, {14}, 1},
        {"8206", true, {vqxw::IDNO}, {}, 1},
        {"8206 ", true, {}, {}, 1},
        {"8205", true, {}, {}, 1},
        {"8206", false, {}, {}, 0},
    };
    for (const code_case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.prompt_ok ? "" : " cancelled"));
        // The prompt hands the text back through its reference, and its result tells OK from
        // Cancel. It captures the loop's `c` by reference and is therefore set again in each round
        // and cleared after the loop.
        zt620_password_prompt.set([&](QString &typed) {
            typed = QString::fromUtf8(c.typed);
            return c.prompt_ok;
        });
        zt620t_bench t;
        t.publish_all(zt620t_ident());
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        t.a.ExecuteCommand(ZT620A_CMD_FACTORY, 0, 0);
        EXPECT_EQ(t.a.functions(), c.functions);
        EXPECT_EQ(boxes.boxes().size(), c.boxes);
        // Picks the refused codes: one box although no answer was prepared, so that box is the
        // error and not the confirmation.
        if (c.answers.empty() && c.boxes == 1) {
            EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Podane hasło jest nieprawidłowe !"));
        }
    }
    zt620_password_prompt.clear();
}

namespace {

// A program image that passes the check for a ROM key: its trailers in both halves, each half's
// byte sum made 0 through its last byte.
std::string zt620t_image(uint8_t key, uint8_t major = 2, uint8_t minor = 0x15)
{
    // The image is 64 KB in two halves of 0x8000 bytes, and the check wants the same trailer at
    // the end of both. This overload returns a file's bytes; the one that takes a settings record
    // returns that record's coded bytes.
    std::string m(ZT62X_FIRMWARE_SIZE, '\x11');
    for (int half : {0, 0x8000}) {
        auto at = [&](int off) -> char & { return m[static_cast<size_t>(half + off)]; };
        // The date is stored with one decimal digit in each half byte, the year with its low byte
        // first: 07, 09, 11, 20 is shown as 07.09.2011. The version is read the same way, so minor
        // 0x15 appears as 15.
        at(0x7FF3) = 0x07, at(0x7FF4) = 0x09, at(0x7FF5) = 0x11, at(0x7FF6) = 0x20;
        at(0x7FF7) = static_cast<char>(major), at(0x7FF8) = static_cast<char>(minor);
        // The upper half of the key is the ROM's major number, for key 0x10 the value 1. The next
        // byte is the type expected for the whole key.
        at(0x7FF9) = static_cast<char>(key >> 4);
        at(0x7FFA) = static_cast<char>(Zt620ExpectedImageType(key));
        at(0x7FFB) = 0x00;
        at(0x7FFC) = 0x55, at(0x7FFD) = static_cast<char>(0xAA), at(0x7FFE) = 0x00;
        uint8_t sum = 0;
        // The loop stops before offset 0x7FFF, the byte that closes the sum, and runs after the
        // trailer is filled in, because the trailer counts too.
        for (int i = 0; i < 0x7FFF; ++i)
            sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(at(i)));
        // Brings the half's sum to 0 modulo 256: a sum of 0x34 is closed by 0xCC, and a sum of 0
        // gives 0x100, which the cast turns into 0.
        at(0x7FFF) = static_cast<char>(static_cast<uint8_t>(0x100 - sum));
    }
    return m;
}

// The check gets a pointer and no length, so the string must hold a full image of
// ZT62X_FIRMWARE_SIZE bytes.
bool zt620t_check(const std::string &image, uint8_t key)
{
    return CDeviceZT620::CheckFirmwareImage(reinterpret_cast<const uint8_t *>(image.data()), key);
}

} // namespace

// Covers the rules by which an image is matched to a ROM: the key made from the version, the type
// that key expects, and the checks on the image itself, each broken in turn.
TEST(Zt620Device, ProgramImageCheck)
{
    EXPECT_EQ(Zt620ExpectedImageType(0x10), 0x10);
    EXPECT_EQ(Zt620ExpectedImageType(0x51), 0x51);
    // Keys 0x51 and 0x52 expect the same type, so one image serves both ROMs; the check of image
    // 0x51 with key 0x52 below relies on it.
    EXPECT_EQ(Zt620ExpectedImageType(0x52), 0x51);
    EXPECT_EQ(Zt620ExpectedImageType(0x63), 0x06);
    EXPECT_EQ(Zt620RomKey(1, 0), 0x10);
    // Only the low four bits of the major number fit into the key: 17 is 0x11, its 1 becomes the
    // upper half, and minor 2 gives 0x12.
    EXPECT_EQ(Zt620RomKey(17, 2), 0x12);
    const std::string good = zt620t_image(0x10);
    EXPECT_TRUE(zt620t_check(good, 0x10));
    EXPECT_FALSE(zt620t_check(good, 0x32));
    EXPECT_TRUE(zt620t_check(zt620t_image(0x51), 0x52));
    EXPECT_TRUE(zt620t_check(zt620t_image(0x63), 0x63));
    struct spoil_case {
        const char *what;
        int offset;
        char value;
    };
    // Each row changes one byte of a good image. Offsets from 0x8000 lie in the upper half, so
    // 0xFFF9 is that half's copy of 0x7FF9. "twins differ" changes the month in the lower half
    // only, 09 to 0A. The sum rows turn a filler 0x11 into 0x12, which leaves that half's sum at 1
    // instead of 0.
    const spoil_case spoiled[] = {
        {"generation", 0xFFF9, 0x02},      {"type", 0x7FFA, 0x11},
        {"upper marker", 0xFFFD, 0x00},    {"lower marker", 0x7FFE, 0x01},
        {"twins differ", 0x7FF4, 0x0A},    {"lower sum 1", 0x1000, 0x12},
        {"upper sum 1", 0x9000, 0x12},
    };
    for (const spoil_case &c : spoiled) {
        std::string m = good;
        m[static_cast<size_t>(c.offset)] = c.value;
        EXPECT_FALSE(zt620t_check(m, 0x10)) << c.what;
    }
    // The offered program's text: "%x.%-2x" prints minor 5 with a blank after it.
    const std::string image = zt620t_image(0x10, 2, 0x05);
    EXPECT_EQ(Zt620FirmwareQuestion(reinterpret_cast<const uint8_t *>(image.data())),
              QStringLiteral("Program do zaladowania: wersja 2.5  (07.09.2011)\r\n\r\nCzy na pewno "
                             "chcesz załadować ten program ?"));
}

// Runs the whole upload command: function 6 asks the controller for its version, a file is chosen,
// its images are tried one after the other, the question is put, and function 5 sends the image
// that fits.
TEST(Zt620Device, ProgramUpload)
{
    vqx_test::temp_dir dir("zt620-fw-");
    auto write = [&](const char *name, const std::string &bytes) {
        const std::string path = (dir.path() / name).string();
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // complete and closed before its path is used.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    std::string bad = zt620t_image(0x10);
    // Turning one filler byte from 0x11 to 0 breaks the lower half's sum, which is enough for the
    // image to be passed over.
    bad[0x100] = 0;
    const std::string good = zt620t_image(0x10, 2, 0x15);
    struct upload_case {
        const char *what;
        std::string file;
        std::vector<int> answers;
        std::vector<int> functions;
        const char *box; // the last box's text
    };
    // A file is a row of full images, and the first that fits is offered: in the first row two bad
    // ones are skipped. One byte over a whole image makes the length wrong, even with a good image
    // in front. An empty file passes the length check and ends as one without a fitting program.
    // An empty name from the chooser means Cancel and is silent.
    const upload_case cases[] = {
        {"the third image fits", write("trzy.ovl", bad + bad + good), {vqxw::IDYES}, {6, 5},
         nullptr},
        {"answered No", write("nie.ovl", good + bad), {vqxw::IDNO}, {6}, nullptr},
        {"65537 bytes", write("dlugi.ovl", good + "x"), {}, {6}, "Plik ma niewłaściwą długość"},
        {"empty", write("pusty.ovl", ""), {}, {6},
         "Zadany plik nie zawiera programu dla danej wersji regulatora"},
        {"none fits", write("obce.ovl", bad), {}, {6},
         "Zadany plik nie zawiera programu dla danej wersji regulatora"},
        {"cancelled", "", {}, {6}, nullptr},
        {"not there", (dir.path() / "brak.ovl").string(), {}, {6}, "Błąd otwarcia pliku do odczytu"},
    };
    QString title, filter;
    for (const upload_case &c : cases) {
        SCOPED_TRACE(c.what);
        DeviceSetFileChooser([&](QWidget *, const QString &t, const QString &f) {
            title = t, filter = f;
            return QString::fromStdString(c.file);
        });
        zt620t_bench t;
        // Works without a running program.
        t.publish_all(zt620t_ident(1));
        zt62x_ident_t version = zt620t_ident(1);
        // The answer to function 6 says ROM 1.0, key 0x10, while the polled data say 5.1, key
        // 0x51. The images are made for 0x10, so the upload succeeds only if the key is taken from
        // the fresh answer.
        version.rom_major = 1, version.rom_minor = 0;
        t.d.replies[6] = device_test::reply(version);
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        const int result = t.d.ExecuteCommand(ZT620D_CMD_FIRMWARE, 0, 0);
        EXPECT_EQ(t.d.functions(), c.functions);
        // Two expected calls mean that the image was sent, the one case in which the command
        // returns 1.
        EXPECT_EQ(result, c.functions.size() == 2 ? 1 : 0);
        if (c.functions.size() == 2) {
            // The image goes out byte for byte as it stands in the file, with no coding and
            // without the images before it.
            EXPECT_EQ(t.d.sent[1].request, good);
            EXPECT_FALSE(t.d.sent[1].codec);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            // Minor 0x15 fills both places of the version, so a single blank stands before the
            // date.
            EXPECT_TRUE(boxes.boxes()[0].text.startsWith(
                QStringLiteral("Program do zaladowania: wersja 2.15 (07.09.2011)")));
        }
        if (c.box != nullptr) {
            ASSERT_FALSE(boxes.boxes().empty());
            EXPECT_EQ(boxes.boxes().back().text.toStdString(), c.box);
        }
        if (c.box == nullptr && c.answers.empty()) {
            EXPECT_TRUE(boxes.boxes().empty());
        }
    }
    // The chooser refers to local variables of this test and has to be taken out before they go.
    DeviceSetFileChooser(nullptr);
    EXPECT_EQ(title.toStdString(), "Ładowanie programu: wybierz plik");
    EXPECT_TRUE(filter.contains(QStringLiteral("*.ovl")));
    // A failed version request asks for no file.
    zt620t_bench t;
    // No reply to function 6 is scripted here, so the request fails. The file must not be asked
    // for then, since without the ROM's version no image could be matched.
    t.publish_all(zt620t_ident());
    bool asked = false;
    DeviceSetFileChooser([&](QWidget *, const QString &, const QString &) {
        asked = true;
        return QString();
    });
    EXPECT_EQ(t.a.ExecuteCommand(ZT620A_CMD_FIRMWARE, 0, 0), 0);
    EXPECT_FALSE(asked);
    DeviceSetFileChooser(nullptr);
}

// Program files made by a separate writer from the file layout alone (tests/data), so the image
// check and the file walk are not judged by the test's own copy of the rules.
TEST(Zt620Device, ProgramFilesOfAnIndependentWriter)
{
    vqx_test::temp_dir dir("zt620-ovl-");
    ASSERT_TRUE(climate_device_test::write_reference_files("ovl", dir.path()));
    // A file that can't be opened gives an empty string, which the size checks below turn into a
    // failure.
    auto file = [&](const char *name) {
        std::ifstream in(dir.path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    struct check_case {
        const char *file;
        uint8_t key;
        bool passes;
    };
    // One image can serve several ROMs: rom51.ovl passes for 0x51 and 0x52, rom63.ovl for 0x63 and
    // 0x60. Other minor numbers of the same generation want another type and are refused.
    const check_case checks[] = {
        {"rom10.ovl", 0x10, true},    {"rom10.ovl", 0x11, false}, // 0x11 wants type 0x01
        {"rom10.ovl", 0x63, false},   {"rom51.ovl", 0x51, true},
        {"rom51.ovl", 0x52, true},    {"rom51.ovl", 0x53, false}, // 0x53 wants type 0x05
        {"rom63.ovl", 0x63, true},    {"rom63.ovl", 0x60, true},
        {"rom63.ovl", 0x51, false},   {"lowsum1.ovl", 0x10, false},
    };
    for (const check_case &c : checks) {
        const std::string image = file(c.file);
        // Has to stop the test and not merely report, because the check that follows reads a full
        // image through a bare pointer.
        ASSERT_EQ(image.size(), static_cast<size_t>(ZT62X_FIRMWARE_SIZE)) << c.file;
        EXPECT_EQ(zt620t_check(image, c.key), c.passes) << c.file << " key " << int(c.key);
    }

    // The upload command over the files, for a controller of ROM 1.0 (key 0x10).
    const std::string three = file("three.ovl");
    ASSERT_EQ(three.size(), 3u * ZT62X_FIRMWARE_SIZE);
    struct upload_case {
        const char *file;
        bool sent; // the third image, after the question
        const char *box; // the error, when nothing is offered
    };
    const upload_case uploads[] = {
        {"three.ovl", true, nullptr},
        {"long.ovl", false, "Plik ma niewłaściwą długość"},
        {"empty.ovl", false, "Zadany plik nie zawiera programu dla danej wersji regulatora"},
        {"lowsum1.ovl", false, "Zadany plik nie zawiera programu dla danej wersji regulatora"},
    };
    for (const upload_case &c : uploads) {
        SCOPED_TRACE(c.file);
        DeviceSetFileChooser([&](QWidget *, const QString &, const QString &) {
            return QString::fromStdString((dir.path() / c.file).string());
        });
        zt620t_bench t;
        t.publish_all(zt620t_ident(1));
        zt62x_ident_t version = zt620t_ident(1);
        version.rom_major = 1, version.rom_minor = 0;
        t.d.replies[6] = device_test::reply(version);
        // Yes is prepared in each case, but only three.ovl gets as far as the question; for the
        // others the one box is the error.
        vqxw::message_box_script boxes{vqxw::IDYES};
        EXPECT_EQ(t.d.ExecuteCommand(ZT620D_CMD_FIRMWARE, 0, 0), c.sent ? 1 : 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        if (c.sent) {
            ASSERT_EQ(t.d.functions(), (std::vector<int>{6, 5}));
            // Compared inside EXPECT_TRUE so that a mismatch doesn't print two images of 64 KB.
            // The substring from twice the image size on is the third image.
            EXPECT_TRUE(t.d.sent[1].request == three.substr(2 * ZT62X_FIRMWARE_SIZE));
            EXPECT_TRUE(boxes.boxes()[0].text.startsWith(
                QStringLiteral("Program do zaladowania: wersja 3.5  (07.09.2011)")));
        } else {
            EXPECT_EQ(t.d.functions(), std::vector<int>{6});
            EXPECT_EQ(boxes.boxes()[0].text.toStdString(), c.box);
            EXPECT_NE(boxes.boxes()[0].type & vqxw::MB_ICONERROR, 0u);
        }
    }
    DeviceSetFileChooser(nullptr);
}

// Zt620FirmwareStep turns a progress event into what the dialog shows: a status text, a position
// of the bar or nothing.
TEST(Zt620Device, UploadProgressTexts)
{
    struct step_case {
        int kind, code;
        int what;
        const char *text;
    };
    // The codes with an effect lie between 7620 and 7634, and the last two rows test the
    // neighbours on either side. Code 7627 comes as a transfer event and not as a status event.
    const step_case cases[] = {
        {PROGRESS_KIND_STATUS, 7620, PROGRESS_SHOW_STATUS, "Kompresja danych do zapisu"},
        {PROGRESS_KIND_STATUS, 7623, PROGRESS_SHOW_STATUS, "Błąd zerowania pamięci FLASH"},
        {PROGRESS_KIND_TRANSFER, 7627, PROGRESS_SHOW_STATUS, "Programowanie pamięci FLASH ..."},
        {PROGRESS_KIND_STATUS, 7632, PROGRESS_SHOW_STATUS, "Pamięć FLASH zaprogramowana poprawnie"},
        {PROGRESS_KIND_STATUS, 7634, PROGRESS_SHOW_STATUS, "Restart regulatora ..."},
        {PROGRESS_KIND_STATUS, 7619, PROGRESS_SHOW_NOTHING, nullptr},
        {PROGRESS_KIND_STATUS, 7635, PROGRESS_SHOW_NOTHING, nullptr},
    };
    for (const step_case &c : cases) {
        progress_record_t r;
        progress_record_build(&r, c.kind, c.code, 0, nullptr);
        const progress_show_t s = Zt620FirmwareStep(r);
        EXPECT_EQ(s.what, c.what) << c.code;
        if (c.text != nullptr) {
            EXPECT_EQ(vqxw::load_string(s.string_id).toStdString(), c.text);
        }
    }
    // 7628 moves the bar to the event's value and leaves the status line.
    const int32_t position = 42;
    progress_record_t r;
    progress_record_build(&r, PROGRESS_KIND_STATUS, 7628, sizeof position, &position);
    const progress_show_t s = Zt620FirmwareStep(r);
    EXPECT_EQ(s.what, PROGRESS_SHOW_BAR);
    EXPECT_EQ(s.position, 42);
    EXPECT_EQ(s.string_id, 0u);
    // The same code without a value has no position to show, so the event is ignored instead of
    // moving the bar to a made-up place.
    progress_record_build(&r, PROGRESS_KIND_STATUS, 7628, 0, nullptr);
    EXPECT_EQ(Zt620FirmwareStep(r).what, PROGRESS_SHOW_NOTHING);
}

// The upload's steps reported by a worker reach the dialog as posted messages: the status line
// and the bar change only when the user-interface thread handles them, never from the worker.
TEST(Zt620Device, UploadProgressIsPostedToTheDialogsThread)
{
    // The dialog is never run; InitWindow is enough to build the status line that the worker's
    // messages will change.
    CProgressZT620 dialog(nullptr);
    dialog.InitWindow();
    struct posted_case {
        int kind, code;
        const char *text; // the status line after the message is handled
    };
    const posted_case cases[] = {
        {PROGRESS_KIND_STATUS, 7620, "Kompresja danych do zapisu"},
        {PROGRESS_KIND_STATUS, 7632, "Pamięć FLASH zaprogramowana poprawnie"},
        {PROGRESS_KIND_STATUS, 7634, "Restart regulatora ..."},
        {PROGRESS_KIND_TRANSFER, 7627, "Programowanie pamięci FLASH ..."},
    };
    for (const posted_case &c : cases) {
        const QString before = dialog.StatusLine();
        // Joining the worker before the check makes the test certain: the report has been made by
        // then, so an unchanged status line means the change is waiting and not that the worker is
        // late.
        std::thread worker([&] { dialog.OnProgress(0, c.kind, c.code, 0, nullptr); });
        worker.join();
        EXPECT_EQ(dialog.StatusLine(), before) << c.code; // not yet: the message waits
        // Delivers the dialog's waiting messages at once on this thread, without an event loop. Qt
        // widgets may be touched only from the user-interface thread, which is why the report is
        // posted.
        QCoreApplication::sendPostedEvents(&dialog);
        EXPECT_EQ(dialog.StatusLine().toStdString(), c.text) << c.code;
    }
}

// DeviceFactoryCreate picks the class by the code in the library entry. The dynamic casts look at
// the object really built, since the returned pointer is of a general type.
TEST(Zt620Device, FactoryMakesTheClassesOfTheirCodes)
{
    device_test::offline_site<> s{{{1, "ZT620A"}, {2, "ZT620B"}, {3, "ZT620C"}, {4, "ZT620D"},
                                   {5, "ZT620E"}}};
    auto made = [&](int number) { return DeviceFactoryCreate(s.library[number], &s.site); };
    EXPECT_NE(dynamic_cast<CDeviceZT620A *>(made(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT620B *>(made(2).get()), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT620C *>(made(3).get()), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT620D *>(made(4).get()), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT620E *>(made(5).get()), nullptr);
    // The five kinds have the codes 50 to 54, and each code has to lead to its own row of the
    // factory table.
    for (int code = 50; code <= 54; ++code)
        EXPECT_EQ(DeviceFactoryRow(code).code, code);
}

// The tuning view's requests: the averages read behind their title, the self-tuning started
// with its record and ended; each coded behind its length, the answers decoded from theirs.
TEST(Zt620Device, TuningServices)
{
    zt620t_bench t;
    t.publish_all(zt620t_ident());
    // The answer is ten bytes: eight averages of one byte and a 16-bit count, low byte first, so
    // 2C 01 is 0x012C = 300. The length is given with the literals here because those with a zero
    // byte would otherwise be cut off at it.
    std::string averages = {1, 2, 3, 4, 5, 6, 7, 8};
    averages += std::string("\x2c\x01", 2); // 300 samples
    t.a.replies[ZT620A_FN_AVERAGES] = device_test::raw(device_test::framed(averages));
    zt620a_averages_t got{};
    ASSERT_TRUE(t.a.ReadAverages(600, &got));
    EXPECT_EQ(got.average[0], 1);
    EXPECT_EQ(got.average[7], 8);
    EXPECT_EQ(got.samples, 300);
    // The title is 600 as four bytes, low byte first: 0x0258 becomes 58 02 00 00.
    EXPECT_EQ(t.a.sent.back().request, device_test::framed(std::string("\x58\x02\0\0", 4)));

    t.a.replies[ZT620A_FN_TUNING_BEGIN] =
        device_test::raw(device_test::framed(std::string("\x02\x07\x00", 3)));
    zt620a_tuning_answer_t answer{};
    ASSERT_TRUE(t.a.BeginSelfTuning(zt620a_tuning_start_t{3600, 1}, &answer));
    // The first byte is the state and the next two the counter, low byte first: 07 00 is 7.
    EXPECT_EQ(answer.state, 2);
    EXPECT_EQ(answer.counter, 7);
    // The shared codec's order: the mode, then the duration.
    EXPECT_EQ(t.a.sent.back().request, device_test::framed(std::string("\x01\x10\x0e\0\0", 5)));
    EXPECT_TRUE(t.a.EndSelfTuning());
    EXPECT_EQ(t.a.functions(), (std::vector<int>{1000, 1001, 1002}));
    EXPECT_TRUE(t.a.sent.back().request.empty());
    // A short answer is no answer.
    t.a.replies[ZT620A_FN_AVERAGES] = device_test::raw(device_test::framed(std::string(3, '\0')));
    // Three bytes can't hold the eight averages and the count, so the call reports failure.
    EXPECT_FALSE(t.a.ReadAverages(600, &got));
}

// The site and tuning views' services over the settings record: each reads it with function 8,
// patches its fields and writes the whole record with function 9 (GetCO2Mode writes nothing);
// a failed read writes nothing.
TEST(Zt620Device, ViewServicesPatchTheRecord)
{
    namespace f = zt620a_fields;
    // Each output starts with its own value from 11 to 18, so a service that patches the wrong
    // one, or a neighbour too, shows in the comparison.
    zt620a_settings_t base = zt620t_settings();
    zt620_set(base, f::man_out_heater, 11);
    zt620_set(base, f::man_out_cooler, 12);
    zt620_set(base, f::man_out_humidifier, 13);
    zt620_set(base, f::man_out_drier, 14);
    zt620_set(base, f::man_out_steam, 15);
    zt620_set(base, f::man_out_fan, 16);
    zt620_set(base, f::man_out_air, 17);
    zt620_set(base, f::man_out_preheat, 18);
    zt620_set(base, f::co2_mode, 3);
    zt620_set(base, f::co2_tx, 5000);
    base.hw_f = 0x00000F00u; // no automatic bit set, bits of other meaning kept
    using field = zt620_field<zt620a_settings_t>;
    struct change_t {
        const field *what;
        int32_t value;
    };
    struct case_t {
        const char *name;
        std::function<bool(CDeviceZT620A &)> run;
        // Empty for an unknown loop: the service then still reads the record, writes it back as it
        // was and returns true.
        std::vector<change_t> changes; // the fields that differ from the record read
        uint32_t mode;                 // the control word written
    };
    // 1 sets an output to manual and 0 to automatic. The order is heater, cooler, humidifier,
    // drier, steam, fan, air, pre-heater, for `values` as well.
    const int manual[8] = {1, 0, 1, 0, 1, 0, 1, 0};
    const int values[8] = {21, 22, 23, 24, 25, 26, 27, 28};
    // The automatic bits of the four outputs with a 0 in `manual`: cooler, drier, fan and
    // pre-heater. The fan's is bit 5, as the case for fan and air alone shows.
    const uint32_t autos_even = (1u << 3) | (1u << 1) | (1u << 5) | (1u << 21);
    // Manual values are held to 0..100, so 150 becomes 100 and -5 becomes 0. The last argument
    // couples cooling and drying, which then take the same value; heating and humidifying ignore
    // it. Kp is stored in hundredths and all terms are rounded with halves going up: 1.234 becomes
    // 123, 59.5 becomes 60 and -0.5 becomes 0. For loop 4 only Kp is stored, so its times may be
    // anything, even not a number.
    const case_t cases[] = {
        {"heating", [](auto &a) { return a.SetManualOutput(0, 40, true); },
         {{&f::man_out_heater, 40}}, base.hw_f},
        {"cooling above 100", [](auto &a) { return a.SetManualOutput(1, 150, false); },
         {{&f::man_out_cooler, 100}}, base.hw_f},
        {"cooling coupled", [](auto &a) { return a.SetManualOutput(1, 30, true); },
         {{&f::man_out_cooler, 30}, {&f::man_out_drier, 30}}, base.hw_f},
        {"humidifying below 0", [](auto &a) { return a.SetManualOutput(2, -5, true); },
         {{&f::man_out_humidifier, 0}}, base.hw_f},
        {"drying coupled", [](auto &a) { return a.SetManualOutput(3, 60, true); },
         {{&f::man_out_drier, 60}, {&f::man_out_cooler, 60}}, base.hw_f},
        {"drying alone", [](auto &a) { return a.SetManualOutput(3, 60, false); },
         {{&f::man_out_drier, 60}}, base.hw_f},
        {"fresh air", [](auto &a) { return a.SetManualOutput(4, 70, false); },
         {{&f::man_out_air, 70}}, base.hw_f},
        {"unknown loop", [](auto &a) { return a.SetManualOutput(5, 70, true); }, {}, base.hw_f},
        {"pid heating", [](auto &a) { return a.StorePidSettings(0, 1.234, 59.5, 0.49); },
         {{&f::pid_t_kp_up, 123}, {&f::pid_t_ti_up, 60}, {&f::pid_t_td_up, 0}}, base.hw_f},
        {"pid cooling", [](auto &a) { return a.StorePidSettings(1, 2.0, 30, 7); },
         {{&f::pid_t_kp_down, 200}, {&f::pid_t_ti_down, 30}, {&f::pid_t_td_down, 7}}, base.hw_f},
        {"pid humidifying", [](auto &a) { return a.StorePidSettings(2, 0.5, 1, 2); },
         {{&f::pid_rh_kp_up, 50}, {&f::pid_rh_ti_up, 1}, {&f::pid_rh_td_up, 2}}, base.hw_f},
        {"pid drying", [](auto &a) { return a.StorePidSettings(3, 0.105, 3.5, 4.4); },
         {{&f::pid_rh_kp_down, 11}, {&f::pid_rh_ti_down, 4}, {&f::pid_rh_td_down, 4}}, base.hw_f},
        {"pid co2 only kp", [](auto &a) { return a.StorePidSettings(4, 3.0, 99, 99); },
         {{&f::pid_co2_kp, 300}}, base.hw_f},
        {"pid terms at the ends of the word", [](auto &a) { return a.StorePidSettings(2, 655.354, -0.5, 65535.4); },
         {{&f::pid_rh_kp_up, 65535}, {&f::pid_rh_ti_up, 0}, {&f::pid_rh_td_up, 65535}}, base.hw_f},
        {"pid co2 ignores the times", [](auto &a) { return a.StorePidSettings(4, 1.0, std::nan(""), -7); },
         {{&f::pid_co2_kp, 100}}, base.hw_f},
        {"pid unknown loop", [](auto &a) { return a.StorePidSettings(-1, 3.0, 99, 99); }, {},
         base.hw_f},
        {"modes of all outputs",
         [&](auto &a) { return a.SetOutputModes(0, manual, values); },
         {{&f::man_out_heater, 21},
          {&f::man_out_cooler, 22},
          {&f::man_out_humidifier, 23},
          {&f::man_out_drier, 24},
          {&f::man_out_steam, 25},
          {&f::man_out_fan, 26},
          {&f::man_out_air, 27},
          {&f::man_out_preheat, 28}},
         base.hw_f | autos_even},
        {"modes of the fan and the air only",
         [&](auto &a) { return a.SetOutputModes(1, manual, values); },
         {{&f::man_out_fan, 26}, {&f::man_out_air, 27}},
         base.hw_f | (1u << 5)},
    };
    for (const case_t &c : cases) {
        zt620t_bench t;
        t.publish_all(zt620t_ident());
        t.a.replies[ZT620_FN_SETTINGS_READ] = device_test::reply(base);
        vqxw::message_box_script boxes;
        EXPECT_TRUE(c.run(t.a)) << c.name;
        EXPECT_EQ(t.a.functions(), (std::vector<int>{8, 9})) << c.name;
        const zt620a_settings_t *sent = nullptr;
        zt620a_settings_t written{};
        // Guards the copy: taking the last call as a settings record makes sense only if it was
        // the write.
        if (!t.a.sent.empty() && t.a.sent.back().function == 9) {
            written = t.a.sent.back().as<zt620a_settings_t>();
            sent = &written;
        }
        ASSERT_NE(sent, nullptr) << c.name;
        // The expected record starts from the one the device received through the format, not from
        // `base`, or fields changed by the format would look like edits.
        zt620a_settings_t want = zt620t_as_read(base);
        for (const change_t &ch : c.changes)
            zt620_set(want, *ch.what, ch.value);
        want.hw_f = c.mode;
        // The whole record is compared, so a service that touched a field not listed in its case
        // fails here.
        EXPECT_EQ(zt620t_image(written), zt620t_image(want)) << c.name;
        EXPECT_TRUE(boxes.boxes().empty()) << c.name;
    }
    // A set automatic bit is cleared by a manual flag.
    {
        zt620t_bench t;
        t.publish_all(zt620t_ident());
        zt620a_settings_t all_auto = base;
        // Sets bits 0 to 6 and bit 21, eight bits for the eight outputs. With every output on
        // manual the word has to end at 0.
        all_auto.hw_f = 0x0020007Fu;
        t.a.replies[ZT620_FN_SETTINGS_READ] = device_test::reply(all_auto);
        const int all_manual[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        ASSERT_TRUE(t.a.SetOutputModes(0, all_manual, values));
        EXPECT_EQ(t.a.sent.back().as<zt620a_settings_t>().hw_f, 0u);
    }
    // PID terms outside the 16-bit word after rounding, or not finite: refused with a message,
    // nothing read or written.
    {
        // The limits apply to the rounded value: 65535.5 rounds to 65536 and is refused, while
        // 65535.4 was accepted above. In the same way Kp 655.36 gives 65536, and Kp -0.01 gives
        // -1.
        const struct {
            const char *name;
            int loop;
            double kp, ti, td;
        } refused[] = {
            {"kp below zero", 0, -0.01, 10, 10},       {"kp above the word", 1, 655.36, 10, 10},
            {"ti above the word", 2, 1, 65535.5, 10},  {"td below zero", 3, 1, 10, -0.51},
            {"ti not a number", 0, 1, std::nan(""), 1}, {"kp infinite", 4, INFINITY, 1, 1},
            {"td infinite", 1, 1, 1, -INFINITY},
        };
        for (const auto &c : refused) {
            zt620t_bench t;
            t.publish_all(zt620t_ident());
            t.a.replies[ZT620_FN_SETTINGS_READ] = device_test::reply(base);
            vqxw::message_box_script boxes;
            EXPECT_FALSE(t.a.StorePidSettings(c.loop, c.kp, c.ti, c.td)) << c.name;
            // The reply to the read is ready, so an empty list proves that the terms are checked
            // before the record is asked for.
            EXPECT_TRUE(t.a.functions().empty()) << c.name;
            ASSERT_EQ(boxes.boxes().size(), 1u) << c.name;
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_ZT620_PID_OUT_OF_WORD)) << c.name;
        }
    }
    // The CO2 mode is read and nothing is written.
    {
        zt620t_bench t;
        t.publish_all(zt620t_ident());
        t.a.replies[ZT620_FN_SETTINGS_READ] = device_test::reply(base);
        uint8_t mode = 0;
        uint16_t tx = 0;
        // Both values come from the one read: mode 3 and 5000 as set in `base`.
        ASSERT_TRUE(t.a.GetCO2Mode(&mode, &tx));
        EXPECT_EQ(mode, 3);
        EXPECT_EQ(tx, 5000);
        EXPECT_EQ(t.a.functions(), (std::vector<int>{8}));
    }
    // A failed read (no scripted reply) or a stopped program: nothing is written.
    {
        zt620t_bench t;
        t.publish_all(zt620t_ident());
        vqxw::message_box_script boxes;
        EXPECT_FALSE(t.a.SetManualOutput(0, 10, false));
        EXPECT_FALSE(t.a.StorePidSettings(0, 1, 1, 1));
        // Both services got as far as the read and stopped there. On a controller with a stopped
        // program, below, not even the read is sent, although its reply is ready.
        EXPECT_EQ(t.a.functions(), (std::vector<int>{8, 8}));
        zt620t_bench stopped;
        stopped.publish_all(zt620t_ident(1));
        stopped.a.replies[ZT620_FN_SETTINGS_READ] = device_test::reply(base);
        EXPECT_FALSE(stopped.a.SetOutputModes(0, manual, values));
        EXPECT_TRUE(stopped.a.sent.empty());
    }
}

// The settings dump commands: the record read is saved, the file loads back into the
// controller as it was read once the question is answered Yes; No sends nothing.
TEST(Zt620Device, SettingsDumpCommands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("hala.zts"));
    QString offered_suffix;
    SiteSetSaveFileChooser([&](QWidget *, const QString &, const QString &suffix) {
        offered_suffix = suffix;
        return path;
    });
    // Saving and loading are given the same path, so the file written by the first command is the
    // one read by the second.
    DeviceSetFileChooser([&](QWidget *, const QString &, const QString &) { return path; });
    zt620t_bench t;
    t.publish_all(zt620t_ident());
    zt620a_settings_t record = zt620t_settings();
    record.hw_b = 123456;
    // 60000 is above 32767, the largest signed 16-bit number, so a trip through the text file as a
    // signed word would be noticed.
    record.blk3_l[4] = 60000;
    record.phase[13] = 321;
    t.a.replies[ZT620_FN_SETTINGS_READ] = device_test::reply(record);
    EXPECT_TRUE(t.a.IsCommandEnabled(ZT620A_CMD_SAVE_FILE, 0));
    EXPECT_TRUE(t.a.IsCommandEnabled(ZT620A_CMD_LOAD_FILE, 0));
    EXPECT_EQ(t.a.ExecuteCommand(ZT620A_CMD_SAVE_FILE, 0, 0), 1);
    EXPECT_EQ(offered_suffix, QStringLiteral("zts"));
    {
        // Every line ends with CR LF.
        QFile file(path);
        // Opened without the text flag, so Qt leaves the line ends as they are and CR LF can be
        // counted.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("#site:"));
        EXPECT_GT(bytes.count("\r\n"), 180);
        EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
    }
    // The load reads the controller's record first (its version is compared with the dump's).
    {
        vqxw::message_box_script boxes{vqxw::IDNO};
        EXPECT_EQ(t.a.ExecuteCommand(ZT620A_CMD_LOAD_FILE, 0, 0), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        // With no default-button bits set the first button is the default, as fits a dump whose
        // version equals the controller's.
        EXPECT_EQ(boxes.boxes()[0].type & kZt620tDefaultButton, 0u); // the same version: Yes first
    }
    // One read for the save and one for the refused load; a 9 here would mean that No had written
    // the record.
    EXPECT_EQ(t.a.functions(), (std::vector<int>{8, 8}));
    {
        vqxw::message_box_script boxes{vqxw::IDYES};
        EXPECT_EQ(t.a.ExecuteCommand(ZT620A_CMD_LOAD_FILE, 0, 0), 1);
    }
    ASSERT_EQ(t.a.functions(), (std::vector<int>{8, 8, 8, 9}));
    const zt620a_settings_t sent = t.a.sent.back().as<zt620a_settings_t>();
    // The record went through the format once when it was read and then through the file, so it is
    // compared with the record as read and not as scripted.
    EXPECT_EQ(zt620t_image(sent), zt620t_image(zt620t_as_read(record)));
    EXPECT_EQ(sent.blk3_l[4], 60000);
    // A controller whose record is of another version: a warning naming both, then the question
    // with No first; the dump goes out with its own version on Yes, nothing on No.
    {
        // The scripted controller's record comes through the first format (layout 2); the
        // dump is of layout 8.
        zt620a_settings_t other = record;
        // The dump is written straight to the file and keeps layout 8, while the controller's
        // record arrives as version 2. That is how the two versions come to differ.
        other.layout = 8;
        ASSERT_TRUE(WriteSettingsDump(other, t.a, path));
        for (int answer : {vqxw::IDNO, vqxw::IDYES}) {
            t.a.sent.clear();
            // The answers are used in order: OK closes the warning, and the second one answers the
            // question.
            vqxw::message_box_script boxes{vqxw::IDOK, answer};
            EXPECT_EQ(t.a.ExecuteCommand(ZT620A_CMD_LOAD_FILE, 0, 0), answer == vqxw::IDYES ? 1 : 0);
            ASSERT_EQ(boxes.boxes().size(), 2u) << device_test::boxes(boxes);
            EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                      "Plik zawiera ustawienia w wersji 8, a regulator ma ustawienia w wersji 2.\n\n"
                      "Załadowanie ich może zmienić znaczenie ustawień regulatora.");
            EXPECT_NE(boxes.boxes()[0].type & vqxw::MB_ICONWARNING, 0u);
            EXPECT_EQ(boxes.boxes()[1].type & kZt620tDefaultButton, vqxw::MB_DEFBUTTON2);
            EXPECT_TRUE(boxes.boxes()[1].text.startsWith(QStringLiteral("Plik z nastawami:")));
            if (answer == vqxw::IDNO) {
                EXPECT_EQ(t.a.functions(), std::vector<int>{8});
            } else {
                ASSERT_EQ(t.a.functions(), (std::vector<int>{8, 9}));
                // The dump's version isn't changed to the controller's on the way out.
                EXPECT_EQ(t.a.sent.back().as<zt620a_settings_t>().layout, 8);
            }
        }
        // A failed read of the controller's record loads nothing and asks nothing.
        t.a.replies.erase(ZT620_FN_SETTINGS_READ);
        t.a.sent.clear();
        vqxw::message_box_script boxes;
        EXPECT_EQ(t.a.ExecuteCommand(ZT620A_CMD_LOAD_FILE, 0, 0), 0);
        EXPECT_EQ(t.a.functions(), std::vector<int>{8});
        for (const auto &b : boxes.boxes())
            EXPECT_FALSE(b.text.startsWith(QStringLiteral("Plik z nastawami:")));
    }
    // Empty functions take out the choosers, which refer to this test's local path and suffix.
    SiteSetSaveFileChooser({});
    DeviceSetFileChooser({});
    // A stopped program: neither command is offered.
    t.publish_all(zt620t_ident(1));
    EXPECT_FALSE(t.a.IsCommandEnabled(ZT620A_CMD_SAVE_FILE, 0));
    EXPECT_FALSE(t.a.IsCommandEnabled(ZT620A_CMD_LOAD_FILE, 0));
}

// The file dialogs of the settings files and the program start in the data folder's "settings"
// and "firmware" folders when "dir.cfg" named the data folder, else in their own default one;
// each has its title.
TEST(Zt620Device, FileDialogsStartInTheDataFoldersUnderDirCfg)
{
    // `run` returns the command's result, which is 0 in all cases because every dialog is
    // cancelled.
    struct dialog_case {
        const char *what;
        std::function<int(zt620t_bench &)> run;
        const char *title;
        const char *sub; // the data folder's subfolder under "dir.cfg"
    };
    const dialog_case cases[] = {
        {"ZT620A dump saved",
         [](zt620t_bench &t) { return t.a.ExecuteCommand(ZT620A_CMD_SAVE_FILE, 0, 0); },
         "Zapis ustawień: wybierz plik", "settings"},
        {"ZT620A dump loaded",
         [](zt620t_bench &t) { return t.a.ExecuteCommand(ZT620A_CMD_LOAD_FILE, 0, 0); },
         "Odczyt ustawień: wybierz plik", "settings"},
        {"ZT620E settings saved",
         [](zt620t_bench &t) { return t.e.ExecuteCommand(ZT620E_CMD_SAVE_FILE, 0, 0); },
         "Zapis ustawień: wybierz plik", "settings"},
        {"ZT620E settings loaded",
         [](zt620t_bench &t) { return t.e.ExecuteCommand(ZT620E_CMD_LOAD_FILE, 0, 0); },
         "Odczyt ustawień: wybierz plik", "settings"},
        {"ZT620D program",
         [](zt620t_bench &t) { return t.d.ExecuteCommand(ZT620D_CMD_FIRMWARE, 0, 0); },
         "Ładowanie programu: wybierz plik", "firmware"},
    };
    for (const bool configured : {true, false}) {
        device_host_t host;
        host.data_dir = [] { return QStringLiteral("/srv/vqx-data"); };
        // Captured by value, so the function held by the host doesn't depend on the loop's
        // variable.
        host.data_dir_configured = [configured] { return configured; };
        DeviceSetHost(host);
        for (const dialog_case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (configured ? " under dir.cfg" : " flat"));
            QString title, folder;
            int asked = 0;
            // This form of the chooser also receives the folder to start in, as its last argument;
            // the one for saving does the same.
            DeviceSetFileChooserIn([&](QWidget *, const QString &t, const QString &, const QString &f) {
                ++asked, title = t, folder = f;
                // An empty name stands for Cancel, so no file is opened and the folder need not
                // exist.
                return QString(); // cancelled
            });
            DeviceSetSaveFileChooserIn([&](QWidget *, const QString &t, const QString &, const QString &,
                                           const QString &, const QString &f) {
                ++asked, title = t, folder = f;
                return QString();
            });
            zt620t_bench t;
            t.publish_all(zt620t_ident());
            const zt620a_settings_t record = zt620t_settings();
            // The ZT620A's settings record and the ZT620D's version are scripted so that a failed
            // read can't end a command before its dialog. The ZT620E needs neither.
            t.a.replies[ZT620_FN_SETTINGS_READ] = device_test::reply(record);
            zt62x_ident_t version = zt620t_ident(1);
            version.rom_major = 1, version.rom_minor = 0;
            t.d.replies[6] = device_test::reply(version);
            vqxw::message_box_script boxes;
            EXPECT_EQ(0, c.run(t));
            // Exactly one dialog; with none, title and folder would still be empty, and in the
            // flat case the empty folder would pass unnoticed.
            EXPECT_EQ(1, asked);
            EXPECT_EQ(c.title, title.toStdString());
            // With a configured data folder the subfolder's name is joined to it; otherwise the
            // folder stays empty and the dialog picks its own. QString treats a null and an empty
            // string as equal, so QString() matches either.
            EXPECT_EQ(configured ? QStringLiteral("/srv/vqx-data/") + QLatin1String(c.sub) : QString(),
                      folder);
            EXPECT_TRUE(boxes.boxes().empty()) << "a cancelled dialog says nothing";
        }
    }
    DeviceSetFileChooserIn(nullptr);
    DeviceSetSaveFileChooserIn(nullptr);
    // Puts back an empty host, so that later tests in the process don't see this data folder.
    DeviceSetHost({});
}
