// Under Xvfb: the ZT514 settings sheet on its GSM page with the SIM PIN and the APN password
// masked, and the ZT514 status tree with a logger's group row (its icon) and its "uwagi" row in
// red.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTabWidget>

#include <cstring>

#include "controls/child_frame.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt514_config_sheet.h"
#include "loggers/zt514_gsm_pages.h"
#include "loggers/zt514_settings.h"
#include "loggers/zt514_ussd_dialog.h"
#include "logger_picture_support.h"
#include "picture_support.h"
#include "ui/strings.h"
#include "zt514_status_support.h"

namespace {

class Zt514SheetPicture : public logger_picture_test {};
class Zt514StatusPicture : public logger_picture_test {};

// Lightness runs from 0 to 255, so the limit of 120 takes in dark strokes and bullets and leaves
// out light backgrounds and pale glyph edges.
bool zt514p_dark(QColor c) { return c.lightness() < 120; }

TEST_F(Zt514SheetPicture, GsmPageWithMaskedSecrets)
{
    device_test::offline_site<> s({{1, "ZT514"}});
    device_test::wire_scripted<CDeviceZT514> device(s.library[1], &s.site);
    // Here texts[0] is the APN, texts[1] its user and texts[2] its password. The PIN and the
    // password hold the four stars that stand for a secret, so the sheet never has the real
    // characters to draw.
    vqxc_zt514_logger_t r = zt514_test::logger(41, "Stacja 1");
    std::snprintf(r.pin, sizeof r.pin, "%s", "****");
    std::snprintf(r.texts[0], sizeof r.texts[0], "%s", "internet");
    std::snprintf(r.texts[1], sizeof r.texts[1], "%s", "klient");
    std::snprintf(r.texts[2], sizeof r.texts[2], "%s", "****");
    std::snprintf(r.numbers[0], sizeof r.numbers[0], "%s", "+48501200777");
    vqxc_zt514_settings_t settings;
    CDeviceZT514::ExtractLoggerSettings(&settings, r, false);
    CDialogZT514DevConfig sheet(device, settings, r);

    QImage shot;
    QRect pin, password, apn;
    QString pin_shown, password_shown;
    // The callback runs inside DoModal below and fills the variables above by reference. An ASSERT
    // in it leaves the lambda alone, not the test; shot then stays null, and the check after
    // DoModal ends the test.
    vqxw::dialog_script script{vqxw::dialog_script::run().look([&](vqxw::dialog &d) {
        auto &sh = static_cast<vqxw::property_sheet &>(d);
        ASSERT_TRUE(sh.SetActivePage(sh.FindPage(CDialogZT514DevConfigGSM::IDD)));
        // Shown for the picture alone: the script answers the sheet, not a modal window.
        d.setWindowModality(Qt::NonModal);
        d.setGeometry(10, 10, 680, 620);
        d.show();
        vqxw::property_page *page = sh.GetActivePage();
        ASSERT_NE(page, nullptr);
        auto *pin_edit = page->Control<QLineEdit>(CDialogZT514DevConfigGSM::IDC_PIN);
        auto *password_edit = page->Control<QLineEdit>(CDialogZT514DevConfigGSM::IDC_PASSWORD);
        auto *apn_edit = page->Control<QLineEdit>(CDialogZT514DevConfigGSM::IDC_APN);
        ASSERT_TRUE(pin_edit && password_edit && apn_edit);
        ASSERT_TRUE(vqxc_test::picture_serve([&] { return pin_edit->isVisible(); }));
        // The picture and the rectangles must both be taken before the dialog is hidden: the grab
        // reads the screen, and the rectangles have to match the place where the dialog stood at
        // that moment.
        shot = vqxc_test::picture_grab_screen("zt514_settings_gsm.png");
        const auto on_screen = [](QWidget *w) {
            // Global coordinates match the grabbed screen. The three pixels cut from each side
            // keep the edit's frame out of the count, as a dark border alone could pass for text.
            return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).adjusted(3, 3, -3, -3);
        };
        pin = on_screen(pin_edit);
        password = on_screen(password_edit);
        apn = on_screen(apn_edit);
        // displayText gives what the edit draws, with the mask characters in place of the text.
        // text() would return the four stars of the placeholder and prove nothing about masking.
        pin_shown = pin_edit->displayText();
        password_shown = password_edit->displayText();
        d.hide();
    }).press(vqxw::IDCANCEL)};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
    ASSERT_FALSE(shot.isNull());
    // The secrets are drawn, as bullets: never their characters.
    EXPECT_GT(vqxc_test::picture_count(shot, pin, zt514p_dark), 10);
    EXPECT_GT(vqxc_test::picture_count(shot, password, zt514p_dark), 10);
    EXPECT_GT(vqxc_test::picture_count(shot, apn, zt514p_dark), 10);
    // Four mask characters for the four stars of the placeholder. A plain edit would also show
    // four characters, so the next check, that none is a star, is what tells the two apart.
    EXPECT_EQ(pin_shown.size(), 4);
    EXPECT_FALSE(pin_shown.contains(QLatin1Char('*')));
    EXPECT_FALSE(password_shown.contains(QLatin1Char('*')));
    // The edits' backgrounds are light: the edits are enabled (manual settings).
    const auto light = [](QColor c) { return c.lightness() > 230; };
    EXPECT_GT(vqxc_test::picture_count(shot, apn, light), apn.width() * apn.height() / 2);
}

// The operator-code dialog with its code typed and the operators' hints.
TEST_F(Zt514SheetPicture, OperatorCodeDialog)
{
    // The dialog needs the logger's number and no device. It is closed with Cancel, so the typed
    // code stays in the dialog.
    CDialogZT514USSD dialog(41);
    QImage shot;
    QRect code;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .fill(CDialogZT514USSD::IDC_CODE, "*100#")
                                   .look([&](vqxw::dialog &d) {
                                       d.setWindowModality(Qt::NonModal);
                                       d.setGeometry(10, 10, 380, 440);
                                       d.show();
                                       QWidget *edit = d.Control(CDialogZT514USSD::IDC_CODE);
                                       ASSERT_NE(edit, nullptr);
                                       ASSERT_TRUE(vqxc_test::picture_serve([&] { return edit->isVisible(); }));
                                       // The code was filled in by the script step before this
                                       // one, so it is already in the edit when the screen is
                                       // grabbed.
                                       shot = vqxc_test::picture_grab_screen("zt514_operator_code.png");
                                       code = QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size())
                                                  .adjusted(3, 3, -3, -3);
                                       d.hide();
                                   })
                                   .press(vqxw::IDCANCEL)};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(vqxc_test::picture_count(shot, code, zt514p_dark), 10);
}

TEST_F(Zt514StatusPicture, GroupRowAndRedRemarks)
{
    zt514_test::status_bench bench;
    CViewZT514Status *view = logger_picture_view(bench, {900, 700}, {700, 650});
    ASSERT_NE(view, nullptr);
    vqxc_zt514_logger_t l = zt514_test::logger(21, "Stacja polowa");
    // The high alarm of the first input gives the logger something to report. Without it the
    // remarks row could be empty, and there would be no red text to count.
    l.alarm_hi[0] = 1;
    l.last_rec_time = 1790000000;
    bench.show({l}, view);
    CDataReportCtrl *rc = view->Report();
    report_tree_node *group = view->FindGroup(21);
    ASSERT_NE(group, nullptr);
    // The first child row serves as the contrast: its value must hold no red pixel, which shows
    // that the colour belongs to the remarks row and not to the whole tree.
    report_tree_node *serial = group->firstChild;
    report_tree_node *remarks = nullptr;
    // The rows are found by caption, not by position, so a row added to the group does not break
    // the test. Names in the tree end with a colon, which the loaded string lacks.
    for (report_tree_node *c = group->firstChild; c != nullptr; c = c->nextSibling)
        if (rc->Name(c) == vqxw::load_string(vqxw::IDS_ZT514ST_REMARKS) + ':')
            remarks = c;
    ASSERT_NE(remarks, nullptr);
    ASSERT_FALSE(rc->Value(remarks).isEmpty());
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible() && rc->isVisible(); }));

    const QImage shot = vqxc_test::picture_grab_screen("zt514_status_tree.png");
    ASSERT_FALSE(shot.isNull());
    // GetSubItemRect answers in viewport coordinates, so the viewport's place on the screen is
    // added. Part 0 is used for the cell and part 1 for the icon in it.
    const auto on_screen = [&](report_tree_node *row, int column, int part) {
        QRect r = rc->GetSubItemRect(row->item, column, part);
        r.translate(rc->viewport()->mapToGlobal(QPoint(0, 0)));
        return r;
    };
    // The tolerance of 60 also accepts strokes that smoothing has blended a little with the
    // background; exact red might match very few pixels of thin text.
    const auto red = [](QColor c) { return vqxc_test::picture_near(c, QColor(255, 0, 0), 60); };
    EXPECT_GT(vqxc_test::picture_count(shot, on_screen(remarks, 1, 0), red), 5);
    EXPECT_EQ(vqxc_test::picture_count(shot, on_screen(serial, 1, 0), red), 0);
    // The group row: the logger's icon, more than the background there, and its caption.
    const QRect icon = on_screen(group, 0, 1);
    // A missing or collapsed icon rectangle fails here with its own message. A 16 by 16 icon has
    // 256 pixels and passes.
    ASSERT_GT(icon.width() * icon.height(), 100);
    const auto not_white = [](QColor c) {
        return !vqxc_test::picture_near(c, QColor(255, 255, 255), 30);
    };
    EXPECT_GT(vqxc_test::picture_count(shot, icon, not_white), 20);
    EXPECT_GT(vqxc_test::picture_count(shot, on_screen(group, 0, 0), zt514p_dark), 20);
}

} // namespace
