// The ZT420's logging settings (13/14), alarms (4/5) and input types (6/7) through their
// dialogs against a vqxdnt child whose ZT420 is the modules' Modbus emulator on a pty pair:
// each dialog opened by its device command, edited by script, written, and read back equal in
// the next opening; Cancel writes nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <string>
#include <vector>

#include "device/device_factory.h"
#include "device/zt420_device.h"
#include "device_engine_fixture.h"
#include "panel_engine_rows.h"
#include "modules/zt420_dialogs.h"
#include "pty_pair.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "zt432_emu.h"

namespace {

using vqxw::IDCANCEL;
using vqxw::IDOK;
using Log = CDialogZT420LogDataSettings;
using Col = CDialogZT420AlarmInput;

// The emulated ZT420 and the pty pair it is served on. The server is built from zt420 and started
// on pair.first(), so both are declared before it; destruction runs in reverse, which takes the
// server down first.
struct zt420_engine_peers {
    // The registers are filled before start_rtu, so the first request already finds them set. The
    // && keeps the server from being started on a pair that did not open; ok is true only when the
    // pair opened and start_rtu returned 0.
    zt420_engine_peers()
    {
        zt420.model = 420;
        auto &in = zt420.input_registers;
        in[0] = 0x0420, in[1] = 0x0104, in[2] = 4242;
        in[104] = 1; // input 1 reports a ZT652 (the option word follows the kind)
        ok = pair.ok() && server.start_rtu(pair.first(), 19200, 'E') == 0;
    }
    vqx_test::pty_pair pair;
    zt432_emu::module zt420;
    zt432_emu::server server{zt420};
    bool ok = false;
};

// Fixture for both tests. It joins three things: the peers above, the engine child configured by
// options(), and the ZT420 device type with its dialogs, which have to be in place before the
// engine connects.
class Zt420DialogsEngine : public device_engine_suite<Zt420DialogsEngine, zt420_engine_peers> {
public:
    // Static, so it can reach the pty pair only through a static peers_, which must exist by the
    // time this is called. The device id "1" given here is the 1 that the tests pass to
    // working<CDeviceZT420>().
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"}};
        serial_engine_device(o, "1", "ZT420", "Rejestrator", peers_->pair);
        return o;
    }

protected:
    // gtest constructs the fixture before calling SetUp, so the device type is registered by the
    // time the base starts its work there.
    Zt420DialogsEngine() : device_engine_suite("zt420dlg-home-") { DeviceRegisterZT420(); }
    ~Zt420DialogsEngine() override
    {
        // Has to come before the unregistering: the base class destructor runs after this body,
        // which would be too late to let go of anything that still needs the ZT420 type.
        release();
        DeviceUnregisterZT420();
    }
    void SetUp() override
    {
        // A fatal failure here returns before the base SetUp, and gtest then skips the test body,
        // so a dead emulator shows up as this message and not as a string of dialog failures.
        ASSERT_TRUE(peers_->ok) << "emulator not serving";
        ModulesSetZT420Dialogs();
        engine_suite::SetUp();
    }
    // Runs the command with these dialog runs; the boxes it shows are kept in boxes_.
    int Run(CDeviceZT420 &device, int command, std::initializer_list<vqxw::dialog_script::run> runs)
    {
        // Both scripts are locals that must outlive ExecuteCommand, since the dialogs and boxes
        // open inside that call. The result is the command's own: in these tests 1 after a write
        // and 0 after Cancel.
        vqxw::dialog_script script(runs);
        vqxw::message_box_script boxes;
        const int result = device.ExecuteCommand(command, 0, 0);
        // Appended, not replaced, so the check for empty boxes_ at the end of a test covers all
        // its earlier runs.
        for (const auto &b : boxes.boxes())
            boxes_.push_back(b.text);
        // A run still left means that a dialog the test counted on did not open, so its look()
        // never filled the variables being compared.
        EXPECT_EQ(script.left(), 0u);
        return result;
    }
    std::vector<QString> boxes_;
};

} // namespace

// Three openings of one dialog: the first writes, the second reads back and cancels a change, the
// third shows that the change did not reach the device.
TEST_F(Zt420DialogsEngine, LoggingSettingsRoundTrip)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT420>(1);
    ASSERT_NE(device, nullptr);
    // 2 h 5 min, blocking, input 1's ZT652 with its temperature logged at 0.01 °C as
    // "średnia+odchyłka".
    vqxw::dialog_script::run main;
    // Item 0 is chosen in the list before the button beside it is pressed, because the page that
    // opens depends on the chosen type. That page takes the next run of the script, and this one
    // goes on with its OK after the page closes.
    main.check(Log::IDC_LOGGING, true)
        .fill(Log::IDC_HOURS, QStringLiteral("2"))
        .fill(Log::IDC_MINUTES, QStringLiteral("5"))
        .check(Log::IDC_BLOCK, true)
        .look([](vqxw::dialog &d) { d.Control<QComboBox>(Log::IDC_LIST[0])->setCurrentIndex(0); })
        .press(Log::IDC_CONFIG[0])
        .press(IDOK);
    EXPECT_EQ(Run(*device, ZT420_CMD_LOG_SETTINGS,
                  {main, vqxw::dialog_script::run().check(2425, true).check(1009, true).check(2513, true).press(IDOK)}),
              1);
    // Read back: shown as written; a change cancelled.
    QString hours, minutes;
    // Starts false while true is expected, so a look() that did not happen fails the test.
    bool block = false;
    vqxw::dialog_script::run again;
    // The look comes before the fill, so hours receives the stored 2 and not the 3 typed
    // afterwards.
    again.look([&](vqxw::dialog &d) {
             hours = d.Control<QLineEdit>(Log::IDC_HOURS)->text();
             minutes = d.Control<QLineEdit>(Log::IDC_MINUTES)->text();
             block = d.Control<QAbstractButton>(Log::IDC_BLOCK)->isChecked();
             d.Control<QComboBox>(Log::IDC_LIST[0])->setCurrentIndex(0);
         })
        .press(Log::IDC_CONFIG[0])
        .fill(Log::IDC_HOURS, QStringLiteral("3"))
        .press(IDCANCEL);
    bool res = false, enabled = false, mode3 = false;
    vqxw::dialog_script::run page;
    page.look([&](vqxw::dialog &d) {
            res = d.Control<QAbstractButton>(2425)->isChecked();
            enabled = d.Control<QAbstractButton>(1009)->isChecked();
            mode3 = d.Control<QAbstractButton>(2513)->isChecked();
        })
        .press(IDCANCEL);
    // The runs are listed in the order the dialogs open: the settings first, then the page opened
    // from them.
    EXPECT_EQ(Run(*device, ZT420_CMD_LOG_SETTINGS, {again, page}), 0);
    EXPECT_EQ(hours, QStringLiteral("2"));
    EXPECT_EQ(minutes, QStringLiteral("5"));
    EXPECT_TRUE(block);
    EXPECT_TRUE(res);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(mode3);
    // The cancelled 3 hours were not written.
    vqxw::dialog_script::run third;
    // hours still holds "2" from the second opening, so the comparison below has meaning only
    // because Run also checks that this run was used up.
    third.look([&](vqxw::dialog &d) { hours = d.Control<QLineEdit>(Log::IDC_HOURS)->text(); }).press(IDCANCEL);
    EXPECT_EQ(Run(*device, ZT420_CMD_LOG_SETTINGS, {third}), 0);
    EXPECT_EQ(hours, QStringLiteral("2"));
    EXPECT_TRUE(boxes_.empty()) << boxes_.size();
}

TEST_F(Zt420DialogsEngine, AlarmsAndInputTypesRoundTrip)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT420>(1);
    ASSERT_NE(device, nullptr);
    // Makes a script step that selects an item. The list id and item are captured by value, since
    // the step runs long after choose has returned. The lists count from 0: IDC_LIST[1] belongs to
    // input 2.
    auto choose = [](unsigned list, int item) {
        return [list, item](vqxw::dialog &d) { d.Control<QComboBox>(list)->setCurrentIndex(item); };
    };
    // Alarms: on; input 2 as a ZT661, its pressure column's thresholds and hysteresis.
    EXPECT_EQ(Run(*device, ZT420_CMD_ALARMS,
                  {vqxw::dialog_script::run()
                       .check(CDialogZT420AlarmMode::IDC_ENABLED, true)
                       .look(choose(Log::IDC_LIST[1], 3))
                       .press(Log::IDC_CONFIG[1])
                       .press(IDOK),
                   vqxw::dialog_script::run()
                       .check(Col::ControlId(2, Col::LOW_ON), true)
                       .fill(Col::ControlId(2, Col::LOW), QStringLiteral("-12,5"))
                       .fill(Col::ControlId(2, Col::HIGH), QStringLiteral("1013.25"))
                       .fill(Col::ControlId(2, Col::HYSTERESIS), QStringLiteral("0.25"))
                       .check(Col::ControlId(2, Col::LATCH), true)
                       .press(IDOK)}),
              1);
    QString low, high, hysteresis;
    bool on = false, latch = false, low_on = false;
    // The page is left with OK after 5 is typed into it, but the dialog that opened it is
    // cancelled, and that decides: the command returns 0.
    EXPECT_EQ(Run(*device, ZT420_CMD_ALARMS,
                  {vqxw::dialog_script::run()
                       .look([&](vqxw::dialog &d) { on = d.Control<QAbstractButton>(CDialogZT420AlarmMode::IDC_ENABLED)->isChecked(); })
                       .look(choose(Log::IDC_LIST[1], 3))
                       .press(Log::IDC_CONFIG[1])
                       .press(IDCANCEL),
                   vqxw::dialog_script::run()
                       .look([&](vqxw::dialog &d) {
                           // Read before the fill below, so low is the value from the device and
                           // not the 5.
                           low = d.Control<QLineEdit>(Col::ControlId(2, Col::LOW))->text();
                           high = d.Control<QLineEdit>(Col::ControlId(2, Col::HIGH))->text();
                           hysteresis = d.Control<QLineEdit>(Col::ControlId(2, Col::HYSTERESIS))->text();
                           latch = d.Control<QAbstractButton>(Col::ControlId(2, Col::LATCH))->isChecked();
                           low_on = d.Control<QAbstractButton>(Col::ControlId(2, Col::LOW_ON))->isChecked();
                       })
                       .fill(Col::ControlId(2, Col::LOW), QStringLiteral("5"))
                       .press(IDOK)}),
              0);
    EXPECT_TRUE(on);
    // Typed as "-12,5": a comma is taken as the decimal separator just like the point in
    // "1013.25", and both thresholds come back with a point and three decimals.
    EXPECT_EQ(low, QStringLiteral("-12.500"));
    EXPECT_EQ(high, QStringLiteral("1013.250"));
    // The hysteresis is shown with one decimal, unlike the thresholds, so the 0.25 typed above
    // comes back as 0.2.
    EXPECT_EQ(hysteresis, QStringLiteral("0.2"));
    EXPECT_TRUE(latch);
    EXPECT_TRUE(low_on);

    // Input types: input 3 a ZT663 in pascals, input 8 binary; read back; Cancel writes nothing.
    EXPECT_EQ(Run(*device, ZT420_CMD_INPUT_TYPES,
                  {vqxw::dialog_script::run().look(choose(Log::IDC_LIST[2], 6)).look(choose(Log::IDC_LIST[7], 8)).press(IDOK)}),
              1);
    std::vector<int> items;
    auto read = [&](vqxw::dialog &d) {
        // The step is used in two openings; without the clear the second would leave 16 entries
        // instead of 8.
        items.clear();
        for (unsigned id : Log::IDC_LIST)
            items.push_back(d.Control<QComboBox>(id)->currentIndex());
    };
    EXPECT_EQ(Run(*device, ZT420_CMD_INPUT_TYPES,
                  {vqxw::dialog_script::run().look(read).look(choose(Log::IDC_LIST[2], 1)).press(IDCANCEL)}),
              0);
    // Place 2 is input 3 and place 7 is input 8. Input 2 stays at 0 although item 3 was chosen for
    // it under the alarms: that choice does not show up in this dialog. The 6 was read before item
    // 1 was selected and cancelled.
    EXPECT_EQ(items, (std::vector<int>{0, 0, 6, 0, 0, 0, 0, 8}));
    // Opened once more to show that the cancelled item 1 for input 3 was not written.
    EXPECT_EQ(Run(*device, ZT420_CMD_INPUT_TYPES, {vqxw::dialog_script::run().look(read).press(IDCANCEL)}), 0);
    EXPECT_EQ(items, (std::vector<int>{0, 0, 6, 0, 0, 0, 0, 8}));
    EXPECT_TRUE(boxes_.empty()) << boxes_.size();
}
