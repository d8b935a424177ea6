// The report list control with 100,000 rows of four columns: filling it, a natural-order sort by
// a text column, the text filter and the first paint, each beside the same step of a QTableView
// over a QStandardItemModel behind a QSortFilterProxyModel: its sort in natural order (a
// QCollator in numeric mode, as the control's order puts "device9" before "device10") and, for
// reference, in Qt's plain text order; its case-insensitive substring filter over all columns.
// Each sort iteration orders the rows by the other of two text columns than the iteration
// before, so every sort starts from rows in another order. The widgets paint offscreen into an
// image, checked once not to be blank.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <memory>
#include <string>

#include "controls/report_ctrl.h"
#include "bench_qt_app.h"

namespace {

constexpr int kReportBenchRows = 100000;

QApplication &report_bench_app() { return vqx_bench::offscreen_app(); }

// Row i's four texts: a time, a device name with a number (natural order matters), a value and
// a state.
std::string report_bench_text(int row, int column) {
    switch (column) {
    case 0: return "2026.12." + std::to_string(10 + row % 20) + " 12:" + std::to_string(row % 60);
    case 1: return "device" + std::to_string((row * 7919) % kReportBenchRows);
    case 2: return std::to_string(row % 1000) + ".5";
    default: return row % 3 == 0 ? "alarm" : "ok";
    }
}

void report_bench_fill(CReportCtrl &ctrl) {
    ctrl.SetRedraw(false);
    for (int c = 0; c < 4; ++c) {
        CReportModel::structSUBITEM def;
        def.title = "C" + std::to_string(c);
        def.width = 150;
        ctrl.DefineColumn(c, def);
        ctrl.ActivateColumn(c, c);
    }
    for (int r = 0; r < kReportBenchRows; ++r) {
        const int item = ctrl.AddItem(report_bench_text(r, 0).c_str());
        for (int c = 1; c < 4; ++c) ctrl.SetItemText(item, c, report_bench_text(r, c));
    }
    ctrl.SetRedraw(true);
}

void report_bench_fill(QStandardItemModel &model) {
    model.setColumnCount(4);
    model.setRowCount(kReportBenchRows);
    for (int r = 0; r < kReportBenchRows; ++r)
        for (int c = 0; c < 4; ++c)
            model.setItem(r, c, new QStandardItem(QString::fromStdString(report_bench_text(r, c))));
}

void BM_report_fill(benchmark::State &state) {
    report_bench_app();
    for (auto _ : state) {
        CReportCtrl ctrl;
        report_bench_fill(ctrl);
        benchmark::DoNotOptimize(ctrl.GetItemCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kReportBenchRows);
}
BENCHMARK(BM_report_fill)->Unit(benchmark::kMillisecond);

void BM_report_fill_qt(benchmark::State &state) {
    report_bench_app();
    for (auto _ : state) {
        QStandardItemModel model;
        report_bench_fill(model);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kReportBenchRows);
}
BENCHMARK(BM_report_fill_qt)->Unit(benchmark::kMillisecond);

void BM_report_sort(benchmark::State &state) {
    report_bench_app();
    CReportCtrl ctrl;
    report_bench_fill(ctrl);
    int column = 1;
    for (auto _ : state) {
        ctrl.SortItems(column, true);
        column = column == 1 ? 0 : 1;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kReportBenchRows);
}
BENCHMARK(BM_report_sort)->Unit(benchmark::kMillisecond);

// The proxy's order in natural order: digit runs compare as numbers.
class ReportBenchNaturalProxy : public QSortFilterProxyModel {
public:
    ReportBenchNaturalProxy() { collator_.setNumericMode(true); }

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override {
        return collator_.compare(left.data().toString(), right.data().toString()) < 0;
    }

private:
    QCollator collator_;
};

void report_bench_sort_qt(benchmark::State &state, QSortFilterProxyModel &proxy) {
    report_bench_app();
    QStandardItemModel model;
    report_bench_fill(model);
    proxy.setSourceModel(&model);
    int column = 1;
    for (auto _ : state) {
        proxy.sort(column, Qt::AscendingOrder);
        column = column == 1 ? 0 : 1;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kReportBenchRows);
}

void BM_report_sort_qt_natural(benchmark::State &state) {
    ReportBenchNaturalProxy proxy;
    report_bench_sort_qt(state, proxy);
}
BENCHMARK(BM_report_sort_qt_natural)->Unit(benchmark::kMillisecond);

void BM_report_sort_qt_plain(benchmark::State &state) {
    QSortFilterProxyModel proxy;
    report_bench_sort_qt(state, proxy);
}
BENCHMARK(BM_report_sort_qt_plain)->Unit(benchmark::kMillisecond);

void BM_report_filter(benchmark::State &state) {
    report_bench_app();
    CReportCtrl ctrl;
    report_bench_fill(ctrl);
    int k = 0;
    for (auto _ : state) {
        ctrl.FilterItems((k++ & 1) != 0 ? "DEVICE1" : "ALARM");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kReportBenchRows);
}
BENCHMARK(BM_report_filter)->Unit(benchmark::kMillisecond);

void BM_report_filter_qt(benchmark::State &state) {
    report_bench_app();
    QStandardItemModel model;
    report_bench_fill(model);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterKeyColumn(-1);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    int k = 0;
    for (auto _ : state) {
        proxy.setFilterFixedString((k++ & 1) != 0 ? QStringLiteral("DEVICE1") : QStringLiteral("ALARM"));
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kReportBenchRows);
}
BENCHMARK(BM_report_filter_qt)->Unit(benchmark::kMillisecond);

void BM_report_first_paint(benchmark::State &state) {
    report_bench_app();
    CReportCtrl ctrl;
    ctrl.resize(800, 600);
    report_bench_fill(ctrl);
    QImage image(800, 600, QImage::Format_RGB32);
    if (!vqx_bench::painted_texts(ctrl.viewport(), image)) {
        state.SkipWithError("the control painted nothing");
        return;
    }
    for (auto _ : state) {
        ctrl.viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_report_first_paint)->Unit(benchmark::kMillisecond);

void BM_report_first_paint_qt(benchmark::State &state) {
    report_bench_app();
    QStandardItemModel model;
    report_bench_fill(model);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QTableView view;
    view.setModel(&proxy);
    view.resize(800, 600);
    QImage image(800, 600, QImage::Format_RGB32);
    if (!vqx_bench::painted_texts(view.viewport(), image)) {
        state.SkipWithError("the table view painted nothing");
        return;
    }
    for (auto _ : state) {
        view.viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_report_first_paint_qt)->Unit(benchmark::kMillisecond);

} // namespace
