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

// The engine's parts the class writes through: a configuration store in a scratch folder, the
// main database there, the engine's measurement write path, and the DEPOT-LOGGER device.
class depot_bench_site {
  public:
    depot_bench_site() {
        // In the caller's TMPDIR (a memory file system measures the path, not the disk).
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") +
                              "/vqx_bench_depot_XXXXXX";
        dir_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
        for (int i = 0; i < VQXS_PATH_COUNT; ++i) {
            texts_[i] = dir_ + "/d" + std::to_string(i);
            if (i != VQXS_PATH_CONFIG) std::filesystem::create_directories(texts_[i]);
            ptrs_[i] = texts_[i].c_str();
        }
        texts_[VQXS_PATH_CONFIG] = dir_ + "/vqxs.cfg";
        ptrs_[VQXS_PATH_CONFIG] = texts_[VQXS_PATH_CONFIG].c_str();
        vqxs_config_create_t args{};
        args.paths = ptrs_;
        cfg_ = std::make_unique<vqxs::config>(args);
        std::filesystem::create_directories(cfg_->settings.dir_data);
        ok_ = vqxdb_global_init() == 0;
        vqxs_db_reset(vqxs_db_main());
        vqxs_db_cache_init(vqxs_db_cache_main());
        const std::string location =
            std::string("fdb:") + cfg_->settings.dir_data + "/cache_fdb.dat";
        ok_ = ok_ && vqxdb_open(vqxs_db_main(), location.c_str(), 0, nullptr, 0) == 0;
        vqxs_device_set_data_writer(vqxs_data_write);
        access_queue_init(&queue_);
        access_request_init(&node_);
        {
            vqxs::config_hold hold(cfg_.get());
            cfg_node_t *tree = hold.tree();
            cfg_set_string_at(tree, "site", "name", "Bench");
            cfg_set_string_at(tree, "device/1", "name", "Depot");
            cfg_node_t *node = cfg_find_node(tree, nullptr, "device/1");
            device_ = std::make_unique<vqxs::device>(depot_bench_query, 5, cfg_.get(), tree, node,
                                                     "Depot", "DEPOT-LOGGER");
            vqxs_device_attach_t attach{};
            attach.queue = &queue_;
            attach.node = &node_;
            attach.config = cfg_.get();
            device_->attach(&attach);
            vqxs_device_config_t config{"DEPOT-LOGGER", tree, "device/1", nullptr, ""};
            ok_ = ok_ && device_->query(VQXS_QUERY_CONFIG, &config) == 0;
        }
    }
    ~depot_bench_site() {
        if (device_ != nullptr) {
            device_->query(VQXS_QUERY_STOP, nullptr);
            device_->close_driver();
        }
        device_.reset();
        vqxs_device_set_data_writer(nullptr);
        vqxs_db_reset(vqxs_db_main());
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        cfg_.reset();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    depot_bench_site(const depot_bench_site &) = delete;
    depot_bench_site &operator=(const depot_bench_site &) = delete;

    bool ok() const { return ok_; }
    // One poll of the class as a group thread asks it.
    int poll() {
        vqxs_device_poll_t p{};
        p.queue = &queue_;
        p.node = &node_;
        vqxs_device_request_init(&p.request, device_.get(), 0, nullptr, nullptr);
        return device_->query(VQXS_QUERY_POLL, &p);
    }

  private:
    std::string dir_;
    std::string texts_[VQXS_PATH_COUNT];
    const char *ptrs_[VQXS_PATH_COUNT];
    std::unique_ptr<vqxs::config> cfg_;
    access_queue_t queue_{};
    access_request_t node_{};
    std::unique_ptr<vqxs::device> device_;
    bool ok_ = false;
};

depot_bench_site &depot_bench() {
    static depot_bench_site site;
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
    depot_bench_site &site = depot_bench();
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
