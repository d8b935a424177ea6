// Pictures under Xvfb of the ZT620E's status view over a record: a measurement cell yellow on
// black, a set value of a manual loop disabled (the button face, no text), the automatic mode
// "A" green and a circuit that is off "OFF" red on black; and of the scheduler with a cycle of two
// steps, the running step's progress in its first column.
#include <gtest/gtest.h>

#include <cstring>

#include "climate/zt620e_scheduler.h"
#include "climate/zt620e_views.h"
#include "controls/report_ctrl.h"
#include "device/device_document.h"
#include "device/tests/device_test_support.h"
#include "picture_support.h"
#include "zt620e_view_support.h"
#include "site/site_documents.h"

namespace {

using Zt620EViewsPicture = vqxc_test::picture_in_process_test;

int z6p_count(const QImage &shot, QWidget *cell, bool (*match)(QColor))
{
    return vqxc_test::picture_count(shot, vqxc_test::picture_global(cell), match);
}

bool z6p_black(QColor c) { return c.red() < 20 && c.green() < 20 && c.blue() < 20; }
bool z6p_yellow(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 80; }
bool z6p_green(QColor c) { return c.red() < 80 && c.green() > 200 && c.blue() < 80; }
bool z6p_red(QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }

} // namespace

TEST_F(Zt620EViewsPicture, StatusCellsByState)
{
    zt620e_data_t d = zt620e_test::e_record();
    d.state.values30_31[0] = 215;  // T controlled
    d.state.bytes2_6[0] = 0x01;    // RH automatic, temperature manual
    d.state.bytes2_6[2] = 2;       // work
    d.state.values16_26[1] = 250;  // T set (disabled: manual)
    d.state.bytes7_28[11] = 0;     // compressor off
    zt620e_test::e_site bench(d);
    CDocDevice doc;
    ASSERT_TRUE(bench.open(doc));
    CViewZT620EDataStatus view(doc);
    view.OnInitialUpdate();
    ASSERT_TRUE(vqxc_test::picture_show_exposed(view, QPoint(20, 20), QSize(760, 520)));
    const QImage shot = vqxc_test::picture_settled_grab("zt620e_status_picture.png");
    ASSERT_FALSE(shot.isNull());

    QWidget *measured = view.Cell(1011), *manual_set = view.Cell(1014), *mode = view.Cell(1065),
            *off = view.Cell(1042);
    EXPECT_GT(z6p_count(shot, measured, z6p_black), measured->width() * measured->height() / 2);
    EXPECT_GT(z6p_count(shot, measured, z6p_yellow), 10);
    EXPECT_EQ(z6p_count(shot, manual_set, z6p_black), 0);
    EXPECT_EQ(z6p_count(shot, manual_set, z6p_yellow), 0);
    EXPECT_GT(z6p_count(shot, mode, z6p_green), 5);
    EXPECT_GT(z6p_count(shot, off, z6p_red), 5);
    EXPECT_GT(z6p_count(shot, off, z6p_black), off->width() * off->height() / 2);
}

TEST_F(Zt620EViewsPicture, SchedulerShowsTheRunningStep)
{
    CDocDevice doc;
    CViewZT620EScheduler view(doc);
    view.OnInitialUpdate();
    view.SetSteps({{1, QStringLiteral("/dane/ustawienia/a.set")}, {2, QStringLiteral("/dane/ustawienia/b.set")}});
    uint64_t now = 0;
    view.clock = [&] { return now; };
    view.sendStep = [](const QString &) { return true; };
    view.OnStart();
    view.OnCycleTimer();
    now = 5;
    view.OnCycleTimer();
    ASSERT_TRUE(vqxc_test::picture_show_exposed(view, QPoint(20, 20), QSize(600, 200)));
    const QImage shot = vqxc_test::picture_settled_grab("zt620e_scheduler_picture.png");
    ASSERT_FALSE(shot.isNull());
    CReportCtrl &report = view.GetReportCtrl();
    EXPECT_EQ(report.GetColumnWidth(0), CViewZT620EScheduler::kProgressWidth);
    EXPECT_EQ(report.GetItemText(report.GetItemFromRow(0), 0), "0:05 / 1:00");
    const auto dark_in = [&](int row) {
        const QRect cell = report.GetSubItemRect(report.GetItemFromRow(row), 0, 3);
        return vqxc_test::picture_count(shot, vqxc_test::picture_global(report.viewport(), cell),
                                        [](QColor c) { return vqxc_test::picture_dark(c); });
    };
    EXPECT_GT(dark_in(0), 10); // the running step's progress
    EXPECT_EQ(dark_in(1), 0);  // the next step's cell is empty
    view.OnStop();
}
