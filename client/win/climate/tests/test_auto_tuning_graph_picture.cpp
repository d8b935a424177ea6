// The self-tuning chart's picture test: a run with an output step and the identified model on a
// real X display (Xvfb), grabbed from the screen into "auto_tuning_graph_picture.png" beside the
// test program. It checks the black background, the measurement's, the output's and the model's
// colours where their values put them, the white time axis, and the crosshair drawn over the
// cached picture at the mouse. It runs only under the picture script (VQX_PICTURE_TEST).
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMouseEvent>
#include <QWindow>
#include <cmath>

#include "climate/auto_tuning_graph.h"
#include "picture_support.h"

namespace {

// Whether a colour lies within rows y - 2 .. y + 2 of a column of the shot.
bool shot_has_colour(const QImage &shot, QPoint at, const QColor &want) {
    for (int dy = -2; dy <= 2; ++dy)
        if (vqxc_test::picture_near(shot.pixelColor(at + QPoint(0, dy)), want, 30)) return true;
    return false;
}

} // namespace

TEST(ClimateAutoTuningGraphPicture, RunWithModelAndCrosshair) {
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();

    QMainWindow frame;
    frame.setGeometry(0, 0, 700, 440);
    auto *graph = new CAutoTuningGraph;
    frame.setCentralWidget(graph);
    graph->SetChannelCaption(0, QStringLiteral("Temperatura"), QStringLiteral("°C"));
    graph->SetChannelCaption(1, QStringLiteral("Wyjście"), QStringLiteral("%"));
    graph->SetChannelCaption(2, QStringLiteral("Model 2"), QString());
    graph->Clear();
    graph->ShowModelLegend(0);
    ASSERT_EQ(graph->Start(10), 1);
    // 30 samples settled at 21, then the output steps from 20 % to 60 % and the measurement
    // follows a first-order answer with 20 s of dead time and 60 s of time constant.
    for (int i = 0; i < 30; ++i) {
        graph->SetMeasuredValue(21.0f);
        graph->SetOutputValue(20.0f);
        graph->OnTimer();
    }
    const unsigned step = graph->MarkStep();
    auto response = [](int seconds) {
        return seconds <= 20 ? 21.0f : 21.0f + 6.0f * (1.0f - std::exp(-(seconds - 20) / 60.0f));
    };
    for (int i = 1; i <= 60; ++i) {
        graph->SetMeasuredValue(response(10 * i));
        graph->SetOutputValue(60.0f);
        graph->OnTimer();
    }
    graph->StopTimer();
    graph->ShowModelLegend(1);
    // The model, slightly off the recorded curve so that both show: a longer time constant.
    graph->ShowModel(2, 0.15f, 120.0f, 0.0f, 20.0f, 21.0f, 27.0f);
    frame.show();
    ASSERT_TRUE(vqxc_test::picture_serve([&] {
        return frame.windowHandle() != nullptr && frame.windowHandle()->isExposed() &&
               !graph->CachedPicture().isNull() && !graph->IsDirty();
    }));

    // The mouse over the plot: the crosshair comes over the cached picture.
    const QPoint cursor(graph->width() / 2, graph->height() / 2);
    QMouseEvent move(QEvent::MouseMove, QPointF(cursor), QPointF(graph->mapToGlobal(cursor)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(graph, &move);
    EXPECT_TRUE(graph->MouseInside());
    EXPECT_FALSE(graph->IsDirty());

    const QImage shot = vqxc_test::picture_grab_screen("auto_tuning_graph_picture.png");
    ASSERT_FALSE(shot.isNull());
    const QRect client = graph->rect();
    auto at = [&](double x, int y) { return graph->mapToGlobal(QPoint(static_cast<int>(x), y)); };
    // The black background in the empty part of the plot (records 90..179: the view has scrolled by 90).
    ASSERT_EQ(graph->GetFirst(), 90u);
    EXPECT_TRUE(vqxc_test::picture_near(shot.pixelColor(at(graph->RecordX(client, 130), client.height() / 3)),
                                        QColor(0, 0, 0)));
    // The measurement settled before the step, the output after it.
    EXPECT_TRUE(shot_has_colour(shot, at(graph->RecordX(client, step - 10), graph->ValueY(client, 0, 21.0f)),
                                CAutoTuningGraphModel::channel_colours[0]));
    EXPECT_TRUE(shot_has_colour(shot, at(graph->RecordX(client, step + 40), graph->ValueY(client, 1, 60.0f)),
                                CAutoTuningGraphModel::channel_colours[1]));
    // Record step + k holds the (k + 1)th sample after the step; the model's time there is k periods.
    // 140 s after the step the model (120 s) lies below the measurement (60 s).
    const int i = static_cast<int>(step) + 14;
    const float model = 21.0f + 6.0f * (1.0f - std::exp(-120.0f / 120.0f));
    EXPECT_TRUE(shot_has_colour(shot, at(graph->RecordX(client, i), graph->ValueY(client, 2, model)),
                                CAutoTuningGraphModel::channel_colours[2]));
    EXPECT_TRUE(shot_has_colour(shot, at(graph->RecordX(client, i), graph->ValueY(client, 0, response(150))),
                                CAutoTuningGraphModel::channel_colours[0]));
    // The white time axis.
    EXPECT_TRUE(vqxc_test::picture_near(shot.pixelColor(at(client.width() - 30, client.height() - 45)),
                                        QColor(255, 255, 255)));
    // The crosshair's dotted line in the measurement's colour on the cursor's row, left of it.
    const QImage row = shot.copy(QRect(at(graph->RecordX(client, 120), cursor.y()), QSize(60, 1)));
    EXPECT_GT(vqxc_test::picture_count(row, row.rect(), [](QColor c) {
                  return vqxc_test::picture_near(c, CAutoTuningGraphModel::channel_colours[0], 30);
              }),
              10);
    frame.hide();
}
