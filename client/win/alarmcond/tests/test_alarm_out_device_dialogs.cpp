// The device output dialogs: the device choice of the model, the kinds' checks and keys, the
// ZT420's postponement rounding, the ZT424's and ZT438's buttons.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alarmcond/alarm_out_device_dialogs.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "alarm_out_test_util.h"
#include "ui/dialog.h"

namespace {

// Only ZT416 appears twice, so it is the one type here where a device has to be chosen; each other
// type has a single candidate. The node number and the id differ on purpose: ZT681 sits at
// /device/9 but has id 19, and the saved device_id is expected to be 19.
const char *const devout_devices =
    "/device/1\nname \"Panel A\"\ntype ZT416\nid 11\n"
    "/device/2\nname \"Panel B\"\ntype ZT416\nid 12\n"
    "/device/3\nname Tablica\ntype ASC105\nid 13\n"
    "/device/4\nname Brzęczyk\ntype ZT420\nid 14\n"
    "/device/5\nname Moduł\ntype ZT432\nid 15\n"
    "/device/6\nname Przekaźniki\ntype ZT821\nid 16\n"
    "/device/7\nname \"We/wy 424\"\ntype ZT424\nid 17\n"
    "/device/8\nname \"We/wy 438\"\ntype ZT438\nid 18\n"
    "/device/9\nname Sygnalizator\ntype ZT681\nid 19\n";

// One scripted user action. A check of 0 or 1 sets the button to that state and text stays null;
// the default of -1 means that text is typed into the control, so it must then be non-null.
struct devout_step {
    QString control; // objectName
    const char *text;
    int check = -1;
};

// Steps address controls by objectName, so numeric ids are converted here. The action buttons are
// named directly in the steps, as in "action3".
QString devout_id(unsigned id)
{
    return vqxw::dialog::ControlName(id);
}

// One dialog class serves both ZT424 and ZT438, so the model and the output type have to be given
// before the dialog is run.
std::unique_ptr<CDialogConfigAlarmOut> devout_zt424(const char *model, const char *type)
{
    auto d = std::make_unique<CDialogConfigAlarmOutZT424>();
    d->SetDeviceModel(model);
    d->SetOutputType(type);
    return d;
}

} // namespace

TEST(AlarmOutDevice, PostponementRounding)
{
    // Units are ten seconds, rounded half up: 14 gives 1 and 15 gives 2. A short positive delay
    // must not vanish, so 1 gives 1 rather than 0. The largest result is 255, reached at 2554;
    // 2555 would round to 256 and gives -1 instead. Slightly negative input such as -3 still
    // counts as 0, while -16 gives -1.
    const struct {
        int seconds, units;
    } cases[] = {{0, 0}, {1, 1}, {5, 1}, {9, 1}, {14, 1}, {15, 2}, {2554, 255}, {2555, -1}, {-16, -1}, {-3, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(AlarmOutPostponeUnits(c.seconds), c.units) << c.seconds;
}

TEST(AlarmOutDevice, ChecksAndKeysOfEachKind)
{
    // A case either names the message expected in refused, and then expected is not looked at, or
    // leaves refused at 0 and lists the keys to compare. Keys left out of the map are not checked.
    struct devout_case {
        const char *name;
        std::function<std::unique_ptr<CDialogConfigAlarmOut>()> make;
        std::vector<devout_step> steps;
        unsigned refused; // 0: accepted
        std::map<std::string, std::string> expected;
    };
    auto zt416 = [] { return std::unique_ptr<CDialogConfigAlarmOut>(new CDialogConfigAlarmOutZT416); };
    auto zt420 = [] { return std::unique_ptr<CDialogConfigAlarmOut>(new CDialogConfigAlarmOutZT420); };
    auto zt432 = [] { return std::unique_ptr<CDialogConfigAlarmOut>(new CDialogConfigAlarmOutZT432); };
    auto zt821 = [] { return std::unique_ptr<CDialogConfigAlarmOut>(new CDialogConfigAlarmOutZT821); };
    auto asc105 = [] { return std::unique_ptr<CDialogConfigAlarmOut>(new CDialogConfigAlarmOutASC105); };
    auto zt681 = [] { return std::unique_ptr<CDialogConfigAlarmOut>(new CDialogConfigAlarmOutZT681); };
    auto zt438 = [] { return devout_zt424("ZT438", "ZT438DOUT"); };
    // The limits are tested from both sides: a pulse of 120 is stored and 121 is refused. The
    // postponements are typed in seconds but stored in units, so 15 becomes "2" and 5 becomes "1".
    // In "ZT420 relay off" no step touches the buzzer, yet "1" is expected, so a new output starts
    // with it on.
    const devout_case cases[] = {
        {"ZT416 with two panels and none chosen", zt416, {{devout_id(2015), nullptr, 1}},
         vqxw::IDS_ALARMOUT_CHOOSE_ZT416, {}},
        {"ZT681, the only device", zt681, {}, 0, {{"type", "ZT681"}, {"device_id", "19"}, {"name", "Wyjście"}}},
        {"ASC105, the only device", asc105, {}, 0, {{"type", "ASC105"}, {"device_id", "13"}}},
        {"ZT420 postponements", zt420,
         {{devout_id(2459), nullptr, 1}, {devout_id(2460), "15"}, {devout_id(2462), nullptr, 1}, {devout_id(2463), "5"}},
         0,
         {{"type", "ZT420"}, {"device_id", "14"}, {"buzzer", "1"}, {"buzzer_postpone", "2"}, {"relay", "1"},
          {"relay_postpone", "1"}}},
        {"ZT420 relay off", zt420, {{devout_id(2461), nullptr, 0}}, 0,
         {{"buzzer", "1"}, {"buzzer_postpone", "0"}, {"relay", "0"}, {"relay_postpone", "0"}}},
        {"ZT420 postponement too long", zt420, {{devout_id(2459), nullptr, 1}, {devout_id(2460), "2555"}},
         vqxw::IDS_ALARMOUT_POSTPONE_RANGE, {}},
        {"ZT432 without action", zt432, {}, vqxw::IDS_ALARMOUT_CHOOSE_ACTION, {}},
        {"ZT432 pulse 120", zt432, {{"action3", nullptr, 1}, {devout_id(3125), nullptr, 1}, {devout_id(3124), "120"}},
         0, {{"type", "ZT432"}, {"action", "r1b:off"}, {"pulse_mode", "1"}, {"pulse_interval", "120"}}},
        {"ZT432 pulse 121", zt432, {{"action3", nullptr, 1}, {devout_id(3125), nullptr, 1}, {devout_id(3124), "121"}},
         vqxw::IDS_ALARMOUT_PULSE_RANGE, {}},
        {"ZT432 no pulse", zt432, {{"action7", nullptr, 1}}, 0,
         {{"action", "r2b:off"}, {"pulse_mode", "0"}, {"pulse_interval", "0"}}},
        {"ZT821 relay 8", zt821, {}, 0, {{"type", "ZT821"}, {"output", "8"}}},
        {"ZT438 module 6", zt438, {{"action27", nullptr, 1}}, 0,
         {{"type", "ZT438DOUT"}, {"device_id", "18"}, {"action", "r6b:off"}, {"pulse_mode", "0"}}},
    };
    for (const devout_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh configuration, so an alarm/out node found afterwards can only
        // come from this case's dialog.
        CSiteConfig config;
        alarmout_test_load(config, devout_devices);
        auto dialog = c.make();
        dialog->SetConfig(&config);
        vqxw::dialog_script::run user;
        user.fill(CDialogConfigAlarmOut::IDC_NAME, QStringLiteral("Wyjście"));
        // A step can only type text or set a check, so the combo box choice is scripted
        // separately. Index 7 is the eighth entry, which must be saved as output "8".
        if (std::string(c.name) == "ZT821 relay 8")
            user.look([](vqxw::dialog &d) { d.Control<QComboBox>(2020)->setCurrentIndex(7); });
        for (const devout_step &s : c.steps)
            s.check >= 0 ? user.check(s.control, s.check != 0) : user.fill(s.control, QString::fromUtf8(s.text));
        // Cancel is there for the refused cases: OK then leaves the dialog open, and Cancel ends
        // DoModal with IDCANCEL. When OK is accepted, the dialog has already closed with IDOK.
        user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        // Both scripts must be alive before DoModal is called, since it blocks until the dialog
        // closes.
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{user};
        const int result = dialog->DoModal();
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty()) << script.dialogs()[0].missing.join(',').toStdString();
        // A refusal means exactly one message box with the expected text and no output section at
        // all, not even a partly filled one.
        if (c.refused != 0) {
            EXPECT_EQ(result, vqxw::IDCANCEL);
            EXPECT_EQ(alarmout_test_boxes(boxes), std::vector<std::string>{alarmout_test_text(c.refused)});
            EXPECT_FALSE(cfg_find_node(config.Tree(), nullptr, "alarm/out")) << "nothing written";
            continue;
        }
        // The keys below are meaningful only after an accepted OK, so a failure here ends the
        // whole test. The first message box, if there was one, is printed to show why the dialog
        // refused.
        ASSERT_EQ(result, vqxw::IDOK) << (boxes.boxes().empty() ? "" : boxes.boxes()[0].text.toStdString());
        // No section path was set beforehand, so the path is asked of the dialog after it has
        // saved the new output.
        for (const auto &[key, value] : c.expected)
            EXPECT_EQ(alarmout_test_value(config, dialog->SectionPath(), key.c_str()), value) << key;
    }
}

TEST(AlarmOutDevice, ReopenedValuesAndTheMissingDevice)
{
    // Output 302 refers to id 12, the second ZT416, so a dialog that merely preselected the first
    // panel would fail.
    CSiteConfig config;
    alarmout_test_load(config, std::string(devout_devices) +
                                   "/alarm/out/300\ntype ZT821\nname R8\nid 1\ndevice_id 16\noutput 8\n"
                                   "/alarm/out/301\ntype ZT420\nname B\nid 2\ndevice_id 14\nbuzzer 1\n"
                                   "buzzer_postpone 0\nrelay 0\nrelay_postpone 0\n"
                                   "/alarm/out/302\ntype ZT416\nname P\nid 3\ndevice_id 12\naction buzzer:on:c\n");
    // The ZT821 on relay 8 shows "Przekaźnik 8"; the ZT420 with postponement 0 shows the box
    // unchecked; the ZT416 shows its device and action.
    struct reopen_case {
        std::unique_ptr<CDialogConfigAlarmOut> dialog;
        const char *path;
        std::function<void(vqxw::dialog &)> look;
    };
    reopen_case cases[3] = {
        {std::make_unique<CDialogConfigAlarmOutZT821>(), "alarm/out/300",
         [](vqxw::dialog &d) {
             // The reverse of the saving case: stored output 8 must select the eighth relay again.
             EXPECT_EQ(d.Control<QComboBox>(2020)->currentText(), QStringLiteral("Przekaźnik 8"));
             EXPECT_EQ(d.Control<QComboBox>(2019)->currentText(), QStringLiteral("Przekaźniki"));
             EXPECT_EQ(d.Control<QLineEdit>(1782)->text(), QStringLiteral("R8"));
         }},
        {std::make_unique<CDialogConfigAlarmOutZT420>(), "alarm/out/301",
         [](vqxw::dialog &d) {
             EXPECT_TRUE(d.Control<QCheckBox>(2458)->isChecked());
             EXPECT_FALSE(d.Control<QCheckBox>(2459)->isChecked());
             EXPECT_FALSE(d.Control<QCheckBox>(2461)->isChecked());
             // With the relay off, its postponement box is disabled, not just unchecked.
             EXPECT_FALSE(d.Control<QCheckBox>(2462)->isEnabled());
         }},
        {std::make_unique<CDialogConfigAlarmOutZT416>(), "alarm/out/302",
         [](vqxw::dialog &d) {
             EXPECT_EQ(d.Control<QComboBox>(2019)->currentText(), QStringLiteral("Panel B"));
             EXPECT_TRUE(d.Control<QRadioButton>(2016)->isChecked());
         }},
    };
    for (reopen_case &c : cases) {
        SCOPED_TRACE(c.path);
        c.dialog->SetConfig(&config);
        // Setting the path of an existing section makes the dialog load that output's stored
        // values.
        c.dialog->SetSectionPath(c.path);
        vqxw::dialog_script::run user;
        // OK is pressed without changing anything, so stored values must pass the dialog's own
        // checks with no message box.
        user.look(c.look).press(vqxw::IDOK);
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{user};
        EXPECT_EQ(c.dialog->DoModal(), vqxw::IDOK);
        EXPECT_TRUE(boxes.boxes().empty());
    }
    // Opening and saving must not shift the relay number between the list index 7 and the stored
    // 8.
    EXPECT_EQ(alarmout_test_value(config, "alarm/out/300", "output"), "8");

    // The digital outputs: 16 buttons on a ZT424, 28 on a ZT438, the caption with the model.
    for (const auto &[model, type, shown] : {std::tuple{"ZT424", "ZT424DOUT", 16}, std::tuple{"ZT438", "ZT438DOUT", 28}}) {
        SCOPED_TRACE(model);
        CDialogConfigAlarmOutZT424 dialog;
        dialog.SetConfig(&config);
        dialog.SetDeviceModel(model);
        dialog.SetOutputType(type);
        int visible = 0;
        QString caption;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &) {
            // In Qt, isHidden tells whether the button itself was hidden, whereas isVisible also
            // depends on its parents being shown.
            for (QRadioButton *b : dialog.ActionButtons())
                visible += b->isHidden() ? 0 : 1;
            caption = dialog.windowTitle();
        });
        // Cancel leaves the configuration shared by both models unchanged.
        user.press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        EXPECT_EQ(visible, shown);
        EXPECT_EQ(caption, QStringLiteral("Wyjście alarmowe %1").arg(QString::fromLatin1(model)));
    }

    // No device of the model: the kind's message, and the dialog is never shown.
    const struct {
        std::function<std::unique_ptr<CDialogConfigAlarmOut>()> make;
        std::string box;
    } missing[] = {
        {[] { return std::unique_ptr<CDialogConfigAlarmOut>(new CDialogConfigAlarmOutDWK); },
         alarmout_test_text(vqxw::IDS_ALARMOUT_NO_DWK)},
        {[] { return devout_zt424("ZT438", "ZT438DOUT"); },
         vqxw::format_string(vqxw::IDS_ALARMOUT_NO_DOUT_DEVICE, "ZT438").toStdString()},
    };
    // There are no devices here, so no model can find a match.
    CSiteConfig empty;
    for (const auto &m : missing) {
        auto dialog = m.make();
        dialog->SetConfig(&empty);
        vqxw::message_box_script boxes;
        // The script holds no run because no dialog may open: DoModal has to return IDCANCEL after
        // the message box alone. For ZT438 the expected text includes the model name, which shows
        // that the value given to SetDeviceModel reaches the message.
        vqxw::dialog_script script;
        EXPECT_EQ(dialog->DoModal(), vqxw::IDCANCEL);
        EXPECT_TRUE(script.dialogs().empty());
        EXPECT_EQ(alarmout_test_boxes(boxes), std::vector<std::string>{m.box});
    }
}
