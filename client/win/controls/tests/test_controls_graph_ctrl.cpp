// The graph control's window offscreen: zooming the time axis in and out with the mouse, value
// axes scrolled and dragged, the scroll bar and the keys, the cursors of the mouse modes, the
// cross-hair and the cached picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QWheelEvent>

#include "controls/graph_ctrl.h"
#include "graph_test_series.h"
#include "vqx_test.h"

namespace {

constexpr int32_t kGctT0 = 1780272000; // 2026-06-01 00:00 UTC
constexpr int32_t kGctDay = 86400;

void gct_mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void gct_key(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

struct GraphCtrlWindow : ::testing::Test {
    graph_test::time_zone tz{"UTC"};
    graph_options opts;
    CGraphCtrl ctrl;
    GraphCtrlWindow()
    {
        ctrl.options_source = [this] { return opts; };
        ctrl.now_source = [] { return kGctT0 + kGctDay; };
        ctrl.m_infoLine = 0;
        ctrl.m_minMax = 0;
        std::vector<std::pair<int32_t, int32_t>> samples;
        for (int32_t t = 0; t <= kGctDay; t += 60) samples.push_back({kGctT0 + t, 200 + (t / 60) % 100});
        graph_test::add_history(ctrl, "s1", samples, 0x0000FF);
        graph_test::set_range(ctrl, kGctT0, kGctT0 + kGctDay, 0, 1000);
        ctrl.resize(800, 400);
        ctrl.show();
        ctrl.RecalcLayoutNow();
    }
    QPoint plot_centre() const
    {
        const graph_layout &L = ctrl.m_layout;
        return {(L.plot_left + L.plot_right) / 2, (L.plot_top + L.plot_bottom) / 2};
    }
    void click(QPoint at)
    {
        gct_mouse(&ctrl, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        gct_mouse(&ctrl, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        gct_mouse(&ctrl, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    QPoint over_axis() const
    {
        const CGraphAxis *a = ctrl.m_series.Axes().front();
        return {(a->label_left + a->label_right) / 2, (ctrl.m_layout.plot_top + ctrl.m_layout.plot_bottom) / 2};
    }
};

TEST_F(GraphCtrlWindow, ZoomInStopsAtOneSecond)
{
    ctrl.ToggleZoomIn();
    EXPECT_EQ(ctrl.m_tool, 1);
    int clicks = 0;
    int32_t last_span = ctrl.m_span;
    while (ctrl.m_fixedSpan != 1 && clicks < 200) {
        click(plot_centre());
        ++clicks;
        EXPECT_LT(ctrl.m_span, last_span);
        last_span = ctrl.m_span;
        // The view stays inside the data.
        EXPECT_GE(ctrl.m_viewStart, ctrl.m_dataStart);
        EXPECT_LE(ctrl.m_viewStart + ctrl.m_span, ctrl.m_dataEnd);
    }
    EXPECT_EQ(ctrl.m_fixedSpan, 1);
    EXPECT_EQ(ctrl.m_span, 1);
    EXPECT_EQ(ctrl.CursorId(), 423);
    EXPECT_EQ(ctrl.cursor().shape(), Qt::BitmapCursor);
    const int32_t start = ctrl.m_viewStart;
    click(plot_centre());
    EXPECT_EQ(ctrl.m_span, 1);
    EXPECT_EQ(ctrl.m_viewStart, start);
    // The clicked time stayed near the middle of the day.
    EXPECT_NEAR(ctrl.m_viewStart, kGctT0 + kGctDay / 2, 120);
}

TEST_F(GraphCtrlWindow, ZoomOutNeverPastTheData)
{
    ctrl.m_fixedSpan = 600;
    ctrl.m_viewStart = kGctT0 + 3600;
    ctrl.RecalcLayoutNow();
    ctrl.ToggleZoomOut();
    for (int i = 0; i < 30; ++i) {
        click(plot_centre());
        EXPECT_LE(ctrl.m_span, ctrl.m_dataEnd - ctrl.m_dataStart);
        EXPECT_GE(ctrl.m_viewStart, ctrl.m_dataStart);
        EXPECT_LE(ctrl.m_viewStart + ctrl.m_span, ctrl.m_dataEnd);
    }
    EXPECT_EQ(ctrl.m_span, kGctDay);
    EXPECT_EQ(ctrl.CursorId(), 424);
    // The zoom-out toggle again: back to the cross-hair.
    ctrl.ToggleZoomOut();
    EXPECT_EQ(ctrl.m_tool, 0);
}

TEST_F(GraphCtrlWindow, FixedStepZoomsAsAFixedSpan)
{
    ctrl.m_fixedStep = 3600;
    ctrl.RecalcLayoutNow();
    EXPECT_EQ(ctrl.m_windowKind, 2);
    const int32_t span = ctrl.m_span;
    ctrl.ToggleZoomIn();
    click(plot_centre());
    EXPECT_EQ(ctrl.m_fixedStep, 0);
    EXPECT_EQ(ctrl.m_fixedSpan, static_cast<int32_t>(static_cast<float>(span - 1) * 0.8f));
}

TEST_F(GraphCtrlWindow, ScrollBarAndKeys)
{
    ctrl.m_fixedSpan = 3600;
    ctrl.m_viewStart = kGctT0;
    ctrl.RecalcLayoutNow();
    QScrollBar *bar = ctrl.ScrollBar();
    EXPECT_EQ(bar->maximum(), kGctDay - 3600);
    EXPECT_EQ(bar->pageStep(), 3600);
    EXPECT_EQ(bar->value(), 0);
    const int32_t step = ctrl.m_tickStep;
    ASSERT_GT(step, 0);
    struct row {
        int key;
        int32_t start; // view start after the key, from the data start
    } rows[] = {
        {Qt::Key_Right, step},       {Qt::Key_Right, 2 * step}, {Qt::Key_Left, step},
        {Qt::Key_PageDown, step + 3600}, {Qt::Key_Home, 0},     {Qt::Key_PageUp, 0},
        {Qt::Key_End, kGctDay - 3600},   {Qt::Key_Right, kGctDay - 3600}, // at the maximum nothing
        {Qt::Key_PageDown, kGctDay - 3600},
    };
    for (const row &r : rows) {
        gct_key(&ctrl, r.key);
        EXPECT_EQ(ctrl.m_viewStart - kGctT0, r.start) << "key " << r.key;
        EXPECT_EQ(bar->value(), r.start) << "key " << r.key;
    }
    // The bar's own moves go through the chart.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(ctrl.m_viewStart, kGctT0);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(ctrl.m_viewStart, kGctT0 + 3600);
    // The wheel without a selected axis: a line left for a positive delta.
    QWheelEvent wheel(QPointF(plot_centre()), ctrl.mapToGlobal(QPointF(plot_centre())), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&ctrl, &wheel);
    EXPECT_EQ(ctrl.m_viewStart, kGctT0 + 3600 - step);
}

TEST_F(GraphCtrlWindow, RightEndAfterZoomShowsTheNewestData)
{
    ctrl.ToggleZoomIn();
    const graph_layout &L = ctrl.m_layout;
    click({L.plot_left + L.plot_width / 10, (L.plot_top + L.plot_bottom) / 2});
    click({L.plot_left + L.plot_width / 10, (L.plot_top + L.plot_bottom) / 2});
    ASSERT_LT(ctrl.m_viewStart + ctrl.m_span, ctrl.m_dataEnd);
    ctrl.OnHScroll(SB_RIGHT);
    EXPECT_EQ(ctrl.m_viewStart + ctrl.m_span, kGctT0 + kGctDay);
    EXPECT_EQ(ctrl.ScrollBar()->value(), ctrl.ScrollBar()->maximum());
    // And the newest sample is drawn at the plot's right edge.
    vqxw::recording_surface dc;
    ctrl.Draw(dc, ctrl.ChartRect(), false, 96);
    bool at_right = false;
    const std::string end = " " + std::to_string(ctrl.m_layout.plot_right) + " ";
    for (const std::string &c : dc.calls())
        if (c.rfind("line ", 0) == 0 && c.find(end) != std::string::npos) at_right = true;
    EXPECT_TRUE(at_right);
}

TEST_F(GraphCtrlWindow, ValueAxisScrollDragAndZoom)
{
    CGraphAxis *a = ctrl.m_series.Axes().front();
    // Up without a selected axis does nothing.
    gct_mouse(&ctrl, QEvent::MouseMove, plot_centre(), Qt::NoButton, Qt::NoButton);
    gct_key(&ctrl, Qt::Key_Up);
    EXPECT_EQ(a->view_min, 0);
    EXPECT_EQ(a->view_max, 1000);
    // Over the axis' column: selected, the drag mode.
    gct_mouse(&ctrl, QEvent::MouseMove, over_axis(), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(ctrl.m_selectedAxis, 0);
    EXPECT_EQ(ctrl.CursorId(), 425);
    gct_key(&ctrl, Qt::Key_Up);
    EXPECT_EQ(a->view_min, 100);
    EXPECT_EQ(a->view_max, 1100);
    EXPECT_EQ(a->auto_range, 0);
    EXPECT_EQ(a->shown_max, 1100);
    // Scrolled below the limit (-200.0): held there with its spread.
    for (int i = 0; i < 40; ++i) gct_key(&ctrl, Qt::Key_Down);
    EXPECT_EQ(a->view_min, a->limit_min);
    EXPECT_EQ(a->view_max - a->view_min, 1000);
    // Dragged: up by a tenth of the plot moves the range down by a tenth of its spread.
    a->view_min = 0;
    a->view_max = 1000;
    const QPoint from = over_axis();
    gct_mouse(&ctrl, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    const int dy = ctrl.m_layout.plot_height / 10;
    gct_mouse(&ctrl, QEvent::MouseMove, from - QPoint(0, dy), Qt::NoButton, Qt::LeftButton);
    const int32_t moved = static_cast<int32_t>(static_cast<float>(dy) * 1000.0f / static_cast<float>(ctrl.m_layout.plot_height));
    EXPECT_EQ(a->view_min, -moved);
    EXPECT_EQ(a->view_max, 1000 - moved);
    // Leaving the axis area stops the drag.
    gct_mouse(&ctrl, QEvent::MouseMove, plot_centre(), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(ctrl.m_selectedAxis, -1);
    const int32_t kept = a->view_min;
    gct_mouse(&ctrl, QEvent::MouseMove, plot_centre() - QPoint(0, dy), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(a->view_min, kept);
    gct_mouse(&ctrl, QEvent::MouseButtonRelease, plot_centre(), Qt::LeftButton, Qt::NoButton);
    // Zooming the axis in at its middle narrows it by 30 % around the pointer, out widens it.
    a->view_min = 0;
    a->view_max = 1000;
    ctrl.ToggleZoomIn();
    const graph_layout &L = ctrl.m_layout;
    const QPoint mid((a->label_left + a->label_right) / 2, L.plot_top + L.plot_height / 2);
    click(mid);
    EXPECT_EQ(ctrl.m_selectedAxis, 0);
    const int32_t spread = a->view_max - a->view_min;
    EXPECT_NEAR(spread, 700, 2);
    EXPECT_NEAR((a->view_min + a->view_max) / 2, 500, 2);
    ctrl.ToggleZoomOut();
    click(mid);
    EXPECT_NEAR(a->view_max - a->view_min, spread + static_cast<int32_t>(spread * 0.3), 2);
    // A click on the axis' column gives it the horizontal grid.
    EXPECT_EQ(a->grid, 1);
}

TEST_F(GraphCtrlWindow, CrossHairAndCachedPicture)
{
    opts.bk_color = 0x403020; // COLORREF: blue 0x40, green 0x30, red 0x20
    ctrl.Invalidate();
    QPixmap shot = ctrl.grab();
    ASSERT_FALSE(ctrl.CachedPicture().isNull());
    EXPECT_EQ(ctrl.m_dirty, 0);
    const graph_layout &L = ctrl.m_layout;
    // The background of "bk-color" inside the plot above the data.
    EXPECT_EQ(shot.toImage().pixel(L.plot_left + 5, L.plot_top + 3) & 0xFFFFFF, 0x203040u);
    // Into the plot with the cross-hair tool: it follows and is drawn over the cache.
    const QPoint at = plot_centre();
    gct_mouse(&ctrl, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    gct_mouse(&ctrl, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(ctrl.m_crossVisible, 1);
    EXPECT_EQ(ctrl.m_cursorX, at.x());
    EXPECT_EQ(ctrl.m_dirty, 0); // a cursor move repaints from the cache
    shot = ctrl.grab();
    // The dotted vertical line above the point.
    const QImage image = shot.toImage();
    int marked = 0;
    for (int y = L.plot_top + 2; y < at.y() - 8; ++y)
        if ((image.pixel(at.x(), y) & 0xFFFFFF) != 0x203040u) ++marked;
    EXPECT_GT(marked, (at.y() - 8 - L.plot_top) / 4);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&ctrl, &leave);
    EXPECT_EQ(ctrl.m_crossVisible, 0);
    gct_mouse(&ctrl, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(ctrl.m_crossVisible, 1);
    // Out of the plot: hidden.
    gct_mouse(&ctrl, QEvent::MouseMove, QPoint(L.plot_right + 5, at.y()), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(ctrl.m_crossVisible, 0);
    // A new foreground colour draws the picture again.
    opts.fg_color = 0x00FF00;
    ctrl.grab();
    EXPECT_EQ(ctrl.m_dirty, 1);
    ctrl.grab();
    EXPECT_EQ(ctrl.m_dirty, 0);
}

TEST_F(GraphCtrlWindow, PrintedToPdf)
{
    vqx_test::temp_dir dir{"graph-pdf-"};
    const std::string file = (dir.path() / "graph.pdf").string();
    CGraphSeries *s = ctrl.m_series.Series().front();
    vqxdb_value_set_int(250, &s->info, s->average);
    vqxdb_value_set_int(200, &s->info, s->minimum);
    vqxdb_value_set_int(299, &s->info, s->maximum);
    s->stats_valid = 1;
    ctrl.m_minMax = 1;
    ctrl.m_infoLine = 1;
    ctrl.m_header.text = "Hala produkcyjna";
    ctrl.user_source = [] { return std::string("operator"); };
    ctrl.BuildInfoText();
    {
        QPdfWriter pdf(QString::fromStdString(file));
        pdf.setResolution(600);
        QPainter painter(&pdf);
        vqxw::painter_surface dc(painter, pdf);
        ctrl.BeginPrinting(600);
        ctrl.Draw(dc, {0, 0, pdf.width(), pdf.height()}, true, 600);
        ctrl.EndPrinting();
    }
    EXPECT_EQ(ctrl.m_lineUnit, 4);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QString::fromStdString(file), QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) GTEST_SKIP() << "pdftotext is not installed";
    const std::string text = p.readAllStandardOutput().toStdString();
    EXPECT_NE(text.find("Zakres danych na wykresie: od "), std::string::npos) << text;
    EXPECT_NE(text.find("Min:20.0"), std::string::npos) << text;
    EXPECT_NE(text.find("Maks:29.9"), std::string::npos) << text;
    EXPECT_NE(text.find("Śr:25.0"), std::string::npos) << text;
    EXPECT_NE(text.find("Hala produkcyjna"), std::string::npos) << text;
    EXPECT_NE(text.find("Data i czas wydruku: "), std::string::npos) << text;
    EXPECT_NE(text.find("użytkownik: operator"), std::string::npos) << text;
}

TEST_F(GraphCtrlWindow, RightClickRunsTheMenu)
{
    std::vector<QString> texts;
    ctrl.menu_runner = [&](QMenu &menu, const QPoint &) -> unsigned {
        unsigned legend = 0;
        for (QAction *a : menu.actions()) {
            texts.push_back(a->text());
            if (a->text() == QStringLiteral("Legenda")) {
                EXPECT_TRUE(a->isChecked());
                legend = a->data().toUInt();
            }
        }
        return legend;
    };
    const QPoint at = plot_centre();
    gct_mouse(&ctrl, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(ctrl.m_legend, 0);
    EXPECT_EQ(ctrl.m_cursorX, at.x());
    ASSERT_EQ(texts.size(), 9u); // with the two separators
    EXPECT_EQ(texts[0], QStringLiteral("Celownik"));
    EXPECT_EQ(texts[6], QStringLiteral("Min/Max/Średnia"));
    EXPECT_EQ(texts[8], QStringLiteral("Dodaj komentarz"));
    // A chart of a synoptic screen has no context menu.
    texts.clear();
    ctrl.m_screenControl = 1;
    gct_mouse(&ctrl, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(texts.empty());
}

} // namespace
