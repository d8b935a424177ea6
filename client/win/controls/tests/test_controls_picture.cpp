// The controls' picture test (and the map control over local tiles with a route, in
// "map_picture.png"): a dialog with value cells in their normal, alarm, inactive and
// disabled states, a blinking static, the status bar with a text, a progress and a scrolling
// pane, the docking bar docked left and the text progress bar at 33 %, and the graph pane's
// tool bar in a child frame, on a real X display
// (Xvfb), grabbed from the screen into "controls_picture.png" beside the test program, with
// chosen pixels checked.
//
// It runs only when started by the picture script (picture.sh through ctest), which sets
// VQX_PICTURE_TEST; in the ordinary offscreen run it is skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdlib>

#include <QAction>
#include <QMdiArea>
#include <QToolBar>

#include "controls/child_frame.h"
#include "controls/client_config.h"
#include "controls/color_controls.h"
#include "controls/dock_bar.h"
#include "controls/map_ctrl.h"
#include "controls/status_bar.h"
#include "controls/text_progress.h"
#include "controls/tool_bar_button_set.h"
#include "controls/value_cell.h"
#include "picture_support.h"
#include "ui/command_ids.h"
#include "vqx_test.h"

TEST(ControlsPicture, CellsStatusBarDockAndProgress) {
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();

    QMainWindow frame;
    frame.setGeometry(0, 0, 800, 500);
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    CStaticTextDisplay *cells[4];
    for (auto *&cell : cells) {
        cell = new CStaticTextDisplay;
        cell->setFixedSize(160, 28);
        cell->SetAlignment(1);
        cell->SetText(QStringLiteral("21.5 °C"));
        layout->addWidget(cell);
    }
    cells[1]->SetAlarm(true);
    cells[2]->SetEnabled(true, true);
    cells[3]->SetEnabled(false, false);
    auto *blink = new CColorStaticST;
    blink->setText(QStringLiteral("ALARM"));
    blink->setFixedSize(160, 24);
    blink->SetBlinkTextColors(0xFFFFFF, 0x000000);
    blink->SetBlinkBkColors(0x0000FF, 0xFFFFFF);
    blink->StartTextBlink(true, 2);
    blink->StartBkBlink(true, 2);
    layout->addWidget(blink);
    auto *bar = new CTextProgressCtrl;
    bar->setFixedSize(300, 22);
    bar->SetBarColor(0xFF0000);
    bar->SetBkColor(0xFFFFFF);
    bar->SetPos(33);
    layout->addWidget(bar);
    layout->addStretch();
    frame.setCentralWidget(central);

    auto *status = new XStatusBar(&frame);
    const unsigned ids[] = {1, 2, 3};
    ASSERT_TRUE(status->CreateBar(&frame, ids, 3, 1));
    frame.setStatusBar(status);
    status->GetPane(0).SetText(QStringLiteral("Gotowy"));
    status->GetPane(1).label()->setMinimumWidth(120);
    status->GetPane(1).SetStyle(PANE_MODE_PROGRESS | PANE_SMOOTH);
    status->GetPane(1).progress()->setValue(60);
    status->GetPane(2).label()->setMinimumWidth(160);
    status->GetPane(2).SetText(QStringLiteral("Komunikat przewijany"));
    status->GetPane(2).SetStyle(PANE_MODE_TEXT | PANE_SCROLL_H);

    auto *panel = new QLabel(QStringLiteral("Panel nawigacji"));
    panel->resize(150, 300);
    auto *dock = new CCoolDialogBar(QStringLiteral("Panel"));
    ASSERT_TRUE(dock->Create(&frame, panel));
    frame.show();

    ASSERT_TRUE(vqxc_test::picture_serve(
        [&] { return frame.windowHandle() != nullptr && frame.windowHandle()->isExposed(); }));
    const QImage shot = vqxc_test::picture_grab_screen("controls_picture.png");
    ASSERT_FALSE(shot.isNull());
    auto at = [&](QWidget *w, QPoint p) { return shot.pixelColor(w->mapToGlobal(p)); };

    // The normal cell: black background, yellow text somewhere in its middle row band.
    EXPECT_TRUE(vqxc_test::picture_near(at(cells[0], QPoint(3, 3)), QColor(0, 0, 0)));
    bool yellow = false;
    for (int x = 40; x < 120 && !yellow; x++)
        for (int y = 6; y < 22 && !yellow; y++)
            yellow = vqxc_test::picture_near(at(cells[0], QPoint(x, y)), QColor(255, 255, 0), 40);
    EXPECT_TRUE(yellow);
    // The alarm cell's red background; the disabled cell is one colour (no text).
    EXPECT_TRUE(vqxc_test::picture_near(at(cells[1], QPoint(3, 3)), QColor(255, 0, 0)));
    EXPECT_EQ(at(cells[3], QPoint(3, 3)), at(cells[3], QPoint(80, 14)));
    // The inactive cell is not black.
    EXPECT_FALSE(vqxc_test::picture_near(at(cells[2], QPoint(3, 3)), QColor(0, 0, 0)));
    // The progress bar split at a third: blue before, white after.
    EXPECT_TRUE(vqxc_test::picture_near(at(bar, QPoint(10, 3)), QColor(0, 0, 255)));
    EXPECT_TRUE(vqxc_test::picture_near(at(bar, QPoint(290, 3)), QColor(255, 255, 255)));
    // The dock stands at the left of the frame; the status bar animates its scrolling pane.
    EXPECT_EQ(frame.dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    EXPECT_LT(dock->mapTo(&frame, QPoint(0, 0)).x(), central->mapTo(&frame, QPoint(0, 0)).x());
    EXPECT_TRUE(status->AnimationRunning());
    frame.hide();
}

// The graph pane's tool bar in a child frame as the set builds it: each button shows its icon
// (the information button its blue disc, the zoom button its brown handle) beside its text.
TEST(ControlsPicture, GraphButtonSet) {
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();

    CClientConfig config;
    unsigned next = vqxw::ID_DYNAMIC_FIRST;
    CToolBarButtonSet set;
    QMainWindow window;
    window.setGeometry(0, 0, 1270, 360);
    auto *area = new QMdiArea;
    window.setCentralWidget(area);
    auto *child = new CChildFrame;
    ASSERT_TRUE(child->Create(new QWidget, area, QRect(0, 0, 1250, 300)));
    child->Commands().commands().on_range(vqxw::ID_DYNAMIC_FIRST, vqxw::ID_DYNAMIC_LAST, [](unsigned) { return true; });
    ASSERT_TRUE(set.Create(kGraphToolBarButtons, child, {[&] { return next++; }, [](unsigned) {}}, &config));
    set.UpdateButtons();
    window.show();
    ASSERT_TRUE(vqxc_test::picture_serve(
        [&] { return window.windowHandle() != nullptr && window.windowHandle()->isExposed() && set.ToolBar()->isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("graph_buttons_picture.png");
    ASSERT_FALSE(shot.isNull());
    const auto button = [&](const QString &text) -> QRect {
        for (QAction *a : set.ToolBar()->actions())
            if (a->text() == text) {
                QWidget *w = set.ToolBar()->widgetForAction(a);
                return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
            }
        return QRect();
    };
    const QRect info = button(QStringLiteral("Informacje"));
    const QRect zoom = button(QStringLiteral("Przybliż"));
    ASSERT_FALSE(info.isEmpty());
    ASSERT_FALSE(zoom.isEmpty());
    // All eleven buttons fit: none went to the bar's extension menu.
    EXPECT_FALSE(button(QStringLiteral("Drukuj")).isEmpty());
    EXPECT_TRUE(set.ToolBar()->widgetForAction(set.ToolBar()->actions().last())->isVisible());
    const auto dark = [](QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
    EXPECT_GT(vqxc_test::picture_count(shot, info, [](QColor c) { return vqxc_test::picture_near(c, QColor(30, 90, 200), 40); }), 60);
    EXPECT_GT(vqxc_test::picture_count(shot, zoom, [](QColor c) { return vqxc_test::picture_near(c, QColor(120, 70, 20), 40); }), 4);
    EXPECT_GT(vqxc_test::picture_count(shot, info, dark), 20); // its text
    // The bar is at the bottom of the frame, below its view.
    EXPECT_GT(info.top(), child->View()->mapToGlobal(QPoint(0, 0)).y());
    window.hide();
}

// The map control over tiles of its local folder (zoom 5, each tile of one colour) with a route
// and its two pins: the tiles where the map shows them, the blue route line between the pins,
// the green start pin standing on its position (its point at the anchor, its body above it).
TEST(ControlsPicture, MapTilesRouteAndPins) {
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();

    vqx_test::temp_dir data{"mappic-"};
    const std::string local = data.path().string() + "/map/local";
    const auto colour = [](int x, int y) { return QColor(x * 10, y * 10, 100); };
    for (int x = 15; x <= 20; ++x)
        for (int y = 8; y <= 13; ++y) {
            QImage tile(256, 256, QImage::Format_RGB32);
            tile.fill(colour(x, y));
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(local + "/5/" + std::to_string(x))));
            ASSERT_TRUE(tile.save(QString::fromStdString(CMapTileFetcher::TilePath(local, 5, x, y)), "PNG"));
        }
    CMapCtrl ctrl;
    ctrl.m_dataDir = data.path().string();
    ctrl.setGeometry(0, 0, 640, 420);
    ctrl.Create();
    ctrl.SetDownload(false);
    ctrl.SetCacheFolder(local);
    ctrl.SetZoom(5);
    ctrl.SetCenter({21.0, 52.0});
    const map_lonlat start{18.5, 53.0}, end{23.5, 51.0};
    {
        std::lock_guard<std::recursive_mutex> g(ctrl.DrawLock());
        map_polyline route;
        route.points = {start, {21.0, 52.5}, end};
        route.colour = kMapRouteColor;
        route.width = 2;
        ctrl.Polylines().push_back(route);
        ctrl.Markers().push_back({start, ctrl.m_iconIndex[kMapIconStart], 0, 20, 0, "start"});
        ctrl.Markers().push_back({end, ctrl.m_iconIndex[kMapIconEnd], 0, 20, 0, "end"});
    }
    ctrl.show();
    ASSERT_TRUE(vqxc_test::picture_serve(
        [&] { return ctrl.windowHandle() != nullptr && ctrl.windowHandle()->isExposed(); }));
    const QImage shot = vqxc_test::picture_grab_screen("map_picture.png");
    ASSERT_FALSE(shot.isNull());
    const auto at = [&](QPointF p) { return shot.pixelColor(ctrl.mapToGlobal(p.toPoint())); };

    // A tile pixel away from the route and the boxes: tile 17 of row 10 holds (21, 52) - 50 px.
    const QPointF middle = ctrl.ToWindow({21.0, 52.0});
    const QPoint tile = map_tile_of(ctrl.ToMap(middle + QPointF(0, 60)), 5);
    EXPECT_TRUE(vqxc_test::picture_near(at(middle + QPointF(0, 60)), colour(tile.x(), tile.y())));
    // The start pin: its body (8 px above its point, below the white dot) green, the tile just below the point.
    const QPointF pin = ctrl.ToWindow(start);
    const QPoint below = map_tile_of(ctrl.ToMap(pin + QPointF(0, 4)), 5);
    EXPECT_TRUE(vqxc_test::picture_near(at(pin + QPointF(0, -8)), QColor(0, 170, 0), 30)) << at(pin + QPointF(0, -8)).name().toStdString();
    EXPECT_TRUE(vqxc_test::picture_near(at(pin + QPointF(0, 4)), colour(below.x(), below.y())));
    // The end pin's body red; the route blue halfway along its first leg.
    EXPECT_TRUE(vqxc_test::picture_near(at(ctrl.ToWindow(end) + QPointF(0, -8)), QColor(220, 0, 0), 30));
    const QPointF leg = (ctrl.ToWindow(start) + ctrl.ToWindow({21.0, 52.5})) / 2.0;
    const QRect around(ctrl.mapToGlobal(leg.toPoint()) - QPoint(2, 2), QSize(5, 5));
    EXPECT_GT(vqxc_test::picture_count(shot, around, [](QColor c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; }), 0);
    ctrl.hide();
}
