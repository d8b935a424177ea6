// On a virtual X display, the communication settings sheet on its "Zaawansowane" page with the
// default period ticked ("commsettings_picture.png" beside the test program): the tick drawn in
// its box, the period's edit drawn disabled (no white field, no text) and its label written.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "modules/comm_settings_sheet.h"
#include "picture_support.h"
#include "ui/message_box.h"

namespace {

using CommSettingsPicture = vqxc_test::picture_in_process_test;

bool csp_white(QColor c) { return vqxc_test::picture_near(c, QColor(255, 255, 255), 4); }
bool csp_dark(QColor c) { return vqxc_test::picture_dark(c); }

} // namespace

TEST_F(CommSettingsPicture, AdvancedPageWithTheEditDisabled)
{
    device_comm_settings_form_t form;
    form.title = QStringLiteral("Hala 1");
    form.poll_period = 0;
    CDialogDeviceSettingsComm sheet(form);
    int edit_white = -1, edit_dark = -1, label_dark = 0, tick_dark = 0, area = 0;
    bool enabled = true;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            ASSERT_TRUE(sheet.SetActivePage(1));
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(30, 30)));
            auto *edit = sheet.Advanced()->Control<QLineEdit>(CDialogDeviceSettingsCommAdvanced::IDC_PERIOD);
            auto *box = sheet.Advanced()->Control<QCheckBox>(CDialogDeviceSettingsCommAdvanced::IDC_DEFAULT);
            auto *label = sheet.Advanced()->findChild<QLabel *>(QStringLiteral("period_label"));
            enabled = edit->isEnabled();
            const QImage shot = vqxc_test::picture_settled_grab("commsettings_picture.png");
            ASSERT_FALSE(shot.isNull());
            const QRect inside = vqxc_test::picture_global(edit, edit->rect().adjusted(4, 4, -4, -4));
            area = inside.width() * inside.height();
            edit_white = vqxc_test::picture_count(shot, inside, csp_white);
            edit_dark = vqxc_test::picture_count(shot, inside, csp_dark);
            label_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(label), csp_dark);
            // The box's square at the left of the check box.
            const QRect square = vqxc_test::picture_global(box, QRect(0, 0, box->height(), box->height()));
            tick_dark = vqxc_test::picture_count(shot, square, csp_dark);
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
    EXPECT_FALSE(enabled);
    EXPECT_GT(area, 100);
    EXPECT_LT(edit_white, area / 10); // a disabled field is not drawn white
    EXPECT_EQ(edit_dark, 0);          // and holds no text
    EXPECT_GT(label_dark, 20);        // "Okres odpytywania:"
    EXPECT_GT(tick_dark, 3);          // the tick's strokes
}
