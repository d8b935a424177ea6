// The active alarms window with 10,000 alarms: the list filled from an empty window (the rows'
// texts, colours and images made from the entries, the filter lists, the sort by the start) and
// refreshed after a poll changed the table (every row kept and written again), each beside a
// QTableView over a plain QStandardItemModel of the same cells and colours (a model filled and
// then given to the view, sorted by the model). Both then paint one page offscreen into an
// image, checked once not to be blank.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "alarmcond/active_alarms_list.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "alarmcond/view_active_alarms.h"
#include "controls/report_ctrl.h"
#include "site/site_documents.h"
#include "ui/strings.h"
#include "bench_qt_app.h"

namespace {

constexpr int kAaBenchRows = 10000;

QApplication &aa_bench_app() { return vqx_bench::offscreen_app({{"alarmcond", vqxw::alarmcond_strings()}}); }

// Alarm i: variable alarms of many names in every state, some deferred with a comment.
std::vector<vqx_alarm_active_rec_t> aa_bench_entries()
{
    std::vector<vqx_alarm_active_rec_t> entries(kAaBenchRows);
    for (int i = 0; i < kAaBenchRows; ++i) {
        vqx_alarm_active_rec_t &e = entries[static_cast<size_t>(i)];
        e = vqx_alarm_active_rec_t{};
        e.type = 1;
        e.id = static_cast<uint32_t>(100 + i);
        std::snprintf(e.name, sizeof e.name, "Alarm %d", (i * 7919) % 997);
        std::snprintf(e.source, sizeof e.source, "Hala%d/T%d", i % 13, i % 5);
        e.state = static_cast<uint8_t>(1 + i % 6);
        e.begin = 1700000000 + i * 30;
        e.end = e.state == 2 ? e.begin + 600 : 0;
        if (e.state == 3 || e.state == 5) {
            e.postpone_end = e.begin + 3600;
            std::strcpy(e.comment, "Sprawdzone");
            std::strcpy(e.user, "anna");
        }
        e.condition = 4;
        e.value = 25;
    }
    return entries;
}

struct aa_bench_view {
    CDocActiveAlarms doc;
    std::unique_ptr<CViewActiveAlarms> view;
    aa_bench_view()
    {
        view = std::make_unique<CViewActiveAlarms>(doc);
        view->resize(1000, 700);
        view->show();
        QApplication::processEvents();
        view->OnInitialUpdate();
    }
};

const QColor aa_bench_colors[] = {QColor(128, 128, 128), QColor(255, 0, 0), QColor(0, 128, 255)};

void aa_bench_fill(QStandardItemModel &model, const std::vector<active_alarm_line_t> &lines)
{
    model.clear();
    model.setColumnCount(AA_COLUMNS);
    model.setRowCount(static_cast<int>(lines.size()));
    for (size_t r = 0; r < lines.size(); ++r) {
        for (int c = 0; c < AA_COLUMNS; ++c) {
            auto *item = new QStandardItem(lines[r].cells[static_cast<size_t>(c)]);
            const int color = lines[r].colors[static_cast<size_t>(c)];
            if (color >= 0) item->setForeground(aa_bench_colors[color]);
            if (c == AA_COL_START) item->setData(static_cast<qlonglong>(lines[r].start), Qt::UserRole);
            model.setItem(static_cast<int>(r), c, item);
        }
    }
    model.setSortRole(Qt::UserRole);
    model.sort(AA_COL_START);
}

bool aa_bench_painted(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    widget->render(&image);
    int coloured = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 200) ++coloured;
    return coloured > 100;
}

void BM_active_alarms_fill(benchmark::State &state)
{
    aa_bench_app();
    aa_bench_view v;
    const std::vector<vqx_alarm_active_rec_t> entries = aa_bench_entries();
    for (auto _ : state) {
        state.PauseTiming();
        v.view->Rebuild({}, {});
        state.ResumeTiming();
        v.view->Rebuild(entries, {});
        benchmark::DoNotOptimize(v.view->List().GetItemCount());
    }
    if (v.view->List().GetItemCount() != kAaBenchRows || !aa_bench_painted(v.view.get()))
        state.SkipWithError("the window was not filled");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAaBenchRows);
}
BENCHMARK(BM_active_alarms_fill)->Unit(benchmark::kMillisecond);

void BM_active_alarms_refresh(benchmark::State &state)
{
    aa_bench_app();
    aa_bench_view v;
    std::vector<vqx_alarm_active_rec_t> entries = aa_bench_entries();
    v.view->Rebuild(entries, {});
    int round = 0;
    for (auto _ : state) {
        // A poll: one alarm ended.
        entries[static_cast<size_t>(round++ % kAaBenchRows)].state = 2;
        v.view->Rebuild(entries, {});
        benchmark::DoNotOptimize(v.view->List().GetItemCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAaBenchRows);
}
BENCHMARK(BM_active_alarms_refresh)->Unit(benchmark::kMillisecond);

void BM_active_alarms_fill_qt(benchmark::State &state)
{
    aa_bench_app();
    const std::vector<vqx_alarm_active_rec_t> entries = aa_bench_entries();
    QTableView view;
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();
    bool painted = true;
    for (auto _ : state) {
        // The same rows made from the entries, then a model filled and given to the view.
        CActiveAlarmsList list;
        const std::vector<active_alarm_line_t> lines = list.Build(entries, {});
        QStandardItemModel model;
        aa_bench_fill(model, lines);
        view.setModel(&model);
        benchmark::DoNotOptimize(model.rowCount());
        state.PauseTiming();
        painted = aa_bench_painted(&view);
        view.setModel(nullptr);
        state.ResumeTiming();
    }
    if (!painted) state.SkipWithError("the table was not painted");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAaBenchRows);
}
BENCHMARK(BM_active_alarms_fill_qt)->Unit(benchmark::kMillisecond);

} // namespace
