// The panel recorders' dialogs against a vqxdnt child whose ZT645 is the ASCII-hex panel
// emulator and whose ZT643 is the letter-command one, each on a pty pair: the panel display and
// switch-off settings edited in their dialogs by script, written, and read back equal through
// the dialogs again; Cancel writes nothing; the information dialogs show the emulators'
// firmware versions.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTimeEdit>

#include <string>
#include <vector>

#include "ahex_emu.h"
#include "device/device_factory.h"
#include "device/zt643_device.h"
#include "device/zt645_device.h"
#include "letter_emu.h"
#include "modules/zt643_dialogs.h"
#include "modules/zt645_panel_dialogs.h"
#include "pty_pair.h"
#include "site/site.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "device_engine_fixture.h"
#include "panel_engine_rows.h"
#include "device_test_support.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "zt645_panel_test_support.h"

namespace {

// Runs the two emulators for the whole suite. Each serves the first end of its own pty pair, and
// options() hands the pairs themselves to the child's device rows. The constructor only records in
// ok whether everything started, and SetUp() turns a failure into a test failure.
struct zt645_peers {
    zt645_peers()
    {
        zt643.with_panel([](letter_emu::emu_zt643 &p) { p.ident = "ZT-643 V1.05"; });
        zt645.with_panel([](ahex_emu::emu_panel &p) {
            p.model = "0645";
            p.fw_major = 2;
            p.fw_minor = 5;
            // The emulated panel's clock counts seconds from 2000-01-01, while time() counts from
            // 1970, so the 946684800 seconds between the two are taken off.
            p.clock = static_cast<uint32_t>(time(nullptr)) - 946684800u;
            p.pages.assign(8, std::vector<uint8_t>(256, 0xFF));
        });
        // The && chain stops at the first failure, so start_tty() is called only on a pair that
        // opened. One failed step leaves ok false.
        ok = zt645_pair.ok() && zt645.start_tty(zt645_pair.first()) && zt643_pair.ok() &&
             zt643.start_tty(zt643_pair.first());
    }
    // Both servers are stopped here, while their pty pairs still exist. This runs also when a
    // start failed, so stop() gets called on a server that may never have started.
    ~zt645_peers()
    {
        zt645.stop();
        zt643.stop();
    }
    // Declared before the servers, so the pairs are destroyed after them: members go in reverse
    // order of declaration.
    vqx_test::pty_pair zt645_pair, zt643_pair;
    ahex_emu::emu_server zt645;
    letter_emu::emu_server zt643;
    bool ok = false;
};

// The suite's peers are reached through peers_, also from the static options(), so they must exist
// before the child's options are built. Each test then connects its own site with connect() and
// fetches a device by the number of its row.
class Zt645DialogsEngine : public device_engine_suite<Zt645DialogsEngine, zt645_peers> {
public:
    static vqxc_test::server_options options()
    {
        // The first column is the number the tests pass to working<>(): 1 is the ZT645, 2 the
        // ZT643. The third is the device name, which comes back in the dialog captions, as in
        // "Panel 645 - Informacje".
        return panel_engine_options({
            {"1", "ZT645", "Panel 645", peers_->zt645_pair},
            {"2", "ZT643", "Panel 643", peers_->zt643_pair},
        });
    }

protected:
    // The device classes and the dialog slots are set before SetUp() and connect() run, so a
    // device object finds its dialogs when a command is executed.
    Zt645DialogsEngine() : device_engine_suite("zt645dlg-home-")
    {
        DeviceRegisterZT643();
        DeviceRegisterZT645();
        ModulesSetZT643Dialogs();
        ModulesSetZT645PanelDialogs();
    }
    // The slots outlive the fixture, so each one is emptied again for the tests that follow.
    // release() comes first, while the slots are still set.
    ~Zt645DialogsEngine() override
    {
        release();
        zt645_panel_dialogs_clear();
        k480_zt633_settings_dialog.clear();
        zt643_log_settings_dialog.clear();
        zt643v3_log_settings_dialog.clear();
    }
    void SetUp() override
    {
        // Checked before the base SetUp(): a failed ASSERT returns at once and the test body is
        // skipped, so nothing waits for a panel that does not answer.
        ASSERT_TRUE(peers_->ok) << "emulators not serving";
        engine_suite::SetUp();
    }
    // The site stays owned by site_; the returned pointer is valid only as long as the fixture
    // holds it.
    CSite *connect()
    {
        site_ = engine_site_connect(*server_, host_, parts_, "adm");
        return site_.get();
    }
};

// The result follows the order of ids, not the order of ticking, so an expected list must be
// written in that order. An id without a button counts as not ticked.
std::vector<unsigned> engine_ticked(vqxw::dialog &d, std::initializer_list<unsigned> ids)
{
    std::vector<unsigned> out;
    for (unsigned id : ids)
        if (auto *b = d.Control<QAbstractButton>(id); b != nullptr && b->isChecked())
            out.push_back(id);
    return out;
}

// Four radio groups one after another: 1087 and 1090, then 1091 to 1093, then 1088 and 1089, then
// the last four. One tick per group gives a list of four.
const std::initializer_list<unsigned> kDisplayRadios = {1087, 1090, 1091, 1092, 1093, 1088,
                                                        1089, 1086, 1083, 1085, 1084};

} // namespace

// The display flags and the switch-off time: edited, written, shown again as written; a
// cancelled edit leaves the panel as it was.
TEST_F(Zt645DialogsEngine, DisplayAndSwitchOffWrittenAndReadBack)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *zt645 = working<CDeviceZT645>(1);
    ASSERT_NE(zt645, nullptr);
    using run = vqxw::dialog_script::run;
    vqxw::message_box_script boxes;

    std::vector<unsigned> before, after, after_cancel;
    QString time_after, time_after_cancel;
    {
        // The first run answers the display dialog, the second the switch-off dialog, in the order
        // the commands open them. One radio is ticked in every group, so the outcome does not
        // depend on what the emulator held before.
        vqxw::dialog_script script{
            run().look([&](vqxw::dialog &d) { before = engine_ticked(d, kDisplayRadios); })
                .check(1090, true)
                .check(1092, true)
                .check(1089, true)
                .check(1085, true)
                .press(vqxw::IDOK),
            run()
                .look([](vqxw::dialog &d) { d.Control<QTimeEdit>(2024)->setTime(QTime(0, 2, 35)); })
                .press(vqxw::IDOK)};
        EXPECT_EQ(zt645->ExecuteCommand(2208, 0, 0), 1) << device_test::boxes(boxes);
        EXPECT_EQ(zt645->ExecuteCommand(2210, 0, 0), 1) << device_test::boxes(boxes);
        EXPECT_EQ(script.dialogs().size(), 2u);
    }
    {
        // Other values are entered before Cancel, so that a write made in spite of it would show
        // up in the third round.
        vqxw::dialog_script script{
            run().look([&](vqxw::dialog &d) { after = engine_ticked(d, kDisplayRadios); })
                .check(1087, true)
                .check(1093, true)
                .press(vqxw::IDCANCEL),
            run().look([&](vqxw::dialog &d) {
                     // Taken before the picker is changed; after the next line it would show the
                     // 10 seconds entered here.
                     time_after = d.Control<QTimeEdit>(2024)->time().toString(QStringLiteral("HH:mm:ss"));
                     d.Control<QTimeEdit>(2024)->setTime(QTime(0, 0, 10));
                 })
                .press(vqxw::IDCANCEL)};
        EXPECT_EQ(zt645->ExecuteCommand(2208, 0, 0), 0);
        EXPECT_EQ(zt645->ExecuteCommand(2210, 0, 0), 0);
    }
    {
        // The third round opens both dialogs afresh and changes nothing, to see what the panel
        // holds after the cancelled edits.
        vqxw::dialog_script script{
            run().look([&](vqxw::dialog &d) { after_cancel = engine_ticked(d, kDisplayRadios); })
                .press(vqxw::IDCANCEL),
            run().look([&](vqxw::dialog &d) {
                     time_after_cancel =
                         d.Control<QTimeEdit>(2024)->time().toString(QStringLiteral("HH:mm:ss"));
                 })
                .press(vqxw::IDCANCEL)};
        EXPECT_EQ(zt645->ExecuteCommand(2208, 0, 0), 0);
        EXPECT_EQ(zt645->ExecuteCommand(2210, 0, 0), 0);
    }
    // Only the count is checked, one radio per group, because the starting flags are the
    // emulator's own.
    EXPECT_EQ(before.size(), 4u);
    EXPECT_EQ(after, (std::vector<unsigned>{1090, 1092, 1089, 1085}));
    EXPECT_EQ(after_cancel, after);
    // 2 minutes 35 seconds are 155 seconds, below the 251 at which the dialog limits the stored
    // value.
    EXPECT_EQ(time_after.toStdString(), "00:02:35");
    EXPECT_EQ(time_after_cancel.toStdString(), "00:02:35");
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
}

// The information dialogs show the emulators' firmware versions, the hundredths with two
// digits.
TEST_F(Zt645DialogsEngine, InformationShowsTheFirmwareVersion)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *zt645 = working<CDeviceZT645>(1);
    auto *zt643 = working<CDeviceZT643>(2);
    ASSERT_NE(zt645, nullptr);
    ASSERT_NE(zt643, nullptr);
    std::string v645, v643, serial, title;
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .look([&](vqxw::dialog &d) {
                v645 = d.Control<QLabel>(1814)->text().toStdString();
                serial = d.Control<QLabel>(1815)->text().toStdString();
                title = d.windowTitle().toStdString();
            })
            .press(vqxw::IDOK),
        vqxw::dialog_script::run()
            .look([&](vqxw::dialog &d) { v643 = d.Control<QLabel>(1814)->text().toStdString(); })
            .press(vqxw::IDOK)};
    vqxw::message_box_script boxes;
    EXPECT_EQ(zt645->ExecuteCommand(2203, 0, 0), 1) << device_test::boxes(boxes);
    EXPECT_EQ(zt643->ExecuteCommand(2503, 0, 0), 1) << device_test::boxes(boxes);
    EXPECT_EQ(v645, "2.05");
    // zt645_peers sets no serial number, so 0x1234, shown in decimal as 4660, is the emulator's
    // own.
    EXPECT_EQ(serial, std::to_string(0x1234));
    EXPECT_EQ(title, "Panel 645 - Informacje");
    EXPECT_EQ(v643, "1.05");
}
