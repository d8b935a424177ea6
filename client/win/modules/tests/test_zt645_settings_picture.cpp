// The ZT645 logging dialog under Xvfb: logging off greys the interval, an old panel greys
// "Temperatura 2", the channels that are logged show their labels in black.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "modules/zt645_settings_dialogs.h"
#include "picture_support.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

using Zt645SettingsPicture = vqxc_test::picture_in_process_test;

} // namespace

// The script first looks at the dialog with logging off, then turns logging on, types an interval
// and looks again. The pixel counts outlive the dialog, so the checks come after it has closed.
TEST_F(Zt645SettingsPicture, LoggingOffGreysTheInterval)
{
    using D = CDialogZT645LogDataSettings;
    panel_settings_form_t<zt645_log_settings_t> form;
    form.title = QStringLiteral("Panel 645");
    form.record = {512, 0, 0x100};
    // 127 lies just under the 1.28 named in the last checks, so it exercises the old panel's side
    // of that limit.
    form.first_word = 127;
    // Each start value fails its own check below, so a look step that never ran cannot pass as a
    // good picture.
    int days_dark = -1, t1_dark = 0, t2_dark = -1, minutes_dark = 0;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(30, 30)));
            auto *days = d.Control<QLineEdit>(D::IDC_DAYS);
            auto *t1 = d.Control<QCheckBox>(D::IDC_T1);
            auto *t2 = d.Control<QCheckBox>(D::IDC_T2);
            const auto dark = [](QColor c) { return vqxc_test::picture_dark(c); };
            // Repainting may lag behind the dialog, so up to ten pictures are taken. The counts of
            // the last one stay for the checks.
            for (int attempt = 0; attempt < 10; ++attempt) {
                const QImage shot = vqxc_test::picture_settled_grab("zt645_log_settings_picture.png");
                ASSERT_FALSE(shot.isNull());
                // Four pixels are cut off on each side so that the edit's frame is not counted as
                // dark text.
                const QRect inner(4, 4, days->width() - 8, days->height() - 8);
                days_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(days, inner), dark);
                t1_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(t1, t1->rect()), dark);
                t2_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(t2, t2->rect()), dark);
                if (days_dark == 0 && t1_dark > 10 && t2_dark == 0)
                    break;
            }
        })
        .check(D::IDC_LOG, true)
        .fill(D::IDC_MINUTES, QStringLiteral("15"))
        .look([&](vqxw::dialog &d) {
            auto *minutes = d.Control<QLineEdit>(D::IDC_MINUTES);
            const QRect inner(4, 4, minutes->width() - 8, minutes->height() - 8);
            for (int attempt = 0; attempt < 10; ++attempt) {
                const QImage shot = vqxc_test::picture_settled_grab("zt645_log_settings_on_picture.png");
                ASSERT_FALSE(shot.isNull());
                minutes_dark = vqxc_test::picture_count(
                    shot, vqxc_test::picture_global(minutes, inner),
                    [](QColor c) { return vqxc_test::picture_dark(c); });
                // The loop ends at the first picture that shows the typed text in black.
                if (minutes_dark > 5)
                    break;
            }
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    // The script ends with Cancel, hence the false.
    EXPECT_FALSE(RunZT645LogSettingsDialog(nullptr, form));
    EXPECT_EQ(days_dark, 0);     // "0" greyed with logging off
    EXPECT_GT(t1_dark, 10);      // "Temperatura 1" in black
    EXPECT_EQ(t2_dark, 0);       // "Temperatura 2" greyed below version 1.28
    EXPECT_GT(minutes_dark, 5);  // "15" in black once logging is on
}
