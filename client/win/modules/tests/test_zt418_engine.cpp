// The ZT418 and ZT428 dialogs against a vqxdnt child whose devices are emulators on pty pairs
// (two ZT418s in their hex lines, a regulator and a two-position panel, and the ZT428 in its
// 0x7E frames): each dialog opened by its device command, edited by a script, written through
// the engine and read back equal; Cancel writes nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <string>
#include <vector>

#include "ahex_emu.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/zt416_device.h"
#include "device/zt428_device.h"
#include "modules/zt418_dialogs.h"
#include "modules/zt428_dialogs.h"
#include "pty_pair.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "device_engine_fixture.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "zt7e_emu.h"

namespace {

using run = vqxw::dialog_script::run;

// The device side of the suite: each emulator serves the first end of its pty pair, and the engine
// opens the second end through the paths in options(). A step that fails leaves its flag false, so
// ok() tells the fixture whether all three are serving.
struct zt418_engine_peers {
    zt418_engine_peers()
    {
        regulator.use_regulator();
        regulator.set_pace(10);
        // Set before start_tty, so the first request the engine sends already meets a kind 2
        // regulator. The regulator test waits for GetMode to report 2 and would not get its device
        // otherwise.
        regulator.with_regulator([](ahex_emu::emu_regulator &r) { r.model_byte = 0; }); // the kind 2
        // The && keeps start_tty from running on a pair that did not open; the flag then stays
        // false.
        regulator_ok = regulator_pair.ok() && regulator.start_tty(regulator_pair.first());
        panel.use_regulator();
        panel.set_pace(10);
        panel_ok = panel_pair.ok() && panel.start_tty(panel_pair.first()); // the kind 1, 1.05
        zt428_ok = zt428_pair.ok() && zt428_server.start_tty(zt428_pair.first());
    }
    // The servers stop in the destructor body, which runs before any member is destroyed, so none
    // of them is still serving when its pty pair goes away.
    ~zt418_engine_peers()
    {
        regulator.stop();
        panel.stop();
        zt428_server.stop();
    }
    bool ok() const { return regulator_ok && panel_ok && zt428_ok; }
    // Declared ahead of the servers, because members are destroyed in reverse order and the ptys
    // have to outlive the servers using them.
    vqx_test::pty_pair regulator_pair, panel_pair, zt428_pair;
    ahex_emu::emu_server regulator, panel;
    zt7e_emu::zt428_module zt428;
    // Constructed from zt428, so the module has to stay declared above it. The ZT428 test looks
    // into that same module to see what the device holds.
    zt7e_emu::server zt428_server{zt428};
    bool regulator_ok = false, panel_ok = false, zt428_ok = false;
};

// Ties the peers and the engine's options to the device suite. Every test drives the same three
// device rows, and picks its device by the number in the row's key, which equals its id: 1 the
// regulator, 2 the panel, 3 the ZT428.
class Zt418DialogsEngine : public device_engine_suite<Zt418DialogsEngine, zt418_engine_peers> {
public:
    // Reads the pty names out of peers_, so the peers must exist before this is called. The two
    // ZT418 rows ask for a poll every 200, which the tests depend on when they wait for a written
    // value to appear in the polled record.
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"device/1", "type", "ZT418"},
                  {"device/1", "name", "Regulator"},
                  {"device/1", "id", "1"},
                  {"device/1", "path", "serial:" + peers_->regulator_pair.second()},
                  {"device/1", "poll_period", "200"},
                  {"device/2", "type", "ZT418"},
                  {"device/2", "name", "Panel"},
                  {"device/2", "id", "2"},
                  {"device/2", "path", "serial:" + peers_->panel_pair.second()},
                  {"device/2", "poll_period", "200"},
                  {"device/3", "type", "ZT428"},
                  {"device/3", "name", "Deszczomierz"},
                  {"device/3", "id", "3"},
                  {"device/3", "path", "serial:" + peers_->zt428_pair.second()},
                  {"device/3", "auto_sync_clock", "0"}};
        return o;
    }

protected:
    // The device types are registered here, before a test connects and asks for its device. There
    // is no separate call for the ZT418.
    Zt418DialogsEngine() : device_engine_suite("zt418dlg-home-")
    {
        DeviceRegisterZT416();
        DeviceRegisterZT428();
    }
    ~Zt418DialogsEngine() override
    {
        // Comes before the unregistering, in the reverse of the constructor's order, so that what
        // the fixture holds is let go while the device types are still registered.
        release();
        DeviceUnregisterZT416();
        DeviceUnregisterZT428();
    }
    void SetUp() override
    {
        // A fatal failure here returns before the engine's set-up, and gtest then skips the test
        // body, so a missing pty is reported as such and not as a dialog failure.
        ASSERT_TRUE(peers_->ok()) << "emulators not serving";
        engine_suite::SetUp();
    }
    // The text of an edit of the dialog as it opened.
    static std::function<void(vqxw::dialog &)> read(unsigned id, QString &out)
    {
        // The closure keeps a reference to out and fills it only when the dialog runs, so the
        // string has to outlive the script. The id must be that of a line edit in the dialog this
        // step meets.
        return [id, &out](vqxw::dialog &d) { out = d.Control<QLineEdit>(id)->text(); };
    }
};

// Joins the texts of the boxes shown so far, as in "first | second", and gives an empty string
// when there were none. The tests stream it into their expectations, so a failed command also
// tells which box it raised.
QString boxes_text(const vqxw::message_box_script &boxes)
{
    QStringList out;
    for (const auto &b : boxes.boxes())
        out << b.text;
    return out.join(QStringLiteral(" | "));
}

} // namespace

// The regulator: its parameters of track B (functions 6 / 7) and the PID terms of track A
// (function 10, read back from the current data) written and shown again; a cancelled edit
// leaves the device as it was. (The engine's functions 6 / 7 carry the six channel pairs, not
// the four single values of the alarm and closing rows; those are tested without it.)
TEST_F(Zt418DialogsEngine, RegulatorParametersRoundTrip)
{
    ASSERT_TRUE(connect()->IsConnected());
    // The predicate starts from mode 0, so a device that has not reported its kind yet does not
    // match. Only a reported 2 lets the test go on with the regulator.
    auto *device = working<CDeviceZT418>(1, [](CDeviceZT418 &d) {
        int mode = 0;
        int32_t firmware = 0;
        d.GetMode(&mode, &firmware);
        return mode == 2;
    });
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->IsCommandEnabled(ZT418_CMD_PARAMS, 0));
    // Lives for the whole test and collects the boxes of every command below; the last check
    // expects it to be empty.
    vqxw::message_box_script boxes;
    using T = CDialogZT418ParamT;
    {
        // The runs are used in the order the dialogs open: first the track choice, then the
        // parameters. The script sits in its own block so that it ends before the next one is
        // made. "1,5" is typed with a decimal comma on purpose and comes back below as "1.5".
        vqxw::dialog_script script{run().check(CDialogZT418Canal::IDC_TRACK_B, true).press(vqxw::IDOK),
                                   run().fill(T::IDC_TM_MINON, "12")
                                       .fill(T::IDC_CV_CTLGAP, "1,5")
                                       .fill(T::IDC_TM_OPEN, "35,5")
                                       .press(vqxw::IDOK)};
        // The command gives 1 when its dialog ends with OK and 0 when it is cancelled; the checks
        // below rely on both.
        EXPECT_EQ(device->ExecuteCommand(ZT418_CMD_PARAMS, 0, 0), 1) << boxes_text(boxes).toStdString();
        // Fatal, because the next line indexes the second dialog.
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_EQ(script.dialogs()[1].template_id, T::IDD);
    }
    // Opens the parameters of track B, takes the three texts as shown and leaves with Cancel. With
    // true it first types 9 into the opening time, an edit that must not survive.
    auto shown_b = [&](bool cancel_edit) {
        QString minon, gap, open;
        vqxw::dialog_script script{run().check(CDialogZT418Canal::IDC_TRACK_B, true).press(vqxw::IDOK),
                                   run().look(read(T::IDC_TM_MINON, minon))
                                       .look(read(T::IDC_CV_CTLGAP, gap))
                                       .look(read(T::IDC_TM_OPEN, open))
                                       .fill(T::IDC_TM_OPEN, cancel_edit ? "9" : open)
                                       .press(vqxw::IDCANCEL)};
        EXPECT_EQ(device->ExecuteCommand(ZT418_CMD_PARAMS, 0, 0), 0);
        return QStringList{minon, gap, open};
    };
    // The first call shows what OK wrote, then types 9 and cancels. The second call would show
    // that 9 if Cancel had written it; 35.5 proves it did not. The typed "12" comes back as
    // "12.0", with its one decimal.
    EXPECT_EQ(shown_b(true), (QStringList{"12.0", "1.5", "35.5"}));
    EXPECT_EQ(shown_b(false), (QStringList{"12.0", "1.5", "35.5"})) << "Cancel wrote nothing";

    using P = CDialogZT418PID;
    {
        vqxw::dialog_script script{run().press(vqxw::IDOK), // track A as it opens
                                   run().fill(P::IDC_KP, "12,5").fill(P::IDC_TI, "33").press(vqxw::IDOK)};
        EXPECT_EQ(device->ExecuteCommand(ZT418_CMD_PID, 0, 0), 1) << boxes_text(boxes).toStdString();
    }
    // Waits for the poll to bring the new terms, since the dialog opened next shows the current
    // data and could still hold the old ones. KP is kept in tenths, so 12,5 is 125, while TI is
    // kept whole, 33. Index 0 is track A.
    ASSERT_NE(working<CDeviceZT418>(1, [](CDeviceZT418 &d) {
                  const zt418_control_t c = d.ControlFromRecord();
                  return c.value[0][ZT418_P_KP] == 125 && c.value[0][ZT418_P_TI] == 33;
              }),
              nullptr)
        << "the polled record shows the written PID terms";
    QString kp, ti;
    {
        vqxw::dialog_script script{run().press(vqxw::IDOK),
                                   run().look(read(P::IDC_KP, kp)).look(read(P::IDC_TI, ti)).press(vqxw::IDCANCEL)};
        EXPECT_EQ(device->ExecuteCommand(ZT418_CMD_PID, 0, 0), 0);
    }
    EXPECT_EQ(kp, "12.5");
    EXPECT_EQ(ti, "33");

    // The set values (function 8) and the manual output of track B (function 9), shown again
    // from the polled record.
    {
        // Three runs serve two commands: the set value has a single dialog with no track choice,
        // while the manual output asks for the track first.
        vqxw::dialog_script script{run().fill(CDialogZT418SPValue::IDC_SP1, "21,55").press(vqxw::IDOK),
                                   run().check(CDialogZT418Canal::IDC_TRACK_B, true).press(vqxw::IDOK),
                                   run().fill(CDialogZT418CV::IDC_CV, "-37,5").check(CDialogZT418CV::IDC_LOCK, true).press(vqxw::IDOK)};
        EXPECT_EQ(device->ExecuteCommand(ZT418_CMD_SP, 0, 0), 1) << boxes_text(boxes).toStdString();
        EXPECT_EQ(device->ExecuteCommand(ZT418_CMD_CV, 0, 0), 1) << boxes_text(boxes).toStdString();
    }
    // The set value is held in hundredths, so 21,55 becomes 2155. The output is a floating value,
    // and -37.5 has an exact binary form, so comparing with == is sound. A failed record copy just
    // leaves the predicate false.
    ASSERT_NE(working<CDeviceZT418>(1, [](CDeviceZT418 &d) {
                  zt418_data_t data{};
                  return ZtPanelRecordCopy(d, &data) && data.sp1 == 2155 && data.pid[1][ZT418_PID_CV] == -37.5;
              }),
              nullptr)
        << "the polled record shows the written set value and output";
    QString sp1, cv;
    {
        vqxw::dialog_script script{run().look(read(CDialogZT418SPValue::IDC_SP1, sp1)).press(vqxw::IDCANCEL),
                                   run().check(CDialogZT418Canal::IDC_TRACK_B, true).press(vqxw::IDOK),
                                   run().look(read(CDialogZT418CV::IDC_CV, cv)).press(vqxw::IDCANCEL)};
        EXPECT_EQ(device->ExecuteCommand(ZT418_CMD_SP, 0, 0), 0);
        EXPECT_EQ(device->ExecuteCommand(ZT418_CMD_CV, 0, 0), 0);
    }
    EXPECT_EQ(sp1, "21.55");
    EXPECT_EQ(cv, "-37.5");
    EXPECT_TRUE(boxes.boxes().empty()) << boxes_text(boxes).toStdString();
}

// The two-position panel: its parameters of track A (functions 4 / 5), the second display's
// source (16 / 17) and the default pressure (14 / 15, 500 limited to 690) written and shown
// again.
TEST_F(Zt418DialogsEngine, PanelSettingsRoundTrip)
{
    ASSERT_TRUE(connect()->IsConnected());
    // Only a device reporting mode 1 is taken, which tells the panel from the regulator.
    auto *device = working<CDeviceZT418>(2, [](CDeviceZT418 &d) {
        int mode = 0;
        int32_t firmware = 0;
        d.GetMode(&mode, &firmware);
        return mode == 1;
    });
    ASSERT_NE(device, nullptr);
    vqxw::message_box_script boxes;
    using B = CDialogZT418ParamB;
    {
        // The first run accepts the track choice as it opens, which is track A. The values mix a
        // comma, a point and negative numbers, so the check further down covers both separators
        // and the sign.
        vqxw::dialog_script script{run().press(vqxw::IDOK),
                                   run().check(B::IDC_INPUT[1], true)
                                       .check(B::IDC_OUTPUT[0], true)
                                       .check(B::IDC_ALARMS[3], true)
                                       .check(B::IDC_LOGIC[1], true)
                                       .fill(B::IDC_SET_VALUE, "23,4")
                                       .fill(B::IDC_ON_1, "1.5")
                                       .fill(B::IDC_OFF_1, "-1.5")
                                       .fill(B::IDC_LOW, "-5.0")
                                       .fill(B::IDC_HIGH, "45.5")
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(device->ExecuteCommand(ZT418_CMD_PARAMS, 0, 0), 1) << boxes_text(boxes).toStdString();
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_EQ(script.dialogs()[1].template_id, B::IDD);
        // No OK was refused, so the values were accepted at the first press.
        EXPECT_EQ(script.dialogs()[1].refused, 0);
    }
    QStringList shown;
    bool logic_reverse = false;
    {
        // The look step has to precede the fill: it takes the stored values before 1.0 is typed
        // over the set value and cancelled.
        vqxw::dialog_script script{run().press(vqxw::IDOK),
                                   run().look([&](vqxw::dialog &d) {
                                            for (unsigned id : {B::IDC_SET_VALUE, B::IDC_ON_1, B::IDC_OFF_1, B::IDC_LOW, B::IDC_HIGH})
                                                shown << d.Control<QLineEdit>(id)->text();
                                            logic_reverse = d.Control<QAbstractButton>(B::IDC_LOGIC[1])->isChecked();
                                        })
                                       .fill(B::IDC_SET_VALUE, "1.0")
                                       .press(vqxw::IDCANCEL)};
        EXPECT_EQ(device->ExecuteCommand(ZT418_CMD_PARAMS, 0, 0), 0);
    }
    EXPECT_EQ(shown, (QStringList{"23.4", "1.5", "-1.5", "-5.0", "45.5"}));
    EXPECT_TRUE(logic_reverse);

    // Display source and default pressure: written, then shown again and cancelled.
    {
        vqxw::dialog_script script{run().check(CDialogZT418Display2::IDC_SOURCE[3], true).press(vqxw::IDOK),
                                   run().fill(CDialogZT418PressDefault::IDC_PRESSURE, "500").press(vqxw::IDOK)};
        EXPECT_EQ(device->ExecuteCommand(ZT418_CMD_DISPLAY, 0, 0), 1) << boxes_text(boxes).toStdString();
        EXPECT_EQ(device->ExecuteCommand(ZT418_CMD_PRESSURE, 0, 0), 1) << boxes_text(boxes).toStdString();
    }
    bool humidity = false;
    QString pressure;
    {
        // Both runs read first and edit afterwards, so humidity and pressure hold what the device
        // kept, not the source 0 and the 1100 that are then cancelled.
        vqxw::dialog_script script{
            run().look([&](vqxw::dialog &d) {
                     humidity = d.Control<QAbstractButton>(CDialogZT418Display2::IDC_SOURCE[3])->isChecked();
                 })
                .check(CDialogZT418Display2::IDC_SOURCE[0], true)
                .press(vqxw::IDCANCEL),
            run().look(read(CDialogZT418PressDefault::IDC_PRESSURE, pressure))
                .fill(CDialogZT418PressDefault::IDC_PRESSURE, "1100")
                .press(vqxw::IDCANCEL)};
        EXPECT_EQ(device->ExecuteCommand(ZT418_CMD_DISPLAY, 0, 0), 0);
        EXPECT_EQ(device->ExecuteCommand(ZT418_CMD_PRESSURE, 0, 0), 0);
    }
    EXPECT_TRUE(humidity);
    // The 500 typed above came back raised to the lower limit. The empty box list checked next
    // shows that this happens without a message.
    EXPECT_EQ(pressure, "690");
    EXPECT_TRUE(boxes.boxes().empty()) << boxes_text(boxes).toStdString();
}

// The ZT428: settings (period 9 / 10, calibration 14 / 15) and the address (1 / 1000) through
// the dialogs, read back equal; the information shown from the current data.
TEST_F(Zt418DialogsEngine, Zt428DialogsRoundTrip)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT428>(3);
    ASSERT_NE(device, nullptr);
    vqxw::message_box_script boxes;
    using S = CDialogZT428Settings;
    {
        // 65536 is one more than a 16-bit period can hold. The refusal shows a box and leaves the
        // dialog open, so the same run goes on to type 300 and press OK again; no second run is
        // needed for it.
        vqxw::dialog_script script{run().fill(S::IDC_PERIOD, "65536").press(vqxw::IDOK) // refused
                                       .fill(S::IDC_PERIOD, "300")
                                       .fill(S::IDC_CALIBRATION, "250")
                                       .press(vqxw::IDOK),
                                   run().fill(CDialogZT428Address::IDC_NEW, "17")
                                       .check(CDialogZT428Address::IDC_UPDATE_SERVER, false)
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(device->ExecuteCommand(ZT428_CMD_SETTINGS, 0, 0), 1);
        // The address changes after the settings are written, so the dialogs opened below already
        // work with the device at address 17.
        EXPECT_EQ(device->ExecuteCommand(ZT428_CMD_ADDRESS, 0, 0), 1);
        // Exactly one box: the refused 65536. The accepted settings and the address change raise
        // none.
        ASSERT_EQ(boxes.boxes().size(), 1u);
    }
    QString period, calibration, address, current;
    {
        vqxw::dialog_script script{run().look(read(S::IDC_PERIOD, period))
                                       .look(read(S::IDC_CALIBRATION, calibration))
                                       .fill(S::IDC_PERIOD, "5")
                                       .press(vqxw::IDCANCEL),
                                   run().look(read(CDialogZT428Address::IDC_NEW, address))
                                       .look([&](vqxw::dialog &d) {
                                           current = d.Control<QLabel>(CDialogZT428Address::IDC_CURRENT)->text();
                                       })
                                       .press(vqxw::IDCANCEL)};
        EXPECT_EQ(device->ExecuteCommand(ZT428_CMD_SETTINGS, 0, 0), 0);
        EXPECT_EQ(device->ExecuteCommand(ZT428_CMD_ADDRESS, 0, 0), 0);
    }
    EXPECT_EQ(period, "300");
    EXPECT_EQ(calibration, "250");
    EXPECT_EQ(address, "17");
    EXPECT_EQ(current, "17");
    uint16_t held_period = 0;
    // Looks at the emulator's own state, not at a dialog, so it proves that 300 reached the device
    // and that the cancelled 5 did not. The server is still running, so the value is copied out
    // through with().
    peers_->zt428_server.with([&] { held_period = peers_->zt428.log_period; });
    EXPECT_EQ(held_period, 300);

    QString version;
    // Filled from a label, because the information dialog only displays; it is closed with OK, and
    // the command therefore gives 1.
    vqxw::dialog_script script{run().look([&](vqxw::dialog &d) {
        version = d.Control<QLabel>(CDialogZT428Info::IDC_VERSION)->text();
    }).press(vqxw::IDOK)};
    EXPECT_EQ(device->ExecuteCommand(ZT428_CMD_INFO, 0, 0), 1);
    EXPECT_EQ(version, "1.13 / 2011.03.14");
}
