/*
 * Checks the arithmetic of resizing a docked bar by its edge, then takes a real bar through a main
 * window: docked, resized, floated and docked again.
 */
#include <gtest/gtest.h>

#include <QMainWindow>

#include "controls/dock_bar.h"

TEST(CtlDockBar, EdgeResizeStaysWithinItsBounds) {
    struct Case {
        int old_size, delta, extent, size;
    };
    const Case cases[] = {{200, 50, 800, 250},  {200, -180, 800, 32}, {200, -500, 800, 32},
                          {200, 900, 800, 1000}, {40, 10, 0, 40},      {32, -1, 800, 32}};
    // Shrinking stops at 32: 200 - 180 would be 20. Growth is capped by the extent: 200 + 900 with
    // 800 available gives 1000, and an extent of 0 leaves 40 unchanged.
    for (const Case &c : cases)
        EXPECT_EQ(cool_bar_docked_size(c.old_size, c.delta, c.extent), c.size)
            << c.old_size << " " << c.delta;
}

TEST(CtlDockBar, PanelDocksLeftFloatsAndComesBack) {
    QMainWindow frame;
    frame.resize(800, 600);
    frame.setCentralWidget(new QWidget);
    auto *panel = new QWidget;
    panel->resize(150, 300);
    auto *bar = new CCoolDialogBar(QStringLiteral("Panel"));
    ASSERT_TRUE(bar->Create(&frame, panel));
    EXPECT_EQ(frame.dockWidgetArea(bar), Qt::LeftDockWidgetArea);
    EXPECT_EQ(bar->DockedWidth(), 150 + 6 + 3);
    EXPECT_TRUE(bar->features().testFlag(QDockWidget::DockWidgetClosable));
    EXPECT_TRUE(bar->features().testFlag(QDockWidget::DockWidgetFloatable));
    EXPECT_EQ(bar->allowedAreas(), Qt::AllDockWidgetAreas);
    EXPECT_EQ(bar->minimumSize(), QSize(32, 32));
    bar->ResizeByEdge(-1000);
    EXPECT_EQ(bar->DockedWidth(), 32);
    // The limited size is what the bar keeps, so this step starts from 32, not from a negative
    // width: 32 + 41 = 73.
    bar->ResizeByEdge(41);
    EXPECT_EQ(bar->DockedWidth(), 73);
    bar->ToggleDocking();
    EXPECT_TRUE(bar->isFloating());
    bar->ToggleDocking();
    EXPECT_FALSE(bar->isFloating());
    EXPECT_EQ(frame.dockWidgetArea(bar), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(bar->Create(&frame, nullptr));
}
