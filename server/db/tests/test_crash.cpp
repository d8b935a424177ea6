// Crash tests of the Firebird store: a writer in a child process is killed with SIGKILL at
// random moments, then the file must open (through this library and through isql-fb), hold
// every record whose write was acknowledged, and verify clean. The writers are the disabled
// tests of the suite CrashWriter, run by the parent as children (tests/support/crash.h).
//
// The number of kills per scenario is small in the test command; VQX_CRASH_KILLS=100 makes a
// soak, VQX_CRASH_SEED replays a series.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/log.h"
#include "db/buffered.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "crash.h"
#include "support_fdb.h"
#include "vqx_test.h"

namespace fs = std::filesystem;
namespace crash = vqx_test::crash;
using fdb_test::bytes;

namespace {

// Signed 16-bit tenths: every value the writers use is stored exactly.
constexpr char kCrashInfo[] = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
constexpr int32_t kBase = 1600000000;
// An acknowledged record: the index of its table (in the list the check is given) in the top
// 8 bits, its time in the others. Every trial writes times of its own.
constexpr int kTableShift = 24;
constexpr uint32_t kTimeMask = (1u << kTableShift) - 1;
constexpr uint32_t kPerTrial = 100000;
constexpr int kChildTimeoutMs = 60000;

uint32_t record_id(uint32_t table, uint32_t seq) {
    return table << kTableShift | seq;
}

int32_t time_of(uint32_t id) {
    return kBase + static_cast<int32_t>(id & kTimeMask);
}

int open_store(vqxdb_t *db, const std::string &file) {
    vqxdb_open_options_t o;
    vqxdb_open_options_init(&o);
    o.checksum_default = 1; // as the engine opens its main database
    return vqxdb_open(db, ("fdb:" + file).c_str(), 0, &o, 0);
}

std::string path_of(const std::string &arg) {
    return arg.substr(0, arg.find('|'));
}

uint32_t trial_of(const std::string &arg) {
    size_t bar = arg.find('|');
    return bar == std::string::npos ? 0 : static_cast<uint32_t>(atoi(arg.c_str() + bar + 1));
}

// What a table holds: the times of its records, and the days whose checksum does not verify.
struct table_view {
    bool present = false;
    uint32_t id = 0;
    int32_t rec_count = 0;
    std::set<int32_t> times;
    size_t bad_days = 0;
};

table_view view(vqxdb_t *db, int type, const char *name) {
    table_view v;
    vqxdb_table_t *t = vqxdb_table_find(db, type, name);
    if (!t) return v;
    v.present = true;
    v.id = t->id;
    v.rec_count = t->rec_count;
    list_t out, days;
    list_init(&out, true);
    list_init(&days, true);
    EXPECT_EQ(vqxdb_table_read(db, t, 0, INT32_MAX, &out, &days), 0) << name;
    for (list_node_t *n = list_first(&out); n; n = list_node_next(&out, n))
        v.times.insert(fdb_test::get32(static_cast<const uint8_t *>(list_node_data(&out, n)), 0));
    v.bad_days = days.count;
    list_destroy(&out);
    list_destroy(&days);
    return v;
}

// The number in the line after isql-fb's column heading of a COUNT(*).
std::vector<long> isql_counts(const std::string &out) {
    std::vector<long> counts;
    size_t pos = 0;
    while ((pos = out.find("COUNT", pos)) != std::string::npos) {
        size_t rule = out.find('\n', out.find('=', pos));
        if (rule == std::string::npos) break;
        counts.push_back(strtol(out.c_str() + rule + 1, nullptr, 10));
        pos = rule;
    }
    return counts;
}

// What a check that found the library and isql-fb apart is shown with: every row isql-fb reads
// in the tables that the library's range read did not return (its time, its seconds after
// kBase, the transaction that wrote it), the tables' catalogue rows and the file's transaction
// counters.
std::string crash_rows_apart(const std::string &file,
                             const std::map<std::string, table_view> &views,
                             const std::string &work_dir) {
    std::string script = "SET LIST ON;\n";
    std::string ids;
    for (const auto &[name, v] : views) {
        std::string id = std::to_string(v.id);
        script += "SELECT " + id +
                  " AS tab, t, CAST(DATEDIFF(SECOND FROM TIMESTAMP '1970-01-01 00:00:00' TO t) - " +
                  std::to_string(kBase) +
                  " AS INTEGER) AS sec, RDB$RECORD_VERSION AS tx FROM table" + id + ";\n";
        ids += (ids.empty() ? "" : ",") + id;
    }
    script += "SELECT * FROM tables WHERE id IN (" + ids +
              ");\nSELECT MON$OLDEST_TRANSACTION, MON$OLDEST_ACTIVE, MON$NEXT_TRANSACTION FROM "
              "MON$DATABASE;\n";
    std::string out = fdb_test::isql_file(file, script, work_dir);
    std::map<uint32_t, const table_view *> by_id;
    for (const auto &[name, v] : views)
        by_id[v.id] = &v;
    // A listed row is its lines "TAB n", "T ...", "SEC n" and "TX n"; a SEC that is no whole
    // number of seconds is no time the library could have returned.
    std::string apart, row, rest;
    const table_view *tab = nullptr;
    bool returned = false;
    size_t pos = 0;
    for (size_t end; (end = out.find('\n', pos)) != std::string::npos; pos = end + 1) {
        std::string line = out.substr(pos, end - pos);
        std::string value = line.substr(std::min(line.size(), line.find_first_of(' ')));
        value.erase(0, value.find_first_not_of(' '));
        if (line.rfind("TAB ", 0) == 0) {
            auto found = by_id.find(static_cast<uint32_t>(atol(value.c_str())));
            tab = found == by_id.end() ? nullptr : found->second;
            row.clear();
        }
        if (!tab) {
            rest += line.empty() ? "" : line + "\n";
            continue;
        }
        row += line + "\n";
        if (line.rfind("SEC ", 0) == 0) {
            char *stop = nullptr;
            long sec = strtol(value.c_str(), &stop, 10);
            returned = !value.empty() && *stop == 0 &&
                       tab->times.count(kBase + static_cast<int32_t>(sec)) != 0;
        } else if (line.rfind("TX ", 0) == 0) {
            if (!returned) apart += row;
            tab = nullptr;
        }
    }
    return "\nrows isql-fb reads and the library does not:\n" + apart + rest;
}

class CrashTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vqxdb_global_init();
        vqxdb_init(&db_);
        // The store's warnings, shown with a failure.
        sys_log_init(&log_);
        ASSERT_EQ(sys_log_open(&log_, log_path().c_str(), nullptr), 0);
        sys_log_set_level(&log_, SYS_LOG_WARNING);
        sys_log_set_default_first(&log_);
    }
    void TearDown() override {
        vqxdb_close(&db_);
        vqxdb_global_done();
        sys_log_set_default_first(nullptr);
        sys_log_close(&log_);
    }
    std::string log_path() const { return (dir_.path() / "parent.log").string(); }
    std::string warnings() const { return "\n" + vqx_test::read_file(log_path()); }

    // Opens the file after a kill and checks it: every acknowledged record of the tables is
    // there, their counters match what they hold, no day fails its checksum, and isql-fb
    // counts the same catalogue rows and table rows. The handle is closed again.
    void check_after_kill(const std::string &file, const std::vector<uint32_t> &acked,
                          const std::vector<std::string> &tables, const std::string &where) {
        ASSERT_EQ(open_store(&db_, file), 0) << where << warnings();
        long listed = 0;
        vqxdb_iter_t it;
        for (vqxdb_table_t *t = vqxdb_table_first(&db_, &it); t; t = vqxdb_table_next(&db_, &it))
            listed++;
        std::vector<long> expected = {listed};
        std::string script = "SELECT COUNT(*) FROM tables;\n";
        std::map<std::string, table_view> views;
        bool apart = false;
        for (const std::string &name : tables) {
            table_view v = view(&db_, 2, name.c_str());
            if (!v.present) continue;
            EXPECT_EQ(static_cast<size_t>(v.rec_count), v.times.size()) << where << name;
            apart |= static_cast<size_t>(v.rec_count) != v.times.size();
            EXPECT_EQ(v.bad_days, 0u) << where << name;
            script += "SELECT COUNT(*) FROM table" + std::to_string(v.id) + ";\n";
            expected.push_back(static_cast<long>(v.times.size()));
            views[name] = std::move(v);
        }
        size_t missing = 0;
        for (uint32_t id : acked) {
            size_t table = id >> kTableShift;
            auto found = table < tables.size() ? views.find(tables[table]) : views.end();
            if (found == views.end() || !found->second.times.count(time_of(id))) missing++;
        }
        EXPECT_EQ(missing, 0u) << where << ": acknowledged records lost, of " << acked.size();
        vqxdb_close(&db_);
        std::string out = fdb_test::isql_file(file, script, dir_.path());
        apart |= isql_counts(out) != expected;
        EXPECT_EQ(isql_counts(out), expected) << where << out;
        if (apart) ADD_FAILURE() << where << crash_rows_apart(file, views, dir_.path());
    }

    vqx_test::temp_dir dir_{"vqxcrash"};
    vqxdb_t db_{};
    sys_log_t log_;
};

// ---- the writers (children) ----

// Appends to the two tables of an existing file: one record at a time into "direct", and in
// flushed batches of 8 into "buffered"; a record is acknowledged once its write answered 0.
TEST(CrashWriter, DISABLED_Appends) {
    if (!crash::in_child()) GTEST_SKIP();
    vqxdb_global_init();
    vqxdb_t db;
    vqxdb_init(&db);
    std::string arg = crash::child_arg();
    ASSERT_EQ(open_store(&db, path_of(arg)), 0);
    vqxdb_table_t *direct = nullptr;
    ASSERT_EQ(vqxdb_table_open(&db, &direct, 2, "direct", kCrashInfo), 0);
    uint32_t first = trial_of(arg) * kPerTrial;
    std::vector<uint32_t> batch;
    crash::ready();
    auto start = std::chrono::steady_clock::now();
    for (uint32_t i = first; i < first + kPerTrial; i++) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) break;
        auto value = static_cast<int16_t>(i % 4000);
        bytes rec = fdb_test::measurement(time_of(i), value);
        ASSERT_EQ(vqxdb_table_append(&db, direct, rec.data()), 0);
        crash::ack(record_id(0, i));
        ASSERT_EQ(vqxdb_buffer_append(&db, 2, "buffered", kCrashInfo, rec.data(), 9), 0);
        batch.push_back(record_id(1, i));
        if (batch.size() == 8) {
            ASSERT_EQ(vqxdb_buffer_flush(&db, "buffered"), 0);
            for (uint32_t b : batch)
                crash::ack(b);
            batch.clear();
        }
    }
    vqxdb_close(&db);
    vqxdb_global_done();
    crash::done();
}

// The tables a new file gets first.
std::vector<std::string> first_tables() {
    std::vector<std::string> names;
    for (int i = 0; i < 6; i++)
        names.push_back("t" + std::to_string(i));
    return names;
}

// Creates a new file and its first tables, with two records in each.
TEST(CrashWriter, DISABLED_Create) {
    if (!crash::in_child()) GTEST_SKIP();
    vqxdb_global_init();
    vqxdb_t db;
    vqxdb_init(&db);
    crash::ready();
    ASSERT_EQ(open_store(&db, crash::child_arg()), 0);
    std::vector<std::string> names = first_tables();
    for (uint32_t i = 0; i < names.size(); i++) {
        vqxdb_table_t *t = nullptr;
        ASSERT_EQ(vqxdb_table_open(&db, &t, 2, names[i].c_str(), kCrashInfo), 0);
        for (uint32_t seq = 1; seq <= 2; seq++) {
            bytes rec = fdb_test::measurement(time_of(seq), static_cast<int16_t>(i));
            ASSERT_EQ(vqxdb_table_append(&db, t, rec.data()), 0);
            crash::ack(record_id(i, seq));
        }
    }
    vqxdb_close(&db);
    vqxdb_global_done();
    crash::done();
}

// ---- the series (parents) ----

TEST_F(CrashTest, KilledAppendsLoseNoAcknowledgedRecord) {
    crash::plan plan = crash::make_plan(8);
    std::string file = (dir_.path() / "store.fdb").string();
    ASSERT_EQ(open_store(&db_, file), 0);
    vqxdb_close(&db_);

    std::vector<uint32_t> acked;
    unsigned killed = 0;
    for (unsigned k = 0; k < plan.kills; k++) {
        std::string where = plan.describe() + ", kill " + std::to_string(k) + ": ";
        uint64_t delay = plan.delay_us(400000);
        crash::trial t =
            crash::run("CrashWriter.DISABLED_Appends", file + "|" + std::to_string(k + 1), delay,
                       kChildTimeoutMs, (dir_.path() / "child.log").string());
        ASSERT_TRUE(t.started) << where << t.log;
        ASSERT_TRUE(t.killed || t.exit_code == 0) << where << t.log;
        killed += t.killed;
        acked.insert(acked.end(), t.acked.begin(), t.acked.end());
        check_after_kill(file, acked, {"direct", "buffered"}, where);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(killed, 0u);
    RecordProperty("kills", static_cast<int>(killed));
    RecordProperty("acknowledged", static_cast<int>(acked.size()));
    printf("%s: %u kills, %zu acknowledged records, all present\n", plan.describe().c_str(), killed,
           acked.size());
}

// A kill while a new file and its first tables are made leaves either no file or one that
// opens; the next process makes what is missing and writes into it.
TEST_F(CrashTest, KilledCreationLeavesAFileThatOpens) {
    crash::plan plan = crash::make_plan(8);
    std::string log = (dir_.path() / "child.log").string();
    std::vector<std::string> names = first_tables();
    // A run to its end measures how long the creation takes: the kills fall within it.
    std::string first = (dir_.path() / "calibrate" / "new.fdb").string();
    crash::trial cal =
        crash::run("CrashWriter.DISABLED_Create", first, UINT64_MAX, kChildTimeoutMs, log);
    ASSERT_TRUE(cal.finished) << cal.log;
    ASSERT_EQ(cal.exit_code, 0) << cal.log;
    ASSERT_EQ(cal.acked.size(), 2 * names.size());
    check_after_kill(first, cal.acked, names, "calibration");

    unsigned killed = 0;
    for (unsigned k = 0; k < plan.kills; k++) {
        std::string where = plan.describe() + ", kill " + std::to_string(k) + ": ";
        fs::path folder = dir_.path() / ("k" + std::to_string(k));
        std::string file = (folder / "new.fdb").string();
        crash::trial t = crash::run("CrashWriter.DISABLED_Create", file, plan.delay_us(cal.work_us),
                                    kChildTimeoutMs, log);
        ASSERT_TRUE(t.started) << where << t.log;
        ASSERT_TRUE(t.killed || t.exit_code == 0) << where << t.log;
        killed += t.killed;
        if (!fs::exists(file)) {
            EXPECT_TRUE(t.acked.empty()) << where;
        }
        // The file as the kill left it: it opens, holds what was acknowledged, and isql-fb
        // reads it (a missing file is made anew by the open).
        check_after_kill(file, t.acked, names, where);
        // The next process makes the tables the child was making and writes into them.
        ASSERT_EQ(open_store(&db_, file), 0) << where << warnings();
        for (const std::string &name : names) {
            vqxdb_table_t *tb = nullptr;
            ASSERT_EQ(vqxdb_table_open(&db_, &tb, 2, name.c_str(), kCrashInfo), 0)
                << where << name << warnings();
            bytes rec = fdb_test::measurement(time_of(100), 3);
            EXPECT_EQ(vqxdb_table_append(&db_, tb, rec.data()), 0) << where << name;
        }
        vqxdb_close(&db_);
        // Nothing but the file is left in its folder.
        for (const auto &e : fs::directory_iterator(folder))
            EXPECT_EQ(e.path().filename(), "new.fdb") << where;
        if (HasFatalFailure()) return;
    }
    printf("%s: %u kills while a new file was made (a creation takes %llu us)\n",
           plan.describe().c_str(), killed, static_cast<unsigned long long>(cal.work_us));
}

// The system copies a write in steps of one memory page and stops between steps when the
// writer is killed, so only a database page no longer than a memory page is written whole or
// not at all by a killed writer; a page cut after its first part holds slots of records that
// were never stored.
TEST_F(CrashTest, ANewFileHasPagesAKillCannotCut) {
    std::string file = (dir_.path() / "pages.fdb").string();
    ASSERT_EQ(open_store(&db_, file), 0) << warnings();
    vqxdb_close(&db_);
    std::string out = fdb_test::isql_file(
        file, "SET LIST ON;\nSELECT MON$PAGE_SIZE AS page FROM MON$DATABASE;", dir_.path());
    size_t at = out.find("PAGE ");
    ASSERT_NE(at, std::string::npos) << out;
    long page = atol(out.c_str() + at + 5);
    EXPECT_GT(page, 0) << out;
    EXPECT_LE(page, sysconf(_SC_PAGESIZE)) << out;
}

// What a creation killed before its rename leaves (its temporary file beside the name) is
// removed by the next creation, which makes the file as if nothing had been there.
TEST_F(CrashTest, TheLeftoverOfAKilledCreationIsRemoved) {
    fs::path folder = dir_.path() / "left";
    fs::create_directories(folder);
    std::string file = (folder / "new.fdb").string();
    FILE *f = fopen((file + ".new").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("half a database", f);
    fclose(f);
    ASSERT_EQ(open_store(&db_, file), 0) << warnings();
    vqxdb_close(&db_);
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(folder))
        names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"new.fdb"});
    std::string out = fdb_test::isql_file(file, "SELECT COUNT(*) FROM tables;", dir_.path());
    EXPECT_EQ(isql_counts(out).size(), 1u) << out;
}

} // namespace
