// The data cache's maintenance: periods in local time across daylight-saving days, the thread's
// passes on the fake clock writing archive files and the backup (read back with isql-fb), the
// purge held back by the archive, the size check and the copy of archives into the archive
// backup directory.
#include "devices/db_maint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/convert.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "base/config.h"
#include "base/status.h"
#include "db/buffered.h"
#include "db/fdb/fdb.h"
#include "db/tablelist.h"
#include "devices/db_cache.h"
#include "config_home.h"
#include "isql.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

const char *kMaintInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

int32_t maint_local_time(int y, int mo, int d, int h = 0, int mi = 0) {
    return static_cast<int32_t>(
        conv_mktime(unsigned(y), unsigned(mo), unsigned(d), unsigned(h), unsigned(mi), 0));
}

struct maint_hooks_state {
    uint32_t uptime = 100000;
    std::string alias = "site";
    std::vector<std::pair<int32_t, int32_t>> events;
};

class DbMaint : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(vqxdb_global_init(), 0);
        sys_log_init(&log_);
        ASSERT_EQ(sys_log_open(&log_, (home_.root() / "main.log").c_str(), nullptr), 0);
        sys_log_set_level(&log_, SYS_LOG_DEBUG);
        vqxs_status_set_logs(&log_, nullptr);
        archive_ = home_.archive_dir();
        backup_dir_ = (home_.root() / "kopia_archiwum").string();
        fs::create_directories(archive_);
        fs::create_directories(backup_dir_);
        set_config({{"period", "d"},
                    {"delay", "60"},
                    {"purge_time", "2"},
                    {"archive_backup_enable", "1"},
                    {"archive_backup_dir", backup_dir_}});
        vqxs_db_cache_init(&cache_);
        cache_.config = home_.cfg();
        const std::string file = home_.data(VQXS_DB_CACHE_FILE).string();
        snprintf(cache_.path, sizeof cache_.path, "fdb:%s", file.c_str());
        vqxdb_open_options_t o;
        vqxdb_open_options_init(&o);
        ASSERT_EQ(vqxdb_open(&cache_.db, cache_.path, 0, &o, 0), 0);

        vqxs_db_maint_hooks_t h{};
        h.uptime = [](void *ctx) { return static_cast<maint_hooks_state *>(ctx)->uptime; };
        h.site_alias = [](void *ctx) {
            return static_cast<maint_hooks_state *>(ctx)->alias.c_str();
        };
        h.general_event = [](void *ctx, int32_t event, int32_t state) {
            static_cast<maint_hooks_state *>(ctx)->events.push_back({event, state});
            return 0;
        };
        h.ctx = &hooks_;
        vqxs_db_maint_set_hooks(&h);
    }
    void TearDown() override {
        vqxs_db_maint_set_hooks(nullptr);
        vqxdb_close(&cache_.db);
        sys_fake_clock_remove();
        vqxdb_global_done();
        vqxs_status_set_logs(nullptr, nullptr);
        sys_log_close(&log_);
        if (HasFailure()) std::cerr << log_text();
    }
    std::string log_text() {
        std::ifstream in(home_.root() / "main.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    void set_config(std::initializer_list<std::pair<const char *, std::string>> keys) {
        cfg_node_t *tree = vqxs_config_lock(home_.cfg());
        for (const auto &k : keys)
            ASSERT_EQ(cfg_set_string_at(tree, "archive", k.first, k.second.c_str()), 0);
        vqxs_config_read_settings(tree, home_.cfg()->defaults, home_.cfg()->dirs,
                                  &home_.cfg()->settings);
        vqxs_config_unlock(home_.cfg());
    }
    void clock_at(int32_t t) { sys_fake_clock_install(1000000, static_cast<uint32_t>(t), 0); }
    void advance_to(int32_t t) {
        int32_t now = static_cast<int32_t>(sys_time_now());
        if (t > now) sys_fake_clock_advance(static_cast<uint64_t>(t - now) * 1000);
    }
    void write(const char *name, int32_t t, bool buffered = false) {
        const float value = 21.5f;
        uint8_t rec[9] = {};
        vqx::put_le32(rec, static_cast<uint32_t>(t));
        uint32_t bits;
        memcpy(&bits, &value, 4);
        vqx::put_le32(rec + 4, bits);
        ASSERT_EQ(vqxdb_data_append(&cache_.db, name, kMaintInfo, rec, buffered), 0);
        vqxs_db_update_archive_time(&cache_, VQXDB_TYPE_DATA, name, rec);
    }
    // Hourly records of [from, to).
    void write_hours(const char *name, int32_t from, int32_t to) {
        for (int32_t t = from; t < to; t += 3600)
            write(name, t, true);
        ASSERT_EQ(vqxdb_buffer_flush(&cache_.db, nullptr), 0);
    }
    uint32_t cache_count(const char *name, int32_t from, int32_t to) {
        vqxdb_table_t *t = vqxdb_table_find(&cache_.db, VQXDB_TYPE_DATA, name);
        if (t == nullptr) return 0;
        uint32_t n = 0;
        EXPECT_EQ(vqxdb_table_count_range(&cache_.db, t, from, to, &n), 0);
        return n;
    }
    // The rows of a measurement table of a Firebird file, as isql-fb counts them; -1 when the
    // file has no such table.
    int isql_rows(const std::string &file, const char *name) {
        std::string out = vqx_test::isql(
            file,
            std::string("SET TERM ^;\n"
                        "EXECUTE BLOCK RETURNS (n VARCHAR(40)) AS DECLARE i INTEGER; BEGIN\n"
                        "  SELECT id FROM tables WHERE type = 2 AND name = '") +
                name +
                "' INTO :i;\n"
                "  IF (i IS NULL) THEN n = 'none'; ELSE\n"
                "  EXECUTE STATEMENT 'SELECT ''N='' || COUNT(*) || ''|'' FROM table' || i INTO "
                ":n;\n"
                "  SUSPEND;\n"
                "END^\n",
            home_.root().string(), vqxdb_fdb_default_password());
        std::smatch m;
        if (!std::regex_search(out, m, std::regex("N=([0-9]+)\\|"))) return -1;
        return std::stoi(m[1].str());
    }
    std::vector<std::string> files(const std::string &dir) {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Passes of the thread, each followed by its wait on the fake clock, until one asks for the
    // long wait with its step done (bounded).
    void run_passes(vqxs_db_thread_state_t *state, int most = 20) {
        for (int i = 0; i < most; ++i) {
            uint32_t wait = 0;
            ASSERT_EQ(vqxs_db_thread_step(&cache_, state, &wait), 0);
            sys_fake_clock_advance(wait);
            if (state->done && state->stage == 0 && wait == 60000) return;
        }
    }

    vqx_test::scoped_tz zone_{"Europe/Warsaw"};
    sys_log_t log_;
    vqx_test::config_home home_{"vqxs_db_maint_"};
    std::string archive_;
    std::string backup_dir_;
    vqxs_db_cache_t cache_;
    maint_hooks_state hooks_;
};

// ---- periods and names -------------------------------------------------------------------------

TEST_F(DbMaint, PeriodsFollowTheLocalCalendarAcrossDaylightSaving) {
    clock_at(maint_local_time(2026, 11, 1, 12));
    struct row {
        const char *what;
        int period;
        int32_t t;
        int32_t from, to;
        const char *name;
    };
    const row rows[] = {
        {"spring day is 23 h", VQXS_DB_PERIOD_DAY, maint_local_time(2026, 3, 29, 12),
         maint_local_time(2026, 3, 29), maint_local_time(2026, 3, 30), "site-2026-03-29"},
        {"autumn day is 25 h", VQXS_DB_PERIOD_DAY, maint_local_time(2026, 10, 25, 23, 30),
         maint_local_time(2026, 10, 25), maint_local_time(2026, 10, 26), "site-2026-10-25"},
        {"wednesday's week starts on sunday", VQXS_DB_PERIOD_WEEK, maint_local_time(2026, 4, 1, 12),
         maint_local_time(2026, 3, 29), maint_local_time(2026, 4, 5), "site-2026-03-29-week"},
        {"first hour of the monday after the spring change", VQXS_DB_PERIOD_WEEK,
         maint_local_time(2026, 3, 30, 0, 30), maint_local_time(2026, 3, 29),
         maint_local_time(2026, 4, 5), "site-2026-03-29-week"},
        {"sunday midnight opens its week", VQXS_DB_PERIOD_WEEK, maint_local_time(2026, 3, 22),
         maint_local_time(2026, 3, 22), maint_local_time(2026, 3, 29), "site-2026-03-22-week"},
        {"month", VQXS_DB_PERIOD_MONTH, maint_local_time(2026, 10, 25, 12),
         maint_local_time(2026, 10, 1), maint_local_time(2026, 11, 1), "site-2026-10"},
        {"december runs into january", VQXS_DB_PERIOD_MONTH, maint_local_time(2026, 12, 31, 23),
         maint_local_time(2026, 12, 1), maint_local_time(2027, 1, 1), "site-2026-12"},
    };
    for (const row &r : rows) {
        int32_t from = -5, to = -5;
        ASSERT_EQ(vqxs_db_archive_find_time(&cache_, r.period, r.t, &from, &to), 0) << r.what;
        EXPECT_EQ(from, r.from) << r.what;
        EXPECT_EQ(to, r.to) << r.what;
        char name[VQXS_DB_ARCHIVE_NAME_MAX + 1];
        ASSERT_EQ(vqxs_db_archive_name(name, sizeof name, "site", r.period, from), 0);
        EXPECT_STREQ(name, r.name) << r.what;
    }
    // A long alias is cut to the longest name.
    char name[VQXS_DB_ARCHIVE_NAME_MAX + 1];
    const std::string alias(200, 'a');
    ASSERT_EQ(vqxs_db_archive_name(name, sizeof name, alias.c_str(), VQXS_DB_PERIOD_WEEK,
                                   maint_local_time(2026, 3, 29)),
              0);
    EXPECT_LE(strlen(name), size_t{VQXS_DB_ARCHIVE_NAME_MAX});
    // Backup files are named after the window's start hour.
    char backup[300];
    ASSERT_EQ(vqxs_db_backup_name(backup, sizeof backup, "/a", maint_local_time(2026, 3, 29, 4)),
              0);
    EXPECT_STREQ(backup, "/a/backup_26032904.bak");
}

TEST_F(DbMaint, TimesBefore2015TakeTheOldestRecordOrNow) {
    clock_at(maint_local_time(2026, 3, 31, 12));
    int32_t from = 0, to = 0;
    // An empty cache has nothing older than now.
    ASSERT_EQ(vqxs_db_archive_find_time(&cache_, VQXS_DB_PERIOD_DAY, 0, &from, &to), 0);
    EXPECT_EQ(from, maint_local_time(2026, 3, 31));
    write("T1", maint_local_time(2026, 3, 27, 5));
    ASSERT_EQ(vqxs_db_archive_find_time(&cache_, VQXS_DB_PERIOD_DAY, 0, &from, &to), 0);
    EXPECT_EQ(from, maint_local_time(2026, 3, 27));
    EXPECT_EQ(to, maint_local_time(2026, 3, 28));
}

// ---- the thread --------------------------------------------------------------------------------

TEST_F(DbMaint, PassesArchiveDaysPurgeBackUpAndCopyArchives) {
    clock_at(maint_local_time(2026, 3, 31, 12));
    write_hours("T1", maint_local_time(2026, 3, 28), maint_local_time(2026, 3, 31, 12));
    ASSERT_EQ(cache_count("T1", 0, INT32_MAX), 24u + 23u + 24u + 12u);

    vqxs_db_thread_state_t state;
    ASSERT_EQ(vqxs_db_thread_begin(&cache_, &state), 0);
    run_passes(&state);

    // One archive file per finished day; the daylight-saving day holds 23 hours.
    EXPECT_EQ(files(archive_),
              (std::vector<std::string>{"backup_26033100.bak", "site-2026-03-28.fdb",
                                        "site-2026-03-29.fdb", "site-2026-03-30.fdb"}));
    EXPECT_EQ(isql_rows(archive_ + "/site-2026-03-28.fdb", "T1"), 24);
    EXPECT_EQ(isql_rows(archive_ + "/site-2026-03-29.fdb", "T1"), 23);
    EXPECT_EQ(isql_rows(archive_ + "/site-2026-03-30.fdb", "T1"), 24);
    EXPECT_EQ(cache_.archive_time, maint_local_time(2026, 3, 31));
    // The backup starts at the archive time and runs up to now.
    EXPECT_EQ(isql_rows(archive_ + "/backup_26033100.bak", "T1"), 12);
    // Purge time 2 days: what is older than two days of seconds before today's midnight is
    // gone; across the short day that keeps the last hour of the 28th.
    const int32_t purge_limit = maint_local_time(2026, 3, 31) - 2 * 86400;
    EXPECT_EQ(purge_limit, maint_local_time(2026, 3, 28, 23));
    EXPECT_EQ(cache_count("T1", 0, purge_limit - 1), 0u);
    EXPECT_EQ(cache_count("T1", purge_limit, INT32_MAX), 1u + 23u + 24u + 12u);
    // The size check cleared its event.
    ASSERT_FALSE(hooks_.events.empty());
    EXPECT_EQ(hooks_.events.back(), (std::pair<int32_t, int32_t>{VQXS_DB_EVENT_TOO_MUCH_DATA, 0}));
    // Every archive reached the archive backup directory.
    EXPECT_EQ(files(backup_dir_),
              (std::vector<std::string>{"site-2026-03-28.fdb", "site-2026-03-29.fdb",
                                        "site-2026-03-30.fdb"}));
    // The markers are in table "log".
    int32_t stored = 0;
    ASSERT_EQ(vqxs_db_time_read(&cache_, &stored, VQXS_DB_MARK_ARCHIVE), 0);
    EXPECT_EQ(stored, maint_local_time(2026, 3, 31));
    ASSERT_EQ(vqxs_db_time_read(&cache_, &stored, VQXS_DB_MARK_PURGE), 0);
    EXPECT_EQ(stored, maint_local_time(2026, 3, 31));

    // A day later: the 31st is archived; a late record of the 29th brings that day back, and as
    // its file lacks the record the day goes to a second file; the backup starts anew.
    advance_to(maint_local_time(2026, 4, 1, 12));
    write_hours("T1", maint_local_time(2026, 3, 31, 12), maint_local_time(2026, 4, 1, 12));
    write("T1", maint_local_time(2026, 3, 29, 12, 30));
    EXPECT_EQ(cache_.archive_time_apply.load(), maint_local_time(2026, 3, 29, 12, 30));
    run_passes(&state);
    EXPECT_EQ(isql_rows(archive_ + "/site-2026-03-29_1.fdb", "T1"), 24);
    EXPECT_EQ(isql_rows(archive_ + "/site-2026-03-31.fdb", "T1"), 24);
    // The 30th was unchanged: no second file.
    EXPECT_FALSE(fs::exists(archive_ + "/site-2026-03-30_1.fdb"));
    EXPECT_FALSE(fs::exists(archive_ + "/backup_26033100.bak"));
    EXPECT_TRUE(fs::exists(archive_ + "/backup_26040100.bak"));
    EXPECT_TRUE(fs::exists(backup_dir_ + "/site-2026-03-29_1.fdb"));
    EXPECT_EQ(cache_.archive_time, maint_local_time(2026, 4, 1));
}

TEST_F(DbMaint, NoStepBeforeTheEngineRanTenMinutes) {
    clock_at(maint_local_time(2026, 3, 31, 12));
    write_hours("T1", maint_local_time(2026, 3, 29), maint_local_time(2026, 3, 31));
    hooks_.uptime = 599;
    vqxs_db_thread_state_t state;
    ASSERT_EQ(vqxs_db_thread_begin(&cache_, &state), 0);
    uint32_t wait = 0;
    ASSERT_EQ(vqxs_db_thread_step(&cache_, &state, &wait), 0);
    EXPECT_EQ(wait, 1000u);
    EXPECT_EQ(state.step_ms, 0u);
    EXPECT_EQ(files(archive_), std::vector<std::string>{});
    // Once up long enough the next pass works.
    hooks_.uptime = 600;
    sys_fake_clock_advance(wait);
    ASSERT_EQ(vqxs_db_thread_step(&cache_, &state, &wait), 0);
    EXPECT_NE(state.step_ms, 0u);
    EXPECT_TRUE(fs::exists(archive_ + "/site-2026-03-29.fdb"));
}

TEST_F(DbMaint, ArchiveWaitsForTheDelayAfterThePeriod) {
    write_hours("T1", maint_local_time(2026, 3, 30), maint_local_time(2026, 3, 31));
    cache_.archive_time = 0;
    struct row {
        int32_t now;
        bool written;
    };
    const row rows[] = {
        {maint_local_time(2026, 3, 31, 0, 59), false},
        {maint_local_time(2026, 3, 31, 1, 0), true},
    };
    for (const row &r : rows) {
        clock_at(r.now);
        cache_.next_archive_check = -1;
        int done = 0;
        ASSERT_EQ(vqxs_db_archive(&cache_, VQXS_DB_PERIOD_DAY, 60, nullptr, &done), 0);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(fs::exists(archive_ + "/site-2026-03-30.fdb"), r.written) << r.now;
        sys_fake_clock_remove();
    }
}

// The alias is the operator's text: what no file name can hold is cleaned out of the archive
// file's name, so that the archive is written (and the archive time moves on, letting the purge
// run) and stays inside the archive directory; the whole name is cut at 79 characters.
TEST_F(DbMaint, ArchiveFileNamesCleanTheSiteAlias) {
    write_hours("T1", maint_local_time(2026, 3, 30), maint_local_time(2026, 3, 31));
    // 68 characters and the day's "-2026-03-30" make the longest name.
    const std::string long_alias(68, 'a');
    // "ą" takes the 68th and 69th bytes: the cut leaves it out whole and keeps the date.
    const std::string cut_alias = std::string(67, 'b') + "\xc4\x85" "bc";
    struct row {
        std::string alias;
        std::string file;
    };
    const row rows[] = {
        {"Lab 3/4", "Lab 3_4-2026-03-30.fdb"},
        {"../../etc/x", "_._.._etc_x-2026-03-30.fdb"},
        {"a\\b:c\"d|e?f*g<h>i", "a_b_c_d_e_f_g_h_i-2026-03-30.fdb"},
        {long_alias, long_alias + "-2026-03-30.fdb"},
        {long_alias + "zz", long_alias + "-2026-03-30.fdb"},
        {cut_alias, std::string(67, 'b') + "-2026-03-30.fdb"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.alias);
        hooks_.alias = r.alias;
        for (const std::string &f : files(archive_))
            fs::remove(archive_ + "/" + f);
        clock_at(maint_local_time(2026, 3, 31, 2));
        cache_.archive_time = 0;
        cache_.next_archive_check = -1;
        int done = 0;
        ASSERT_EQ(vqxs_db_archive(&cache_, VQXS_DB_PERIOD_DAY, 60, nullptr, &done), 0);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(files(archive_), std::vector<std::string>{r.file});
        EXPECT_EQ(isql_rows(archive_ + "/" + r.file, "T1"), 24);
        EXPECT_EQ(cache_.archive_time, maint_local_time(2026, 3, 31));
        sys_fake_clock_remove();
    }
    // Nothing was written beside the archive directory.
    EXPECT_FALSE(fs::exists(fs::weakly_canonical(fs::path(archive_) / "../../etc")));
}

TEST_F(DbMaint, ClosingCacheStopsTheArchiveWithoutMovingItsTime) {
    clock_at(maint_local_time(2026, 3, 31, 12));
    write_hours("T1", maint_local_time(2026, 3, 29), maint_local_time(2026, 3, 31));
    cache_.archive_time = maint_local_time(2026, 3, 29);
    cache_.stop = 1;
    int done = 1;
    ASSERT_EQ(vqxs_db_archive(&cache_, VQXS_DB_PERIOD_DAY, 60, nullptr, &done), 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(cache_.archive_time, maint_local_time(2026, 3, 29));
    EXPECT_EQ(files(archive_), std::vector<std::string>{});
}

TEST_F(DbMaint, ThreadLeavesOnTheQuitFlagAtOnce) {
    clock_at(maint_local_time(2026, 3, 31, 12));
    ASSERT_EQ(sys_semaphore_create(&cache_.wake, 0, nullptr), 0);
    int result = 0;
    std::thread t([&] { result = vqxs_db_thread(&cache_); });
    cache_.quit = 1;
    ASSERT_EQ(sys_semaphore_post(&cache_.wake), 0);
    t.join();
    sys_semaphore_destroy(&cache_.wake);
    EXPECT_EQ(result, 0x30000020);
}

// ---- purge -------------------------------------------------------------------------------------

TEST_F(DbMaint, PurgeNeverRemovesWhatIsNotArchived) {
    struct row {
        const char *what;
        int32_t archive_time;
        int32_t last_purge;
        uint32_t left; // records left of the 10 days written (239 hours: one day has 23)
        int32_t purge_mark;
        // The line that says the archive holds the purge back (its times as local dates and
        // times), NULL for none.
        const char *held_back;
    };
    // Central European time: two days before 31 March 00:00 lie across the change to summer
    // time, so the purge limit reads 23:00.
    vqx_test::scoped_tz tz("CET-1CEST,M3.5.0,M10.5.0/3");
    const int32_t today = maint_local_time(2026, 3, 31);
    const row rows[] = {
        {"archived: purged to the limit (two days of seconds back)", today, 0, 48, today, nullptr},
        {"archive behind: purged to the archive time", maint_local_time(2026, 3, 26), 0, 119, today,
         "WRN db purge held back: data since 2026.03.26 00:00:00 is not archived yet (purge "
         "limit 2026.03.28 23:00:00)\n"},
        {"nothing archived: nothing purged", 0, 0, 239, today,
         "WRN db purge held back: nothing archived yet (purge limit 2026.03.28 23:00:00)\n"},
        {"purged today already", today, today, 239, today, nullptr},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        clock_at(maint_local_time(2026, 3, 31, 6));
        vqxdb_table_t *t = vqxdb_table_find(&cache_.db, VQXDB_TYPE_DATA, "T1");
        if (t != nullptr) {
            ASSERT_EQ(vqxdb_table_delete(&cache_.db, t), 0);
        }
        write_hours("T1", maint_local_time(2026, 3, 21), today);
        ASSERT_EQ(cache_count("T1", 0, INT32_MAX), 239u);
        cache_.archive_time = r.archive_time;
        cache_.last_purge_day = r.last_purge;
        int done = 0;
        const size_t log_before = log_text().size();
        ASSERT_EQ(vqxs_db_purge(&cache_, 2, &done), 0);
        const std::string said = log_text().substr(log_before);
        if (r.held_back != nullptr)
            EXPECT_NE(said.find(r.held_back), std::string::npos) << said;
        else
            EXPECT_EQ(said.find("db purge held back"), std::string::npos) << said;
        EXPECT_EQ(done, 1);
        EXPECT_EQ(cache_count("T1", 0, INT32_MAX), r.left);
        EXPECT_EQ(cache_.last_purge_day, r.purge_mark);
        sys_fake_clock_remove();
    }
}

// ---- archive backup ----------------------------------------------------------------------------

TEST_F(DbMaint, ArchiveBackupCopiesOnlyMissingArchiveFiles) {
    clock_at(maint_local_time(2026, 3, 31, 12));
    for (const char *n : {"a.fdb", "b.FDB", "c.txt", "backup_26033100.bak"})
        std::ofstream(archive_ + "/" + n) << "plik " << n;
    std::ofstream(backup_dir_ + "/a.fdb") << "starszy";
    cache_.last_archive_backup = 0;
    ASSERT_EQ(vqxs_db_archive_backup(&cache_), 0);
    EXPECT_EQ(files(backup_dir_), (std::vector<std::string>{"a.fdb", "b.FDB"}));
    std::ifstream kept(backup_dir_ + "/a.fdb");
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "starszy");
    EXPECT_EQ(cache_.archive_backup_current, 1);
    EXPECT_EQ(cache_.last_archive_backup, maint_local_time(2026, 3, 31, 12));

    // Up to date and done less than six hours ago after the engine started: skipped.
    std::ofstream(archive_ + "/d.fdb") << "nowy";
    sys_fake_clock_advance(3600 * 1000);
    ASSERT_EQ(vqxs_db_archive_backup(&cache_), 0);
    EXPECT_FALSE(fs::exists(backup_dir_ + "/d.fdb"));
    // A new archive clears the up-to-date flag: copied at once.
    cache_.archive_backup_current = 0;
    ASSERT_EQ(vqxs_db_archive_backup(&cache_), 0);
    EXPECT_TRUE(fs::exists(backup_dir_ + "/d.fdb"));

    // Without a directory the step fails with its text; disabled it does nothing.
    set_config({{"archive_backup_dir", ""}});
    cache_.archive_backup_current = 0;
    EXPECT_EQ(vqxs_db_archive_backup(&cache_), 0x30000009);
    set_config({{"archive_backup_enable", "0"}});
    EXPECT_EQ(vqxs_db_archive_backup(&cache_), 0);
}

} // namespace
