// The ZT622, ZT624 and ZT626 device objects over a scripted device port (a site that is not
// connected, the raw current data taken by the library device, calls answered from a script and
// kept): the factory rows and tables, the enabling by state and program, the component versions,
// the settings road around the sheets' slots with the forced start of a new cycle, the clock,
// the logging memory, the firmware upload (the ZT622's and the ZT624/626 choice), and the state
// dialog's rows from the exception, alarm and actuator bits.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "climate/zt622_cond_dialog.h"
#include "climate/zt622_device.h"
#include "climate/zt624_device.h"
#include "climate/zt62x_sheets.h"
#include "controls/report_ctrl.h"
#include "device/device_factory.h"
#include "device/tests/device_test_support.h"
#include "records/zt622_layout.h"
#include "records/zt624_layout.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "climate_device_test_support.h"

namespace {

// The scripted device keeps each call it is given in order, answers it from the replies set under
// the function number, and gives the list back through functions(), sent and last().
template <class T> using scripted = device_test::scripted<T>;

// A record of plain bytes, N long, with no fields of its own. The tests write values at the
// layout's offsets, so a record here has the size and the positions that the device code reads.
template <size_t N> struct raw_record {
    uint8_t bytes[N];
};
using zt622_raw = raw_record<ZT622_D_SIZE>;
using zt624_raw = raw_record<ZT624_D_SIZE>;
using zt626_raw = raw_record<ZT626_D_SIZE>;

// Fills the record with memset, so T must be trivially copyable. The zero start matters: a reading
// that a test leaves alone is 0, which differs from the -32768 that stands for no measurement.
template <class T> T zero_record()
{
    T r;
    std::memset(&r, 0, sizeof r);
    return r;
}

// Writes the eight bytes of one version: three numbers, the beta number, a 16-bit year, the month
// and the day. For example 4, 5, 6, 7, 2020, 12, 31 is later expected as "4.5.6-b7 / 2020-12-31",
// while a beta of 0 leaves the "-b" part out.
void put_version(uint8_t *rec, uint32_t at, uint8_t a, uint8_t b, uint8_t c, uint8_t beta,
                 uint16_t year, uint8_t month, uint8_t day)
{
    rec[at] = a, rec[at + 1] = b, rec[at + 2] = c, rec[at + 3] = beta;
    zt62x_put_u16(rec, at + 4, year);
    rec[at + 6] = month, rec[at + 7] = day;
}

// One controller of each type with current data.
struct zt622t_bench {
    // The site has to be declared first. The four devices below are built from its library entries
    // and its address, and members are built in this order and destroyed in the reverse one.
    device_test::offline_site<> s{{{1, "ZT622"}, {2, "ZT622S"}, {3, "ZT624"}, {4, "ZT626"}}};
    scripted<CDeviceZT622M> m{s.library[1], &s.site};
    scripted<CDeviceZT622S> sv{s.library[2], &s.site};
    scripted<CDeviceZT624> z4{s.library[3], &s.site};
    scripted<CDeviceZT626> z6{s.library[4], &s.site};
    // The current data to edit before publish_all. Changing a byte here is not enough for a test:
    // the devices are given the record by publishing it through the library device.
    zt622_raw d622 = zero_record<zt622_raw>();
    zt624_raw d624 = zero_record<zt624_raw>();
    zt626_raw d626 = zero_record<zt626_raw>();
    // Publishes the records under one state, where 0 is the good one. The ZT622 and the ZT622S
    // share the layout, so both get d622, and a test that changes it changes both controllers.
    void publish_all(int32_t state = 0)
    {
        climate_device_test::publish(s.library[1], d622, state);
        climate_device_test::publish(s.library[2], d622, state);
        climate_device_test::publish(s.library[3], d624, state);
        climate_device_test::publish(s.library[4], d626, state);
    }
};

// Every ZT62x editor slot set: the record edited in one byte, OK or Cancel, the forced start
// asked for.
struct zt622t_sheets {
    // The handlers capture this, so the object has to stay where it was built for as long as the
    // slots are set. The members already hold their initial values when this body runs.
    zt622t_sheets()
    {
        zt622_settings_sheet.set(
            [this](CDeviceGeneric &, zt622_settings_t &r, bool s, zt622_forced_start &start) {
                // Keeps which variant the device asked for, so that a test can check it after the
                // command.
                variant_s = s;
                // The record is edited even when the answer is Cancel. A cancelled sheet must
                // therefore show up as no write at all, not as a write of the unchanged record.
                r.bytes[ZT622_S_PHASE] = 3;
                start = forced;
                return answer;
            });
        zt622_advanced_sheet.set([this](CDeviceGeneric &, zt622_settings_t &) { return answer; });
        zt622_setup_sheet.set([this](CDeviceGeneric &, zt622_settings_t &, bool io) {
            io_module = io;
            return answer;
        });
        // The floor humidification state is handed over as a value worked out by the device; the
        // handler only keeps it for the test to compare.
        zt622_floor_hum_dialog.set([this](CDeviceGeneric &, zt622_settings_t &, uint8_t st) {
            floor_state = st;
            return answer;
        });
        zt624_settings_sheet.set([this](CDeviceGeneric &, zt624_settings_t &) { return answer; });
        zt626_settings_sheet.set([this](CDeviceGeneric &, zt626_settings_t &) { return answer; });
        zt624_setup_sheet.set([this](CDeviceGeneric &, zt624_setup_t &, uint32_t v) {
            version = v;
            return answer;
        });
        zt626_setup_sheet.set([this](CDeviceGeneric &, zt626_setup_t &, uint32_t v) {
            version = v;
            return answer;
        });
    }
    // The slots live outside this object, so each one set in the constructor is emptied here. A
    // handler left behind would refer to a destroyed object and would also keep its command
    // enabled in the next test.
    ~zt622t_sheets()
    {
        zt622_settings_sheet.clear();
        zt622_advanced_sheet.clear();
        zt622_setup_sheet.clear();
        zt622_floor_hum_dialog.clear();
        zt624_settings_sheet.clear();
        zt626_settings_sheet.clear();
        zt624_setup_sheet.clear();
        zt626_setup_sheet.clear();
    }
    // What the handlers return: true for OK, false for Cancel. One value serves all the slots.
    bool answer = true;
    // The start that the settings handler hands back. Its first value says whether a start is
    // wanted, its second is the time, with -1 for at once.
    zt622_forced_start forced;
    bool variant_s = false, io_module = false;
    uint8_t floor_state = 0;
    // The version last received by either set-up handler, the ZT624's or the ZT626's, so a test
    // has to check it before it runs the other one.
    uint32_t version = 0;
};

// Gives the four bytes of the value in the memory order of the machine. On a little-endian one
// 1700000000, which is 0x6553F100, becomes 00 F1 53 65.
std::string u32_bytes(uint32_t v)
{
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

std::string write_file(const QTemporaryDir &dir, const char *name, const std::string &bytes)
{
    const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when its path is returned. Binary mode keeps the bytes as they are; an
    // empty string still creates a file of length 0.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

TEST(Zt622Device, FactoryRowsAndCommandTables)
{
    zt622t_bench t;
    // Makes a fresh device through the factory from the library entry with this number. It is
    // separate from the bench's own scripted device for the same entry.
    auto made = [&](int number) { return DeviceFactoryCreate(t.s.library[number], &t.s.site); };
    // These two are kept in variables because they are looked at twice. The ZT624 and ZT626 below
    // are temporaries, which live just long enough for their type to be checked.
    auto m = made(1);
    auto s = made(2);
    ASSERT_NE(dynamic_cast<CDeviceZT622M *>(m.get()), nullptr);
    ASSERT_NE(dynamic_cast<CDeviceZT622S *>(s.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CDeviceZT622 *>(m.get())->Variant(), 0);
    EXPECT_EQ(dynamic_cast<CDeviceZT622 *>(s.get())->Variant(), 1);
    EXPECT_NE(dynamic_cast<CDeviceZT624 *>(made(3).get()), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT626 *>(made(4).get()), nullptr);
    // Each of the four codes has to lead to the row that carries the same code, so a row put at a
    // wrong place in the table is noticed here.
    for (int code = 55; code <= 58; ++code)
        EXPECT_EQ(DeviceFactoryRow(code).code, code);

    struct table_case {
        const CDeviceGeneric *device;
        size_t rows;
        std::vector<int> first, last;
    };
    // For each device the number of rows, the first five commands and the last two. This catches
    // rows added, lost or moved at either end; a change in the middle that keeps the count is not
    // noticed by this table.
    const table_case tables[] = {
        {&t.m, 32, {3401, 3411, 3402, 3403, 0}, {0, 3404}},
        {&t.sv, 32, {3401, 3411, 3402, 3403, 0}, {0, 3404}},
        {&t.z4, 25, {4401, 4402, 0, 4406, 4407}, {0, 4404}},
        {&t.z6, 21, {5201, 5202, 0, 5206, 5207}, {0, 5204}},
    };
    for (const table_case &c : tables) {
        const std::vector<int> cmds = climate_device_test::commands_of(*c.device);
        // A wrong count ends the test here, before the iterators below could run past the end of a
        // short table.
        ASSERT_EQ(cmds.size(), c.rows);
        EXPECT_EQ(std::vector<int>(cmds.begin(), cmds.begin() + 5), c.first);
        EXPECT_EQ(std::vector<int>(cmds.end() - 2, cmds.end()), c.last);
    }
    // The group items carry the head's command and their number.
    const site_command_row_t *rows = t.m.GetCommandTable();
    // Rows 12 and 16 both carry the command of the 24-hour graph. A group's items cannot be told
    // apart by the command alone, which is why ExecuteCommand also takes an item number.
    EXPECT_EQ(rows[12].command, DEVICE_CMD_GRAPH_24H);
    EXPECT_EQ(rows[16].command, DEVICE_CMD_GRAPH_24H);
    EXPECT_EQ(t.z6.GetCommandTable()[10].command, DEVICE_CMD_GRAPH_24H);
}

TEST(Zt622Device, EnablingByStateAndProgram)
{
    zt622t_sheets sheets;
    struct enable_case {
        const char *what;
        int32_t state;
        uint32_t fault;
        bool firmware, program_commands;
    };
    // A program fault still leaves the firmware command enabled, so a controller whose program
    // does not run can be given a new one. Lost communication disables the firmware command as
    // well, even though the record shows no fault.
    const enable_case cases[] = {
        {"running", 0, 0, true, true},
        {"program fault", 0, 1, true, false},
        {"no communication", 5, 0, false, false},
    };
    for (const enable_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt622t_bench t;
        zt62x_put_u32(t.d622.bytes, ZT622_D_PROGRAM_FAULT, c.fault);
        // The ZT624 holds its fault in one byte, the other two in 32 bits. The values used here
        // are 0 and 1, so the narrowing loses nothing.
        zt62x_put_u8(t.d624.bytes, ZT624_D_PROGRAM_FAULT, uint8_t(c.fault));
        zt62x_put_u32(t.d626.bytes, ZT626_D_PROGRAM_FAULT, c.fault);
        t.publish_all(c.state);
        for (CDeviceGeneric *d : {static_cast<CDeviceGeneric *>(&t.m), static_cast<CDeviceGeneric *>(&t.sv)}) {
            EXPECT_EQ(d->IsCommandEnabled(ZT622_CMD_FIRMWARE, 0), c.firmware);
            for (int cmd : {int(DEVICE_CMD_READ_LOG), 3405, 3406, 3407, 3408, 3409, 3410, 3411})
                EXPECT_EQ(d->IsCommandEnabled(cmd, 0), c.program_commands) << cmd;
        }
        for (auto [d, base] : {std::pair<CDeviceGeneric *, int>{&t.z4, 4400}, {&t.z6, 5200}}) {
            EXPECT_EQ(d->IsCommandEnabled(base + 4, 0), c.firmware);
            // Command base + 3, which is 4403 or 5203, is expected to be enabled in all three
            // cases, without communication too.
            EXPECT_TRUE(d->IsCommandEnabled(base + 3, 0));
            for (int cmd : {int(DEVICE_CMD_READ_LOG), base + 5, base + 6, base + 7, base + 8})
                EXPECT_EQ(d->IsCommandEnabled(cmd, 0), c.program_commands) << cmd;
        }
    }
    // Without a sheet its command stays disabled.
    zt622t_bench t;
    t.publish_all();
    // Empties one slot while the others stay set. The command of that slot has to go off although
    // the controller is running, and the settings command next to it has to stay on. The slot is
    // cleared once more when sheets is destroyed.
    zt622_advanced_sheet.clear();
    EXPECT_FALSE(t.m.IsCommandEnabled(ZT622_CMD_ADVANCED, 0));
    EXPECT_TRUE(t.m.IsCommandEnabled(ZT622_CMD_SETTINGS, 0));
}

TEST(Zt622Device, ComponentVersionsAsTheRecordSays)
{
    struct version_case {
        const char *what;
        int32_t state;
        uint32_t fault;
        uint8_t lcd, xio;
        std::vector<std::string> rows; // "name=version"
    };
    const version_case cases[] = {
        {"all three", 0, 0, 1, 1,
         {"Firmware=1.2.3 / 2021-05-07", "LCD=4.5.6-b7 / 2020-12-31", "XIO=0.0.9 / 2019-01-02"}},
        {"main only", 0, 0, 0, 0, {"Firmware=1.2.3 / 2021-05-07"}},
        {"XIO without LCD", 0, 0, 0, 1, {"Firmware=1.2.3 / 2021-05-07", "XIO=0.0.9 / 2019-01-02"}},
        {"program fault", 0, 2, 1, 1, {}},
        {"state not OK", 3, 0, 1, 1, {}},
    };
    for (const version_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt622t_bench t;
        // All three versions are written in every case. When a row is absent from the result, the
        // reason is therefore the presence byte, the fault or the state, and not an empty version.
        put_version(t.d622.bytes, ZT622_D_FIRMWARE_VERSION, 1, 2, 3, 0, 2021, 5, 7);
        put_version(t.d622.bytes, ZT622_D_LCD_VERSION, 4, 5, 6, 7, 2020, 12, 31);
        put_version(t.d622.bytes, ZT622_D_XIO_VERSION, 0, 0, 9, 0, 2019, 1, 2);
        zt62x_put_u32(t.d622.bytes, ZT622_D_PROGRAM_FAULT, c.fault);
        t.d622.bytes[ZT622_D_LCD_PRESENT] = c.lcd;
        t.d622.bytes[ZT622_D_XIO_PRESENT] = c.xio;
        t.publish_all(c.state);
        for (const CDeviceGeneric *d : {static_cast<CDeviceGeneric *>(&t.m), static_cast<CDeviceGeneric *>(&t.sv)}) {
            std::vector<std::string> rows;
            for (const CDeviceComponentVersion &v : d->GetComponentVersions()) {
                // Name and version are joined into one text, so that one comparison checks the
                // names, the versions, their order and their number.
                rows.push_back((v.name + QLatin1Char('=') + v.version).toStdString());
                EXPECT_EQ(v.flags, 1);
            }
            EXPECT_EQ(rows, c.rows);
        }
        // The ZT624 lists no component versions in any of the cases, even with a good state and no
        // fault.
        EXPECT_TRUE(t.z4.GetComponentVersions().empty());
    }
}

// The settings road: read (7), sheet, write (8); the forced start (23) only after a write that
// succeeded, with -1 for "teraz" or the time picked.
TEST(Zt622Device, SettingsWriteThenForcedStart)
{
    struct road_case {
        const char *what;
        bool ok;
        zt622_forced_start start;
        bool write_fails;
        std::vector<int> functions;
        int result;
    };
    // In the cancel and refused cases the handler asks for a start too. That no 23 follows there
    // shows that the start depends on the write and not only on what the sheet asked for.
    const road_case cases[] = {
        {"cancel", false, {true, -1}, false, {7}, 0},
        {"ok, no start", true, {false, -1}, false, {7, 8}, 1},
        {"ok, start now", true, {true, -1}, false, {7, 8, 23}, 1},
        {"ok, start at a time", true, {true, 1700000000}, false, {7, 8, 23}, 1},
        {"write refused", true, {true, -1}, true, {7, 8}, 0},
    };
    for (const road_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt622t_sheets sheets;
        sheets.answer = c.ok;
        sheets.forced = c.start;
        zt622t_bench t;
        t.publish_all();
        zt622_settings_t record{};
        // A mark in a byte that the handler leaves alone. Finding 34 again in what is written
        // shows that the sheet was given the record read with 7, not a blank one.
        record.bytes[0] = 34;
        t.sv.replies[7] = device_test::reply(record);
        if (c.write_fails)
            t.sv.replies[8] = [](CDeviceRequest *) { return false; };
        EXPECT_EQ(t.sv.ExecuteCommand(ZT622_CMD_SETTINGS, 0, 0), c.result);
        EXPECT_EQ(t.sv.functions(), c.functions);
        // Holds for the cancelled case too, since the variant is handed over when the sheet is
        // opened, before its answer is known.
        EXPECT_TRUE(sheets.variant_s);
        if (c.functions.size() >= 2) {
            const zt622_settings_t written = t.sv.last(8)->as<zt622_settings_t>();
            EXPECT_EQ(written.bytes[0], 34);
            EXPECT_EQ(written.bytes[ZT622_S_PHASE], 3);
        }
        if (c.functions.size() == 3) {
            // The time travels as 32 bits in a framed request. For a start at once, -1 becomes
            // 0xFFFFFFFF, that is four bytes of FF.
            EXPECT_EQ(t.sv.last(23)->request,
                      device_test::framed(u32_bytes(uint32_t(c.start.time))));
        }
    }
}

TEST(Zt622Device, EditorsHandTheirValuesAndCheckAgain)
{
    zt622t_sheets sheets;
    zt622t_bench t;
    // The set-up sheet is expected to get io_module as true with this option bit set.
    t.d622.bytes[ZT622_D_HW_OPTIONS] = 0x04;
    // Request and valve are both 1 here, and the floor humidification dialog has to receive state
    // 3 for them.
    t.d622.bytes[ZT622_D_FLOOR_HUM_REQUEST] = 1;
    t.d622.bytes[ZT622_D_FLOOR_HUM_VALVE] = 1;
    t.publish_all();
    // One reply is enough for the three commands below: each reads the settings anew with 7 and
    // writes them with 8, which gives the three pairs in the expected list.
    t.m.replies[7] = device_test::reply(zt622_settings_t{});
    EXPECT_EQ(t.m.ExecuteCommand(ZT622_CMD_SETUP, 0, 0), 1);
    EXPECT_TRUE(sheets.io_module);
    EXPECT_EQ(t.m.ExecuteCommand(ZT622_CMD_FLOOR_HUM, 0, 0), 1);
    EXPECT_EQ(sheets.floor_state, 3);
    EXPECT_EQ(t.m.ExecuteCommand(ZT622_CMD_ADVANCED, 0, 0), 1);
    EXPECT_EQ(t.m.functions(), (std::vector<int>{7, 8, 7, 8, 7, 8}));

    // The ZT624 and ZT626: settings 8/9, set-up 6/7 with the record's version.
    zt624_setup_t u4{};
    // The ZT624 holds its version in one byte, the ZT626 in 32 bits; both reach their sheets as
    // 32-bit values. The number 0x01020304 has four different bytes, so a swapped order or a cut
    // value would be seen.
    u4.bytes[ZT624_U_VERSION] = 12;
    zt626_setup_t u6{};
    zt62x_put_u32(u6.bytes, ZT626_U_VERSION, 0x01020304);
    t.z4.replies[6] = device_test::reply(u4);
    t.z4.replies[8] = device_test::reply(zt624_settings_t{});
    t.z6.replies[6] = device_test::reply(u6);
    t.z6.replies[8] = device_test::reply(zt626_settings_t{});
    EXPECT_EQ(t.z4.ExecuteCommand(ZT624_CMD_SETUP, 0, 0), 1);
    EXPECT_EQ(sheets.version, 12u);
    EXPECT_EQ(t.z6.ExecuteCommand(ZT626_CMD_SETUP, 0, 0), 1);
    EXPECT_EQ(sheets.version, 0x01020304u);
    EXPECT_EQ(t.z4.ExecuteCommand(ZT624_CMD_SETTINGS, 0, 0), 1);
    EXPECT_EQ(t.z6.ExecuteCommand(ZT626_CMD_SETTINGS, 0, 0), 1);
    EXPECT_EQ(t.z4.functions(), (std::vector<int>{6, 7, 8, 9}));
    EXPECT_EQ(t.z6.functions(), (std::vector<int>{6, 7, 8, 9}));

    // A controller whose program stops meanwhile gets message 5129 and nothing written.
    sheets.answer = true;
    zt622t_bench u;
    u.publish_all();
    u.m.replies[7] = device_test::reply(zt622_settings_t{});
    // The handler plays a controller that stops while the sheet is open: it publishes a fault and
    // then answers OK. The device has to look at the state again after the sheet closes, so the
    // read 7 stays the only call and the result is 0.
    zt622_advanced_sheet.set([&](CDeviceGeneric &, zt622_settings_t &) {
        zt62x_put_u32(u.d622.bytes, ZT622_D_PROGRAM_FAULT, 1);
        climate_device_test::publish(u.s.library[1], u.d622);
        return true;
    });
    vqxw::message_box_script boxes;
    EXPECT_EQ(u.m.ExecuteCommand(ZT622_CMD_ADVANCED, 0, 0), 0);
    EXPECT_EQ(u.m.functions(), std::vector<int>{7});
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Brak połączenia z regulatorem")));
}

TEST(Zt622Device, ClockAndLoggingMemory)
{
    // The clock: function 6 (ZT622) or 5 (ZT624/626) with the computer's time as 32 bits.
    {
        zt622t_bench t;
        t.publish_all();
        // The answers are used up in the order of the questions, so the three commands below must
        // stay in this order: Yes for the ZT622, Yes for the ZT626, No for the ZT624.
        vqxw::message_box_script boxes{vqxw::IDYES, vqxw::IDYES, vqxw::IDNO};
        EXPECT_EQ(t.m.ExecuteCommand(ZT622_CMD_CLOCK, 0, 0), 1);
        EXPECT_EQ(t.z6.ExecuteCommand(ZT626_CMD_CLOCK, 0, 0), 1);
        EXPECT_EQ(t.z4.ExecuteCommand(ZT624_CMD_CLOCK, 0, 0), 0);
        EXPECT_EQ(t.m.functions(), std::vector<int>{6});
        EXPECT_EQ(t.z6.functions(), std::vector<int>{5});
        EXPECT_TRUE(t.z4.functions().empty());
        // The time of the test run is not known beforehand, so only a lower bound is checked. It
        // is enough to tell a real time from zero or from a wrongly placed value.
        EXPECT_GT(t.m.sent[0].as<uint32_t>(), 1600000000u);
    }
    // The server's reading: nothing when it reads nothing or has read everything.
    struct sync_case {
        const char *what;
        uint8_t auto_read;
        uint16_t progress;
        bool sends;
    };
    // The progress counts in thousandths: 500 is half and 1000 is everything. 0xFFFF stands
    // outside that scale and means manual reading, so it must not be taken for more than all read.
    const sync_case cases[] = {
        {"client reads itself", 0, 0, false},
        {"all read", 1, 1000, false},
        {"half read", 1, 500, true},
        {"manual", 1, 0xFFFF, true},
    };
    for (const sync_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt622t_bench t;
        t.d622.bytes[ZT622_D_LOGMEM_AUTO_READ] = c.auto_read;
        zt62x_put_u16(t.d622.bytes, ZT622_D_LOGMEM_READ_PROGRESS, c.progress);
        t.d624.bytes[ZT624_D_LOGMEM_AUTO_READ] = c.auto_read;
        zt62x_put_u16(t.d624.bytes, ZT624_D_LOGMEM_READ_PROGRESS, c.progress);
        t.publish_all();
        // The result is 1 whether or not something is sent. Only the list of functions tells the
        // cases apart: 10 for the ZT622 and 11 for the ZT624.
        EXPECT_EQ(t.m.ExecuteCommand(DEVICE_CMD_READ_LOG, 0, 0), 1);
        EXPECT_EQ(t.z4.ExecuteCommand(DEVICE_CMD_READ_LOG, 0, 0), 1);
        EXPECT_EQ(t.m.functions(), c.sends ? std::vector<int>{10} : std::vector<int>{});
        EXPECT_EQ(t.z4.functions(), c.sends ? std::vector<int>{11} : std::vector<int>{});
    }
    // The direct image: an empty one gives 1354 and opens nothing; one with bytes opens.
    for (const std::string &image : {std::string(), std::string("abcdef")}) {
        zt622t_bench t;
        t.publish_all();
        device_test::opened_windows opened;
        // Function 10 also brings the image for a graph, so the reply is set on the same number
        // that reading the logging memory uses above.
        t.m.replies[10] = device_test::raw(image);
        vqxw::message_box_script boxes;
        const int result = t.m.ExecuteCommand(DEVICE_CMD_GRAPH_24H, 3, 0);
        EXPECT_EQ(t.m.functions(), std::vector<int>{10});
        EXPECT_EQ(result, image.empty() ? 0 : 1);
        EXPECT_EQ(opened.size(), image.empty() ? 0u : 1u);
        EXPECT_EQ(boxes.boxes().size(), image.empty() ? 1u : 0u);
        // The window is looked at only when one was opened; for the empty image the list has no
        // first element.
        if (!opened.empty()) {
            ASSERT_EQ(opened[0].series.size(), 3u);
            EXPECT_EQ(opened[0].series[0], "Zaklad/PZT622/CO2 set point");
        }
    }
    // A list past the last fails; the group head pops up its items.
    zt622t_bench t;
    t.publish_all();
    int popped = 0;
    // Replaces the real pop-up menu with a counter and reports success, so nothing waits for a
    // user. Item -1 stands for the head of the group, while item 3 is past the end of the ZT626's
    // report list.
    t.z6.show_group_menu = [&](CDeviceGeneric &, int) { return ++popped, true; };
    EXPECT_EQ(t.z6.ExecuteCommand(DEVICE_CMD_REPORT_24H, 3, 0), 0);
    EXPECT_EQ(t.z6.ExecuteCommand(DEVICE_CMD_REPORT_24H, -1, 0), 1);
    EXPECT_EQ(popped, 1);
    EXPECT_TRUE(t.z6.functions().empty());
}

TEST(Zt622Device, FirmwareFilesAndTheLoadChoice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string program = "\x01\x02program\x00\xff";
    const std::string good = write_file(dir, "a.fw", program);
    const std::string empty = write_file(dir, "pusty.fw", "");
    // One byte over the largest request the server takes, sparse: refused before it is read.
    const std::string large = write_file(dir, "duzy.fw", "");
    std::filesystem::resize_file(large, uintmax_t(ZT62X_FIRMWARE_FILE_MAX) + 1);
    QString filter;
    std::string chosen;
    // The chooser refers to the local variables, so setting chosen before a command decides which
    // file the user picks. An empty path stands for a cancelled choice.
    DeviceSetFileChooser([&](QWidget *, const QString &, const QString &f) {
        filter = f;
        return QString::fromStdString(chosen);
    });
    struct file_case {
        const char *what;
        std::string file;
        std::vector<int> functions;
        const char *box;
    };
    // A null box means that no message may appear. Cancelling is silent, while an empty file, a
    // file that is not there and one that is too large each give their own text and send nothing.
    const file_case files[] = {
        {"a program", good, {2}, nullptr},
        {"empty", empty, {}, "Zadany plik nie zawiera programu dla danej wersji regulatora"},
        {"not there", (dir.path() + "/brak.fw").toStdString(), {}, "Błąd otwarcia pliku do odczytu"},
        {"larger than a request", large, {}, "Błąd odczytu pliku !"},
        {"cancelled", "", {}, nullptr},
    };
    for (const file_case &c : files) {
        SCOPED_TRACE(c.what);
        chosen = c.file;
        zt622t_bench t;
        t.publish_all();
        vqxw::message_box_script boxes;
        EXPECT_EQ(t.m.ExecuteCommand(ZT622_CMD_FIRMWARE, 0, 0), c.functions.empty() ? 0 : 1);
        EXPECT_EQ(t.m.functions(), c.functions);
        if (!c.functions.empty()) {
            EXPECT_EQ(t.m.sent[0].request, program);
            // The file's bytes go out just as they were read, without the codec.
            EXPECT_FALSE(t.m.sent[0].codec);
        }
        if (c.box != nullptr) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text.toStdString(), c.box);
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
        }
    }
    // The filter is the one from the last call of the chooser. It is checked after the loop
    // because every case above asks for a file.
    EXPECT_TRUE(filter.contains(QStringLiteral("*.fw")));

    // The ZT624/626 choice: selected → 2; all → Yes/No (No the default), Yes → 3; No keeps the
    // dialog open; Escape sends nothing.
    chosen = good;
    struct choice_case {
        const char *what;
        std::vector<unsigned> presses;
        std::vector<int> answers;
        std::vector<int> functions;
    };
    // The presses are made in turn. In the third case the No in the message box returns to the
    // open dialog, so a second press is needed to leave it; without one the dialog would have
    // nothing to close it.
    const choice_case choices[] = {
        {"selected", {CDialogZT622Firmware::IDC_SELECTED}, {}, {2}},
        {"all, yes", {CDialogZT622Firmware::IDC_ALL}, {vqxw::IDYES}, {3}},
        {"all, no, then escape", {CDialogZT622Firmware::IDC_ALL, vqxw::IDCANCEL}, {vqxw::IDNO}, {}},
        {"escape", {vqxw::IDCANCEL}, {}, {}},
    };
    for (const choice_case &c : choices) {
        SCOPED_TRACE(c.what);
        zt622t_bench t;
        t.publish_all();
        QString shown_path;
        vqxw::dialog_script::run user;
        // Starts as false and is set only from inside the dialog. If the dialog does not open, the
        // check after the command fails instead of passing by default.
        bool defaults_right = false;
        user.look([&](vqxw::dialog &d) {
            shown_path = d.Control<QLabel>(CDialogZT622Firmware::IDC_PATH)->text();
            // "selected" is the one default button.
            defaults_right =
                d.Control<QPushButton>(CDialogZT622Firmware::IDC_SELECTED)->isDefault() &&
                !d.Control<QPushButton>(CDialogZT622Firmware::IDC_ALL)->isDefault() &&
                !d.Control<QPushButton>(CDialogZT622Firmware::IDC_ALL)->autoDefault();
        });
        for (unsigned p : c.presses)
            user.press(p);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        EXPECT_EQ(t.z4.ExecuteCommand(ZT624_CMD_FIRMWARE, 0, 0), c.functions.empty() ? 0 : 1);
        EXPECT_EQ(t.z4.functions(), c.functions);
        EXPECT_EQ(shown_path.toStdString(), good);
        EXPECT_TRUE(defaults_right);
        // Nothing may be left of the script. This shows that the dialog really opened and took the
        // presses planned for it.
        EXPECT_EQ(script.left(), 0u);
        if (!c.answers.empty()) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            // The flag for the second button as default: in a Yes/No box that is No, so a careless
            // Enter does not load the program into all controllers.
            EXPECT_NE(boxes.boxes()[0].type & vqxw::MB_DEFBUTTON2, 0u);
        }
        if (!c.functions.empty()) {
            EXPECT_EQ(t.z4.sent[0].request, program);
        }
    }
    // The chooser must be taken away before the variables it refers to go out of scope; a later
    // test would otherwise call it with dead references.
    DeviceSetFileChooser(nullptr);

    // The texts of a rejected file.
    zt622t_bench t;
    QString text;
    EXPECT_TRUE(t.m.GetErrorText(ZT622_ERR_BAD_FIRMWARE, text));
    EXPECT_EQ(text, QStringLiteral("Nieprawidłowy plik firmware dla danego urządzenia"));
    EXPECT_TRUE(t.sv.GetErrorText(ZT622_ERR_NO_MODULE, text));
    // A code without a text of its own gives false, so the caller can tell it from a known error.
    EXPECT_FALSE(t.m.GetErrorText(1005, text));
}

// The state dialog's rows: exceptions, then inputs, then actuators, lowest bit first.
TEST(Zt622Device, StateRowsFromTheBits)
{
    struct rows_case {
        const char *what;
        uint64_t exceptions, alarms;
        uint32_t actuators;
        // Offsets in the record and the 16-bit values to put there. A reading that is not listed
        // stays 0, which counts as a measurement, so its alarm is described as a passed threshold.
        std::vector<std::pair<uint32_t, int16_t>> readings;
        std::vector<std::string> rows; // "image|source|description"
    };
    const std::string lower = "Ograniczenie pozycji do ustawionego dolnego zakresu pracy";
    const std::string upper = "Ograniczenie pozycji do ustawionego górnego zakresu pracy";
    // Bits count from 0, but actuators are named from 1: 0x5 has bits 0 and 2 and gives ACT #1 and
    // ACT #3. A bit without a name keeps its own number: 49 gives "#49". For an exception that
    // number stands in the description, for an input in the source. The masked case sets bit 34
    // and bits 40 to 45.
    const rows_case cases[] = {
        {"humidifier at both ends", 0x3, 0, 0, {},
         {"3|nawilżanie|" + lower, "3|nawilżanie|" + upper}},
        {"tunnel pair 21/22 and safety 23", (1ull << 21) | (1ull << 22) | (1ull << 23), 0, 0, {},
         {"3|chł.wst./dod.wym. w tunelu klim.|" + lower,
          "3|chł.wst./dod.wym. w tunelu klim.|" + upper,
          "1|chł.wst./dod.wym. w tunelu klim.|Zabezpieczenie - wymuszenie obiegu z powodu zbyt "
          "niskiej temperatury"}},
        {"masked bits only", (1ull << 34) | (0x3Full << 40), 0, 0, {}, {}},
        {"unnamed exception", 1ull << 49, 0, 0, {}, {"-1|?|#49"}},
        {"cooking and fan", (1ull << 46) | (1ull << 48), 0, 0, {},
         {"1|Temperatura podłoża|Zbyt niska temperatura podłoża w fazie gotowania",
          "3|wentylacja główna|Wyłączenie wyjścia wentylacji z powodu nieprzekroczenia "
          "minimalnego progu"}},
        {"CO2 without a measurement", 0, 1ull << 20, 0, {{ZT622_D_CO2, -32768}},
         {"0|CO2|Brak pomiaru"}},
        {"CO2 past its threshold", 0, 1ull << 20, 0, {{ZT622_D_CO2, 1200}},
         {"2|CO2|Przekroczenie progu alarmowego"}},
        // The engine's record does not say which of its numbered inputs an anemometer is: no
        // reading is looked at, whatever the bytes hold.
        {"anemometers without a place of their own", 0, (1ull << 50) | (1ull << 51), 0,
         {{984, -32768}, {986, -32768}, {988, 5}},
         {"2|Anemometr #1|Przekroczenie progu alarmowego", "2|Anemometr #2|Przekroczenie progu alarmowego"}},
        {"psychrometers and numbered inputs", 0, (1ull << 2) | (1ull << 7) | (1ull << 9) | (1ull << 49), 0,
         {},
         {"2|Wilgotność PSYCH #2|Przekroczenie progu alarmowego",
          "2|Termometr mokry PSYCH #2|Przekroczenie progu alarmowego",
          "2|AC#2|Przekroczenie progu alarmowego",
          "2|Wilgotność PSYCH #4|Przekroczenie progu alarmowego"}},
        {"unnamed input", 0, 1ull << 28, 0, {}, {"-1|#28|?"}},
        {"actuators 1 and 3", 0, 0, 0x5, {},
         {"0|ACT #1|Błąd ustawienia pozycji", "0|ACT #3|Błąd ustawienia pozycji"}},
        {"order whatever the values", 1ull << 63, 1ull, 1u << 31, {},
         {"-1|?|#63", "2|Wilgotność powietrza|Przekroczenie progu alarmowego",
          "0|ACT #32|Błąd ustawienia pozycji"}},
    };
    for (const rows_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt622_raw d = zero_record<zt622_raw>();
        for (const auto &[at, v] : c.readings)
            zt62x_put_i16(d.bytes, at, v);
        zt622_state_words_t words;
        words.exceptions = c.exceptions;
        words.alarms = c.alarms;
        words.actuators = c.actuators;
        std::vector<std::string> rows;
        // Image, source and description are put into one text per row, so one comparison covers
        // the contents and the order of the list.
        for (const zt622_cond_row_t &r : Zt622CondRows(d.bytes, words))
            rows.push_back(std::to_string(r.image) + "|" + r.source.toStdString() + "|" +
                           r.description.toStdString());
        EXPECT_EQ(rows, c.rows);
        // Zt622HasState has to agree with the list and not with the raw words. With only masked
        // bits set the exception word is not zero, yet there is nothing to show and the answer is
        // false.
        EXPECT_EQ(Zt622HasState(words), !c.rows.empty());
    }
}

// The current data carries the inputs' alarm bits only: whatever stands where the controller's
// exception and actuator words would be is another reading and lists nothing.
TEST(Zt622Device, StateWordsOfTheCurrentData)
{
    zt622_raw d = zero_record<zt622_raw>();
    // Every byte gets a value other than zero first, and only then are the alarm bits cleared. If
    // exceptions or actuators were taken from anywhere in the record, they would come out as set
    // bits and the checks below would fail.
    for (size_t i = 0; i < sizeof d.bytes; ++i)
        d.bytes[i] = uint8_t(0x5A);
    zt62x_put_u64(d.bytes, ZT622_D_ALARM_BITS, 0);
    EXPECT_FALSE(Zt622HasState(Zt622StateWords(d.bytes)));
    // This form takes only the record and gets the state words from it, whereas the test above
    // hands over the words itself.
    EXPECT_TRUE(Zt622CondRows(d.bytes).empty());
    zt62x_put_u64(d.bytes, ZT622_D_ALARM_BITS, 1ull << 20);
    zt62x_put_i16(d.bytes, ZT622_D_CO2, 1200);
    const zt622_state_words_t w = Zt622StateWords(d.bytes);
    EXPECT_EQ(w.alarms, 1ull << 20);
    EXPECT_EQ(w.exceptions, 0u);
    EXPECT_EQ(w.actuators, 0u);
    // The count is asserted first because the next line reads row 0.
    ASSERT_EQ(Zt622CondRows(d.bytes).size(), 1u);
    EXPECT_EQ(Zt622CondRows(d.bytes)[0].source, QStringLiteral("CO2"));
}

// The floor humidification state of the group's record at the end of the current data.
TEST(Zt622Device, FloorHumidificationStateOfTheGroupsRecord)
{
    // The open valve alone decides for running, even without a request. A request with the valve
    // closed is waiting. The last case shows that 255 is not taken as a request, so the byte must
    // not be tested merely for being other than zero.
    const struct {
        uint8_t request, valve, state;
    } cases[] = {{0, 0, ZT622_FLOOR_HUM_OFF},
                 {1, 0, ZT622_FLOOR_HUM_WAITING},
                 {1, 1, ZT622_FLOOR_HUM_RUNNING},
                 {0, 1, ZT622_FLOOR_HUM_RUNNING},
                 {255, 0, ZT622_FLOOR_HUM_OFF}};
    for (const auto &c : cases) {
        // The casts make the trace show numbers; a uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << int(c.request) << "/" << int(c.valve));
        zt622_raw d = zero_record<zt622_raw>();
        d.bytes[ZT622_D_FLOOR_HUM_REQUEST] = c.request;
        d.bytes[ZT622_D_FLOOR_HUM_VALVE] = c.valve;
        EXPECT_EQ(Zt622FloorHumState(d.bytes), c.state);
    }
}

// The state command: nothing to show gives 3139; otherwise the dialog lists the rows under the
// device's name.
TEST(Zt622Device, StateCommandOpensTheDialog)
{
    {
        zt622t_bench t;
        zt62x_put_u64(t.d622.bytes, ZT622_D_ALARM_BITS, 0);
        t.publish_all();
        vqxw::message_box_script boxes;
        // Having nothing to show is not a failure: the message appears and the command still
        // returns 1.
        EXPECT_EQ(t.m.ExecuteCommand(ZT622_CMD_STATE, 0, 0), 1);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Brak alarmów/wyjątków."));
    }
    zt622t_bench t;
    // Bits 0, 20 and 28 give three rows in that order, so row 0 is the humidity, row 1 the CO2
    // without a measurement and row 2 an input without a name, shown as "#28".
    zt62x_put_u64(t.d622.bytes, ZT622_D_ALARM_BITS, (1ull << 0) | (1ull << 20) | (1ull << 28));
    zt62x_put_i16(t.d622.bytes, ZT622_D_CO2, -32768);
    t.publish_all();
    QString caption;
    int rows = 0;
    std::string source, image;
    vqxw::dialog_script::run user;
    // Runs while the dialog is open and copies out what it needs, as the dialog is gone once
    // ExecuteCommand returns. The cast relies on the state command opening this dialog class.
    user.look([&](vqxw::dialog &d) {
        caption = d.windowTitle();
        auto *list = static_cast<CDialogZT622Cond &>(d).List();
        rows = list->GetItemCount();
        source = list->GetItemText(2, 1);
        // The humidity reading was left at 0, which is a measurement, so its row carries image 2
        // for a passed threshold and not image 0.
        image = std::to_string(list->GetItemImage(0, 0));
    });
    user.press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    EXPECT_EQ(t.m.ExecuteCommand(ZT622_CMD_STATE, 0, 0), 1);
    EXPECT_EQ(script.left(), 0u);
    EXPECT_EQ(caption, QStringLiteral("PZT622 - stan regulatora"));
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(source, "#28");
    EXPECT_EQ(image, "2");
    // The dialog is filled from the current data already published, so opening it sends nothing to
    // the controller.
    EXPECT_TRUE(t.m.functions().empty());
}
