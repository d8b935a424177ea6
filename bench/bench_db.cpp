// Appending measurement records into an embedded Firebird file: through the database front end
// (table open by type and info string, buffered appends, flush), against a plain prepared INSERT
// loop in one transaction on the same attachment, with SQLite in one transaction as an outside
// reference. Every iteration writes kRows records with times later than any written before, so
// each run adds rows to a growing table exactly as an engine does; the flush of one iteration's
// records is one transaction, as is the plain loop's.
//
// The two Firebird runs report the database pages written per iteration (pages_per_batch, from
// the engine's page-write counter). Run them side by side with
//   vqx_bench --benchmark_filter='BM_(FrontEnd|Firebird)' --benchmark_repetitions=5
//             --benchmark_enable_random_interleaving=true
// and compare the medians of the same run.
#include <benchmark/benchmark.h>
#include <ibase.h>
#include <sqlite3.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "db/buffered.h"
#include "db/fdb/fdb.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"

// The embedded engine stays loaded for the life of the process (it cannot be unloaded safely),
// so what it and its ICU copy allocate is still held at exit.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n";
}

namespace {

constexpr int kRows = 10000;
constexpr int32_t kFirstTime = 1600000000;
constexpr const char *kInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

// Pages the engine wrote to the database file since it was attached (isc_info_writes), from the
// client library the backend loaded; -1 when it cannot be read.
int64_t page_writes(isc_db_handle *database) {
    using info_fn =
        ISC_STATUS (*)(ISC_STATUS *, isc_db_handle *, short, const ISC_SCHAR *, short, ISC_SCHAR *);
    static info_fn info = [] {
        void *lib = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD);
        return lib != nullptr ? reinterpret_cast<info_fn>(dlsym(lib, "isc_database_info"))
                              : nullptr;
    }();
    if (info == nullptr) return -1;
    ISC_STATUS_ARRAY st;
    const ISC_SCHAR items[] = {isc_info_writes, isc_info_end};
    ISC_SCHAR out[32] = {};
    if (info(st, database, sizeof items, items, sizeof out, out) != 0 || out[0] != isc_info_writes)
        return -1;
    // The answer: the item, a 2-byte length, then the count; all little-endian.
    auto byte = [&](int i) { return static_cast<uint64_t>(static_cast<uint8_t>(out[i])); };
    int length = static_cast<int>(byte(1) | byte(2) << 8);
    if (length <= 0 || length > 8) return -1;
    uint64_t n = 0;
    for (int i = length - 1; i >= 0; i--)
        n = n << 8 | byte(3 + i);
    return static_cast<int64_t>(n);
}

// Adds the pages one iteration wrote to the counter of the run.
class page_meter {
  public:
    explicit page_meter(isc_db_handle *database) : database_(database) {}
    void begin() { start_ = page_writes(database_); }
    void end() {
        int64_t now = page_writes(database_);
        if (start_ < 0 || now < 0)
            ok_ = false;
        else
            total_ += now - start_;
    }
    void report(benchmark::State &state) const {
        if (ok_ && state.iterations() > 0)
            state.counters["pages_per_batch"] =
                static_cast<double>(total_) / static_cast<double>(state.iterations());
    }

  private:
    isc_db_handle *database_;
    int64_t start_ = -1, total_ = 0;
    bool ok_ = true;
};

// A fresh folder under the system temporary directory, removed with everything in it.
class scratch_dir {
  public:
    scratch_dir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vqxbenchXXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) != nullptr) path_ = buf.data();
    }
    ~scratch_dir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    scratch_dir(const scratch_dir &) = delete;
    scratch_dir &operator=(const scratch_dir &) = delete;
    bool ok() const { return !path_.empty(); }
    std::string file(const char *name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// An open "fdb:" store in its own folder.
class fdb_store {
  public:
    fdb_store() {
        vqxdb_global_init();
        vqxdb_init(&db);
        if (!dir.ok()) return;
        std::string location = "fdb:" + dir.file("bench.fdb");
        opened_ = vqxdb_open(&db, location.c_str(), 0, nullptr, 0) == 0;
    }
    ~fdb_store() {
        vqxdb_close(&db);
        vqxdb_global_done();
    }
    fdb_store(const fdb_store &) = delete;
    fdb_store &operator=(const fdb_store &) = delete;
    bool ok() const { return opened_; }

    scratch_dir dir;
    vqxdb_t db{};

  private:
    bool opened_ = false;
};

// A type 2 record: little-endian time, then the 5-byte cell (signed 16-bit tenths here).
void make_record(uint8_t rec[VQXDB_DATA_RECORD_SIZE], int32_t t, int16_t tenths) {
    memset(rec, 0, VQXDB_DATA_RECORD_SIZE);
    vqxdb_record_set_time(rec, t);
    uint16_t v = static_cast<uint16_t>(tenths);
    rec[4] = static_cast<uint8_t>(v & 0xff);
    rec[5] = static_cast<uint8_t>(v >> 8);
}

void BM_FrontEndBufferedAppend(benchmark::State &state) {
    fdb_store store;
    if (!store.ok()) {
        state.SkipWithError("cannot open the fdb: store");
        return;
    }
    vqxdb_table_t *table = nullptr;
    if (vqxdb_table_open(&store.db, &table, VQXDB_TYPE_DATA, "bench_temp", kInfo) != 0) {
        state.SkipWithError("cannot open the measurement table");
        return;
    }
    int32_t t = kFirstTime;
    uint8_t rec[VQXDB_DATA_RECORD_SIZE];
    page_meter pages(&static_cast<vqxdb_fdb_t *>(store.db.context)->database);
    for (auto _ : state) {
        pages.begin();
        for (int i = 0; i < kRows; i++, t++) {
            make_record(rec, t, static_cast<int16_t>(t % 500));
            if (vqxdb_data_append(&store.db, "bench_temp", kInfo, rec, true) != 0) {
                state.SkipWithError("buffered append failed");
                return;
            }
        }
        if (vqxdb_buffer_flush(&store.db, nullptr) != 0) {
            state.SkipWithError("flush failed");
            return;
        }
        pages.end();
    }
    if (vqxdb_table_get_rec_count(table) != t - kFirstTime) state.SkipWithError("rows missing");
    pages.report(state);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FrontEndBufferedAppend)->Unit(benchmark::kMillisecond);

// The same rows through the Firebird API alone: one prepared INSERT executed per row inside one
// transaction, on the attachment the backend already holds.
void BM_FirebirdPreparedInsert(benchmark::State &state) {
    fdb_store store;
    if (!store.ok()) {
        state.SkipWithError("cannot open the fdb: store");
        return;
    }
    auto *c = static_cast<vqxdb_fdb_t *>(store.db.context);
    const vqxdb_fdb_api_t *api = c->api;
    ISC_STATUS_ARRAY st;
    isc_tr_handle tr = 0;
    const char *create = "CREATE TABLE plain_bench (t TIMESTAMP PRIMARY KEY, v INTEGER);";
    if (api->start_transaction(st, &tr, 1, &c->database, 0, nullptr) != 0 ||
        api->dsql_execute_immediate(st, &c->database, &tr, 0, create, 1, nullptr) != 0 ||
        api->commit_transaction(st, &tr) != 0) {
        state.SkipWithError("cannot create the plain table");
        return;
    }

    std::vector<char> da_block(XSQLDA_LENGTH(2));
    auto *da = reinterpret_cast<XSQLDA *>(da_block.data());
    da->version = SQLDA_VERSION1;
    da->sqln = 2;
    da->sqld = 2;
    ISC_TIMESTAMP ts{};
    ISC_LONG value = 0;
    ISC_SHORT ind[2] = {0, 0};
    da->sqlvar[0] = XSQLVAR{};
    da->sqlvar[0].sqltype = SQL_TIMESTAMP + 1;
    da->sqlvar[0].sqllen = sizeof ts;
    da->sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR *>(&ts);
    da->sqlvar[0].sqlind = &ind[0];
    da->sqlvar[1] = XSQLVAR{};
    da->sqlvar[1].sqltype = SQL_LONG + 1;
    da->sqlvar[1].sqllen = sizeof value;
    da->sqlvar[1].sqldata = reinterpret_cast<ISC_SCHAR *>(&value);
    da->sqlvar[1].sqlind = &ind[1];

    const char *insert = "INSERT INTO plain_bench (t, v) VALUES (?, ?);";
    int32_t t = kFirstTime;
    page_meter pages(&c->database);
    for (auto _ : state) {
        pages.begin();
        isc_stmt_handle stmt = 0;
        tr = 0;
        if (api->start_transaction(st, &tr, 1, &c->database, 0, nullptr) != 0 ||
            api->dsql_allocate_statement(st, &c->database, &stmt) != 0 ||
            api->dsql_prepare(st, &tr, &stmt, 0, insert, 1, nullptr) != 0) {
            state.SkipWithError("cannot prepare the INSERT");
            return;
        }
        bool failed = false;
        for (int i = 0; i < kRows && !failed; i++, t++) {
            vqxdb_fdb_unix_to_timestamp(t, &ts);
            value = t % 500;
            failed = api->dsql_execute(st, &tr, &stmt, 1, da) != 0;
        }
        ISC_STATUS_ARRAY st2;
        api->dsql_free_statement(st2, &stmt, DSQL_drop);
        if (failed || api->commit_transaction(st, &tr) != 0) {
            if (tr != 0) api->rollback_transaction(st2, &tr);
            state.SkipWithError("INSERT failed");
            return;
        }
        pages.end();
    }
    pages.report(state);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FirebirdPreparedInsert)->Unit(benchmark::kMillisecond);

// The outside reference: the same rows into an SQLite file, one prepared INSERT per row inside
// one transaction.
void BM_SqlitePreparedInsert(benchmark::State &state) {
    scratch_dir dir;
    sqlite3 *db = nullptr;
    if (!dir.ok() || sqlite3_open(dir.file("bench.sqlite").c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("cannot open the SQLite file");
        return;
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_exec(db, "CREATE TABLE plain_bench (t INTEGER PRIMARY KEY, v INTEGER);", nullptr,
                     nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "INSERT INTO plain_bench (t, v) VALUES (?, ?);", -1, &stmt,
                           nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("cannot prepare the INSERT");
        return;
    }
    int32_t t = kFirstTime;
    bool failed = false;
    for (auto _ : state) {
        failed = sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK;
        for (int i = 0; i < kRows && !failed; i++, t++) {
            sqlite3_bind_int(stmt, 1, t);
            sqlite3_bind_int(stmt, 2, t % 500);
            failed = sqlite3_step(stmt) != SQLITE_DONE;
            sqlite3_reset(stmt);
        }
        if (failed || sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
            failed = true;
            break;
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (failed) {
        state.SkipWithError("INSERT failed");
        return;
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqlitePreparedInsert)->Unit(benchmark::kMillisecond);

} // namespace
