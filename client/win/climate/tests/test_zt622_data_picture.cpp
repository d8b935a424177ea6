// Picture of the ZT622 data view under Xvfb: a room temperature in the normal look (yellow on
// black), the room RH in alarm (white on red) and the battery cell of a level-21 controller
// disabled (the button face, no text).
#include <gtest/gtest.h>

#include <QApplication>

#include "climate/zt622_views.h"
#include "picture_support.h"
#include "records/zt622_layout.h"
#include "zt622_view_support.h"

namespace {

using Zt622DataPicture = vqxc_test::picture_in_process_test;

// The share of a cell's pixels that match.
double zt622p_share(const QImage &shot, QWidget *cell, const std::function<bool(QColor)> &match)
{
    const QRect r = vqxc_test::picture_global(cell).adjusted(2, 2, -2, -2);
    return r.isEmpty() ? 0 : double(vqxc_test::picture_count(shot, r, match)) / (r.width() * r.height());
}

} // namespace

TEST_F(Zt622DataPicture, NormalAlarmAndDisabledCells)
{
    zt622v_bench::registration factory;
    zt622v_bench bench("ZT622");
    auto *view = bench.open<CViewZT622Data>("CViewZT622Data");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(vqxc_test::picture_show_exposed(bench.area, QPoint(10, 10), QSize(1250, 820)));
    view->parentWidget()->showMaximized();
    zt622v_record r;
    r.u8(ZT622_D_LEVEL, 21).i16(ZT622_D_ROOM_T, 215).i16(ZT622_D_ROOM_RH, 905);
    r.i16(ZT622_D_OUTSIDE_T, 50).i16(ZT622_D_OUTSIDE_RH, 800).u8(ZT622_D_OUT_HEATER, 40);
    r.u64(ZT622_D_ALARM_BITS, 1ull << 0);
    bench.publish(view, r);
    const QImage shot = vqxc_test::picture_settled_grab("zt622_data_picture.png");
    ASSERT_FALSE(shot.isNull());

    const auto black = [](QColor c) { return vqxc_test::picture_near(c, QColor(0, 0, 0), 20); };
    const auto yellow = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 80; };
    const auto red = [](QColor c) { return vqxc_test::picture_near(c, QColor(255, 0, 0), 30); };
    const auto white = [](QColor c) { return c.red() > 220 && c.green() > 220 && c.blue() > 220; };
    const QColor face = QApplication::palette().color(QPalette::Button);
    const auto button_face = [face](QColor c) { return vqxc_test::picture_near(c, face, 12); };

    QWidget *normal = view->Cell(3321), *alarm = view->Cell(3320), *disabled = view->Cell(1162);
    ASSERT_TRUE(normal->isVisible() && alarm->isVisible() && disabled->isVisible());
    EXPECT_GT(zt622p_share(shot, normal, black), 0.5);
    EXPECT_GT(zt622p_share(shot, normal, yellow), 0.0);
    EXPECT_GT(zt622p_share(shot, alarm, red), 0.5);
    EXPECT_GT(zt622p_share(shot, alarm, white), 0.0);
    EXPECT_GT(zt622p_share(shot, disabled, button_face), 0.95);
}
