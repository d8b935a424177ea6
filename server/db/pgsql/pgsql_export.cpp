// The engine's PostgreSQL export queue: measurements wait per table in memory and a worker
// writes them in transactions of many rows (vqxdb_pgsql_append_rows). A site's writers never
// wait for the server: a push copies 9 bytes under the queue's mutex. What a lost connection
// kept back stays queued in its order and goes in a later round, after the reset that brings
// the connection back.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "db/buffered.h"
#include "db/pgsql/pgsql.h"
#include "db/record.h"

namespace {

using pgsql_export_key = std::pair<std::string, std::string>; // name, info

// Rows of one table in their order, VQXDB_DATA_RECORD_SIZE bytes each.
struct pgsql_export_queue {
    pgsql_export_key key;
    std::vector<uint8_t> records;
};

// Rows taken from a table's queue for one round.
struct pgsql_export_taken {
    pgsql_export_key key;
    std::vector<uint8_t> records;
};

} // namespace

struct vqxdb_pgsql_export_t {
    vqxdb_t *db = nullptr;
    uint32_t period_ms = 0;

    std::mutex mutex; // the queues, the counts and stopping
    std::condition_variable wake;
    // The tables in the order their first rows came, so that a round makes new tables (and
    // their catalogue numbers) in that order.
    std::vector<pgsql_export_queue> queues;
    std::map<pgsql_export_key, size_t> index; // into queues

    uint64_t queued = 0;
    bool stopping = false;
    bool cap_reported = false;

    std::mutex flush_mutex; // one round at a time, so that rows leave in their order
    std::thread worker;
};

namespace {

// Puts rows a round could not write back in front of their table's queue.
void pgsql_export_put_back(vqxdb_pgsql_export_t *x, pgsql_export_taken &taken) {
    std::lock_guard<std::mutex> g(x->mutex);
    std::vector<uint8_t> &q = x->queues[x->index.at(taken.key)].records;
    q.insert(q.begin(), taken.records.begin(), taken.records.end());
    x->queued += taken.records.size() / VQXDB_DATA_RECORD_SIZE;
}

// One round: every row queued now, in transactions of at most kVqxdbPgsqlExportBatchRows rows
// (a table's rows are never split over two transactions unless they are more than that).
int pgsql_export_round(vqxdb_pgsql_export_t *x) {
    std::lock_guard<std::mutex> round(x->flush_mutex);
    std::vector<pgsql_export_taken> taken;
    {
        std::lock_guard<std::mutex> g(x->mutex);
        taken.reserve(x->queues.size());
        for (pgsql_export_queue &q : x->queues) {
            if (q.records.empty()) continue;
            taken.push_back(pgsql_export_taken{q.key, std::move(q.records)});
            q.records.clear();
        }
        x->queued = 0;
    }
    // The pieces of the batches: each names a span of a taken table's rows.
    struct piece {
        size_t table;
        size_t first, count; // rows
    };
    std::vector<piece> pieces;
    for (size_t i = 0; i < taken.size(); i++) {
        size_t n = taken[i].records.size() / VQXDB_DATA_RECORD_SIZE;
        for (size_t first = 0; first < n; first += kVqxdbPgsqlExportBatchRows)
            pieces.push_back(piece{i, first, std::min(kVqxdbPgsqlExportBatchRows, n - first)});
    }
    int failure = 0;
    size_t next = 0; // first piece not written
    while (next < pieces.size()) {
        size_t end = next, rows = 0;
        while (end < pieces.size() &&
               (end == next || rows + pieces[end].count <= kVqxdbPgsqlExportBatchRows))
            rows += pieces[end++].count;
        std::vector<vqxdb_pgsql_rows_t> batch;
        batch.reserve(end - next);
        for (size_t k = next; k < end; k++) {
            const pgsql_export_taken &t = taken[pieces[k].table];
            batch.push_back(vqxdb_pgsql_rows_t{
                t.key.first.c_str(), t.key.second.c_str(),
                t.records.data() + pieces[k].first * VQXDB_DATA_RECORD_SIZE, pieces[k].count, 0});
        }
        int rc = vqxdb_pgsql_append_rows(x->db, batch.data(), batch.size());
        // Settled pieces are marked as written by blanking their count.
        for (size_t k = next; k < end; k++)
            if (batch[k - next].done) pieces[k].count = 0;
        if (rc != 0) {
            failure = rc;
            break;
        }
        next = end;
    }
    // What is left goes back, each table's rows in their order.
    std::vector<pgsql_export_taken> left(taken.size());
    for (const piece &p : pieces) {
        if (p.count == 0) continue;
        const pgsql_export_taken &t = taken[p.table];
        auto from =
            t.records.begin() + static_cast<std::ptrdiff_t>(p.first * VQXDB_DATA_RECORD_SIZE);
        left[p.table].records.insert(
            left[p.table].records.end(), from,
            from + static_cast<std::ptrdiff_t>(p.count * VQXDB_DATA_RECORD_SIZE));
    }
    for (size_t i = 0; i < taken.size(); i++) {
        if (left[i].records.empty()) continue;
        left[i].key = taken[i].key;
        pgsql_export_put_back(x, left[i]);
    }
    return failure;
}

void pgsql_export_worker(vqxdb_pgsql_export_t *x) {
    std::unique_lock<std::mutex> lock(x->mutex);
    while (!x->stopping) {
        x->wake.wait_for(lock, std::chrono::milliseconds(x->period_ms),
                         [x] { return x->stopping || x->queued >= kVqxdbPgsqlExportWakeRows; });
        if (x->stopping) break;
        if (x->queued == 0) continue;
        lock.unlock();
        int rc;
        try {
            rc = pgsql_export_round(x);
        } catch (const std::bad_alloc &) {
            rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        lock.lock();
        // The connection is gone: the next round tries again after the period (the reset in
        // the round is the reconnect), not at once however many rows wait.
        if (rc != 0 && !x->stopping)
            x->wake.wait_for(lock, std::chrono::milliseconds(x->period_ms),
                             [x] { return x->stopping; });
    }
    lock.unlock();
    sys_thread_release();
}

} // namespace

int vqxdb_pgsql_export_start(vqxdb_t *db, uint32_t period_ms, vqxdb_pgsql_export_t **out) {
    if (out == nullptr) return VQXDB_E_ARGUMENT;
    *out = nullptr;
    if (db == nullptr || db->ops != &vqxdb_ops_pgsql) return VQXDB_E_ARGUMENT;
    auto *x = new (std::nothrow) vqxdb_pgsql_export_t;
    if (x == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    x->db = db;
    x->period_ms = period_ms;
    if (period_ms != 0) {
        try {
            x->worker = std::thread(pgsql_export_worker, x);
        } catch (const std::exception &) {
            delete x;
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    *out = x;
    return 0;
}

int vqxdb_pgsql_export_push(vqxdb_pgsql_export_t *x, const char *name, const char *info,
                            const void *record) {
    if (x == nullptr || name == nullptr || record == nullptr) return VQXDB_E_ARGUMENT;
    bool wake = false;
    try {
        std::lock_guard<std::mutex> g(x->mutex);
        if (x->queued >= VQXDB_BUFFER_CAP_DEFAULT) {
            // The server has been away long: the main database still holds every row.
            if (!x->cap_reported)
                sys_log_print(nullptr, SYS_LOG_WARNING, vqxdb_pgsql_log_tag,
                              "export queue full (%u rows), new rows not exported: %s",
                              static_cast<unsigned>(VQXDB_BUFFER_CAP_DEFAULT), name);
            x->cap_reported = true;
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        x->cap_reported = false;
        pgsql_export_key key(name, info != nullptr ? info : "");
        auto it = x->index.find(key);
        if (it == x->index.end()) {
            x->queues.push_back(pgsql_export_queue{key, {}});
            it = x->index.emplace(std::move(key), x->queues.size() - 1).first;
        }
        std::vector<uint8_t> &q = x->queues[it->second].records;
        const auto *r = static_cast<const uint8_t *>(record);
        q.insert(q.end(), r, r + VQXDB_DATA_RECORD_SIZE);
        wake = ++x->queued == kVqxdbPgsqlExportWakeRows;
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    if (wake) x->wake.notify_one();
    return 0;
}

int vqxdb_pgsql_export_flush(vqxdb_pgsql_export_t *x) {
    if (x == nullptr) return VQXDB_E_ARGUMENT;
    try {
        return pgsql_export_round(x);
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
}

uint64_t vqxdb_pgsql_export_queued(vqxdb_pgsql_export_t *x) {
    if (x == nullptr) return 0;
    std::lock_guard<std::mutex> g(x->mutex);
    return x->queued;
}

void vqxdb_pgsql_export_stop(vqxdb_pgsql_export_t *x) {
    if (x == nullptr) return;
    {
        std::lock_guard<std::mutex> g(x->mutex);
        x->stopping = true;
    }
    x->wake.notify_all();
    if (x->worker.joinable()) x->worker.join();
    vqxdb_pgsql_export_flush(x);
    uint64_t left = vqxdb_pgsql_export_queued(x);
    if (left > 0)
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_pgsql_log_tag,
                      "export stopped: %llu rows not exported",
                      static_cast<unsigned long long>(left));
    delete x;
}
