// The ZT428 converter's dialogs run through a script: the settings dialog's period limits by
// the firmware's unit (checked on the whole typed value), the information texts with their
// bold labels, the address dialog's current address and its 1..99 check; Cancel hands nothing
// back through the slots.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "device/device_string_ids.h"
#include "modules/modules_string_ids.h"
#include "modules/zt428_dialogs.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// Runs the dialog afresh for every row of the table and checks what it shows, what it returns and
// what it leaves in the form.
TEST(Zt428Dialogs, SettingsPeriodLimitsFollowTheUnit)
{
    struct period_case {
        bool minutes;
        const char *period;
        bool accepted;
    };
    // Both ends of each range and their neighbours: 1 to 255 in minutes, 1 to 65535 in seconds.
    // Text that is not a number is refused like a number out of range.
    const period_case cases[] = {
        {true, "255", true},    {true, "256", false},   {true, "0", false},
        {false, "65535", true}, {false, "65536", false}, {false, "0", false},
        {false, "65541", false}, // narrowed to 16 bits first it would pass as 5
        {false, "1", true},     {false, "x", false},
    };
    for (const period_case &c : cases) {
        SCOPED_TRACE(std::string(c.period) + (c.minutes ? " min" : " s"));
        zt428_settings_form_t form;
        form.title = "Deszczomierz";
        // 10 and 200 are typed in no case, so finding them after a refusal proves that the form
        // was left alone.
        form.period = 10;
        form.coefficient = 200;
        // The old firmware is the one that counts in minutes; this flag selects the unit label,
        // the range text and the limit together.
        form.old_firmware = c.minutes;
        QString unit, range, title;
        bool bold = false;
        vqxw::message_box_script boxes;
        // A refused period leaves the dialog open after its message box, and the Cancel at the end
        // closes it. An accepted one ends at OK, and the Cancel is not needed.
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &x) {
                                           unit = x.Control<QLabel>(CDialogZT428Settings::IDC_UNIT)->text();
                                           range = x.Control<QLabel>(CDialogZT428Settings::IDC_RANGE)->text();
                                           title = x.windowTitle();
                                           bold = x.Control(CDialogZT428Settings::IDC_GROUP_RAIN)->font().bold();
                                       })
                                       .fill(CDialogZT428Settings::IDC_PERIOD, c.period)
                                       .fill(CDialogZT428Settings::IDC_CALIBRATION, "250")
                                       .press(vqxw::IDOK)
                                       .press(vqxw::IDCANCEL)};
        EXPECT_EQ(zt428_settings_dialog(nullptr, form), c.accepted);
        EXPECT_EQ(title, "Deszczomierz - Ustawienia");
        EXPECT_TRUE(bold);
        EXPECT_EQ(unit, vqxw::load_string(c.minutes ? vqxw::IDS_ZT428_MIN : vqxw::IDS_ZT428_SEC));
        EXPECT_EQ(range, vqxw::load_string(c.minutes ? vqxw::IDS_ZT428_RANGE_MIN : vqxw::IDS_ZT428_RANGE_SEC));
        if (c.accepted) {
            EXPECT_TRUE(boxes.boxes().empty());
            EXPECT_EQ(form.period, QString(c.period).toUInt());
            EXPECT_EQ(form.coefficient, 250u);
        } else {
            // ASSERT and not EXPECT, because the next line reads the first box.
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_ZT428_PERIOD_RANGE));
            EXPECT_EQ(form.period, 10u);
            // The 250 typed was not the problem, yet it is dropped too: the form is taken over as
            // a whole or not at all.
            EXPECT_EQ(form.coefficient, 200u);
        }
    }
}

TEST(Zt428Dialogs, InformationAndAddress)
{
    zt_panel_info_form_t info;
    info.title = "Deszczomierz";
    info.type = "ZT-428";
    info.version = "1.9 / 2021.04.07";
    info.serial = "4281";
    info.address = vqxw::load_string(vqxw::IDS_ZTP_NO_ADDRESS);
    QStringList shown;
    bool bold = false;
    vqxw::dialog_script script{vqxw::dialog_script::run().look([&](vqxw::dialog &x) {
        // The ids are in the order of the expected list below, with the window title added last.
        for (unsigned id : {1813u, 1814u, 1815u, 1803u})
            shown << x.Control<QLabel>(id)->text();
        bold = x.Control(1806)->font().bold() && x.Control(1817)->font().bold();
        shown << x.windowTitle();
    }).press(vqxw::IDOK)};
    EXPECT_TRUE(zt428_info_dialog(nullptr, info));
    EXPECT_EQ(shown, (QStringList{"ZT-428", "1.9 / 2021.04.07", "4281", QString::fromUtf8("< bez adresu >"),
                                  "Deszczomierz - Informacje"}));
    EXPECT_TRUE(bold);

    // One opening of the address dialog: the address it starts with, what the user does, and what
    // must come back.
    struct address_case {
        uint8_t current;
        const char *shown;
        const char *typed; // null: left as shown
        bool untick;
        bool ok;
        uint8_t address;
    };
    // Address 0 is shown as "-", for a device without one. The second case confirms 17 unchanged
    // and unticks the server update. 100 and 0 lie just outside 1..99; their last column is not
    // compared, since a refused dialog hands back nothing.
    const address_case cases[] = {
        {0, "-", "42", false, true, 42},
        {17, "17", nullptr, true, true, 17},
        {17, "17", "100", false, false, 0},
        {17, "17", "0", false, false, 0},
    };
    for (const address_case &c : cases) {
        SCOPED_TRACE(c.shown);
        zt428_address_form_t form;
        form.title = "Deszczomierz";
        form.old_address = c.current;
        // Differs from both accepted addresses, so 17 in the second case must have been put there
        // by the dialog, even though the user typed nothing.
        form.new_address = 0;
        QString current, edit;
        bool ticked = false;
        vqxw::message_box_script boxes;
        vqxw::dialog_script::run user;
        // Looks before anything is typed or unticked, so these are the dialog's starting values.
        user.look([&](vqxw::dialog &x) {
            current = x.Control<QLabel>(CDialogZT428Address::IDC_CURRENT)->text();
            edit = x.Control<QLineEdit>(CDialogZT428Address::IDC_NEW)->text();
            ticked = x.Control<QCheckBox>(CDialogZT428Address::IDC_UPDATE_SERVER)->isChecked();
        });
        // The run is built up in pieces because the steps differ by case; the order still matters,
        // with OK after the edits and Cancel last to close a dialog that refused the address.
        if (c.typed != nullptr)
            user.fill(CDialogZT428Address::IDC_NEW, c.typed);
        if (c.untick)
            user.check(CDialogZT428Address::IDC_UPDATE_SERVER, false);
        user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        vqxw::dialog_script s{user};
        EXPECT_EQ(zt428_address_dialog(nullptr, form), c.ok);
        EXPECT_EQ(current, c.shown);
        // The edit starts with the plain number, so for address 0 it holds "0" while the label
        // shows "-".
        EXPECT_EQ(edit, QString::number(c.current));
        // The server update is ticked from the start in every case, although the form did not set
        // it.
        EXPECT_TRUE(ticked);
        EXPECT_EQ(boxes.boxes().size(), c.ok ? 0u : 1u);
        if (c.ok) {
            EXPECT_EQ(form.new_address, c.address);
            // The tick comes back through the form: false in the second case, true in the first.
            EXPECT_EQ(form.update_config, !c.untick);
        }
    }
}
