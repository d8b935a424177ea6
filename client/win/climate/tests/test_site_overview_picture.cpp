// Picture of the ZT620A site overview under Xvfb: three controllers in columns, the first
// working, the second with its RH in alarm, the third without connection. The RH cells are
// yellow on black, white on red and the plain button face; each column starts at
// 80 + 32·k dialog units of the view's font.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>

#include "controls/child_frame.h"

#include "climate/zt620a_site_view.h"
#include "picture_support.h"
#include "site_overview_support.h"

namespace {

using SiteOverviewPicture = vqxc_test::picture_in_process_test;

bool sop_black(QColor c) { return c.red() < 40 && c.green() < 40 && c.blue() < 40; }
bool sop_yellow(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 80; }
bool sop_red(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

} // namespace

TEST_F(SiteOverviewPicture, ThreeColumnsNormalAlarmAndDisabled)
{
    using namespace site_overview_test;
    overview_bench b({{1, "ZT620A"}, {2, "ZT620A"}, {3, "ZT620A"}}, CViewZT620ASite::kViewClass,
                     Zt620ASiteSetTemplate, 700, 560);
    ASSERT_TRUE(vqxc_test::picture_show_exposed(b.area, QPoint(20, 20)));
    auto *first = b.open<CViewZT620ASite>();
    ASSERT_NE(first, nullptr);
    // The columns' controllers in the site list's order; their records by column.
    const int numbers[3] = {first->Column(0).device, first->Column(1).device,
                            first->Column(2).device};
    zt620a_data_t normal = zt620a_record();
    b.publish(numbers[0], normal);
    zt620a_data_t alarm = zt620a_record();
    alarm.state.alarms = 1; // RH
    b.publish(numbers[1], alarm);
    b.publish(numbers[2], normal, 8);
    vqxw::send_message(first, vqxw::WM_DATA_CHANGED);
    CViewZT620ASite *view = first;
    if (QWidget *frame = view->Frame())
        frame->resize(650, 520);
    QApplication::processEvents();
    const QImage shot = vqxc_test::picture_settled_grab("site_overview_zt620a.png");
    ASSERT_FALSE(shot.isNull());

    const vqxw::dialog_units &u = view->Units();
    for (int k = 0; k < 3; ++k) {
        CStaticTextDisplay *rh = view->Column(k).cells[ZT620A_SITE_RH];
        ASSERT_EQ(rh->geometry().left(), u.x(80 + 32 * k)) << k;
        const QRect cell = vqxc_test::picture_global(rh, rh->rect().adjusted(2, 2, -2, -2));
        const int area = cell.width() * cell.height();
        const int black = vqxc_test::picture_count(shot, cell, sop_black);
        const int red = vqxc_test::picture_count(shot, cell, sop_red);
        const int yellow = vqxc_test::picture_count(shot, cell, sop_yellow);
        const QColor face = QApplication::palette().color(QPalette::Button);
        const int plain = vqxc_test::picture_count(
            shot, cell, [face](QColor c) { return vqxc_test::picture_near(c, face); });
        switch (k) {
        case 0: // normal: yellow text on black
            EXPECT_GT(black, area / 2) << k;
            EXPECT_GT(yellow, 3) << k;
            break;
        case 1: // alarm: white text on red
            EXPECT_GT(red, area / 2) << k;
            EXPECT_EQ(yellow, 0) << k;
            break;
        default: // disabled: the button face alone
            EXPECT_EQ(plain, area) << k;
            break;
        }
    }
    // The label column lies before the first column: its row labels in dark text, no cell
    // colour there.
    CStaticTextDisplay *rh0 = view->Column(0).cells[ZT620A_SITE_RH];
    const QRect labels = vqxc_test::picture_global(view->Canvas(), QRect(0, rh0->y(), u.x(80), rh0->height()));
    EXPECT_EQ(vqxc_test::picture_count(shot, labels, sop_red), 0);
    EXPECT_GT(vqxc_test::picture_count(shot, labels, [](QColor c) { return vqxc_test::picture_dark(c); }), 5);
}
