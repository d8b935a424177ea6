// The expired-password change on a virtual X display (picture.sh), grabbed into a picture
// beside the test program and checked at chosen pixels: the user's name in the read-only edit
// on the window colour, the typed new password as dots on the editable base colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPalette>

#include "picture_support.h"
#include "shown_dialog_look.h"
#include "sitedlg/password_new_dialog.h"
#include "test_guards.h"
#include "ui/dialog.h"

TEST(PasswordNewPicture, TheChangeWithATypedPassword)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    const auto show = [] {
        CDialogPasswordNew dialog;
        dialog.SetUser(QStringLiteral("ola"));
        dialog.DoModal();
    };
    vqxc_test::picture_look_at_dialog(show, [](vqxw::dialog &d) {
        const QColor base = QApplication::palette().color(QPalette::Active, QPalette::Base);
        auto *fresh = d.Control<QLineEdit>(CDialogPasswordNew::IDC_NEW);
        auto *user = d.Control<QLineEdit>(CDialogPasswordNew::IDC_USER);
        ASSERT_TRUE(fresh != nullptr && user != nullptr);
        fresh->setText(QStringLiteral("noweHaslo1"));
        fresh->repaint();
        const QImage shot = vqxc_test::picture_grab_screen("password_new_picture.png");
        ASSERT_FALSE(shot.isNull());
        const QRect edit(fresh->mapToGlobal(QPoint(0, 0)), fresh->size());
        const QColor empty = shot.pixelColor(edit.right() - 6, edit.center().y());
        EXPECT_TRUE(vqxc_test::picture_near(empty, base)) << empty.name().toStdString();
        // The dots of the hidden text at the left of the edit.
        const int dots = vqxc_test::picture_count(shot, QRect(edit.left() + 2, edit.top() + 3, 80, edit.height() - 6),
                                                  [](QColor c) { return c.lightness() < 90; });
        EXPECT_GT(dots, 20);
        const QRect name(user->mapToGlobal(QPoint(0, 0)), user->size());
        const int letters = vqxc_test::picture_count(shot, QRect(name.left() + 2, name.top() + 3, 40, name.height() - 6),
                                                     [](QColor c) { return c.lightness() < 90; });
        EXPECT_GT(letters, 10);
    });
}
