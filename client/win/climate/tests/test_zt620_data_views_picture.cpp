// Picture of the ZT620A data view under Xvfb: a measurement in yellow on black, the air
// humidity in its alarm (white on red) and the absent pre-cooler's row blank on the button face.
#include <gtest/gtest.h>

#include "climate/zt620_data_views.h"
#include "controls/child_frame.h"
#include "picture_support.h"
#include "zt620_view_support.h"

namespace {

using Zt620DataViewPicture = vqxc_test::picture_in_process_test;

bool zt620p_yellow(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 80; }
bool zt620p_black(QColor c) { return c.red() < 40 && c.green() < 40 && c.blue() < 40; }
bool zt620p_red(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
bool zt620p_white(QColor c) { return c.red() > 220 && c.green() > 220 && c.blue() > 220; }

} // namespace

TEST_F(Zt620DataViewPicture, NormalAlarmAndDisabledCells)
{
    zt620_view_test::view_bench b;
    b.area.setGeometry(0, 0, 1000, 620);
    b.area.show();
    auto *view = b.open<CViewZT620AData>("CViewZT620AData", 1);
    ASSERT_NE(view, nullptr);
    zt620a_data_t d = zt620_view_test::a_record();
    d.state.alarms = 1;                          // air humidity
    d.state.count_a = 0x7F | 1u << 20 | 1u << 21; // pre-heater present, no pre-cooler
    b.show(1, d, view);
    view->Frame()->setGeometry(10, 10, 960, 580);
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible(); }));

    const QImage shot = vqxc_test::picture_grab_screen("zt620a_data_view.png");
    ASSERT_FALSE(shot.isNull());
    const auto count = [&](int id, bool (*pick)(QColor)) {
        return vqxc_test::picture_count(shot, vqxc_test::picture_global(view->Control(id)), pick);
    };
    // Dry bulb: yellow text on black.
    EXPECT_GT(count(1170, zt620p_yellow), 10);
    EXPECT_GT(count(1170, zt620p_black), 100);
    // Air humidity in alarm: white text on red.
    EXPECT_GT(count(1165, zt620p_red), 100);
    EXPECT_GT(count(1165, zt620p_white), 10);
    EXPECT_EQ(count(1165, zt620p_yellow), 0);
    // The pre-cooler's cells: neither text nor black, only the button face.
    for (int id : {1186, 1191}) {
        EXPECT_EQ(count(id, zt620p_yellow), 0) << id;
        EXPECT_EQ(count(id, zt620p_black), 0) << id;
    }
    // The automatic mode cell green, the pre-heater's level yellow.
    EXPECT_GT(count(1156, [](QColor c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; }), 5);
    EXPECT_GT(count(1188, zt620p_yellow), 5);
}
