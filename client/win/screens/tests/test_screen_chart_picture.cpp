// The chart and the wind rose as a screen shows them, on a real X display (Xvfb): a chart with
// one series and a wind rose side by side on a screen's plain background, grabbed into
// "screen_chart_picture.png" beside the test program and checked at chosen pixels (the series'
// colour, the rose's circle and arrow, the screen colour behind the rose). It runs only under
// the picture script (VQX_PICTURE_TEST); offscreen it is skipped. The rose's settings dialog is
// grabbed too ("screen_wind_dialog_picture.png"), opened by the rose on a rose that shows where
// the wind blows to.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <QWindow>

#include "controls/tests/graph_test_series.h"
#include "picture_support.h"
#include "screens/collective_wind_dialog.h"
#include "ui/message_box.h"
// after the message box ids it uses
#include "shown_dialog_look.h"
#include "screens/collective_graph.h"
#include "screens/collective_wind.h"
#include "screens/wind_rose.h"
#include "site/site.h"
#include "test_guards.h"
#include "screen_test_util.h"

TEST(ScreenChartPicture, ChartSeriesAndWindRose)
{
    if (!vqxc_test::picture_in_process()) GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    graph_test::time_zone tz{"UTC"};
    RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_GRAPH, [] { return std::make_unique<CCollectiveControlGraph>(); });
    RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_WIND, [] { return std::make_unique<CCollectiveControlWind>(); });

    // The screen: its background colour behind the controls.
    const QColor screen_colour(200, 220, 180);
    QWidget screen;
    screen.setGeometry(0, 0, 760, 340);
    screen.setAutoFillBackground(true);
    QPalette palette = screen.palette();
    palette.setColor(QPalette::Window, screen_colour);
    screen.setPalette(palette);

    CSite site;
    const CCollectiveControlType chart_record = screen_test_record(COLLECTIVE_CONTROL_TYPE_GRAPH, 0, 10, 10, 490, 330);
    auto chart_control = CreateCollectiveControl(&site, &screen, chart_record, false, false, "Ekran 1", &screen);
    ASSERT_TRUE(chart_control);
    CGraphCtrl *chart = static_cast<CCollectiveControlGraph *>(chart_control.get())->Chart();
    ASSERT_TRUE(chart);
    // The data in memory (the bare site has no cache): one history in green.
    graph_options opts;
    screen_test_green_history(*chart, opts);

    CCollectiveControlType wind_record = screen_test_record(COLLECTIVE_CONTROL_TYPE_WIND, 0, 510, 50, 750, 290);
    auto wind_control = CreateCollectiveControl(nullptr, &screen, wind_record, false, false, "Ekran 1", &screen);
    ASSERT_TRUE(wind_control);
    auto *rose = static_cast<CCollectiveControlWind *>(wind_control.get());
    rose->SetBackgroundColor(ScreenRgb(200, 220, 180));
    CCollectiveControlWind::reading_t reading;
    reading.read = true;
    reading.direction = 225;
    reading.value_text = "225°";
    reading.bare_text = "225";
    rose->ShowReading(reading);

    screen.show();
    ASSERT_TRUE(vqxc_test::picture_serve([&] {
        return screen.windowHandle() != nullptr && screen.windowHandle()->isExposed() && !chart->CachedPicture().isNull();
    }));
    const QImage shot = vqxc_test::picture_grab_screen("screen_chart_picture.png");
    ASSERT_FALSE(shot.isNull());

    // The series' green line at 02:00 (value 50.0 of 0-100).
    auto chart_at = [&](QPoint p) { return shot.pixelColor(chart->mapToGlobal(p)); };
    const graph_layout &L = chart->m_layout;
    ASSERT_GT(L.plot_width, 100);
    const int x = MulDiv(L.plot_width, 2 * 3600, 6 * 3600) + L.plot_left;
    const int y = L.plot_bottom - 500 * L.plot_height / 1000;
    bool green = false;
    for (int dy = -2; dy <= 2 && !green; ++dy)
        green = vqxc_test::picture_near(chart_at(QPoint(x + 3, y + dy)), QColor(0, 200, 0), 40);
    EXPECT_TRUE(green);

    // The rose: the screen colour in its corner, the black circle at its top, the red arrow on
    // its way to the south-west and the head there.
    QWidget *rose_window = wind_control->GetControlWindow();
    auto rose_at = [&](int px, int py) { return shot.pixelColor(rose_window->mapToGlobal(QPoint(px, py))); };
    const wind_rose_geometry_t g = WindRoseGeometry(0, 0, 240, 240, 225, true, false, true);
    EXPECT_TRUE(vqxc_test::picture_near(rose_at(8, 8), screen_colour));
    bool black = false;
    for (int dy = -1; dy <= 1 && !black; ++dy)
        black = vqxc_test::picture_near(rose_at(g.cx, g.circle.top + dy), QColor(0, 0, 0), 40);
    EXPECT_TRUE(black);
    const int mx = (g.cx + g.tail.x) / 2, my = (g.cy + g.tail.y) / 2;
    EXPECT_TRUE(vqxc_test::picture_near(rose_at(mx, my), QColor(255, 0, 0), 40));
    const int hx = (g.tip.x + g.corner1.x + g.corner2.x) / 3, hy = (g.tip.y + g.corner1.y + g.corner2.y) / 3;
    EXPECT_TRUE(vqxc_test::picture_near(rose_at(hx, hy), QColor(255, 0, 0), 40));
    screen.hide();
}

TEST(ScreenChartPicture, WindRoseSettingsDialog)
{
    if (!vqxc_test::picture_in_process()) GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_WIND, [] { return std::make_unique<CCollectiveControlWind>(); });
    QWidget screen;
    CCollectiveControlType r;
    r.control_type = COLLECTIVE_CONTROL_TYPE_WIND;
    r.SetDefaults();
    r.settings.show_inverted = 1;
    auto control = CreateCollectiveControl(nullptr, &screen, r, true, false, "Ekran 1", &screen);
    ASSERT_TRUE(control);

    // The radio button's indicator: its middle pixel is dark only when the button is chosen.
    QImage shot;
    QColor from_mark, to_mark, window;
    clientwin_test::scripted_dialogs scripted; // the look ends the dialog itself
    vqxc_test::shown_dialog_look look([&](vqxw::dialog &d) {
        shot = vqxc_test::picture_grab_screen("screen_wind_dialog_picture.png");
        if (shot.isNull()) return;
        auto mark = [&](unsigned id) {
            auto *button = d.Control<QAbstractButton>(id);
            QStyleOptionButton option;
            option.initFrom(button);
            const QRect box = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
            return shot.pixelColor(button->mapToGlobal(box.center()));
        };
        from_mark = mark(CDialogCollectiveWindConfig::IDC_FROM);
        to_mark = mark(CDialogCollectiveWindConfig::IDC_TO);
        window = shot.pixelColor(d.mapToGlobal(QPoint(d.width() - 4, d.height() / 2)));
    });
    control->Configure();
    ASSERT_TRUE(look.shown());
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(vqxc_test::picture_near(window, QApplication::palette().color(QPalette::Window), 12));
    EXPECT_LT(to_mark.lightness(), 120);
    EXPECT_GT(from_mark.lightness(), 200);
    // Cancelled by the look: the record as it was.
    EXPECT_EQ(control->Record().settings.show_inverted, 1);
}
