// Pictures under Xvfb of the ZT420 logging dialog with its ZT652 page open (the logged row's
// radios drawn in black, the unlogged row's greyed) and of the ZT416 signalling dialog (its
// group titles drawn bold).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFont>
#include <QGroupBox>

#include "modules/zt420_dialogs.h"
#include "picture_support.h"
#include "ui/dialog.h"

namespace {

using Zt420LoggingPicture = vqxc_test::picture_in_process_test;

// Counts the dark pixels of the shot that fall within w. Text drawn in grey is expected to stay
// below the picture_dark threshold and so to add little.
int zt420p_ink(const QImage &shot, QWidget *w)
{
    return vqxc_test::picture_count(shot, vqxc_test::picture_global(w), [](QColor c) { return vqxc_test::picture_dark(c); });
}

} // namespace

TEST_F(Zt420LoggingPicture, SensorPageGreysTheUnloggedRow)
{
    // The dialog is filled through its members and run without a device, so the picture depends on
    // these values alone.
    CDialogZT420LogDataSettings dialog;
    dialog.m_prefix = QStringLiteral("Rejestrator");
    dialog.m_settings.interval = 75;
    dialog.m_settings.input[0].kind = 6;
    // Both rows have a radio with the same text, so their dark pixel counts can be compared
    // directly; whether the row is logged makes the difference.
    dialog.m_settings.input[0].channel[0] = {3, 1}; // humidity logged, "średnia+odchyłka"
    dialog.m_settings.input[0].channel[1] = {1, 0}; // temperature not logged
    dialog.m_settings.input[0].res_zt652 = 1;
    // An ASSERT inside a look() lambda leaves just that lambda, and the test goes on. With -1 as
    // the start value, a grab that failed is still caught by the checks on checked and logged.
    int logged = -1, unlogged = -1, checked = -1;
    vqxw::dialog_script::run main;
    main.look([&](vqxw::dialog &d) { ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(20, 20))); })
        .press(CDialogZT420LogDataSettings::IDC_CONFIG[0])
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script::run page;
    // Placed away from the main dialog, which stays open behind it, and measured while both are on
    // the screen.
    page.look([&](vqxw::dialog &d) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(160, 180)));
            const QImage shot = vqxc_test::picture_settled_grab("zt420_logging_picture.png");
            ASSERT_FALSE(shot.isNull());
            // "średnia+odchyłka" of the humidity row and of the temperature row.
            logged = zt420p_ink(shot, d.Control(2506));
            unlogged = zt420p_ink(shot, d.Control(2513));
            checked = d.Control<QAbstractButton>(2506)->isChecked();
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{main, page};
    // Runs both scripts to their end: pressing the config button in main opens the page, whose
    // look() does the measuring before DoModal returns here.
    dialog.DoModal();
    dialog.hide();
    EXPECT_EQ(checked, 1);
    EXPECT_GT(logged, 20) << "the logged row's radio text drawn in black";
    // A ratio and not a fixed count, so it holds whatever the size of the font. With 200 dark
    // pixels in the logged row, the unlogged one may have at most 49.
    EXPECT_LT(unlogged, logged / 4) << "the unlogged row's radios greyed";
}

// Measures the same title twice in one dialog, as drawn and with the bold taken off, so the font's
// weight is the one thing that differs.
TEST_F(Zt420LoggingPicture, SignallingGroupTitlesAreBold)
{
    CDialogZT416AlarmMode dialog;
    dialog.m_prefix = QStringLiteral("Panel");
    dialog.m_buzzer = 1;
    dialog.m_relay = 2;
    int bold = -1, normal = -1;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(20, 20)));
            auto *group = d.Control<QGroupBox>(CDialogZT416AlarmMode::IDC_BUZZER_GROUP);
            ASSERT_TRUE(group->font().bold());
            // A strip across the top of the group, in its own coordinates, tall enough for the
            // title but leaving out most of the controls below. It is worked out once and used for
            // both grabs, so the same area is counted.
            const QRect title(0, 0, group->width(), group->fontMetrics().height() + 2);
            QImage shot = vqxc_test::picture_settled_grab("zt416_alarm_mode_picture.png");
            ASSERT_FALSE(shot.isNull());
            bold = vqxc_test::picture_count(shot, vqxc_test::picture_global(group, title),
                                            [](QColor c) { return vqxc_test::picture_dark(c); });
            // A copy of the group's own font, which keeps family and size as they were.
            QFont plain = group->font();
            plain.setBold(false);
            group->setFont(plain);
            // A new grab is needed because the first image still holds the bold title.
            shot = vqxc_test::picture_settled_grab("zt416_alarm_mode_plain.png");
            normal = vqxc_test::picture_count(shot, vqxc_test::picture_global(group, title),
                                              [](QColor c) { return vqxc_test::picture_dark(c); });
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    dialog.DoModal();
    EXPECT_GT(bold, 10);
    // At least a fifth more ink is asked for, so a few stray pixels do not pass as bold: with 100
    // dark pixels in the plain title, the bold one needs 121 or more.
    EXPECT_GT(bold, normal + normal / 5) << "\"Brzęczyk\" drawn bold";
}
