// Loading a history series of 1,000,000 records from a data file into the logged-data viewer's
// series (CGraphSeriesList, LoadSeriesData: one read of the whole window) and computing its
// statistics (minimum, maximum, average, mean kinetic temperature), the way a graph or report
// of the whole table starts. The file is written once by the database layer (a temperature a
// minute, about 23 months, some invalid readings). Besides the whole time, the share of it
// spent in the database layer's read of the table (timed at the backend's table read) is
// reported: read_ms, stats_ms and read_share_% per load. No reference to beat: the read is the
// database's, the rest is the series' own list and statistics.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/list.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/logdata_host.h"
#include "logdata/series_list.h"

namespace {

constexpr int kSeriesBenchRecords = 1000000;
constexpr int32_t kSeriesBenchT0 = 1700000000;
constexpr const char *kSeriesBenchInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

using series_bench_clock = std::chrono::steady_clock;

// The data file, written at first use and removed at exit.
struct series_bench_file {
    std::string dir;
    std::string path;
    bool ok = false;
    series_bench_file()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vqxseriesXXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) return;
        dir = tmpl;
        path = dir + "/series.fdb";
        vqxdb_global_init();
        vqxdb_t db;
        vqxdb_init(&db);
        vqxdb_open_options_t options;
        vqxdb_open_options_init(&options);
        if (vqxdb_open(&db, ("fdb:" + path).c_str(), 0, &options, VQXDB_OPEN_KEEP_PERIODS) != 0) return;
        bool written = vqxdb_lock(&db, true) == 0;
        vqxdb_table_t *t = nullptr;
        written = written && vqxdb_table_open(&db, &t, VQXDB_TYPE_DATA, "bench/temp", kSeriesBenchInfo) == 0;
        for (int first = 0; written && first < kSeriesBenchRecords; first += 10000) {
            list_t chunk;
            list_init(&chunk, true);
            for (int i = first; i < first + 10000 && i < kSeriesBenchRecords; ++i) {
                auto *r = static_cast<uint8_t *>(std::calloc(1, 9));
                const int32_t time = kSeriesBenchT0 + i * 60;
                // 18.0-26.0 °C in tenths, every 997th reading invalid.
                const int16_t v = i % 997 == 0 ? int16_t(0x7fff) : int16_t(180 + (i * 7) % 81);
                std::memcpy(r, &time, 4);
                std::memcpy(r + 4, &v, 2);
                list_append(&chunk, r);
            }
            written = vqxdb_table_append_list_raw(&db, t, &chunk, nullptr) == 0;
            list_destroy(&chunk);
        }
        vqxdb_unlock(&db);
        ok = vqxdb_close(&db) == 0 && written;
    }
    ~series_bench_file()
    {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

series_bench_file &series_bench_data()
{
    static series_bench_file file;
    return file;
}

// The time spent in the backend's table read, through a copy of the handle's operations.
struct series_bench_read_timer {
    static inline const vqxdb_ops_t *backend = nullptr;
    static inline series_bench_clock::duration spent{};
    static int timed(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to, list_t *out, list_t *days)
    {
        const auto start = series_bench_clock::now();
        const int rc = backend->table_read(db, table, from, to, out, days);
        spent += series_bench_clock::now() - start;
        return rc;
    }
};

double series_bench_ms(series_bench_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_series_load_1m(benchmark::State &state)
{
    series_bench_file &file = series_bench_data();
    if (!file.ok) {
        state.SkipWithError("the data file could not be written");
        return;
    }
    vqxdb_t db;
    vqxdb_init(&db);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    if (vqxdb_open(&db, ("fdb:" + file.path).c_str(), 0, &options, VQXDB_OPEN_KEEP_PERIODS) != 0) {
        state.SkipWithError("the data file does not open");
        return;
    }
    series_bench_read_timer::backend = db.ops;
    vqxdb_ops_t timed = *db.ops;
    timed.table_read = &series_bench_read_timer::timed;
    db.ops = &timed;
    const series_mkt_t mkt = LogDataMktParameters(nullptr);
    const int32_t last = kSeriesBenchT0 + (kSeriesBenchRecords - 1) * 60;
    double read_ms = 0, stats_ms = 0, total_ms = 0;
    int64_t loads = 0;
    for (auto _ : state) {
        series_bench_read_timer::spent = {};
        const auto start = series_bench_clock::now();
        CGraphSeriesList list;
        CGraphSeries *s = list.AddSeries(nullptr, &db, "bench/temp", VQXDB_TYPE_DATA, false, 0, 0);
        if (s == nullptr || LoadSeriesData(nullptr, &db, &list, kSeriesBenchT0, last, nullptr, nullptr) != 1 ||
            s->data == nullptr || list_count(s->data) != static_cast<size_t>(kSeriesBenchRecords)) {
            state.SkipWithError("the series did not load");
            break;
        }
        const auto loaded = series_bench_clock::now();
        s->stats_valid = CalcSeriesStatistics(&mkt, s->data, &s->info, s->average, s->minimum, s->maximum, s->mkt, true);
        const auto end = series_bench_clock::now();
        benchmark::DoNotOptimize(s->stats_valid);
        read_ms += series_bench_ms(series_bench_read_timer::spent);
        stats_ms += series_bench_ms(end - loaded);
        total_ms += series_bench_ms(end - start);
        ++loads;
    }
    db.ops = series_bench_read_timer::backend;
    vqxdb_close(&db);
    if (loads > 0) {
        state.counters["read_ms"] = read_ms / static_cast<double>(loads);
        state.counters["stats_ms"] = stats_ms / static_cast<double>(loads);
        state.counters["total_ms"] = total_ms / static_cast<double>(loads);
        state.counters["read_share_%"] = 100.0 * read_ms / total_ms;
        state.SetItemsProcessed(loads * kSeriesBenchRecords);
    }
}
BENCHMARK(BM_series_load_1m)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(false);

} // namespace
