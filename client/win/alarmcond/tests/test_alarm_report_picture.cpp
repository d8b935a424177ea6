// On a virtual X display: the periodical report dialog of a report sent on Mondays at 07:30
// with a PDF sheet, the server's remarks left out and one e-mail output with settings of its
// own ("alarm_report_dialog_picture.png"), grabbed and checked at chosen places: the outputs
// row's texts, the included part's tick against the excluded one's empty box, the bold caption
// of the parts group and the time.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QRect>
#include <QTimeEdit>

#include "alarmcond/alarm_report_dialog.h"
#include "alarm_picture_util.h"
#include "common/cfg.h"
#include "controls/report_ctrl.h"
#include "picture_support.h"
#include "srvcfg/site_config_tree.h"
#include "ui/dialog.h"

namespace {

class AlarmReportPicture : public AlarmPictureTest {};

} // namespace

TEST_F(AlarmReportPicture, ReportDialogShowsItsPartsTimeAndOutput)
{
    CSiteConfig config;
    ASSERT_EQ(cfg_parse_text(config.Tree(),
                             "/alarm/out/20\ntype email\nname Mail\nid 1\n/sheet/1\nid 44\nname \"Arkusz dzienny\"\n"
                             "/alarm/action/3\ntype periodical_report\nalarm_name \"Raport poranny\"\n"
                             "periodical_report_time_hour 7\nperiodical_report_time_min 30\n"
                             "periodical_report_time_mode 2\nperiodical_report_sheet_id 44\nperiodical_report_parts 1:\n"
                             "/alarm/action/3/out_cfg/1\ncfg_id 1\nemail_subject Poranek\n"),
              0);
    CDialogConfigAlarmEventPeriodicalReport dialog;
    dialog.m_config = &config;
    dialog.m_alarm = cfg_find_node(config.Tree(), nullptr, "alarm/action/3");
    bool checked = false;
    vqxw::dialog_script script{dialog_picture_run("alarm_report_dialog_picture.png", [&](vqxw::dialog &d, const QImage &shot) {

        // The outputs row: the output's name and its own settings.
        auto *outputs = d.Control<CReportCtrl>(2686);
        ASSERT_NE(outputs, nullptr);
        ASSERT_EQ(outputs->GetRowCount(), 1);
        for (int column : {0, 1}) {
            const QRect cell = dialog_picture_global(outputs->viewport(),
                                                outputs->GetSubItemRect(outputs->GetItemFromRow(0), column, 0));
            EXPECT_GT(vqxc_test::picture_count(shot, cell, dialog_picture_dark), 10) << column;
        }
        // The parts, sorted: "Alarmy" included (a tick), "Uwagi z serwera" left out (an empty box).
        auto *parts = d.Control<CReportCtrl>(CDialogConfigAlarmEventPeriodicalReport::IDC_PARTS);
        ASSERT_NE(parts, nullptr);
        ASSERT_EQ(parts->GetRowCount(), 2);
        EXPECT_TRUE(parts->isEnabled());
        const auto check_cell = [&](int row) {
            return dialog_picture_global(parts->viewport(), parts->GetSubItemRect(parts->GetItemFromRow(row), 1, 0));
        };
        const int ticked = vqxc_test::picture_count(shot, check_cell(0), dialog_picture_dark);
        const int empty = vqxc_test::picture_count(shot, check_cell(1), dialog_picture_dark);
        EXPECT_GT(ticked, empty + 5) << ticked << " " << empty;
        // The group's caption is bold and shows.
        auto *group = d.Control<QGroupBox>(2803);
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->font().bold());
        EXPECT_FALSE(parts->font().bold()); // the controls inside keep the normal weight
        EXPECT_GT(vqxc_test::picture_count(shot, dialog_picture_global(group, QRect(0, 0, group->width(), 14)), dialog_picture_dark),
                  40);
        // The fixed time and the attachment.
        auto *time = d.Control<QTimeEdit>(3479);
        EXPECT_EQ(time->text(), "07:30");
        EXPECT_GT(vqxc_test::picture_count(shot, dialog_picture_global(time, time->rect()), dialog_picture_dark), 15);
        EXPECT_EQ(d.Control<QComboBox>(3678)->currentText(), "Arkusz dzienny");
        checked = true;
    })};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    EXPECT_TRUE(checked);
}
