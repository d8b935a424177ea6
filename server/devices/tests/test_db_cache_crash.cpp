// Crash test of the data cache's writers: a child opens the cache through vqxs_db_cache_open
// and appends text records through vqxs_db_write, one at a time directly into "direct" and in
// flushed batches of four into "buffered", acknowledging each record once its write answered
// 0; the parent kills it with SIGKILL at a random moment (tests/support/crash.h). Afterwards
// the file must open through the data cache's open and hold every acknowledged record.
//
// VQX_CRASH_KILLS sets the number of kills for a soak, VQX_CRASH_SEED replays a series.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/list.h"
#include "common/log.h"
#include "db/record.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "crash.h"
#include "vqx_test.h"

namespace fs = std::filesystem;
namespace crash = vqx_test::crash;

namespace {

// Records of a trial take times of their own: trial k writes from kDcacheBase + k * kDcachePer.
constexpr int32_t kDcacheBase = 1600000000;
constexpr uint32_t kDcachePer = 100000;
// Acknowledged ids: bit 31 set for the buffered table, the time offset in the others.
constexpr uint32_t kDcacheBuffered = 0x80000000u;
constexpr int kDcacheChildTimeoutMs = 60000;

std::string dcache_path_of(const std::string &arg) {
    return arg.substr(0, arg.find('|'));
}

uint32_t dcache_trial_of(const std::string &arg) {
    size_t bar = arg.find('|');
    return bar == std::string::npos ? 0 : static_cast<uint32_t>(atoi(arg.c_str() + bar + 1));
}

std::vector<uint8_t> dcache_text(int32_t t) {
    std::vector<uint8_t> rec(VQXS_DB_TEXT_SIZE, 0);
    memcpy(rec.data(), &t, 4);
    snprintf(reinterpret_cast<char *>(rec.data() + 4), VQXS_DB_TEXT_SIZE - 4, "zapis %d", t);
    return rec;
}

// The times a text table holds (empty when the table is missing).
std::set<int32_t> dcache_times(vqxdb_t *db, const char *name) {
    std::set<int32_t> out;
    vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_TEXT, name);
    if (t == nullptr) return out;
    list_t rows;
    list_init(&rows, true);
    EXPECT_EQ(vqxdb_table_read(db, t, 0, 0x7FFFFFFF, &rows, nullptr), 0);
    for (list_node_t *n = list_first(&rows); n != nullptr; n = n->next)
        out.insert(vqxdb_record_time(n->data));
    list_destroy(&rows);
    return out;
}

// ---- the writer (child) ----

TEST(DcacheCrashWriter, DISABLED_Appends) {
    if (!crash::in_child()) GTEST_SKIP();
    // The child's errors and the database layer's warnings go to its output, which the parent
    // shows with a failed trial.
    static sys_log_t log;
    sys_log_init(&log);
    ASSERT_EQ(sys_log_open(&log, ":stderr", nullptr), 0);
    sys_log_set_level(&log, SYS_LOG_INFO);
    sys_log_set_default_first(&log);
    vqxs_status_set_logs(&log, nullptr);
    ASSERT_EQ(vqxdb_global_init(), 0);
    static vqxs_db_cache_t cache;
    vqxs_db_cache_init(&cache);
    const std::string arg = crash::child_arg();
    ASSERT_EQ(vqxs_db_cache_open(&cache, nullptr, dcache_path_of(arg).c_str(), false), 0);
    const uint32_t first = dcache_trial_of(arg) * kDcachePer;
    std::vector<uint32_t> batch;
    crash::ready();
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = first; i < first + kDcachePer; ++i) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(3)) break;
        const auto rec = dcache_text(kDcacheBase + static_cast<int32_t>(i));
        ASSERT_EQ(vqxs_db_write(&cache.db, VQXDB_TYPE_TEXT, "direct", VQXS_DB_TEXT_SIZE, rec.data(),
                                false, false),
                  0);
        crash::ack(i);
        const bool flush = batch.size() == 3;
        ASSERT_EQ(vqxs_db_write(&cache.db, VQXDB_TYPE_TEXT, "buffered", VQXS_DB_TEXT_SIZE,
                                rec.data(), true, flush),
                  0);
        batch.push_back(i | kDcacheBuffered);
        if (flush) {
            for (uint32_t b : batch)
                crash::ack(b);
            batch.clear();
        }
    }
    vqxs_db_cache_close(&cache);
    vqxdb_global_done();
    crash::done();
}

// ---- the series (parent) ----

TEST(DcacheCrash, KilledWritersLoseNoAcknowledgedRecord) {
    ASSERT_EQ(vqxdb_global_init(), 0);
    vqx_test::temp_dir dir("vqxs_dcache_crash_");
    const std::string file = (dir.path() / VQXS_DB_CACHE_FILE).string();
    const std::string log = (dir.path() / "child.log").string();
    // Closed and freed on every way out, a failed check's too (closing it again does nothing).
    struct cache_closer {
        void operator()(vqxs_db_cache_t *c) const {
            vqxs_db_cache_close(c);
            delete c;
        }
    };
    std::unique_ptr<vqxs_db_cache_t, cache_closer> owned(new vqxs_db_cache_t);
    vqxs_db_cache_t *cache = owned.get();
    vqxs_db_cache_init(cache);
    // The file exists before the children: they open it as the engine opens an existing cache.
    ASSERT_EQ(vqxs_db_cache_open(cache, nullptr, file.c_str(), true), 0);
    vqxs_db_cache_close(cache);

    crash::plan plan = crash::make_plan(20);
    std::set<int32_t> direct, buffered;
    unsigned killed = 0;
    for (unsigned k = 0; k < plan.kills; ++k) {
        const std::string where = plan.describe() + ", kill " + std::to_string(k) + ": ";
        crash::trial t =
            crash::run("DcacheCrashWriter.DISABLED_Appends", file + "|" + std::to_string(k + 1),
                       plan.delay_us(300000), kDcacheChildTimeoutMs, log);
        ASSERT_TRUE(t.started) << where << t.log;
        ASSERT_TRUE(t.killed || t.exit_code == 0) << where << t.log;
        killed += t.killed ? 1 : 0;
        for (uint32_t id : t.acked) {
            const int32_t time = kDcacheBase + static_cast<int32_t>(id & ~kDcacheBuffered);
            ((id & kDcacheBuffered) != 0 ? buffered : direct).insert(time);
        }
        // The file opens through the data cache and holds every acknowledged record.
        vqxs_db_cache_init(cache);
        ASSERT_EQ(vqxs_db_cache_open(cache, nullptr, file.c_str(), false), 0) << where << t.log;
        ASSERT_NE(cache->db.ops, nullptr) << where;
        for (const auto &[name, want] :
             {std::pair<const char *, const std::set<int32_t> *>{"direct", &direct},
              {"buffered", &buffered}}) {
            const std::set<int32_t> have = dcache_times(&cache->db, name);
            size_t missing = 0;
            for (int32_t time : *want)
                missing += have.count(time) == 0 ? 1 : 0;
            EXPECT_EQ(missing, 0u) << where << name << ": " << missing << " of " << want->size()
                                   << " acknowledged records missing";
        }
        vqxs_db_cache_close(cache);
        if (HasFailure()) break;
    }
    owned.reset();
    EXPECT_GT(killed, 0u);
    printf("%s: %u kills, %zu + %zu acknowledged records, all present\n", plan.describe().c_str(),
           killed, direct.size(), buffered.size());
    vqxdb_global_done();
}

} // namespace
