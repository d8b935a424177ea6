// Under Xvfb: the receiver's unit list with a unit in alarm (its remarks white on red), one
// without contact (light grey) and the selected one (the selection colour), and the units' state
// images in the name column.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "controls/child_frame.h"
#include "controls/report_ctrl.h"
#include "logger_picture_support.h"
#include "picture_support.h"
#include "receiver_test_support.h"

namespace {

using receiver_test::kRcvtNow;
using receiver_test::rcvt_unit;

// Checks the colours of a receiver's unit list by looking at real pixels. Three units are
// published to one bench and the third is selected through the list. The screen is then grabbed
// once and pixels of a given colour are counted inside single cells. Rows are found by serial, and
// cell rectangles are moved into screen coordinates before counting. Selection and visibility must
// be settled before the grab, as the counts all read that one image.
class ReceiverUnitListPicture : public logger_picture_test {};

TEST_F(ReceiverUnitListPicture, AlarmNoContactAndSelectedRows)
{
    receiver_test::view_bench bench("VQA");
    CViewReceiverUnits *view = logger_picture_view(bench, {1150, 420}, {1120, 360});
    ASSERT_NE(view, nullptr);

    rcvt_unit alarm(receiver_model_vqa, 11, "Chłodnia 1", {1, 3});
    alarm.value(0, 123);
    alarm.value(1, 455);
    alarm.flag(alarm.L().flag_b, 0);
    rcvt_unit lost(receiver_model_vqa, 12, "Chłodnia 2", {1});
    lost.link(0);
    // Last heard 9000 before the bench's present, together with the cleared link.
    lost.u32(lost.L().last_activity, kRcvtNow - 9000);
    rcvt_unit chosen(receiver_model_vqa, 13, "Magazyn", {1});
    chosen.value(0, 45);
    bench.show({alarm, lost, chosen}, 1, view);
    CReportCtrl *list = view->List();
    // The operator picks the third unit.
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (uint32_t(list->GetItemData(i)) == 13)
            list->SelectItem(i, false);
    // Passes the list's selection on to the device, which the next line reads back.
    view->OnSelectionChanged();
    EXPECT_EQ(bench.device()->GetSelectedUnit(), 13u);
    list->setFocus();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible() && list->isVisible(); }));

    const QImage shot = vqxc_test::picture_grab_screen("receiver_unit_list.png");
    ASSERT_FALSE(shot.isNull());
    // Looks the row up by serial, so the test does not rest on the list's sort order; -1 means not
    // listed.
    const auto row_of = [&](uint32_t serial) {
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (uint32_t(list->GetItemData(i)) == serial)
                return i;
        return -1;
    };
    const auto cell = [&](uint32_t serial, int column) {
        // The rectangle is relative to the viewport while the shot covers the screen, hence the
        // shift. The inset keeps the cell's edges out of the count.
        QRect r = list->GetSubItemRect(row_of(serial), column, 0);
        r.translate(list->viewport()->mapToGlobal(QPoint(0, 0)));
        return r.adjusted(3, 2, -3, -2);
    };
    const auto red = logger_picture_red;
    const auto white = logger_picture_white;
    const auto grey = logger_picture_grey;
    const auto selected = logger_picture_selected;
    const QRect alarm_cell = cell(11, 3);
    const int area = alarm_cell.width() * alarm_cell.height();
    // Without a minimum size, a collapsed column would make the share below meaningless.
    ASSERT_GT(area, 50);
    EXPECT_GT(vqxc_test::picture_count(shot, alarm_cell, red), area / 2);
    EXPECT_GT(vqxc_test::picture_count(shot, alarm_cell, white), 5);
    const QRect lost_cell = cell(12, 1);
    EXPECT_GT(vqxc_test::picture_count(shot, lost_cell, grey),
              lost_cell.width() * lost_cell.height() / 2);
    const QRect chosen_cell = cell(13, 2);
    EXPECT_GT(vqxc_test::picture_count(shot, chosen_cell, selected),
              chosen_cell.width() * chosen_cell.height() / 2);
    // Counter-check on the same column: a row that is not selected holds no pixel of the selection
    // colour.
    EXPECT_EQ(vqxc_test::picture_count(shot, cell(11, 2), selected), 0);
    // The alarm unit's image: its red body left of its name.
    QRect image = list->GetSubItemRect(row_of(11), 0, 0);
    image.translate(list->viewport()->mapToGlobal(QPoint(0, 0)));
    // Cuts the name cell to its left 22 pixels, where the image is drawn.
    image.setWidth(22);
    EXPECT_GT(vqxc_test::picture_count(shot, image, [](QColor c) {
                  return vqxc_test::picture_near(c, QColor(220, 40, 30), 20);
              }),
              20);
}

} // namespace
