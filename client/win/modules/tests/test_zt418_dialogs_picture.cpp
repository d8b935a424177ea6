// On a virtual X display: the ZT418 regulator's PID dialog and the two-position parameters
// dialog as the user sees them, grabbed and checked at chosen places — the values drawn in the
// edits, and in the parameters dialog the second program's offsets and the alarm thresholds
// greyed out (no dark text) while one device and blocked alarms are chosen.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "dialog_picture.h"
#include "modules/zt418_dialogs.h"
#include "picture_support.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

class Zt418DialogsPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!vqxc_test::picture_in_process())
            GTEST_SKIP() << vqxc_test::picture_skip_reason;
        vqxc_test::picture_fixed_look();
    }
    static int dark_in(vqxw::dialog &d, unsigned id, const QImage &shot)
    {
        QWidget *w = d.Control(id);
        return vqxc_test::picture_count(shot, dialog_picture_global(w, w->rect()), dialog_picture_dark);
    }
};

TEST_F(Zt418DialogsPicture, PidAndParameters)
{
    CDialogZT418PID pid;
    pid.m_prefix = "Regulator";
    pid.m_record.value[0][ZT418_P_KP] = 9999;
    pid.m_record.value[0][ZT418_P_TI] = 8888;
    pid.m_record.value[0][ZT418_P_TD] = 40;
    pid.m_record.value[0][ZT418_P_TA] = 7;
    {
        vqxw::dialog_script script{dialog_picture_run("zt418_pid_picture.png", [](vqxw::dialog &d, const QImage &shot) {
            EXPECT_EQ(d.windowTitle(), "Regulator - Parametry PID");
            for (unsigned id : {CDialogZT418PID::IDC_KP, CDialogZT418PID::IDC_TI, CDialogZT418PID::IDC_TD,
                                CDialogZT418PID::IDC_TA})
                EXPECT_GT(dark_in(d, id, shot), 10) << id;
            EXPECT_EQ(d.Control<QLineEdit>(CDialogZT418PID::IDC_KP)->text(), "999.9");
        })};
        pid.DoModal();
        EXPECT_EQ(script.dialogs().size(), 1u);
    }

    CDialogZT418ParamB params;
    params.m_prefix = "Panel";
    int32_t *v = params.m_record.value[0];
    v[0] = 1, v[1] = 0, v[2] = 0, v[3] = 0;
    for (int i = 4; i < ZT418_PARAM_B_PAIRS; ++i)
        v[i] = -888;
    vqxw::dialog_script script{dialog_picture_run("zt418_param_b_picture.png", [](vqxw::dialog &d, const QImage &shot) {
        using B = CDialogZT418ParamB;
        for (unsigned id : {B::IDC_SET_VALUE, B::IDC_ON_1, B::IDC_OFF_1})
            EXPECT_GT(dark_in(d, id, shot), 10) << "enabled " << id;
        for (unsigned id : {B::IDC_ON_2, B::IDC_OFF_2, B::IDC_LOW, B::IDC_HIGH}) {
            EXPECT_FALSE(d.Control(id)->isEnabled()) << id;
            EXPECT_EQ(dark_in(d, id, shot), 0) << "greyed " << id;
        }
        // The chosen radios' labels are drawn.
        EXPECT_GT(dark_in(d, B::IDC_OUTPUT[0], shot), 10);
    }, 60)};
    params.DoModal();
    EXPECT_EQ(script.dialogs().size(), 1u);
}
