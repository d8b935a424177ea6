// Export of 100,000 measurements (10 variables of 10,000 each) to a throwaway PostgreSQL server:
// through the "pgsql:" backend as the engine writes them (each measurement pushed into the
// export's queue, whose worker writes them; timed until the queue's stop has written the last
// one), beside plain libpq writing the same rows into tables of the same shape with COPY, with
// multi-row INSERTs of 1,000 rows and with one INSERT per row, in the same run and on the same
// server. Run them side by side with
//   vqx_bench --benchmark_filter=BM_Pgsql --benchmark_repetitions=5
//             --benchmark_enable_random_interleaving=true
//
// Rates: items_per_second (measurements per second). Each iteration starts from an empty
// database; the set-up is not timed.
#include <benchmark/benchmark.h>

#include <libpq-fe.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "db/buffered.h"
#include "db/infostr.h"
#include "db/pgsql/pgsql.h"
#include "db/record.h"
#include "db/vqxdb.h"
#include "pg_cluster.h"

namespace {

// Four benchmarks write the same rows to one server, which is started on first use and shared by
// the whole process. The backend benchmark packs each value into a binary record and pushes it
// into the export queue; the other three share one function that formats the rows as text and
// branches on the way of writing. Row times and values come from the row index alone, so every way
// carries the same data. The schema is dropped and made anew with the clock paused before each
// iteration, so no rows or tables are left from the one before.
constexpr int kPgsqlBenchVariables = 10;
constexpr int kPgsqlBenchPerVariable = 10000;
constexpr int kPgsqlBenchTotal = kPgsqlBenchVariables * kPgsqlBenchPerVariable;
// Unix seconds of row 0. Row i lies i * 60 s later, so the last one (i = 9999) is at 1700599940,
// which still fits int32_t. The distinct minutes also satisfy the primary key on t in the plain
// tables.
constexpr int32_t kPgsqlBenchStart = 1700000000;
// Passed with each push and parsed once for the plain rows, so both sides describe the raw value
// in the same way.
const char *const kPgsqlBenchInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

// The static's initializer runs on the first call only. A cluster that failed is kept too, so
// later benchmarks get nullptr at once, without a second start or message. The caller borrows the
// pointer; the static owns the cluster until the process ends.
vqx_test::pg_cluster *pgsql_bench_cluster() {
    static std::unique_ptr<vqx_test::pg_cluster> cluster = [] {
        auto c = std::make_unique<vqx_test::pg_cluster>();
        if (!c->ok()) std::fprintf(stderr, "PostgreSQL cluster: %s\n", c->error().c_str());
        return c;
    }();
    return cluster->ok() ? cluster.get() : nullptr;
}

// CASCADE is needed because PostgreSQL refuses to drop a schema that still holds tables.
bool pgsql_bench_reset(vqx_test::pg_cluster *pg) {
    return pg->exec("DROP SCHEMA public CASCADE; CREATE SCHEMA public;");
}

std::string pgsql_bench_name(int variable) {
    return "1/v" + std::to_string(variable);
}

// The value of measurement i of a variable, as stored (tenths).
int16_t pgsql_bench_value(int i) {
    // Cycles through 0 to 499, so i = 1234 gives 234, and the narrowing cast cannot lose anything.
    return static_cast<int16_t>(i % 500);
}

// The clock covers starting the queue, the pushes, the flush and the stop. The reset, the opening,
// the row count and the closing lie between PauseTiming and ResumeTiming.
void BM_PgsqlBackendExport(benchmark::State &state) {
    vqx_test::pg_cluster *pg = pgsql_bench_cluster();
    if (pg == nullptr) {
        state.SkipWithError("no PostgreSQL cluster");
        return;
    }
    vqxdb_global_init();
    vqxdb_pgsql_connection_t conn{pg->host(), pg->port(), pg->database().c_str(),
                                  pg->user().c_str(), pg->password().c_str()};
    std::vector<std::string> names;
    for (int v = 0; v < kPgsqlBenchVariables; v++)
        names.push_back(pgsql_bench_name(v));
    uint8_t record[VQXDB_DATA_RECORD_SIZE];
    for (auto _ : state) {
        state.PauseTiming();
        if (!pgsql_bench_reset(pg)) {
            state.SkipWithError("reset failed");
            break;
        }
        // Opened after the reset, so that anything the backend sets up on opening lands in the new
        // schema.
        vqxdb_t db;
        vqxdb_init(&db);
        vqxdb_open_options_t options;
        vqxdb_open_options_init(&options);
        options.connection = &conn;
        if (vqxdb_open(&db, "pgsql:", 0, &options, 0) != 0) {
            state.SkipWithError("open failed");
            break;
        }
        state.ResumeTiming();
        // The engine's period: the worker writes at least every second.
        vqxdb_pgsql_export_t *queue = nullptr;
        // A queue that cannot start sets failed to 1, which skips the pushes, the flush and the
        // count, and ends the benchmark below.
        int failed = vqxdb_pgsql_export_start(&db, 1000, &queue) != 0 ? 1 : 0;
        // Time is the outer loop, so the pushes alternate between the ten variables, minute by
        // minute. The plain ways fill one table after another instead.
        for (int i = 0; failed == 0 && i < kPgsqlBenchPerVariable; i++) {
            for (int v = 0; v < kPgsqlBenchVariables; v++) {
                std::memset(record, 0, sizeof record);
                vqxdb_record_set_time(record, kPgsqlBenchStart + i * 60);
                int16_t value = pgsql_bench_value(i);
                // Low byte first: 499 is 0x01F3 and is stored as F3, 01. The memset above clears
                // what the previous push left in the shared buffer.
                record[4] = static_cast<uint8_t>(value & 0xFF);
                record[5] = static_cast<uint8_t>((value >> 8) & 0xFF);
                if (vqxdb_pgsql_export_push(queue, names[v].c_str(), kPgsqlBenchInfo, record) != 0)
                    failed++;
            }
        }
        // The flush returns a result that can be tested, unlike the stop as called here. The stop
        // stands outside the condition, so it also runs after a failed push.
        if (failed == 0 && vqxdb_pgsql_export_flush(queue) != 0) failed++;
        vqxdb_pgsql_export_stop(queue);
        state.PauseTiming();
        if (failed == 0 &&
            pg->value("SELECT count(*) FROM tv9;") != std::to_string(kPgsqlBenchPerVariable))
            failed++;
        vqxdb_close(&db);
        // The clock has to run again before the loop condition is next tested, since the library
        // itself stops it when the loop ends.
        state.ResumeTiming();
        if (failed != 0) {
            state.SkipWithError("export failed");
            break;
        }
    }
    vqxdb_global_done();
    state.SetItemsProcessed(state.iterations() * kPgsqlBenchTotal);
}

// How libpq alone writes the same rows into tables tv0..tv9 of the same shape.
enum class pgsql_bench_way { copy, multi_row, single_row };

// One connection serves all iterations and is opened before the loop, so connecting is not timed.
// Formatting the rows is timed, in all three ways alike.
void pgsql_bench_plain(benchmark::State &state, pgsql_bench_way way) {
    vqx_test::pg_cluster *pg = pgsql_bench_cluster();
    if (pg == nullptr) {
        state.SkipWithError("no PostgreSQL cluster");
        return;
    }
    PGconn *conn = PQconnectdb(pg->conninfo().c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        state.SkipWithError("connect failed");
        // libpq returns a connection object even when connecting failed, and it must be released
        // as well.
        PQfinish(conn);
        return;
    }
    // Succeeds only on the exact status wanted: a COPY answers PGRES_COPY_IN, the other statements
    // PGRES_COMMAND_OK. Without a result, PQresultStatus reports a fatal error, so that case gives
    // false too.
    auto run = [&](const std::string &sql, ExecStatusType want) {
        PGresult *r = PQexec(conn, sql.c_str());
        bool ok = PQresultStatus(r) == want;
        PQclear(r);
        return ok;
    };
    // The texts the rows carry, as the backend formats them.
    vqxdb_info_t info;
    vqxdb_info_parse(&info, kPgsqlBenchInfo);
    // gmtime_r keeps the text in UTC, whatever the machine's time zone: row 0 is at 22:13:20 and
    // row 1 at 22:14:20.
    auto row = [&](int i, std::string *when, std::string *value) {
        time_t t = kPgsqlBenchStart + i * 60;
        struct tm tm;
        gmtime_r(&t, &tm);
        char buf[40];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        *when = buf;
        uint8_t cell[VQXDB_VALUE_SIZE] = {};
        int16_t v = pgsql_bench_value(i);
        cell[0] = static_cast<uint8_t>(v & 0xFF);
        cell[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        char text[80];
        vqxdb_value_format(cell, &info, text, sizeof text, '.', 0, 0);
        *value = text;
    };
    for (auto _ : state) {
        state.PauseTiming();
        bool ok = pgsql_bench_reset(pg);
        for (int v = 0; ok && v < kPgsqlBenchVariables; v++)
            ok = run("CREATE TABLE tv" + std::to_string(v) +
                         " (t TIMESTAMP PRIMARY KEY, v NUMERIC);",
                     PGRES_COMMAND_OK);
        if (!ok) {
            state.SkipWithError("set-up failed");
            break;
        }
        state.ResumeTiming();
        std::string when, value;
        for (int v = 0; ok && v < kPgsqlBenchVariables; v++) {
            std::string table = "tv" + std::to_string(v);
            if (way == pgsql_bench_way::copy) {
                // From here the connection accepts copy data only, until the copy is ended below.
                ok = run("COPY " + table + " (t,v) FROM STDIN;", PGRES_COPY_IN);
                std::string chunk;
                for (int i = 0; ok && i < kPgsqlBenchPerVariable; i++) {
                    row(i, &when, &value);
                    chunk += when + "\t" + value + "\n";
                    // A line is 21 characters plus the value, so a chunk holds fewer than 2,900
                    // rows. The second condition sends the remainder at the last row.
                    if (chunk.size() > 60000 || i + 1 == kPgsqlBenchPerVariable) {
                        ok = PQputCopyData(conn, chunk.data(), static_cast<int>(chunk.size())) == 1;
                        chunk.clear();
                    }
                }
                // PQputCopyEnd stands left of && so that it runs even after a failed chunk; the
                // right side keeps the earlier failure.
                ok = PQputCopyEnd(conn, nullptr) == 1 && ok;
                // The server's verdict on the whole COPY arrives here. The results must then be
                // read until nullptr before the connection takes another command.
                PGresult *r = PQgetResult(conn);
                ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
                PQclear(r);
                while ((r = PQgetResult(conn)) != nullptr)
                    PQclear(r);
            } else if (way == pgsql_bench_way::single_row) {
                // The backend's own pattern without the backend: one insert per row, each
                // its own transaction, values as parameters.
                std::string sql = "INSERT INTO " + table + " (t,v) VALUES ($1,$2);";
                for (int i = 0; ok && i < kPgsqlBenchPerVariable; i++) {
                    row(i, &when, &value);
                    const char *values[2] = {when.c_str(), value.c_str()};
                    // Null types leave the server to infer them from the columns; null lengths and
                    // formats mean that the values are text.
                    PGresult *r =
                        PQexecParams(conn, sql.c_str(), 2, nullptr, values, nullptr, nullptr, 0);
                    ok = PQresultStatus(r) == PGRES_COMMAND_OK;
                    PQclear(r);
                }
            } else {
                // Ten statements per table, with i = 0, 1000 and so on up to 9000. The second
                // bound on k would shorten the last batch if the row count were no multiple of
                // 1,000.
                for (int i = 0; ok && i < kPgsqlBenchPerVariable; i += 1000) {
                    std::string sql = "INSERT INTO " + table + " (t,v) VALUES ";
                    for (int k = i; k < i + 1000 && k < kPgsqlBenchPerVariable; k++) {
                        row(k, &when, &value);
                        sql += (k == i ? "('" : ",('") + when + "','" + value + "')";
                    }
                    ok = run(sql + ";", PGRES_COMMAND_OK);
                }
            }
        }
        if (!ok) {
            // The message belongs to the connection, so it is read before PQfinish.
            state.SkipWithError(PQerrorMessage(conn));
            break;
        }
    }
    PQfinish(conn);
    state.SetItemsProcessed(state.iterations() * kPgsqlBenchTotal);
}

void BM_PgsqlPlainCopy(benchmark::State &state) {
    pgsql_bench_plain(state, pgsql_bench_way::copy);
}

void BM_PgsqlPlainMultiRowInsert(benchmark::State &state) {
    pgsql_bench_plain(state, pgsql_bench_way::multi_row);
}

void BM_PgsqlPlainSingleRowInsert(benchmark::State &state) {
    pgsql_bench_plain(state, pgsql_bench_way::single_row);
}

// Real time is used because the work is done largely by the server and the queue's worker, which
// the CPU time of the calling thread would miss.
BENCHMARK(BM_PgsqlBackendExport)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PgsqlPlainCopy)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PgsqlPlainMultiRowInsert)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PgsqlPlainSingleRowInsert)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace
