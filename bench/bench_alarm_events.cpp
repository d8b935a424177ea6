// The alarm events pane with 10,000 events: filling its list (the rows' texts made from the
// events, the filter lists), sorting by a column, a filter typed (the list filled again from
// the events that pass) and scrolling through every row a page at a time with each page
// painted, each beside the same step of a QTableView over a plain QStandardItemModel of the
// same cells (a model filled and then given to the view, sorted by the model, filtered by a
// QSortFilterProxyModel on the name column, scrolled and painted the same way). Both paint
// offscreen into an image, checked once not to be blank.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

#include <memory>
#include <string>
#include <vector>

#include "controls/report_ctrl.h"
#include "logdata/alarm_events.h"
#include "logdata/log_document.h"
#include "logdata/logdata_string_ids.h"
#include "logdata/view_alarm_events.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "bench_qt_app.h"

namespace {

constexpr int kAlevBenchRows = 10000;

QApplication &alev_bench_app() { return vqx_bench::offscreen_app({{"logdata", vqxw::logdata_strings()}}); }

// Event i: a few alarms of several sources switching on and off, descriptions to translate.
std::vector<log_alarm_event_t> alev_bench_events()
{
    std::vector<log_alarm_event_t> events(kAlevBenchRows);
    for (int i = 0; i < kAlevBenchRows; ++i) {
        log_alarm_event_t &e = events[static_cast<size_t>(i)];
        e.time = 1700000000 + i * 30;
        e.status = static_cast<uint8_t>(1 + i % 2);
        e.name = QStringLiteral("Alarm %1").arg((i * 7919) % 97);
        e.source = QStringLiteral("Hala %1/T%2").arg(i % 13).arg(i % 5);
        e.description = i % 2 == 0 ? QStringLiteral("T > 25: wlaczenie alarmu")
                                   : QStringLiteral("wylaczenie alarmu");
        e.user = i % 10 == 0 ? QStringLiteral("anna") : QString();
        e.id = static_cast<uint32_t>(10 + (i * 7919) % 97);
    }
    return events;
}

// A pane of a document without a database, its columns made by its initial update (whose
// read of nothing answers a box: scripted).
struct alev_bench_pane {
    CDocLogDataFDB doc;
    std::unique_ptr<CViewLogDataAlarmEvent> pane;
    alev_bench_pane()
    {
        pane = std::make_unique<CViewLogDataAlarmEvent>(doc);
        pane->resize(1000, 700);
        pane->show();
        QApplication::processEvents();
        vqxw::message_box_script boxes;
        pane->OnInitialUpdate();
    }
};

// The same cells as the pane shows them, in a plain model.
void alev_bench_fill(QStandardItemModel &model, const std::vector<log_alarm_event_t> &events)
{
    CAlarmEventList list;
    list.SetEvents(events);
    const std::vector<CAlarmEventList::row_t> rows = list.Rows();
    model.clear();
    model.setColumnCount(CAlarmEventList::kColumnCount);
    model.setRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        const int row = static_cast<int>(r);
        model.setItem(row, 0, new QStandardItem(QString::number(events[rows[r].event].time)));
        for (int c = 1; c < CAlarmEventList::kColumnCount; ++c)
            model.setItem(row, c, new QStandardItem(rows[r].texts[static_cast<size_t>(c)]));
    }
}

void BM_alarm_events_fill(benchmark::State &state)
{
    alev_bench_app();
    alev_bench_pane p;
    const std::vector<log_alarm_event_t> events = alev_bench_events();
    for (auto _ : state) {
        p.pane->ShowEvents(events);
        benchmark::DoNotOptimize(p.pane->List().GetItemCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAlevBenchRows);
}
BENCHMARK(BM_alarm_events_fill)->Unit(benchmark::kMillisecond);

void BM_alarm_events_fill_qt(benchmark::State &state)
{
    alev_bench_app();
    const std::vector<log_alarm_event_t> events = alev_bench_events();
    QTableView view;
    for (auto _ : state) {
        // A model filled, then given to the view (a view watching the fill is slower).
        QStandardItemModel model;
        alev_bench_fill(model, events);
        view.setModel(&model);
        benchmark::DoNotOptimize(model.rowCount());
        view.setModel(nullptr);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAlevBenchRows);
}
BENCHMARK(BM_alarm_events_fill_qt)->Unit(benchmark::kMillisecond);

void BM_alarm_events_sort(benchmark::State &state)
{
    alev_bench_app();
    alev_bench_pane p;
    p.pane->ShowEvents(alev_bench_events());
    int column = 1;
    for (auto _ : state) {
        p.pane->List().SortItems(column, true);
        column = column == 1 ? 3 : 1;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAlevBenchRows);
}
BENCHMARK(BM_alarm_events_sort)->Unit(benchmark::kMillisecond);

void BM_alarm_events_sort_qt(benchmark::State &state)
{
    alev_bench_app();
    QStandardItemModel model;
    alev_bench_fill(model, alev_bench_events());
    QTableView view;
    view.setModel(&model);
    int column = 1;
    for (auto _ : state) {
        model.sort(column, Qt::AscendingOrder);
        column = column == 1 ? 3 : 1;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAlevBenchRows);
}
BENCHMARK(BM_alarm_events_sort_qt)->Unit(benchmark::kMillisecond);

void BM_alarm_events_filter(benchmark::State &state)
{
    alev_bench_app();
    alev_bench_pane p;
    p.pane->ShowEvents(alev_bench_events());
    int k = 0;
    for (auto _ : state) {
        p.pane->TypeFilter(CAlarmEventList::kName, (k++ & 1) != 0 ? QStringLiteral("alarm 1") : QString());
        benchmark::DoNotOptimize(p.pane->List().GetItemCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAlevBenchRows);
}
BENCHMARK(BM_alarm_events_filter)->Unit(benchmark::kMillisecond);

void BM_alarm_events_filter_qt(benchmark::State &state)
{
    alev_bench_app();
    QStandardItemModel model;
    alev_bench_fill(model, alev_bench_events());
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterKeyColumn(1);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QTableView view;
    view.setModel(&proxy);
    int k = 0;
    for (auto _ : state) {
        proxy.setFilterFixedString((k++ & 1) != 0 ? QStringLiteral("alarm 1") : QString());
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAlevBenchRows);
}
BENCHMARK(BM_alarm_events_filter_qt)->Unit(benchmark::kMillisecond);

// Every row a page at a time: the scroll bar moved a page and the page painted.
template <class Bar>
int64_t alev_bench_scroll(QWidget *viewport, Bar *bar, int page, QImage &image)
{
    int64_t pages = 0;
    for (int v = bar->minimum(); v <= bar->maximum(); v += page) {
        bar->setValue(v);
        viewport->render(&image);
        ++pages;
    }
    return pages;
}

void BM_alarm_events_scroll(benchmark::State &state)
{
    alev_bench_app();
    alev_bench_pane p;
    p.pane->ShowEvents(alev_bench_events());
    CReportCtrl &list = p.pane->List();
    QImage image(list.viewport()->size(), QImage::Format_RGB32);
    if (!vqx_bench::painted_texts(list.viewport(), image)) {
        state.SkipWithError("the pane painted nothing");
        return;
    }
    const int page = std::max(1, list.PageRows());
    int64_t pages = 0;
    for (auto _ : state) pages += alev_bench_scroll(list.viewport(), list.verticalScrollBar(), page, image);
    state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAlevBenchRows);
}
BENCHMARK(BM_alarm_events_scroll)->Unit(benchmark::kMillisecond);

void BM_alarm_events_scroll_qt(benchmark::State &state)
{
    alev_bench_app();
    QStandardItemModel model;
    alev_bench_fill(model, alev_bench_events());
    QTableView view;
    view.setModel(&model);
    view.resize(1000, 560);
    view.show();
    QApplication::processEvents();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(16);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    if (!vqx_bench::painted_texts(view.viewport(), image)) {
        state.SkipWithError("the table view painted nothing");
        return;
    }
    const int page = std::max(1, view.verticalScrollBar()->pageStep());
    int64_t pages = 0;
    for (auto _ : state) pages += alev_bench_scroll(view.viewport(), view.verticalScrollBar(), page, image);
    state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAlevBenchRows);
}
BENCHMARK(BM_alarm_events_scroll_qt)->Unit(benchmark::kMillisecond);

} // namespace
