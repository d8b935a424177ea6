// On a virtual X display: the variable alarm dialog editing an alarm with two outputs, one with
// settings of its own ("alarm_event_var_picture.png"): the outputs list in the place of its
// placeholder shows both outputs' names and, only for the first, its settings; the condition
// and the name are drawn in their controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QRect>
#include <QWidget>

#include "alarmcond/alarm_event_helper.h"
#include "alarmcond/alarm_event_var.h"
#include "alarm_picture_util.h"
#include "common/cfg.h"
#include "controls/report_ctrl.h"
#include "picture_support.h"
#include "srvcfg/site_config_tree.h"
#include "ui/dialog.h"

namespace {

class AlarmVarPicture : public AlarmPictureTest {};

} // namespace

TEST_F(AlarmVarPicture, VariableAlarmDialogListsItsOutputs)
{
    CSiteConfig config;
    ASSERT_EQ(cfg_parse_text(config.Tree(),
                             "/alarm/out/10\nid 1\nname Mail\ntype email\n/alarm/out/11\nid 2\nname Syrena\ntype ZT416\n"
                             "/alarm/action/1\ntype var\nalarm_name Temp\nvar_name T1\nvar_cond >\nvar_value 30\n"
                             "var_hysteresis 0\ndelay 75\n"
                             "/alarm/action/1/out_cfg/6\ncfg_id 1\nemail_subject Uwaga\nrepeat 5\n"
                             "/alarm/action/1/out_cfg/7\ncfg_id 2\n"),
              0);
    CDialogConfigAlarmEventVar dialog;
    dialog.m_config = &config;
    dialog.m_alarm = cfg_find_node(config.Tree(), nullptr, "alarm/action/1");
    bool checked = false;
    vqxw::dialog_script script{dialog_picture_run("alarm_event_var_picture.png", [&](vqxw::dialog &d, const QImage &shot) {
        auto *list = d.Control<CReportCtrl>(CAlarmEventHelper::IDC_OUTPUTS);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->isVisible());
        ASSERT_EQ(list->GetRowCount(), 2);
        const auto cell = [&](int row, int column) {
            return dialog_picture_global(list->viewport(),
                                   list->GetSubItemRect(list->GetItemFromRow(row), column, column == 0 ? 3 : 0));
        };
        // Names in column 0 of both rows; settings only in the first row's column 1.
        EXPECT_GT(vqxc_test::picture_count(shot, cell(0, 0), dialog_picture_dark), 8);
        EXPECT_GT(vqxc_test::picture_count(shot, cell(1, 0), dialog_picture_dark), 8);
        EXPECT_GT(vqxc_test::picture_count(shot, cell(0, 1), dialog_picture_dark), 30);
        EXPECT_EQ(vqxc_test::picture_count(shot, cell(1, 1), dialog_picture_dark), 0);
        // The header's two titles.
        const QRect header = dialog_picture_global(list, QRect(0, 0, list->width(), list->viewport()->y()));
        EXPECT_GT(vqxc_test::picture_count(shot, header, dialog_picture_dark), 30);
        // The threshold and the name edits show their texts on the base colour.
        const QColor base = QApplication::palette().color(QPalette::Active, QPalette::Base);
        for (unsigned id : {2040u, 2679u}) {
            auto *edit = d.Control<QLineEdit>(id);
            const QRect inside = dialog_picture_global(edit, edit->rect().adjusted(3, 3, -3, -3));
            EXPECT_GT(vqxc_test::picture_count(shot, inside, [&](QColor c) { return vqxc_test::picture_near(c, base, 6); }),
                      inside.width() * inside.height() / 2)
                << id;
            EXPECT_GT(vqxc_test::picture_count(shot, inside, dialog_picture_dark), 8) << id;
        }
        checked = true;
    })};
    dialog.DoModal();
    EXPECT_TRUE(checked);
}
