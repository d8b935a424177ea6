// The ZT622 (M and S), ZT624 and ZT626 device objects against a vqxdnt child whose controllers
// are emulators in the test program on loopback UDP (the ZT622 at protocol levels 16, 21, 28 and
// 34, the S variant at 28, the ZT624 and the ZT626): the factory's classes poll as working and
// enable their commands, the components come from the controller's identity, the settings are
// read and written and the forced start of a new cycle reaches the controller only after the
// write, the clock is set, the logging memory is read as an image, and a firmware file with the
// family's made-up keys goes to the selected controller (function 2) or to all (function 3);
// each settings and set-up sheet, scripted, edits one value of the record read from the
// controller, and the record read back holds that edit and the sheet's rebuilt bits only.
#include <gtest/gtest.h>

#include <QLabel>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "climate/climate_page.h"
#include "climate/zt622_advanced_sheet.h"
#include "climate/zt622_device.h"
#include "climate/zt622_settings_sheet.h"
#include "climate/zt622_setup_sheet.h"
#include "climate/zt624_device.h"
#include "climate/zt624_sheets.h"
#include "climate/zt62x_binding.h"
#include "climate/zt62x_sheets.h"
#include "climate_device_test_support.h"
#include "controls/value_edit.h"
#include "records/zt622_record.h"
#include "records/zt624_record.h"
#include "ui/property_sheet.h"
#include "device_engine_fixture.h"
#include "site_engine_fixture.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "zt622/zt622_blocks.h"
#include "zt622_emu.h"
#include "zt622_images.h"
#include "zt624/zt624.h"
#include "zt624_emu.h"
#include "zt62x_engine_support.h"

namespace {

// One sheet's road through the engine: the device and command that open it, the record's read
// and write functions and codec, the shown page and the row of the value edit typed into, the
// record as seeded before (written and read again) and what the sheet is expected to rebuild.
class Zt62xEngine;
struct zt62x_round_trip {
    const char *what;
    void (Zt62xEngine::*road)(const zt62x_round_trip &c); // RoundTrip of the record's type
    int device;
    int command;
    int read_function, write_function;
    CDeviceCodec codec;
    int page;
    std::span<const zt62x_row> rows;
    unsigned control; // 0: the first row every version has
    void (*seed)(uint8_t *record);
    void (*rebuilt)(uint8_t *record);
};

// The first byte where two records differ (-1: none), for a readable failure.
int zt62x_first_difference(const uint8_t *a, const uint8_t *b, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (a[i] != b[i])
            return int(i);
    return -1;
}

// The ZT622 record's version and phase, no ordered change, no times.
void zt622_seed(uint8_t *r, int32_t version, int32_t phase)
{
    zt62x_put_i32(r, ZT622_S_VERSION, version);
    zt62x_put_i32(r, ZT622_S_PHASE, phase);
    zt62x_put_i32(r, ZT622_S_PHASE_CHANGE, 0);
    zt62x_put_i32(r, ZT622_S_PHASE_CHANGE_TIME, -1);
    zt62x_put_i32(r, ZT622_S_SUBPHASE, 0);
    zt62x_put_i32(r, ZT622_S_SUBPHASE_OFF_TIME, -1);
}

struct zt62x_engine_peers {
    zt62x_engine_peers()
    {
        // The ZT626 checks its own signature.
        const uint8_t sig[4] = {'Z', '6', '2', '6'};
        keys.put(ZT626_KEY_SIGNATURE, sig, 4);
        for (auto &e : zt622)
            ok = ok && e->start_udp() == 0;
        ok = ok && zt622s.start_udp() == 0 && zt624.start_udp() == 0 && zt626.start_udp() == 0;
    }
    ~zt62x_engine_peers()
    {
        for (auto &e : zt622)
            e->stop();
        zt622s.stop();
        zt624.stop();
        zt626.stop();
    }
    vqx_test::zt622_firmware_keys keys;
    std::unique_ptr<vqx_test::zt622_emu> zt622[4] = {
        std::make_unique<vqx_test::zt622_emu>(16), std::make_unique<vqx_test::zt622_emu>(21),
        std::make_unique<vqx_test::zt622_emu>(28), std::make_unique<vqx_test::zt622_emu>(34)};
    vqx_test::zt622_emu zt622s{28};
    vqx_test::zt624_emu zt624{624, 2, 0, 3};
    vqx_test::zt624_emu zt626{626, 9, 7, 4};
    bool ok = true;
};

// Device numbers: 1-4 the ZT622 at levels 16, 21, 28, 34; 5 the ZT622S; 6 the ZT624; 7 the ZT626.
class Zt62xEngine : public device_engine_suite<Zt62xEngine, zt62x_engine_peers> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"}, {"site", "dir_keys", peers_->keys.dir.string()}};
        for (int i = 0; i < 4; ++i)
            zt62x_engine_device(o, i + 1, "ZT622", "Hala ", peers_->zt622[i]->inet_path(), "1");
        zt62x_engine_device(o, 5, "ZT622S", "Hala ", peers_->zt622s.inet_path(), "1");
        zt62x_engine_device(o, 6, "ZT624", "Hala ", peers_->zt624.inet_path(), "3");
        zt62x_engine_device(o, 7, "ZT626", "Hala ", peers_->zt626.inet_path(), "4");
        return o;
    }

protected:
    Zt62xEngine() : device_engine_suite("zt62x-home-") {}
    ~Zt62xEngine() override
    {
        release();
        zt622_settings_sheet.clear();
        device_log_data_opener.clear();
        DeviceSetFileChooser(nullptr);
    }
    void SetUp() override
    {
        ASSERT_TRUE(peers_->ok) << "emulators not serving";
        engine_suite::SetUp();
        ASSERT_NE(connect(), nullptr);
    }
    template <class T> T *running(int number)
    {
        return working<T>(number, [](T &d) { return d.IsProgramRunning(); });
    }
    template <class Emu> static bool sent(Emu &emu, uint8_t function)
    {
        for (const auto &r : emu.requests())
            if (r.function == function)
                return true;
        return false;
    }
    // The block writes (function 102) the controller behind a device number took since the last
    // clear_writes.
    bool block_written(int number)
    {
        switch (number) {
        case 5: return sent(peers_->zt622s, 102);
        case 6: return sent(peers_->zt624, 102);
        case 7: return sent(peers_->zt626, 102);
        default: return sent(*peers_->zt622[number - 1], 102);
        }
    }
    void clear_writes()
    {
        for (auto &e : peers_->zt622)
            e->clear_requests();
        peers_->zt622s.clear_requests();
        peers_->zt624.clear_requests();
        peers_->zt626.clear_requests();
    }

public:
    // The sheet's road of a case over a record of type T: the record read (after the seed was
    // written), the sheet run by the command with one value typed on one page and OK, the
    // record read back equal to the first but for that value and the sheet's rebuilt bits.
    template <class T> void RoundTrip(const zt62x_round_trip &c)
    {
        CDeviceZT62x *d = running<CDeviceZT62x>(c.device);
        ASSERT_NE(d, nullptr);
        vqxw::message_box_script boxes;
        T before;
        std::memset(&before, 0, sizeof before);
        ASSERT_TRUE(d->ReadSettingsRecord(c.read_function, c.codec, &before))
            << device_test::boxes(boxes);
        if (c.seed != nullptr) {
            c.seed(before.bytes);
            const T seeded = before;
            ASSERT_TRUE(d->WriteSettingsRecord(c.write_function, c.codec, before));
            std::memset(&before, 0, sizeof before);
            ASSERT_TRUE(d->ReadSettingsRecord(c.read_function, c.codec, &before));
            // The emulator keeps what was written: the seed comes back whole.
            EXPECT_EQ(zt62x_first_difference(before.bytes, seeded.bytes, sizeof before.bytes), -1);
        }
        // The case's control, or (0) the first row every version has.
        const zt62x_row *row = nullptr;
        for (const zt62x_row &r : c.rows)
            if (row == nullptr &&
                (c.control != 0 ? r.control == c.control
                                : r.from_version == INT32_MIN && r.before_version == INT32_MAX))
                row = &r;
        ASSERT_NE(row, nullptr) << c.control;
        // A value inside the row's limits that the record does not hold yet.
        int32_t value = row->min + (row->max - row->min) / 3;
        if (value == zt62x_row_get(before.bytes, *row))
            ++value;

        vqxw::dialog_script::run user;
        const unsigned control = row->control;
        user.look([&c, control, value](vqxw::dialog &shown) {
            auto &sheet = dynamic_cast<vqxw::property_sheet &>(shown);
            ASSERT_TRUE(sheet.SetActivePage(c.page)) << c.page;
            auto *page = qobject_cast<CClimatePage *>(sheet.GetPage(c.page));
            ASSERT_NE(page, nullptr) << c.page;
            CZT620ValueEdit *e = page->Edit(control);
            ASSERT_NE(e, nullptr) << control;
            EXPECT_TRUE(e->isEnabled()) << control;
            e->setText(QString::fromStdString(e->FormatValue(value)));
        });
        user.press(vqxw::IDOK);
        clear_writes();
        {
            vqxw::dialog_script script{user};
            EXPECT_EQ(d->ExecuteCommand(c.command, 0, 0), 1) << device_test::boxes(boxes);
            EXPECT_EQ(script.left(), 0u);
        }
        EXPECT_TRUE(block_written(c.device)) << "the record written";
        T after;
        std::memset(&after, 0, sizeof after);
        ASSERT_TRUE(d->ReadSettingsRecord(c.read_function, c.codec, &after));
        T expected = before;
        zt62x_row_set(expected.bytes, *row, value);
        if (c.rebuilt != nullptr) {
            const T edited = expected;
            c.rebuilt(expected.bytes);
            // The seed holds bits the sheet rebuilds, so the rebuilding shows.
            EXPECT_NE(zt62x_first_difference(edited.bytes, expected.bytes, sizeof edited.bytes), -1);
        }
        EXPECT_EQ(zt62x_first_difference(after.bytes, expected.bytes, sizeof after.bytes), -1);
        EXPECT_EQ(zt62x_row_get(after.bytes, *row), value);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
};

} // namespace

// The classes of types 55-58 poll as working, their commands enabled by the running program;
// the ZT622's components as its identity names them.
TEST_F(Zt62xEngine, ClassesPollAndEnableTheirCommands)
{
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        CDeviceZT622M *m = running<CDeviceZT622M>(n);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->IsCommandEnabled(ZT622_CMD_FIRMWARE, 0));
        EXPECT_TRUE(m->IsCommandEnabled(ZT622_CMD_CLOCK, 0));
        EXPECT_TRUE(m->IsCommandEnabled(ZT622_CMD_ERASE, 0));
        const std::vector<CDeviceComponentVersion> versions = m->GetComponentVersions();
        ASSERT_FALSE(versions.empty());
        EXPECT_EQ(versions[0].name, QStringLiteral("Firmware"));
        EXPECT_TRUE(versions[0].version.contains(QStringLiteral(" / ")));
    }
    CDeviceZT622S *s = running<CDeviceZT622S>(5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Variant(), 1);
    CDeviceZT624 *z4 = running<CDeviceZT624>(6);
    CDeviceZT626 *z6 = running<CDeviceZT626>(7);
    ASSERT_NE(z4, nullptr);
    ASSERT_NE(z6, nullptr);
    EXPECT_TRUE(z4->IsCommandEnabled(ZT624_CMD_CLOCK, 0));
    EXPECT_TRUE(z6->IsCommandEnabled(ZT626_CMD_ERASE, 0));
    EXPECT_TRUE(z4->GetComponentVersions().empty());
}

// The settings read and written; the forced start (function 112 on the controller) only after
// a write that succeeded; a cancelled sheet writes nothing and starts nothing.
TEST_F(Zt62xEngine, SettingsWriteThenTheForcedStart)
{
    CDeviceZT622S *s = running<CDeviceZT622S>(5);
    ASSERT_NE(s, nullptr);
    vqx_test::zt622_emu &emu = peers_->zt622s;
    struct start_case {
        const char *what;
        bool ok;
        zt622_forced_start start;
        bool starts;
    };
    const start_case cases[] = {
        {"cancel", false, {true, -1}, false},
        {"ok without a start", true, {false, -1}, false},
        {"ok, start now", true, {true, -1}, true},
        {"ok, start at a time", true, {true, 1900000000}, true},
    };
    for (const start_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt622_settings_sheet.set(
            [&](CDeviceGeneric &, zt622_settings_t &r, bool variant_s, zt622_forced_start &start) {
                EXPECT_TRUE(variant_s);
                r.bytes[ZT622_S_PHASE_2_PRESS_STOP] ^= 0x01;
                start = c.start;
                return c.ok;
            });
        emu.clear_requests();
        vqxw::message_box_script boxes;
        EXPECT_EQ(s->ExecuteCommand(ZT622_CMD_SETTINGS, 0, 0), c.ok ? 1 : 0);
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(sent(emu, 102), c.ok) << "the settings written";
        EXPECT_EQ(sent(emu, 112), c.starts);
    }
}

// The clock set through the engine; the logging memory read as an image the client opens.
TEST_F(Zt62xEngine, ClockAndLoggingMemoryImage)
{
    CDeviceZT622M *m = running<CDeviceZT622M>(4);
    ASSERT_NE(m, nullptr);
    vqx_test::zt622_emu &emu = *peers_->zt622[3];
    const uint32_t now = uint32_t(std::time(nullptr));
    emu.add_log(now - 600, vqx_test::zt622_emu::tagged(now - 600, {{0, 2}, {1, 210}, {2, 800}}));
    {
        vqxw::message_box_script boxes{vqxw::IDYES};
        emu.clear_requests();
        EXPECT_EQ(m->ExecuteCommand(ZT622_CMD_CLOCK, 0, 0), 1);
        EXPECT_EQ(boxes.left(), 0u);
        EXPECT_FALSE(emu.requests().empty() && emu.register_writes().empty());
    }
    std::vector<device_log_open_t> opened;
    std::vector<std::string> images;
    device_engine_record_opens(&opened, &images);
    vqxw::message_box_script boxes;
    EXPECT_EQ(m->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 1);
    std::string asked;
    for (const auto &b : boxes.boxes()) asked += b.text.toStdString() + "|";
    ASSERT_EQ(opened.size(), 1u) << asked;
    EXPECT_FALSE(images[0].empty());
}

// A firmware file with the family's keys: the ZT622 sends it to itself (function 2), the
// ZT626's choice "all" (after Yes) with function 3; both reach the controller's programming.
TEST_F(Zt62xEngine, FirmwareToTheSelectedOrAllControllers)
{
    CDeviceZT622M *m = running<CDeviceZT622M>(3);
    CDeviceZT626 *z6 = running<CDeviceZT626>(7);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(z6, nullptr);
    vqx_test::temp_dir dir("zt62x-fw-");
    const auto write = [&](const char *name, const std::vector<uint8_t> &bytes) {
        const std::string path = (dir.path() / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    };
    const std::string main622 = write("zt622.fw", vqx_test::zt622_main_image(peers_->keys, 1024, 1024));
    vqx_test::zt622_firmware_keys k626(peers_->keys.dir);
    const uint8_t sig[4] = {'Z', '6', '2', '6'};
    std::memcpy(k626.signature, sig, 4);
    k626.put(ZT626_KEY_SIGNATURE, sig, 4);
    const std::string main626 = write("zt626.fw", vqx_test::zt622_main_image(k626, 512, 512));
    std::string chosen;
    DeviceSetFileChooser([&](QWidget *, const QString &, const QString &) {
        return QString::fromStdString(chosen);
    });
    {
        chosen = main622;
        vqxw::message_box_script boxes;
        EXPECT_EQ(m->ExecuteCommand(ZT622_CMD_FIRMWARE, 0, 0), 1);
        EXPECT_FALSE(peers_->zt622[2]->firmware_frames().empty());
    }
    {
        chosen = main626;
        vqxw::dialog_script::run user;
        user.press(CDialogZT622Firmware::IDC_ALL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes{vqxw::IDYES};
        EXPECT_EQ(z6->ExecuteCommand(ZT626_CMD_FIRMWARE, 0, 0), 1);
        EXPECT_EQ(script.left(), 0u);
        EXPECT_EQ(boxes.left(), 0u);
        bool programmed = false;
        for (const auto &r : peers_->zt626.requests())
            programmed = programmed || r.function == 65;
        EXPECT_TRUE(programmed);
    }
}

// Each settings and set-up sheet of the family run by its command over the record the controller
// holds: one value typed on one page, OK, the record written and read back with the sheet's read
// function (the emulators keep what is written). The record read back is the one read before but
// for the typed value and what the sheet rebuilds: the ZT622 settings sheet's option bytes
// (phase 1 loses bit 6, phase 6 keeps bits 0-1), the ZT622 advanced sheet's bit 7 of `flags`,
// the ZT624 and ZT626 `control_mode` rebuilt from the mode page's pairs alone (bits 0-5 and 0-4).
TEST_F(Zt62xEngine, EachSheetRoundTripsItsRecord)
{
    zt622_settings_sheet.set(&RunZT622SettingsSheet);
    zt622_advanced_sheet.set(&Zt622RunAdvancedSheet);
    zt622_setup_sheet.set(&RunZT622SetupSheet);
    zt624_settings_sheet.set(&RunZT624SettingsSheet);
    zt626_settings_sheet.set(&RunZT626SettingsSheet);
    zt624_setup_sheet.set(&RunZT624SetupSheet);
    zt626_setup_sheet.set(&RunZT626SetupSheet);

    using S4 = CDialogZT624Settings;
    using S6 = CDialogZT626Settings;
    using U4 = CDialogZT624Setup;
    using U6 = CDialogZT626Setup;
    const zt62x_round_trip cases[] = {
        {"ZT622M settings, level 34", &Zt62xEngine::RoundTrip<zt622_settings_t>,
         4, ZT622_CMD_SETTINGS, ZT622_FN_SETTINGS_READ,
         ZT622_FN_SETTINGS_WRITE, vqxs_zt622_settings_serialize, 3, ZT622Phase1Rows(), 1053,
         [](uint8_t *r) {
             zt622_seed(r, 34, 1);
             r[ZT622_S_PHASE_1_FLAGS] |= 0x41;
         },
         [](uint8_t *r) { r[ZT622_S_PHASE_1_FLAGS] &= uint8_t(~0x40); }},
        {"ZT622M settings, level 16", &Zt62xEngine::RoundTrip<zt622_settings_t>,
         1, ZT622_CMD_SETTINGS, ZT622_FN_SETTINGS_READ,
         ZT622_FN_SETTINGS_WRITE, vqxs_zt622_settings_serialize, 3, ZT622Phase1Rows(), 1053,
         [](uint8_t *r) {
             zt622_seed(r, 16, 1);
             r[ZT622_S_PHASE_1_FLAGS] |= 0x41;
         },
         [](uint8_t *r) { r[ZT622_S_PHASE_1_FLAGS] &= uint8_t(~0x40); }},
        {"ZT622M set-up, level 21", &Zt62xEngine::RoundTrip<zt622_settings_t>,
         2, ZT622_CMD_SETUP, ZT622_FN_SETTINGS_READ,
         ZT622_FN_SETTINGS_WRITE, vqxs_zt622_settings_serialize, 0,
         zt622_setup::Rows(CDialogZT622Setup::PAGE_GENERIC), 0,
         [](uint8_t *r) { zt622_seed(r, 21, 1); }, nullptr},
        {"ZT622M advanced, level 28", &Zt62xEngine::RoundTrip<zt622_settings_t>,
         3, ZT622_CMD_ADVANCED, ZT622_FN_SETTINGS_READ,
         ZT622_FN_SETTINGS_WRITE, vqxs_zt622_settings_serialize, 1, CDialogZT622AdvAlarm::Rows(), 0,
         [](uint8_t *r) {
             zt622_seed(r, 28, 1);
             zt622_set_flag(r, ZT622_FLAG_ADV_STORED, false);
         },
         [](uint8_t *r) { zt622_set_flag(r, ZT622_FLAG_ADV_STORED, true); }},
        {"ZT622M advanced, level 34", &Zt62xEngine::RoundTrip<zt622_settings_t>,
         4, ZT622_CMD_ADVANCED, ZT622_FN_SETTINGS_READ,
         ZT622_FN_SETTINGS_WRITE, vqxs_zt622_settings_serialize, 1, CDialogZT622AdvAlarm::Rows(), 0,
         [](uint8_t *r) {
             zt622_seed(r, 34, 1);
             zt622_set_flag(r, ZT622_FLAG_ADV_STORED, false);
         },
         [](uint8_t *r) { zt622_set_flag(r, ZT622_FLAG_ADV_STORED, true); }},
        {"ZT622M set-up, level 34", &Zt62xEngine::RoundTrip<zt622_settings_t>,
         4, ZT622_CMD_SETUP, ZT622_FN_SETTINGS_READ,
         ZT622_FN_SETTINGS_WRITE, vqxs_zt622_settings_serialize, 0,
         zt622_setup::Rows(CDialogZT622Setup::PAGE_GENERIC), 0,
         [](uint8_t *r) { zt622_seed(r, 34, 1); }, nullptr},
        {"ZT622S settings, level 28", &Zt62xEngine::RoundTrip<zt622_settings_t>,
         5, ZT622_CMD_SETTINGS, ZT622_FN_SETTINGS_READ,
         ZT622_FN_SETTINGS_WRITE, vqxs_zt622_settings_serialize, 2, ZT622ShiitakeRows(), 0,
         [](uint8_t *r) {
             zt622_seed(r, 28, 6);
             r[ZT622_S_PHASE_6_FLAGS] = 0xFF;
         },
         [](uint8_t *r) { r[ZT622_S_PHASE_6_FLAGS] &= 0x03; }},
        {"ZT624 settings", &Zt62xEngine::RoundTrip<zt624_settings_t>,
         6, ZT624_CMD_SETTINGS, ZT624_FN_SETTINGS_READ, ZT624_FN_SETTINGS_WRITE,
         vqxs_zt624_settings_serialize, S4::PAGE_RANGE, zt624_settings_rows(S4::PAGE_RANGE), 0,
         [](uint8_t *r) {
             zt62x_put_u32(r, ZT624_S_CONTROL_MODE, 0xA5A5A5A5u);
             zt62x_put_i32(r, ZT624_S_PHASE_CHANGE_TIME, -1);
         },
         [](uint8_t *r) { zt62x_put_u32(r, ZT624_S_CONTROL_MODE, 0xA5A5A5A5u & 0x3Fu); }},
        {"ZT624 set-up", &Zt62xEngine::RoundTrip<zt624_setup_t>,
         6, ZT624_CMD_SETUP, ZT624_FN_SETUP_READ, ZT624_FN_SETUP_WRITE,
         vqxs_zt624_setup_serialize, U4::PAGE_GENERIC, zt624_setup_rows(U4::PAGE_GENERIC), 0,
         nullptr, nullptr},
        {"ZT626 settings", &Zt62xEngine::RoundTrip<zt626_settings_t>,
         7, ZT626_CMD_SETTINGS, ZT624_FN_SETTINGS_READ, ZT624_FN_SETTINGS_WRITE,
         vqxs_zt626_settings_serialize, S6::PAGE_RANGE, zt626_settings_rows(S6::PAGE_RANGE), 0,
         [](uint8_t *r) {
             zt62x_put_u32(r, ZT626_S_CONTROL_MODE, 0xA5A5A5A5u);
             zt62x_put_i32(r, ZT626_S_PHASE_CHANGE_TIME, -1);
         },
         [](uint8_t *r) { zt62x_put_u32(r, ZT626_S_CONTROL_MODE, 0xA5A5A5A5u & 0x1Fu); }},
        {"ZT626 set-up", &Zt62xEngine::RoundTrip<zt626_setup_t>,
         7, ZT626_CMD_SETUP, ZT624_FN_SETUP_READ, ZT624_FN_SETUP_WRITE,
         vqxs_zt626_setup_serialize, U6::PAGE_GENERIC, zt626_setup_rows(U6::PAGE_GENERIC), 0,
         nullptr, nullptr},
    };
    for (const zt62x_round_trip &c : cases) {
        SCOPED_TRACE(c.what);
        (this->*c.road)(c);
    }
}
