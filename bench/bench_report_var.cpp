// The variable report's merged grid of 10 series of 100,000 samples each: building the grid
// (the cells of 100,000 rows of 11 columns, timed and reported, no comparison), and scrolling
// through all its rows page by page in the report control's virtual mode, whose texts come from
// the cells as the report view gives them, beside a QTableView over a plain model holding the
// same texts. Each page is painted offscreen into an image; the first page of each is checked
// once not to be blank.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_qt_app.h"
#include "controls/report_ctrl.h"
#include "db/infostr.h"
#include "logdata/report_grid.h"
#include "logdata/view_report_var.h"

namespace {

constexpr int kRvarBenchSeries = 10;
constexpr int kRvarBenchSamples = 100000;
constexpr uint32_t kRvarBenchStart = 1700000000;
constexpr const char *kRvarBenchInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
constexpr int kRvarBenchWidth = 1000;
constexpr int kRvarBenchHeight = 800;

// Ten series sampled each minute at the same instants, each its own ramp of values.
std::vector<ReportSeriesCursor> rvar_bench_cursors()
{
    std::vector<ReportSeriesCursor> out(kRvarBenchSeries);
    for (int s = 0; s < kRvarBenchSeries; ++s) {
        ReportSeriesCursor &c = out[static_cast<size_t>(s)];
        c.table_type = 2;
        c.table_found = true;
        vqxdb_info_parse(&c.info, kRvarBenchInfo);
        c.unit = c.display_unit = 1;
        c.title = "Zaklad/seria" + std::to_string(s);
        c.records.reserve(kRvarBenchSamples);
        for (int k = 0; k < kRvarBenchSamples; ++k) {
            std::vector<uint8_t> r(4 + VQXDB_VALUE_SIZE, 0);
            const uint32_t t = kRvarBenchStart + static_cast<uint32_t>(k) * 60;
            const int16_t v = static_cast<int16_t>((k * 7 + s * 31) % 2000 - 500);
            std::memcpy(r.data(), &t, 4);
            std::memcpy(r.data() + 4, &v, 2);
            c.records.push_back(std::move(r));
        }
        c.Start();
    }
    return out;
}

struct rvar_bench_grid {
    report_cells_t cells;
    uint32_t rows = 0;
    ~rvar_bench_grid() { FreeReportCells(cells); }
};

bool rvar_bench_build(rvar_bench_grid &grid)
{
    std::vector<ReportSeriesCursor> cursors = rvar_bench_cursors();
    ReportAlignOptions opts;
    report_grid_result result;
    if (BuildReportGridRows(cursors, grid.cells, opts, static_cast<int32_t>(kRvarBenchStart),
                            static_cast<int32_t>(kRvarBenchStart + 60u * kRvarBenchSamples), true, nullptr,
                            &result) != 0)
        return false;
    grid.rows = result.rows;
    return grid.rows == kRvarBenchSamples;
}

const rvar_bench_grid &rvar_bench_shared()
{
    static rvar_bench_grid grid;
    static const bool built = rvar_bench_build(grid);
    (void)built;
    return grid;
}

// The application and the shared grid of a scrolling benchmark; null, the benchmark skipped,
// when the grid was not built.
const rvar_bench_grid *rvar_bench_ready(benchmark::State &state)
{
    vqx_bench::offscreen_app();
    const rvar_bench_grid &grid = rvar_bench_shared();
    if (grid.rows != 0) return &grid;
    state.SkipWithError("the grid was not built");
    return nullptr;
}

// A cell's text: row r, column c (0 the time) of the grid.
std::string rvar_bench_text(const rvar_bench_grid &grid, size_t r, size_t c)
{
    const size_t i = r * (kRvarBenchSeries + 1) + c;
    return ReportCellDisplayText(i < grid.cells.size() ? grid.cells[i] : nullptr);
}

// Every page of the table shown in turn by its scroll bar, each iteration of the state.
void rvar_bench_scroll(benchmark::State &state, QAbstractScrollArea &area, int page, QImage &image, uint32_t rows)
{
    QScrollBar *bar = area.verticalScrollBar();
    int64_t pages = 0;
    for (auto _ : state) {
        for (int first = 0; first <= bar->maximum(); first += page) {
            bar->setValue(first);
            area.viewport()->render(&image);
            ++pages;
        }
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * rows);
}

void BM_report_var_build(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<rvar_bench_grid>();
        std::vector<ReportSeriesCursor> cursors = rvar_bench_cursors();
        ReportAlignOptions opts;
        report_grid_result result;
        state.ResumeTiming();
        const int32_t rc = BuildReportGridRows(cursors, grid->cells, opts, static_cast<int32_t>(kRvarBenchStart),
                                               static_cast<int32_t>(kRvarBenchStart + 60u * kRvarBenchSamples),
                                               true, nullptr, &result);
        state.PauseTiming();
        if (rc != 0 || result.rows != kRvarBenchSamples) {
            state.SkipWithError("the grid was not built");
            return;
        }
        grid.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRvarBenchSeries * kRvarBenchSamples);
}
BENCHMARK(BM_report_var_build)->Unit(benchmark::kMillisecond)->Iterations(3);

// The virtual table: the control holds the row count only and asks for each shown cell.
void BM_report_var_scroll_virtual(benchmark::State &state)
{
    const rvar_bench_grid *shared = rvar_bench_ready(state);
    if (shared == nullptr) return;
    const rvar_bench_grid &grid = *shared;
    const size_t columns = kRvarBenchSeries + 1;
    CReportCtrl ctrl(nullptr, CViewLogDataReportVar::kReportStyle | RCS_HGRID | RCS_VGRID);
    ctrl.resize(kRvarBenchWidth, kRvarBenchHeight);
    ctrl.SetParent([&grid](CReportModel::notification &n) -> intptr_t {
        if (n.code != RCN_GETDISPINFO || n.info == nullptr || n.subItem < 0) return 0;
        n.info->text = rvar_bench_text(grid, static_cast<size_t>(n.item), static_cast<size_t>(n.subItem));
        return 1;
    });
    for (size_t c = 0; c < columns; ++c) {
        CReportModel::structSUBITEM def;
        def.title = c == 0 ? "Czas i data" : "seria" + std::to_string(c - 1);
        def.width = c == 0 ? 130 : 80;
        ctrl.DefineColumn(static_cast<int>(c), def);
        ctrl.ActivateColumn(static_cast<int>(c), static_cast<int>(c));
    }
    ctrl.SetItemCount(static_cast<int>(grid.rows));
    QImage image(ctrl.viewport()->size(), QImage::Format_RGB32);
    if (!vqx_bench::painted_texts(ctrl.viewport(), image)) {
        state.SkipWithError("the control painted nothing");
        return;
    }
    rvar_bench_scroll(state, ctrl, std::max(1, ctrl.PageRows()), image, grid.rows);
}
BENCHMARK(BM_report_var_scroll_virtual)->Unit(benchmark::kMillisecond)->Iterations(2);

// The reference: a QTableView over a QStandardItemModel of the same texts.
void BM_report_var_scroll_qt(benchmark::State &state)
{
    const rvar_bench_grid *shared = rvar_bench_ready(state);
    if (shared == nullptr) return;
    const rvar_bench_grid &grid = *shared;
    const size_t columns = kRvarBenchSeries + 1;
    QStandardItemModel model(static_cast<int>(grid.rows), static_cast<int>(columns));
    for (uint32_t r = 0; r < grid.rows; ++r)
        for (size_t c = 0; c < columns; ++c)
            model.setItem(static_cast<int>(r), static_cast<int>(c),
                          new QStandardItem(QString::fromStdString(rvar_bench_text(grid, r, c))));
    QTableView view;
    view.setModel(&model);
    view.resize(kRvarBenchWidth, kRvarBenchHeight);
    view.horizontalHeader()->setDefaultSectionSize(80);
    view.setColumnWidth(0, 130);
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    if (!vqx_bench::painted_texts(view.viewport(), image)) {
        state.SkipWithError("the table view painted nothing");
        return;
    }
    rvar_bench_scroll(state, view, std::max(1, view.verticalScrollBar()->pageStep()), image, grid.rows);
}
BENCHMARK(BM_report_var_scroll_qt)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
