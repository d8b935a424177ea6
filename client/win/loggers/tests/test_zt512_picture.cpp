// Under Xvfb: the ZT512 logger list with a logger in alarm, one without contact and a selected
// one; the alarm cell drawn white on red, the cells of the logger without contact light grey,
// the selected row in the selection colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "controls/child_frame.h"
#include "controls/report_ctrl.h"
#include "logger_picture_support.h"
#include "picture_support.h"
#include "zt512_view_support.h"

namespace {

using zt512_test::logger;
using zt512_test::record_spec;

class Zt512ListPicture : public logger_picture_test {};

TEST_F(Zt512ListPicture, AlarmNoContactAndSelectedRows)
{
    zt512_test::view_bench bench;
    CViewZT512Data *view = logger_picture_view(bench, {1150, 420}, {1120, 360});
    ASSERT_NE(view, nullptr);

    vqxc_zt512_logger_t alarm = logger(11, "Chłodnia 1");
    alarm.alarm_t_hi = 1;
    alarm.temperature = 123;
    vqxc_zt512_logger_t lost = logger(12, "Chłodnia 2");
    lost.link_state = 0;
    vqxc_zt512_logger_t chosen = logger(13, "Magazyn");
    record_spec spec{{alarm, lost, chosen}};
    spec.now = 1800000000;
    for (auto &l : spec.loggers)
        l.last_contact = spec.now - 90;
    bench.device()->SetSelectedLogger(13);
    bench.show(spec, view);
    CReportCtrl *list = view->List();
    list->setFocus();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible() && list->isVisible(); }));

    const QImage shot = vqxc_test::picture_grab_screen("zt512_logger_list.png");
    ASSERT_FALSE(shot.isNull());
    // A cell's rectangle on the screen (a few pixels inside it).
    const auto cell = [&](int number, int logical) {
        const int item = view->FindRow(number);
        const int column = view->ColumnIndex(logical);
        QRect r = list->GetSubItemRect(item, column, 0);
        r.translate(list->viewport()->mapToGlobal(QPoint(0, 0)));
        return r.adjusted(3, 2, -3, -2);
    };
    const auto red = logger_picture_red;
    const auto white = logger_picture_white;
    const auto grey = logger_picture_grey;
    const auto selected = logger_picture_selected;
    const QRect alarm_cell = cell(11, ZT512_COL_TEMPERATURE);
    const int area = alarm_cell.width() * alarm_cell.height();
    ASSERT_GT(area, 50);
    EXPECT_GT(vqxc_test::picture_count(shot, alarm_cell, red), area / 2);
    EXPECT_GT(vqxc_test::picture_count(shot, alarm_cell, white), 5);
    const QRect lost_cell = cell(12, ZT512_COL_RECORDING);
    EXPECT_GT(vqxc_test::picture_count(shot, lost_cell, grey),
              lost_cell.width() * lost_cell.height() / 2);
    EXPECT_EQ(vqxc_test::picture_count(shot, lost_cell, red), 0);
    const QRect chosen_cell = cell(13, ZT512_COL_RECORDING);
    EXPECT_GT(vqxc_test::picture_count(shot, chosen_cell, selected),
              chosen_cell.width() * chosen_cell.height() / 2);
    // The other rows are not drawn selected.
    EXPECT_EQ(vqxc_test::picture_count(shot, cell(11, ZT512_COL_RECORDING), selected), 0);
}

} // namespace
