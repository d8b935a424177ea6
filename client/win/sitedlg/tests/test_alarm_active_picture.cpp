// The deferment dialog on a virtual X display (picture.sh), grabbed into a picture beside the
// test program and checked at chosen pixels: with the deferment on for "10 minut" the pickers
// of "do ..." are disabled beside the editable comment, and with "do ..." they are editable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QWindow>

#include <functional>

#include "picture_support.h"
#include "shown_dialog_look.h"
#include "sitedlg/alarm_active_actions.h"
#include "sitedlg/alarm_active_dialogs.h"
#include "test_guards.h"
#include "ui/dialog.h"

namespace {

QColor aap_pixel(const QImage &shot, const QWidget *w, QPoint local)
{
    return shot.pixelColor(w->mapToGlobal(local));
}

} // namespace

TEST(AlarmActivePicture, DefermentDialogPickers)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    const auto show = [] {
        CDialogAlarmActiveDeferment dialog;
        dialog.SetChecked(true);
        dialog.DoModal();
    };
    vqxc_test::picture_look_at_dialog(show, [](vqxw::dialog &d) {
        const QColor base = QApplication::palette().color(QPalette::Active, QPalette::Base);
        auto *date = d.Control<QDateEdit>(CDialogAlarmActiveDeferment::IDC_UNTIL_DATE);
        auto *comment = d.Control<QPlainTextEdit>(CDialogAlarmActiveDeferment::IDC_COMMENT);
        auto *duration = d.Control<QComboBox>(CDialogAlarmActiveDeferment::IDC_DURATION);
        ASSERT_TRUE(date != nullptr && comment != nullptr && duration != nullptr);
        EXPECT_EQ(duration->currentIndex(), DEFER_10_MIN);
        const QImage shot = vqxc_test::picture_grab_screen("deferment_dialog_picture.png");
        ASSERT_FALSE(shot.isNull());
        // Inside the frames, right of any text.
        const QColor disabled = aap_pixel(shot, date, QPoint(date->width() / 2 + 20, 4));
        const QColor editable = aap_pixel(shot, comment->viewport(), QPoint(comment->viewport()->width() - 8, 8));
        EXPECT_TRUE(vqxc_test::picture_near(editable, base)) << editable.name().toStdString();
        EXPECT_FALSE(vqxc_test::picture_near(disabled, editable, 2)) << disabled.name().toStdString();

        duration->setCurrentIndex(DEFER_UNTIL);
        ASSERT_TRUE(vqxc_test::picture_serve([&] { return date->isEnabled(); }));
        date->repaint();
        const QImage until = vqxc_test::picture_grab_screen("deferment_dialog_until_picture.png");
        ASSERT_FALSE(until.isNull());
        const QColor enabled = aap_pixel(until, date, QPoint(date->width() / 2 + 20, 4));
        EXPECT_TRUE(vqxc_test::picture_near(enabled, base)) << enabled.name().toStdString();
    });
}
