// The graph control's picture test: a chart with three series (two histories on one axis and a
// comment series) on a real X display (Xvfb), grabbed from the screen into "graph_picture.png"
// beside the test program, with the "bk-color" background and a series colour at a known sample
// checked. It runs only under the picture script (VQX_PICTURE_TEST); offscreen it is skipped.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QWindow>

#include "controls/graph_ctrl.h"
#include "graph_test_series.h"
#include "picture_support.h"

TEST(ControlsPicture, GraphControl) {
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    graph_test::time_zone tz{"UTC"};

    QMainWindow frame;
    frame.setGeometry(0, 0, 900, 520);
    auto *ctrl = new CGraphCtrl;
    graph_options opts;
    opts.bk_color = 0x402010; // COLORREF: red 0x10, green 0x20, blue 0x40
    ctrl->options_source = [&opts] { return opts; };
    const int32_t t0 = 1780272000;
    std::vector<std::pair<int32_t, int32_t>> flat, wave;
    for (int32_t t = 0; t <= 6 * 3600; t += 300) {
        flat.push_back({t0 + t, 500});
        wave.push_back({t0 + t, 200 + (t / 300) % 12 * 20});
    }
    graph_test::add_history(*ctrl, "hala/T1", flat, 0x0000FF);   // red
    graph_test::add_history(*ctrl, "hala/T2", wave, 0x00FF00);   // green
    graph_test::add_texts(*ctrl, "hala/komentarz", {{t0 + 3600, "otwarte drzwi"}, {t0 + 4 * 3600, "serwis"}}, 0x00FFFF);
    graph_test::set_range(*ctrl, t0, t0 + 6 * 3600, 0, 1000);
    ctrl->m_infoText = "Zakres danych na wykresie: od 2026.06.01 00:00:00 do 2026.06.01 06:00:00";
    frame.setCentralWidget(ctrl);
    frame.show();

    ASSERT_TRUE(vqxc_test::picture_serve(
        [&] { return frame.windowHandle() != nullptr && frame.windowHandle()->isExposed() && !ctrl->CachedPicture().isNull(); }));
    const QImage shot = vqxc_test::picture_grab_screen("graph_picture.png");
    ASSERT_FALSE(shot.isNull());
    auto at = [&](QPoint p) { return shot.pixelColor(ctrl->mapToGlobal(p)); };
    const graph_layout &L = ctrl->m_layout;
    ASSERT_GT(L.plot_width, 100);
    // The background of "bk-color" in the plot's lower part, away from lines and labels.
    const int y_flat = L.plot_bottom - 500 * L.plot_height / 1000;
    EXPECT_TRUE(vqxc_test::picture_near(at(QPoint(L.plot_left + 13, L.plot_bottom - 5)), QColor(0x10, 0x20, 0x40)));
    // The flat series' red line at its sample of 02:00 (value 50.0).
    const int x = MulDiv(L.plot_width, 2 * 3600, 6 * 3600) + L.plot_left;
    bool red = false;
    for (int dy = -2; dy <= 2 && !red; ++dy)
        red = vqxc_test::picture_near(at(QPoint(x + 3, y_flat + dy)), QColor(255, 0, 0), 40);
    EXPECT_TRUE(red);
    frame.hide();
}
