// The merge dialog and the comment dialog on a virtual X display (picture.sh), each grabbed
// into a picture beside the test program and checked at chosen pixels: the merge dialog's
// pickers of "the last full month" disabled beside the editable folder, the comment dialog's
// preselected target row in the selection colour and the rows below it in the list's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPalette>
#include <QWindow>

#include <functional>

#include "controls/report_ctrl.h"
#include "picture_support.h"
#include "shell/log_comments.h"
#include "shell/many_files.h"
#include "test_guards.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

// Shows each dialog on the screen, hands it to the test's look once it is painted and ends it
// as Cancel.
class shown_dialog_runner : public vqxw::dialog_runner {
  public:
    explicit shown_dialog_runner(std::function<void(vqxw::dialog &)> look)
        : look_(std::move(look)), previous_(vqxw::dialog_runner_in_use()) {
        vqxw::set_dialog_runner(this);
    }
    ~shown_dialog_runner() override { vqxw::set_dialog_runner(previous_); }
    shown_dialog_runner(const shown_dialog_runner &) = delete;
    shown_dialog_runner &operator=(const shown_dialog_runner &) = delete;

    int run(vqxw::dialog &d) override {
        d.move(40, 40);
        d.show();
        d.raise();
        d.activateWindow();
        EXPECT_TRUE(vqxc_test::picture_serve([&] {
            return d.isVisible() && d.windowHandle() != nullptr && d.windowHandle()->isExposed();
        }));
        look_(d);
        d.hide();
        return vqxw::IDCANCEL;
    }
    int run_qt(QDialog &) override { return QDialog::Rejected; }

  private:
    std::function<void(vqxw::dialog &)> look_;
    vqxw::dialog_runner *previous_;
};

QColor pixel_at(const QImage &shot, const QWidget *w, QPoint local) {
    const QPoint p = w->mapToGlobal(local);
    return shot.pixelColor(p);
}

} // namespace

TEST(ShellDialogPicture, MergeAndCommentDialogs) {
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    clientwin_test::scripted_dialogs scripted; // the test shows the dialogs itself
    const QPalette palette = QApplication::palette();

    bool merge_seen = false;
    {
        shown_dialog_runner runner([&](vqxw::dialog &d) {
            merge_seen = true;
            auto *date = d.Control<QDateTimeEdit>(CDialogDBOpen::IDC_START_DATE);
            auto *folder = d.Control<QLineEdit>(CDialogDBOpen::IDC_FOLDER);
            ASSERT_TRUE(date != nullptr && folder != nullptr);
            EXPECT_FALSE(date->isEnabled());
            const QImage shot = vqxc_test::picture_grab_screen("merge_dialog_picture.png");
            ASSERT_FALSE(shot.isNull());
            // Inside the frames, right of any text: the disabled picker on the disabled base,
            // the folder edit on the editable one.
            const QColor disabled = pixel_at(shot, date, QPoint(date->width() / 2, 4));
            const QColor editable = pixel_at(shot, folder, QPoint(folder->width() - 8, 4));
            EXPECT_TRUE(vqxc_test::picture_near(editable, palette.color(QPalette::Active, QPalette::Base)))
                << editable.name().toStdString();
            EXPECT_FALSE(vqxc_test::picture_near(disabled, editable, 2)) << disabled.name().toStdString();
        });
        CDialogDBOpen dlg;
        dlg.m_folder = QStringLiteral("/tmp");
        dlg.DoModal();
    }
    EXPECT_TRUE(merge_seen);

    bool comment_seen = false;
    {
        shown_dialog_runner runner([&](vqxw::dialog &d) {
            comment_seen = true;
            auto &dlg = static_cast<CDialogDeviceLogComment &>(d);
            CReportCtrl *list = dlg.List();
            const int row = list->GetFirstSelectedItem();
            ASSERT_GE(row, 0);
            EXPECT_EQ(list->GetItemText(row, 0), "Piec/komentarz");
            const QImage shot = vqxc_test::picture_grab_screen("comment_dialog_picture.png");
            ASSERT_FALSE(shot.isNull());
            const QRect selected = list->GetItemRect(row);
            const QRect other = list->GetItemRect(row == 0 ? 1 : 0);
            // Right of the texts, inside the one column.
            const QPoint at_selected(selected.left() + 300, selected.center().y());
            const QPoint at_other(other.left() + 300, other.center().y());
            const QColor sel = pixel_at(shot, list->viewport(), at_selected);
            const QColor plain = pixel_at(shot, list->viewport(), at_other);
            EXPECT_FALSE(vqxc_test::picture_near(sel, plain, 2))
                << sel.name().toStdString() << " " << plain.name().toStdString();
            EXPECT_TRUE(vqxc_test::picture_near(plain, QColor(Qt::white), 24) ||
                        vqxc_test::picture_near(plain, palette.color(QPalette::Base), 8))
                << plain.name().toStdString();
        });
        CDialogDeviceLogComment dlg;
        dlg.m_sources.site_name = "Zaklad";
        dlg.m_sources.devices = {{1, "Piec"}, {2, "Kociol"}};
        dlg.m_display = [](const std::string &t) { return QString::fromStdString(t); };
        dlg.m_device = 1;
        dlg.DoModal();
    }
    EXPECT_TRUE(comment_seen);
}
