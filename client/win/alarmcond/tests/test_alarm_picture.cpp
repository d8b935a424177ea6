// On a virtual X display: the alarm sheet on its variable-alarm page, where a switched-off alarm
// shows the crossed grey lamp and an active one the green lamp ("alarm_sheet_picture.png"), and
// the e-mail output dialog of an SMTP output with its server fields enabled and filled
// ("alarm_out_email_picture.png"), and an alarm's own SMS settings for one output, opened the
// way the alarm dialogs open them ("alarm_action_gsm_picture.png"); each grabbed and checked at
// chosen places.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPalette>
#include <QRect>
#include <QTabWidget>
#include <QWidget>

#include <functional>
#include <string>

#include "alarmcond/alarm_action_dialogs.h"
#include "alarmcond/alarm_out_dialog.h"
#include "alarmcond/alarm_sheet.h"
#include "alarm_picture_util.h"
#include "common/cfg.h"
#include "controls/report_ctrl.h"
#include "picture_support.h"
#include "srvcfg/site_config_tree.h"
#include "ui/dialog.h"

namespace {

bool alarmpic_red(QColor c) { return c.red() > 180 && c.green() < 60 && c.blue() < 60; }
bool alarmpic_green(QColor c) { return c.green() > 150 && c.red() < 60 && c.blue() < 60; }
bool alarmpic_grey(QColor c) { return vqxc_test::picture_near(c, QColor(176, 176, 176), 12); }

void alarmpic_load(CSiteConfig &config, const char *text)
{
    ASSERT_EQ(cfg_parse_text(config.Tree(), text), 0) << text;
}

class AlarmPicture : public AlarmPictureTest {};

} // namespace

TEST_F(AlarmPicture, VariablePageShowsTheSwitchedOffAlarmsLamp)
{
    CSiteConfig config;
    alarmpic_load(config,
                  "/alarm/out/20\ntype email\nname Mail\nid 1\n"
                  "/alarm/action/1\ntype var\nalarm_name Temp\nvar_name T\nvar_cond >\nvar_value 25\nvar_hysteresis 0\n"
                  "/alarm/action/1/out_cfg/1\ncfg_id 1\n"
                  "/alarm/action/2\ntype var\nalarm_name Zimno\nvar_name T\nvar_cond <\nvar_value 5\nvar_hysteresis 0\n"
                  "/alarm/action/2/out_cfg/1\ncfg_id 1\n");
    ASSERT_EQ(cfg_set_string_at(config.Tree(), "alarm/action/2", "off", ""), 0);
    CDialogConfigAlarms sheet;
    sheet.m_config = &config;
    sheet.m_initialPage = CDialogConfigAlarms::PAGE_VAR;
    bool checked = false;
    vqxw::dialog_script script{dialog_picture_run("alarm_sheet_picture.png", [&](vqxw::dialog &d, const QImage &shot) {
        auto &s = static_cast<CDialogConfigAlarms &>(d);
        EXPECT_EQ(d.findChild<QTabWidget *>(QStringLiteral("pages"))->currentIndex(), 5);
        CReportCtrl *list = s.KindPage("var")->List();
        ASSERT_EQ(list->GetRowCount(), 2);
        // Rows sorted by name: "Temp" (on), then "Zimno" (off).
        const auto image_of = [&](int row) {
            return dialog_picture_global(list->viewport(), list->GetSubItemRect(list->GetItemFromRow(row), 0, 1));
        };
        const QRect on = image_of(0), off = image_of(1);
        ASSERT_FALSE(on.isEmpty());
        EXPECT_GT(vqxc_test::picture_count(shot, on, alarmpic_green), 30);
        EXPECT_EQ(vqxc_test::picture_count(shot, on, alarmpic_red), 0);
        EXPECT_GT(vqxc_test::picture_count(shot, off, alarmpic_red), 8);
        EXPECT_GT(vqxc_test::picture_count(shot, off, alarmpic_grey), 20);
        EXPECT_EQ(vqxc_test::picture_count(shot, off, alarmpic_green), 0);
        // Both rows show their name, variable, threshold and the output's name.
        for (int row = 0; row < 2; ++row)
            for (int column : {0, 2, 3, 5}) {
                const QRect text = dialog_picture_global(
                    list->viewport(), list->GetSubItemRect(list->GetItemFromRow(row), column, column == 0 ? 3 : 0));
                EXPECT_GT(vqxc_test::picture_count(shot, text, dialog_picture_dark), 8) << row << " " << column;
            }
        checked = true;
    })};
    sheet.DoModal();
    EXPECT_TRUE(checked);
}

TEST_F(AlarmPicture, EmailDialogShowsItsSmtpFieldsEnabled)
{
    CSiteConfig config;
    alarmpic_load(config, "/alarm/out/20\ntype email\nname Poczta\nid 1\nmode smtp\nsmtp_host 127.0.0.1\n"
                          "smtp_port 2525\nsmtp_connection starttls\nfrom_email vqx@zaklad.pl\n"
                          "default_recipient ops@zaklad.pl\ndefault_subject Alarm\n");
    CDialogConfigAlarmOutEmail dialog;
    dialog.SetConfig(&config);
    dialog.SetSectionPath("alarm/out/20");
    bool checked = false;
    vqxw::dialog_script script{dialog_picture_run("alarm_out_email_picture.png", [&](vqxw::dialog &d, const QImage &shot) {
        const QColor base = QApplication::palette().color(QPalette::Active, QPalette::Base);
        // The server, port and sender edits: enabled, on the base colour, with their text drawn.
        for (unsigned id : {2007u, 2012u, 2008u, 2006u}) {
            auto *edit = d.Control<QLineEdit>(id);
            ASSERT_NE(edit, nullptr) << id;
            EXPECT_TRUE(edit->isEnabled()) << id;
            const QRect inside = dialog_picture_global(edit, edit->rect().adjusted(3, 3, -3, -3));
            const int light = vqxc_test::picture_count(shot, inside, [&](QColor c) { return vqxc_test::picture_near(c, base, 6); });
            EXPECT_GT(light, inside.width() * inside.height() / 2) << id;
            if (!edit->text().isEmpty()) {
                EXPECT_GT(vqxc_test::picture_count(shot, inside, dialog_picture_dark), 15) << id;
            }
        }
        EXPECT_EQ(d.Control<QLineEdit>(2007)->text(), QStringLiteral("127.0.0.1"));
        // Beside them, the repetition's edit, off while its box is clear, is drawn greyed.
        auto *repeat = d.Control<QLineEdit>(2699);
        EXPECT_FALSE(repeat->isEnabled());
        const QRect grey = dialog_picture_global(repeat, repeat->rect().adjusted(3, 3, -3, -3));
        EXPECT_LT(vqxc_test::picture_count(shot, grey, [&](QColor c) { return vqxc_test::picture_near(c, base, 6); }),
                  grey.width() * grey.height() / 10);
        checked = true;
    })};
    dialog.DoModal();
    EXPECT_TRUE(checked);
}

TEST_F(AlarmPicture, AlarmsOwnSmsSettingsShowTheReference)
{
    CSiteConfig config;
    alarmpic_load(config, "/out_cfg/1\ncfg_id 3\nadd_default_text 1\nrepeat 15\n");
    ASSERT_EQ(cfg_set_string_at(config.Tree(), "out_cfg/1", "action", "sms:+48600100200 600100200"), 0);
    ASSERT_EQ(cfg_set_string_at(config.Tree(), "out_cfg/1", "text", "Pompa P1 stoi"), 0);
    const cfg_node_t *reference = cfg_find_node(config.Tree(), nullptr, "out_cfg/1");
    ASSERT_NE(reference, nullptr);
    bool checked = false;
    vqxw::dialog_script script{dialog_picture_run("alarm_action_gsm_picture.png", [&](vqxw::dialog &d, const QImage &shot) {
        const QColor base = QApplication::palette().color(QPalette::Active, QPalette::Base);
        const auto light = [&](QColor c) { return vqxc_test::picture_near(c, base, 6); };
        EXPECT_EQ(d.windowTitle(), QStringLiteral("SMS alarmowy"));
        // The numbers behind "sms:" and the repetition's 15 minutes: enabled edits on the base
        // colour with their text drawn.
        for (unsigned id : {2004u, 2699u}) {
            auto *edit = d.Control<QLineEdit>(id);
            ASSERT_NE(edit, nullptr) << id;
            EXPECT_TRUE(edit->isEnabled()) << id;
            const QRect inside = dialog_picture_global(edit, edit->rect().adjusted(3, 3, -3, -3));
            EXPECT_GT(vqxc_test::picture_count(shot, inside, light), inside.width() * inside.height() / 2) << id;
            EXPECT_GT(vqxc_test::picture_count(shot, inside, dialog_picture_dark), 10) << id;
        }
        EXPECT_EQ(d.Control<QLineEdit>(2004)->text(), QStringLiteral("+48600100200 600100200"));
        // The message text is drawn in its edit's first line; the area below it stays empty.
        auto *text = d.Control<QPlainTextEdit>(1636);
        ASSERT_NE(text, nullptr);
        QWidget *page = text->viewport();
        const int line = text->fontMetrics().height();
        const QRect first = dialog_picture_global(page, QRect(0, 0, page->width(), line + 4));
        const QRect below = dialog_picture_global(page, QRect(0, line + 8, page->width(), page->height() - line - 10));
        EXPECT_GT(vqxc_test::picture_count(shot, first, dialog_picture_dark), 20);
        if (!below.isEmpty()) {
            EXPECT_EQ(vqxc_test::picture_count(shot, below, dialog_picture_dark), 0);
        }
        checked = true;
    })};
    std::vector<alarm_action_key_t> keys;
    EXPECT_EQ(RunAlarmActionDialog("GSM", config.Tree(), reference, keys), vqxw::IDCANCEL);
    EXPECT_TRUE(checked);
}
