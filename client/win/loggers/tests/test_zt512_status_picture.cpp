// Under Xvfb: the ZT512 status tree with a humidity logger in humidity alarm: the group row with
// the logger's icon, the humidity value in red, the temperature value in the default colour.
#include <gtest/gtest.h>

#include "controls/child_frame.h"
#include "loggers/loggers_string_ids.h"
#include "logger_picture_support.h"
#include "picture_support.h"
#include "ui/strings.h"
#include "zt512_status_support.h"

namespace {

using zt512_test::logger;

class Zt512StatusPicture : public logger_picture_test {};

TEST_F(Zt512StatusPicture, RedAlarmValueAndLoggerIcon)
{
    zt512_test::status_bench bench;
    CViewZT512Status *view = logger_picture_view(bench, {900, 700}, {700, 650});
    ASSERT_NE(view, nullptr);

    vqxc_zt512_logger_t l = logger(21, "Chłodnia 1");
    l.has_humidity = 1;
    l.humidity = 912;
    l.alarm_rh_hi = 1;
    bench.show({{l}}, view);
    CDataReportCtrl *rc = view->Report();
    report_tree_node *group = view->FindGroup(21);
    ASSERT_NE(group, nullptr);
    report_tree_node *temperature = group->firstChild->nextSibling;
    report_tree_node *humidity = temperature->nextSibling;
    ASSERT_EQ(rc->Name(humidity), vqxw::load_string(vqxw::IDS_ZT512ST_HUMIDITY) + ':');
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible() && rc->isVisible(); }));

    const QImage shot = vqxc_test::picture_grab_screen("zt512_status_tree.png");
    ASSERT_FALSE(shot.isNull());
    const auto on_screen = [&](report_tree_node *row, int column, int part) {
        QRect r = rc->GetSubItemRect(row->item, column, part);
        r.translate(rc->viewport()->mapToGlobal(QPoint(0, 0)));
        return r;
    };
    const auto red = [](QColor c) { return vqxc_test::picture_near(c, QColor(255, 0, 0), 60); };
    EXPECT_GT(vqxc_test::picture_count(shot, on_screen(humidity, 1, 0), red), 5);
    EXPECT_EQ(vqxc_test::picture_count(shot, on_screen(temperature, 1, 0), red), 0);
    // The logger's icon in the group row: more than the background there.
    const QRect icon = on_screen(group, 0, 1);
    ASSERT_GT(icon.width() * icon.height(), 100);
    const auto not_white = [](QColor c) { return !vqxc_test::picture_near(c, QColor(255, 255, 255), 30); };
    EXPECT_GT(vqxc_test::picture_count(shot, icon, not_white), 20);
}

} // namespace
