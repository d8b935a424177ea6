// A storage logger's log of 100,000 records into the data cache: through the DEPOT-LOGGER
// class's poll (the driver's logs taken with request 3, each record written through the
// engine's measurement write path, the cache flushed, the logger's record and catalogue saved,
// the logs acknowledged with request 4), beside the data cache's bare buffered append of the
// same records and one flush, in the same run on the same database file. The class runs on a
// stand-in driver that hands it the log, so that only the class's path is measured.
//
// Every iteration writes records later than any written before (a growing table, as an engine
// writes it). The database lives in a scratch folder under TMPDIR (else /tmp). Run both side by
// side with
//   vqx_bench --benchmark_filter='BM_Depot' --benchmark_repetitions=5
//             --benchmark_enable_random_interleaving=true
// and compare the medians' items_per_second (goal: the class's path at least 0.8x the bare
// append).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/fifo.h"
#include "core/services.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/depot_logger.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "ztdp/depot_logger.h"
#include "bench_device_site.h"

namespace {

constexpr int kDepotBenchRecords = 100000;
constexpr uint32_t kDepotBenchFirst = 1600000000;
constexpr uint32_t kDepotBenchSerial = 77;
// The series the class writes input 0 (kind 1, a temperature) of logger 77 into, as the bare
// append writes its copy beside it.
constexpr const char *kDepotBenchInfo =
    "s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|7";

// The stand-in driver: request 1 gives the logger's record once (the class keeps its block in
// it from then on), request 3 the log of the iteration, request 4 takes it.
struct depot_bench_driver {
    bool record_given = false;
    depot_logger_log_t log;
    uint32_t acknowledged = 0;
} g_depot_bench;

int depot_bench_open(void *, const dev_driver_open_t *) {
    return 0;
}
int depot_bench_close(void *) {
    return 0;
}
int depot_bench_call(void *, dev_driver_request_t *r) {
    switch (r->code) {
    case DEPOT_REQ_DATA: {
        auto *set = static_cast<depot_logger_data_set_t *>(r->param2);
        if (!g_depot_bench.record_given) {
            std::memset(set->record, 0, sizeof set->record);
            vqx::put_le32(set->record + DEPOT_D_SERIAL, kDepotBenchSerial);
            set->record[DEPOT_D_KIND] = 1;
            set->record[DEPOT_D_ENABLED] = 1;
            g_depot_bench.record_given = true;
        }
        return 0;
    }
    case DEPOT_REQ_LOGS: {
        auto *set = static_cast<depot_logger_log_set_t *>(r->param2);
        set->logs.assign(1, g_depot_bench.log);
        set->nothing_new = 0;
        return 0;
    }
    case DEPOT_REQ_LOGS_TAKEN: g_depot_bench.acknowledged++; return 0;
    default: return 0;
    }
}
const dev_driver_t depot_bench_driver = [] {
    dev_driver_t d{};
    d.open = depot_bench_open;
    d.close = depot_bench_close;
    d.call = depot_bench_call;
    return d;
}();

int depot_bench_query(vqxs_device_t *device, int32_t code, void *arg) {
    int rc = depot_logger_device_query(device, code, arg);
    if (code == VQXS_QUERY_DESCRIPTOR && rc == 0)
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &depot_bench_driver;
    return rc;
}

vqx_bench::device_bench_site &depot_bench() {
    static vqx_bench::device_bench_site site(depot_bench_query, 5, "DEPOT-LOGGER", "Depot");
    return site;
}

// Each run of a benchmark starts later than every record written before, in either series.
uint32_t g_depot_bench_next = kDepotBenchFirst;

uint32_t depot_bench_take_times() {
    const uint32_t first = g_depot_bench_next;
    g_depot_bench_next += kDepotBenchRecords * 60;
    return first;
}

void BM_DepotLoggerClassPath(benchmark::State &state) {
    vqx_bench::device_bench_site &site = depot_bench();
    if (!site.ok()) {
        state.SkipWithError("the scratch site did not open");
        return;
    }
    depot_logger_log_t &log = g_depot_bench.log;
    log.info = depot_logger_log_info_t{};
    log.info.id = 1;
    log.info.kind = 1;
    log.complete = 1;
    log.records.resize(kDepotBenchRecords);
    for (auto _ : state) {
        state.PauseTiming();
        const uint32_t first = depot_bench_take_times();
        for (int i = 0; i < kDepotBenchRecords; ++i)
            log.records[size_t(i)] = {first + uint32_t(i) * 60, int16_t(200 + i % 100)};
        log.info.start = first;
        log.info.end = first + uint32_t(kDepotBenchRecords - 1) * 60;
        const uint32_t acknowledged = g_depot_bench.acknowledged;
        state.ResumeTiming();
        if (site.poll() != 0 || g_depot_bench.acknowledged != acknowledged + 1) {
            state.SkipWithError("the class did not store and acknowledge the log");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kDepotBenchRecords);
}

void BM_DepotLoggerBareAppend(benchmark::State &state) {
    if (!depot_bench().ok()) {
        state.SkipWithError("the scratch site did not open");
        return;
    }
    vqxdb_t *db = vqxs_db_main();
    const char *name = "Bench/Depot/Bare/T1";
    std::vector<std::array<uint8_t, VQXDB_DATA_RECORD_SIZE>> cells(kDepotBenchRecords);
    for (auto _ : state) {
        state.PauseTiming();
        const uint32_t first = depot_bench_take_times();
        for (int i = 0; i < kDepotBenchRecords; ++i) {
            cells[size_t(i)].fill(0);
            vqx::put_le32(cells[size_t(i)].data(), first + uint32_t(i) * 60);
            vqx::put_le32(cells[size_t(i)].data() + 4, uint32_t(200 + i % 100));
        }
        state.ResumeTiming();
        for (const auto &cell : cells)
            if (vqxdb_data_append(db, name, kDepotBenchInfo, cell.data(), true) != 0) {
                state.SkipWithError("append failed");
                return;
            }
        if (vqxdb_buffer_flush(db, name) != 0) {
            state.SkipWithError("flush failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kDepotBenchRecords);
}

BENCHMARK(BM_DepotLoggerClassPath)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DepotLoggerBareAppend)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
