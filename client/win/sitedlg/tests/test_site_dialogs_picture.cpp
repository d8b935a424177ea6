// On a virtual X display: the calibration certificates list with a device without a certificate
// (its next-calibration cell white on red), an invalid certificate (its row light grey) and a
// highlighted one (its description light green); the server's messages with their level icons;
// the disconnection notice during a countdown; the logged-in users; the servers registered at
// a relay, their address parts joined again; the server information with its bold labels
// beside their values and the certificate question with the printed certificate in its
// fixed-pitch box. Each is grabbed
// ("*_picture.png" beside the test program) and checked at chosen places.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <vector>

#include "controls/report_ctrl.h"
#include "dialog_picture.h"
#include "picture_support.h"
#include "sitedlg/calibration_dialog.h"
#include "sitedlg/log_messages_dialog.h"
#include "sitedlg/relay_dialogs.h"
#include "sitedlg/site_disconnect_dialog.h"
#include "sitedlg/site_cert_dialog.h"
#include "sitedlg/site_info_dialog.h"
#include "sitedlg/site_users_dialog.h"
#include "ui/dialog.h"

namespace {

// Prepares each picture test. A skip in SetUp also keeps the test's body from running, so the
// tests themselves need no check for the display.
class SiteDialogsPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!vqxc_test::picture_in_process())
            GTEST_SKIP() << vqxc_test::picture_skip_reason;
        // Set before a test makes its dialog, so that the pixels are compared under one fixed
        // look.
        vqxc_test::picture_fixed_look();
    }
};

// The share of a rectangle of the picture near a colour.
double sitedlgpic_share(const QImage &shot, const QRect &r, QColor want)
{
    // Each pixel may differ from the wanted colour by the tolerance of 12 and still count.
    const int n = vqxc_test::picture_count(shot, r, [&](QColor c) { return vqxc_test::picture_near(c, want, 12); });
    // An empty rectangle gives 0 instead of a division by zero, and so fails a check for a minimum
    // share. A cell of 50 by 20 pixels with 600 matching ones gives 0.6.
    return r.isEmpty() ? 0.0 : static_cast<double>(n) / (r.width() * r.height());
}

// Gives a cell's place in screen coordinates, which are also those of the grabbed picture. One
// pixel is taken off each side to keep the cell's edges out of the count, so 100 by 20 becomes 98
// by 18.
QRect sitedlgpic_cell(CReportCtrl &list, int item, int column)
{
    return dialog_picture_global(list.viewport(), list.GetSubItemRect(item, column, 0)).adjusted(1, 1, -1, -1);
}

// Finds the first row with this text in the column, or -1 if there is none. Looking rows up by
// their text keeps the tests free of the order in which the list shows them.
int sitedlgpic_item(CReportCtrl &list, int column, const char *text)
{
    for (int item = 0; item < list.GetItemCount(); item++)
        if (list.GetItemText(item, column) == text)
            return item;
    return -1;
}

} // namespace

// Feeds the dialog through its callbacks instead of a server: two devices in use and two
// certificates, picked so that each colour rule has a row of its own.
TEST_F(SiteDialogsPicture, CalibrationListColours)
{
    CDialogSiteCal dialog;
    dialog.m_read = [](std::vector<vqxc_calibration_cert_t> *certs, std::vector<vqxc_calibration_in_use_t> *in_use) {
        *in_use = {{4, 1, 1001, 0, 0, false}, {5, 2, 2002, 0, 1767225600, true}};
        vqxc_calibration_cert_t valid;
        valid.valid = true;
        valid.type = "ZT-640";
        valid.serial = "2002";
        // Dates are seconds since the epoch. The expiry lies 31536000 seconds, or 365 days, after
        // the date, in step with the 12 months below.
        valid.date = 1735689600;
        valid.expiry = 1767225600;
        valid.months = 12;
        valid.description = "Laboratorium wzorcujące";
        valid.flags = 1;
        // Copies the valid certificate, dates included, and then changes what the test needs. The
        // cleared flags take the highlight away, so the grey row is not mixed with the green mark.
        vqxc_calibration_cert_t invalid = valid;
        invalid.valid = false;
        invalid.type = "ZT-505";
        invalid.serial = "77";
        invalid.description = "nieważne";
        invalid.flags = 0;
        *certs = {valid, invalid};
        return true;
    };
    dialog.m_lookup.allowed = [](uint32_t) { return true; };
    // Type 1 is named ZT-652 and other types ZT-640. The device of type 2 with serial 2002
    // therefore matches the first certificate in both type and serial, while serial 1001 has no
    // certificate at all.
    dialog.m_lookup.type_name = [](uint32_t type) { return type == 1 ? QStringLiteral("ZT-652") : QStringLiteral("ZT-640"); };
    dialog.m_lookup.device_name = [](uint32_t device) { return QStringLiteral("Hala %1").arg(device); };
    dialog.m_lookup.format_date = [](int64_t t) { return QDateTime::fromSecsSinceEpoch(t).date().toString(QStringLiteral("yyyy-MM-dd")); };
    // The check runs inside DoModal, while the dialog is open and its picture has just been
    // grabbed. It uses the dialog by reference, so the dialog is declared before the script.
    vqxw::dialog_script script{dialog_picture_run("calibration_list_picture.png", [&](vqxw::dialog &, const QImage &shot) {
        CReportCtrl &sensors = *dialog.Sensors();
        CReportCtrl &certs = *dialog.Certificates();
        const int missing = sitedlgpic_item(sensors, 1, "1001");
        const int soon = sitedlgpic_item(sensors, 1, "2002");
        const int invalid = sitedlgpic_item(certs, 1, "77");
        const int marked = sitedlgpic_item(certs, 1, "2002");
        // A row that was not found would be passed on as -1. These asserts leave the lambda only,
        // and DoModal still goes on to its end.
        ASSERT_GE(missing, 0);
        ASSERT_GE(soon, 0);
        ASSERT_GE(invalid, 0);
        ASSERT_GE(marked, 0);
        // More than half is enough for a background colour, because the text drawn over it takes
        // up some of the cell.
        EXPECT_GT(sitedlgpic_share(shot, sitedlgpic_cell(sensors, missing, 3), QColor(255, 0, 0)), 0.5);
        EXPECT_GT(sitedlgpic_share(shot, sitedlgpic_cell(sensors, soon, 3), QColor(255, 255, 128)), 0.5);
        for (int column : {1, 2, 4})
            EXPECT_GT(sitedlgpic_share(shot, sitedlgpic_cell(certs, invalid, column), QColor(216, 216, 216)), 0.5) << column;
        EXPECT_GT(sitedlgpic_share(shot, sitedlgpic_cell(certs, marked, 4), QColor(128, 255, 128)), 0.5);
        // The highlight belongs to the description alone, so the serial in the same row must show
        // almost none of it.
        EXPECT_LT(sitedlgpic_share(shot, sitedlgpic_cell(certs, marked, 1), QColor(128, 255, 128)), 0.1);
        // The controls inside the dialog, the buttons on its bottom row.
        const QRect inside = dialog.rect();
        for (unsigned id : {CDialogSiteCal::IDC_ADD, CDialogSiteCal::IDC_DELETE, CDialogSiteCal::IDC_EDIT,
                            CDialogSiteCal::IDC_HELP, 1u}) {
            QWidget *button = dialog.Control(id);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(inside.contains(button->geometry())) << id;
        }
        EXPECT_TRUE(inside.contains(certs.geometry()));
    })};
    dialog.DoModal();
    // One record shows that the script played in this dialog and that no second one opened over
    // it.
    ASSERT_EQ(script.dialogs().size(), 1u);
}

// Each dialog has a block of its own, so its script and widgets are gone before the next one is
// built.
TEST_F(SiteDialogsPicture, MessagesNoticeAndUsers)
{
    {
        CDialogLogMessages dialog;
        // Three messages of different levels. The one with level 3 is in the middle, so it is at
        // row 1 whether the times run up or down the list.
        dialog.m_read = [](const site_log_filter_t &, std::vector<site_log_message_t> *out) {
            *out = {{2, 1750000000, QStringLiteral("baza danych niedostępna")},
                    {3, 1750000100, QStringLiteral("urządzenie 4 nie odpowiada")},
                    {6, 1750000200, QStringLiteral("start serwera")}};
            return true;
        };
        vqxw::dialog_script script{dialog_picture_run("log_messages_picture.png", [](vqxw::dialog &d, const QImage &shot) {
            auto *list = d.Control<QTableWidget>(CDialogLogMessages::IDC_LIST);
            ASSERT_EQ(list->rowCount(), 3);
            // The error's icon: red at the start of its level cell.
            const QRect cell = dialog_picture_global(list->viewport(), list->visualItemRect(list->item(1, 0)));
            // Only the first 22 pixels of the cell are searched, where the icon is drawn.
            const QRect icon(cell.left(), cell.top(), 22, cell.height());
            EXPECT_GT(vqxc_test::picture_count(shot, icon, [](QColor c) { return vqxc_test::picture_near(c, QColor(220, 0, 0), 30); }), 20);
        })};
        dialog.DoModal();
        ASSERT_EQ(script.dialogs().size(), 1u);
    }
    {
        CDialogSiteDisconnect dialog;
        dialog.m_name = QStringLiteral("Zakład");
        // Returns the same snapshot at each call, so the countdown stands still at 45 however
        // often the dialog asks.
        dialog.m_snapshot = [] { return site_disconnect_snapshot_t{true, 1, 45, false, QStringLiteral("adm"), QString()}; };
        vqxw::dialog_script script{dialog_picture_run("site_disconnect_picture.png", [](vqxw::dialog &d, const QImage &shot) {
            auto *text = d.Control<QLabel>(CDialogSiteDisconnect::IDC_TEXT);
            // Dark pixels only show that the notice was drawn. Its wording is not checked here.
            EXPECT_GT(vqxc_test::picture_count(shot, dialog_picture_global(text, text->rect()), dialog_picture_dark), 50);
            EXPECT_TRUE(d.Control<QPushButton>(CDialogSiteDisconnect::IDC_ABORT)->isEnabled());
        })};
        dialog.DoModal();
        ASSERT_EQ(script.dialogs().size(), 1u);
    }
    {
        // Declared before the dialog built from it, so the list of users outlives the dialog.
        const std::vector<site_user_entry_t> users = {{QStringLiteral("adm"), QStringLiteral("127.0.0.1"), 1750000000},
                                                      {QStringLiteral("ola"), QStringLiteral("10.0.0.8"), 1750000300}};
        CDialogSiteUserList dialog(users);
        vqxw::dialog_script script{dialog_picture_run("site_users_picture.png", [&](vqxw::dialog &, const QImage &shot) {
            CReportCtrl &list = *dialog.List();
            ASSERT_EQ(list.GetItemCount(), 2);
            EXPECT_GT(vqxc_test::picture_count(shot, sitedlgpic_cell(list, 1, 2), dialog_picture_dark), 10);
        })};
        dialog.DoModal();
        ASSERT_EQ(script.dialogs().size(), 1u);
    }
}

TEST_F(SiteDialogsPicture, ServerInformationAndCertificateQuestion)
{
    // The dark pixels of a control's text (its own rectangle on the screen).
    const auto dark = [](const QImage &shot, QWidget *w) {
        // The control is mapped to the screen and then cut to the picture's bounds, so a part that
        // reaches past the screen's edge is not looked up.
        const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        return vqxc_test::picture_count(shot, r.intersected(shot.rect()), [](QColor c) { return c.lightness() < 100; });
    };
    // Filled once and used by both dialogs below: the first shows its status among the server's
    // values, the second shows the texts themselves.
    site_cert_texts_t cert;
    cert.status = QStringLiteral("certyfikat zaufany");
    cert.sha1 = QStringLiteral("sha1 4F:2A:91:0C:77:18:EE:05:6B:D3:12:9A:40:C1:5E:88:03:7D:B2:64");
    cert.sha256 = QStringLiteral("sha256 9C:01:AB:44:5E:6F:70:81:92:A3:B4:C5:D6:E7:F8:09:1A:2B:3C:4D:5E:6F:70:81:92:A3:B4:C5:D6:E7:F8:09");
    cert.issuer = QStringLiteral("CN=Zaklad CA, O=Zaklad");
    cert.subject = QStringLiteral("CN=serwer.zaklad, O=Zaklad");
    cert.content = QStringLiteral("Certificate:\n    Data:\n        Version: 3 (0x2)\n        Serial Number: 4660 (0x1234)");
    {
        CDialogSiteInfo dialog;
        dialog.m_address = QStringLiteral("serwer.zaklad (TLS)");
        dialog.m_name = QStringLiteral("Zakład");
        dialog.m_user = QStringLiteral("adm");
        dialog.m_rights = QStringLiteral("administrator");
        dialog.m_server = QStringLiteral("3.11.0");
        dialog.m_system = QStringLiteral("Linux 6.1");
        dialog.m_computer = QStringLiteral("serwer");
        dialog.m_certificate = cert.status;
        dialog.m_has_certificate = true;
        dialog.m_cert = cert;
        dialog.m_connection_time = 1750000000;
        // A clock that stands still, 3725 seconds after the connection, which is 1 hour, 2 minutes
        // and 5 seconds. The picture does not depend on when the test runs.
        dialog.m_now = [] { return int64_t(1750000000 + 3725); };
        // The dialog gets the addresses of these counters, not their values, so they must stay
        // alive until DoModal has returned.
        std::atomic<uint32_t> sent{123456}, received{7890123};
        dialog.m_sent = &sent;
        dialog.m_received = &received;
        dialog.m_separator = QLatin1Char(',');
        vqxw::dialog_script script{dialog_picture_run("site_info_picture.png", [&](vqxw::dialog &d, const QImage &shot) {
            for (unsigned id : {CDialogSiteInfo::IDC_ADDRESS, CDialogSiteInfo::IDC_NAME, CDialogSiteInfo::IDC_CONNECTION,
                                CDialogSiteInfo::IDC_SENT, CDialogSiteInfo::IDC_CERTIFICATE}) {
                QWidget *value = d.Control(id);
                ASSERT_NE(value, nullptr) << id;
                EXPECT_GT(dark(shot, value), 20) << id;
            }
            // The labels are set in bold.
            QLabel *label = nullptr;
            // The label is searched for by its text among all the dialog's descendants. If the
            // text is not found the pointer stays null, and the assert stops before the font is
            // read.
            for (QLabel *l : d.findChildren<QLabel *>())
                if (l->text() == QStringLiteral("Adres:")) label = l;
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->font().bold());
            QWidget *show = d.Control(CDialogSiteInfo::IDC_SHOW_CERTIFICATE);
            ASSERT_NE(show, nullptr);
            EXPECT_TRUE(show->isEnabled());
            EXPECT_TRUE(d.rect().contains(show->geometry()));
        })};
        dialog.DoModal();
        ASSERT_EQ(script.dialogs().size(), 1u);
    }
    {
        CDialogSiteCert dialog;
        dialog.m_mode = CDialogSiteCert::kQuestion;
        dialog.m_cert = cert;
        vqxw::dialog_script script{dialog_picture_run("site_cert_picture.png", [&](vqxw::dialog &d, const QImage &shot) {
            auto *content = d.Control<QPlainTextEdit>(CDialogSiteCert::IDC_CONTENT);
            ASSERT_NE(content, nullptr);
            // Either answer will do: the font may ask for a fixed pitch itself, or the font really
            // used on this machine, which QFontInfo reports, may have one.
            EXPECT_TRUE(content->font().fixedPitch() || QFontInfo(content->font()).fixedPitch());
            // Counts in the viewport, the area where the text is drawn, and so leaves out the
            // edit's frame.
            EXPECT_GT(dark(shot, content->viewport()), 100);
            EXPECT_GT(dark(shot, d.Control(CDialogSiteCert::IDC_FINGERPRINT)), 40);
            // The question's two answers, both shown inside the dialog.
            for (unsigned id : {1u, 2u}) {
                QWidget *button = d.Control(id);
                ASSERT_NE(button, nullptr) << id;
                EXPECT_TRUE(button->isVisible()) << id;
                EXPECT_TRUE(d.rect().contains(button->geometry())) << id;
                // Being visible and inside the dialog does not show that a button was painted, so
                // its dark pixels are counted as well.
                EXPECT_GT(dark(shot, button), 20) << id;
            }
        })};
        dialog.DoModal();
        ASSERT_EQ(script.dialogs().size(), 1u);
    }
}

TEST_F(SiteDialogsPicture, RelayServerList)
{
    CDialogProxySiteList dialog("hala:10.0.0.7:3000:x:5.2:Linux:PC-HALA\nmagazyn:192.0.2.4:3001:y:5.1:Windows:PC-MAG\n");
    vqxw::dialog_script script{dialog_picture_run("relay_list_picture.png", [&](vqxw::dialog &, const QImage &shot) {
        CReportCtrl &list = *dialog.List();
        ASSERT_EQ(list.GetItemCount(), 2);
        EXPECT_EQ(list.GetItemText(1, 1), "192.0.2.4:3001:y");
        // The text of each column in view is drawn there (the columns are wider together than
        // the list: the last one is reached by scrolling), the list and OK inside the dialog.
        const QRect view = dialog_picture_global(list.viewport(), list.viewport()->rect());
        for (int column = 0; column < 4; column++) {
            // A column may be only partly in view, so just the part of the cell inside the
            // viewport is counted. Beyond it the picture shows something other than the list.
            const QRect cell = sitedlgpic_cell(list, 1, column).intersected(view);
            // An empty rectangle means the column is out of view. The assert then names that
            // column instead of letting the count fail without a reason.
            ASSERT_FALSE(cell.isEmpty()) << column;
            EXPECT_GT(vqxc_test::picture_count(shot, cell, dialog_picture_dark), 5) << column;
        }
        const QRect inside = dialog.rect();
        EXPECT_TRUE(inside.contains(list.geometry()));
        QWidget *ok = dialog.Control(1);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(inside.contains(ok->geometry()));
    })};
    dialog.DoModal();
    ASSERT_EQ(script.dialogs().size(), 1u);
}
