// Recovery and checks of the data cache: the autocheck file, the future-data check, the newest
// backup, the restore of a damaged cache and the copy for command 41. All on the fake clock,
// local time of Warsaw; Firebird files are checked from outside with isql-fb.
#include "devices/db_recovery.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "common/sys/file.h"
#include "common/sys/time.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "db/buffered.h"
#include "db/fdb/fdb.h"
#include "db/tablelist.h"
#include "devices/db_cache.h"
#include "devices/db_maint.h"
#include "../../core/tests/engine_log.h"
#include "config_home.h"
#include "isql.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// 2025-12-06 06:46:40 UTC, 07:46:40 in Warsaw.
constexpr uint32_t kRecoveryNow = 1765003600;
constexpr const char *kRecoveryInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

std::vector<uint8_t> db_recovery_measurement(int32_t t, int16_t v) {
    std::vector<uint8_t> r(9, 0);
    vqxdb_record_set_time(r.data(), t);
    r[4] = static_cast<uint8_t>(v & 0xff);
    r[5] = static_cast<uint8_t>((v >> 8) & 0xff);
    return r;
}

void db_recovery_append(vqxdb_t *db, const char *table, const std::vector<int32_t> &times) {
    vqxdb_table_t *t = nullptr;
    ASSERT_EQ(vqxdb_table_open(db, &t, VQXDB_TYPE_DATA, table, kRecoveryInfo), 0);
    ASSERT_NE(t, nullptr);
    for (int32_t when : times)
        ASSERT_EQ(vqxdb_table_append(db, t, db_recovery_measurement(when, 7).data()), 0) << when;
}

// A separate Firebird file with measurement tables.
void db_recovery_make_file(
    const std::string &path,
    const std::vector<std::pair<std::string, std::vector<int32_t>>> &tables) {
    vqxdb_t db;
    vqxdb_init(&db);
    ASSERT_EQ(vqxdb_open(&db, ("fdb:" + path).c_str(), 0, nullptr, 0), 0) << path;
    for (const auto &[name, times] : tables)
        db_recovery_append(&db, name.c_str(), times);
    ASSERT_EQ(vqxdb_close(&db), 0);
}

int32_t db_recovery_count(vqxdb_t *db, const char *table) {
    vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_DATA, table);
    return t != nullptr ? t->rec_count : -1;
}

std::string db_recovery_isql(const std::string &file, const std::string &sql,
                             const std::string &work) {
    return vqx_test::isql(file, sql, work, vqxdb_fdb_default_password());
}

// An engine-less data cache on a configuration of its own, on the fake clock in Warsaw.
class DbRecoveryCache : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(5000000, kRecoveryNow, 0);
        ASSERT_EQ(vqxdb_global_init(), 0);
        file_ = home_.data(VQXS_DB_CACHE_FILE).string();
        open_cache();
    }
    void TearDown() override {
        close_cache();
        vqxdb_global_done();
        sys_fake_clock_remove();
    }

    // The cache object as the cache's open leaves it: handle open in cache mode.
    void open_cache() {
        vqxs_db_cache_init(&cache_);
        cache_.config = home_.cfg();
        snprintf(cache_.path, sizeof cache_.path, "fdb:%s", file_.c_str());
        ASSERT_EQ(vqxdb_open(&cache_.db, cache_.path, 0, nullptr, 0), 0);
        cache_.db.statistics = 1;
    }
    void close_cache() {
        if (cache_.db.ops != nullptr) vqxdb_close(&cache_.db);
    }
    vqxdb_t *db() { return &cache_.db; }
    std::string archive(const std::string &name) const {
        return (fs::path(home_.archive_dir()) / name).string();
    }

    vqx_test::config_home home_{"vqxs_db_recovery_"};
    std::string file_;
    vqxs_db_cache_t cache_{};
    vqx_test::scoped_tz tz_{"Europe/Warsaw"};
};

// ---- autocheck file ----

std::string db_recovery_autocheck_bytes(const char *name, uint32_t type, uint32_t append_age,
                                        uint32_t newest, uint32_t newest_age) {
    vqxs_db_autocheck_record rec{};
    snprintf(rec.name, sizeof rec.name, "%s", name);
    rec.type = type;
    rec.append_age = append_age;
    rec.newest = newest;
    rec.newest_age = newest_age;
    uint8_t out[VQXS_DB_AUTOCHECK_RECORD_SIZE];
    vqxs_db_autocheck_encode(&rec, out);
    return std::string(reinterpret_cast<char *>(out), sizeof out);
}

TEST_F(DbRecoveryCache, AutocheckReadSetsMarkersOnlyFromAWholeFile) {
    db_recovery_append(db(), "temp", {static_cast<int32_t>(kRecoveryNow - 600)});
    vqxdb_table_t *t = vqxdb_table_find(db(), VQXDB_TYPE_DATA, "temp");
    ASSERT_NE(t, nullptr);
    const uint32_t tick = static_cast<uint32_t>(sys_tick_sec());
    const std::string good = db_recovery_autocheck_bytes("temp", 2, 30, kRecoveryNow - 900, 40);
    struct row {
        const char *what;
        bool present;
        std::string bytes;
        int rc;
        bool changed;
    } rows[] = {
        {"missing", false, "", 0, false},
        {"empty", true, "", 0, false},
        {"one byte too many", true, good + "x", VQXS_E_DATA_FILE, false},
        {"unknown table", true, db_recovery_autocheck_bytes("other", 2, 30, 1, 40), 0, false},
        {"wrong type", true, db_recovery_autocheck_bytes("temp", 17, 30, 1, 40), 0, false},
        {"good", true, good, 0, true},
    };
    const fs::path path = home_.data(VQXS_DB_AUTOCHECK_FILE);
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove(path);
        if (r.present) std::ofstream(path, std::ios::binary) << r.bytes;
        t->last_write = 1;
        t->t_newest = 2;
        t->t_update = 3;
        EXPECT_EQ(vqxs_db_autocheck_read(&cache_), r.rc);
        if (r.changed) {
            EXPECT_EQ(t->last_write, tick - 30);
            // The stored marker is raised to the table's newest record (not in the future).
            EXPECT_EQ(t->t_newest, kRecoveryNow - 600);
            EXPECT_EQ(t->t_update, tick - 40);
        } else {
            EXPECT_EQ(t->last_write, 1u);
            EXPECT_EQ(t->t_newest, 2u);
            EXPECT_EQ(t->t_update, 3u);
        }
    }
    // A first start has no autocheck file yet: a notice, not a warning.
    fs::remove(path);
    engine_test::log_capture log(SYS_LOG_INFO);
    EXPECT_EQ(vqxs_db_autocheck_read(&cache_), 0);
    const std::string said = log.text();
    EXPECT_NE(said.find("NTC db autocheck data file not found: " + path.string()),
              std::string::npos)
        << said;
}

TEST_F(DbRecoveryCache, AutocheckWriteCarriesMarkersAcrossARestart) {
    db_recovery_append(db(), "temp", {static_cast<int32_t>(kRecoveryNow - 60)});
    db_recovery_append(db(), "quiet", {});
    sys_fake_clock_advance(100 * 1000);
    const fs::path path = home_.data(VQXS_DB_AUTOCHECK_FILE);
    ASSERT_EQ(vqxs_db_autocheck_write(&cache_, true), 0);
    // Only the table with a known last append.
    ASSERT_EQ(fs::file_size(path), static_cast<uintmax_t>(VQXS_DB_AUTOCHECK_RECORD_SIZE));

    // Not forced, the next write waits 600 s.
    fs::remove(path);
    sys_fake_clock_advance(599 * 1000);
    EXPECT_EQ(vqxs_db_autocheck_write(&cache_, false), 0);
    EXPECT_FALSE(fs::exists(path));
    sys_fake_clock_advance(1000);
    EXPECT_EQ(vqxs_db_autocheck_write(&cache_, false), 0);
    ASSERT_TRUE(fs::exists(path));

    // A restart: the markers come back with the ages they had.
    close_cache();
    sys_fake_clock_advance(20 * 1000);
    open_cache();
    vqxdb_table_t *t = vqxdb_table_find(db(), VQXDB_TYPE_DATA, "temp");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->last_write, 0u);
    ASSERT_EQ(vqxs_db_autocheck_read(&cache_), 0);
    const uint32_t tick = static_cast<uint32_t>(sys_tick_sec());
    // The ages are those of the write: the time the engine was down is not counted.
    EXPECT_EQ(t->last_write, tick - 700);
    EXPECT_EQ(t->t_newest, kRecoveryNow - 60);
    EXPECT_EQ(t->t_update, tick - 700);
}

// ---- future-data check ----

TEST_F(DbRecoveryCache, FutureDataMovesOnlyRecordsBeyondThreeHours) {
    const auto now = static_cast<int32_t>(kRecoveryNow);
    const int32_t limit = now + VQXS_DB_FUTURE_LIMIT;
    db_recovery_append(db(), "ahead4h", {now - 60, limit - 1, now + 4 * 3600});
    db_recovery_append(db(), "ahead2h", {now - 60, now + 2 * 3600});
    db_recovery_append(db(), "onlyfuture", {now + 5 * 3600});

    ASSERT_EQ(vqxs_db_check_future_data(&cache_, true), 0);
    EXPECT_EQ(db_recovery_count(db(), "ahead4h"), 2);
    EXPECT_EQ(db_recovery_count(db(), "ahead2h"), 2);
    // A table left empty is deleted.
    EXPECT_EQ(vqxdb_table_find(db(), VQXDB_TYPE_DATA, "onlyfuture"), nullptr);
    // The table's newest time before the removal stays in "log".
    int32_t entry = 0;
    ASSERT_EQ(vqxdb_name_time_get(db(), VQXS_DB_LOG_TABLE, "ahead4h", &entry, true), 0);
    EXPECT_EQ(entry, now + 4 * 3600);

    // One user event per table moved, with the local time of the limit.
    vqxdb_table_t *events = vqxdb_table_find(db(), VQXDB_TYPE_USER_EVENT, "db_event");
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->rec_count, 2);
    const uint32_t event_table = events->id;
    close_cache();

    const std::string work = home_.root().string();
    std::string text = db_recovery_isql(
        file_, "SELECT subject, event FROM table" + std::to_string(event_table) + ";", work);
    EXPECT_NE(text.find("Usuwanie danych z przyszlosci"), std::string::npos) << text;
    // now + 3 h = 10:46:40 in Warsaw.
    EXPECT_NE(text.find("Tabela: ahead4h, dane od 2025-12-06 10:46:40"), std::string::npos) << text;
    EXPECT_NE(text.find("Tabela: onlyfuture, dane od 2025-12-06 10:46:40"), std::string::npos)
        << text;

    // The moved records are in the future-data file.
    vqxdb_t future;
    vqxdb_init(&future);
    ASSERT_EQ(vqxdb_open(&future, ("fdb:" + archive("future_data.fdb")).c_str(), 0, nullptr, 0), 0);
    EXPECT_EQ(db_recovery_count(&future, "ahead4h"), 1);
    EXPECT_EQ(db_recovery_count(&future, "onlyfuture"), 1);
    EXPECT_EQ(db_recovery_count(&future, "ahead2h"), -1);
    vqxdb_close(&future);
}

TEST_F(DbRecoveryCache, FutureDataRunsHourlyUnlessForced) {
    const auto now = static_cast<int32_t>(kRecoveryNow);
    ASSERT_EQ(vqxs_db_check_future_data(&cache_, true), 0);
    db_recovery_append(db(), "late", {now - 60, now + 6 * 3600});
    sys_fake_clock_advance(3599 * 1000);
    ASSERT_EQ(vqxs_db_check_future_data(&cache_, false), 0);
    EXPECT_EQ(db_recovery_count(db(), "late"), 2);
    sys_fake_clock_advance(1000);
    ASSERT_EQ(vqxs_db_check_future_data(&cache_, false), 0);
    EXPECT_EQ(db_recovery_count(db(), "late"), 1);

    // An hour on, a table without an entry in "log" is read as such; the moved table's entry,
    // still ahead, is brought back to its newest record.
    db_recovery_append(db(), "calm", {now});
    sys_fake_clock_advance(3600 * 1000);
    ASSERT_EQ(vqxs_db_check_future_data(&cache_, false), 0);
    EXPECT_EQ(db_recovery_count(db(), "calm"), 1);
    int32_t entry = 0;
    ASSERT_EQ(vqxdb_name_time_get(db(), VQXS_DB_LOG_TABLE, "late", &entry, true), 0);
    EXPECT_EQ(entry, now - 60);
    ASSERT_EQ(vqxdb_name_time_get(db(), VQXS_DB_LOG_TABLE, "calm", &entry, true), 0);
    EXPECT_EQ(entry, 0);
}

TEST_F(DbRecoveryCache, FutureDataStaysWhenItsCopyCannotBeWritten) {
    const auto now = static_cast<int32_t>(kRecoveryNow);
    db_recovery_append(db(), "late", {now - 60, now + 6 * 3600});
    // The archive directory is a file: the future-data file cannot be made.
    fs::remove_all(home_.archive_dir());
    std::ofstream(home_.archive_dir()) << "x";
    EXPECT_NE(vqxs_db_check_future_data(&cache_, true), 0);
    EXPECT_EQ(db_recovery_count(db(), "late"), 2);
    EXPECT_EQ(vqxdb_table_find(db(), VQXDB_TYPE_USER_EVENT, "db_event"), nullptr);
}

// ---- newest backup ----

TEST_F(DbRecoveryCache, NewestBackupIsTheHighestNumberedBakFile) {
    struct row {
        const char *what;
        std::vector<std::string> files;
        std::string expected;
    } rows[] = {
        {"none", {}, ""},
        {"highest hour",
         {"backup_25120612.bak", "backup_25120613.bak", "backup_2512061.bak"},
         "backup_25120613.bak"},
        {"case ignored", {"BACKUP_25120614.BAK", "backup_25120611.bak"}, "BACKUP_25120614.BAK"},
        {"not backups",
         {"backup_.bak", "backup_0000.bak", "backup_26010100.fdb", "xbackup_26010100.bak",
          "backup_x26010100.bak"},
         ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        for (const auto &e : fs::directory_iterator(home_.archive_dir()))
            fs::remove(e.path());
        for (const std::string &f : r.files)
            std::ofstream(archive(f)) << "x";
        char out[SYS_PATH_MAX + 1] = "stale";
        ASSERT_EQ(vqxs_db_backup_find_latest(home_.cfg(), out, sizeof out), 0);
        EXPECT_EQ(std::string(out), r.expected.empty() ? "" : archive(r.expected));
    }
    fs::remove_all(home_.archive_dir());
    char out[SYS_PATH_MAX + 1];
    EXPECT_EQ(vqxs_db_backup_find_latest(home_.cfg(), out, sizeof out), VQXS_E_SYSTEM);
}

// ---- restore ----

struct db_recovery_host_log {
    std::vector<std::pair<int, int>> events; // event, progress byte or -1
};

void db_recovery_on_host_event(void *ctx, int event, uint32_t length, const void *data) {
    auto log = static_cast<db_recovery_host_log *>(ctx);
    log->events.emplace_back(event, length == 1 ? *static_cast<const uint8_t *>(data) : -1);
}

// Opened when the maintenance thread is past its restore and waits for the devices.
struct db_recovery_gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool reached = false;
};

bool db_recovery_gate_reached(void *ctx) {
    auto gate = static_cast<db_recovery_gate *>(ctx);
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->reached = true;
    }
    gate->cv.notify_all();
    return true;
}

TEST_F(DbRecoveryCache, DamagedCacheIsRefilledFromBackupAndArchives) {
    const auto now = static_cast<int32_t>(kRecoveryNow);
    const int32_t day = 86400;
    db_recovery_append(db(), "temp", {now - 7200, now - 3600});
    close_cache();

    // The files the maintenance left behind.
    db_recovery_make_file(archive("backup_25120606.bak"), {{"temp", {now - 7200, now - 3600}}});
    db_recovery_make_file(archive("backup_25120506.bak"), {{"stale", {now - day - 60}}});
    db_recovery_make_file(archive("site-2025-11.fdb"),
                          {{"temp", {now - 20 * day, now - 19 * day}}, {"hum", {now - 19 * day}}});
    db_recovery_make_file(archive("site-2025-10.FDB"), {{"temp", {now - 50 * day}}});
    // Last touched before the purge window (365 days): not read.
    db_recovery_make_file(archive("site-2024-11.fdb"), {{"temp", {now - 300 * day}}});
    struct timespec old[2] = {{now - 400 * day, 0}, {now - 400 * day, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, archive("site-2024-11.fdb").c_str(), old, 0), 0);
    // What the future-data check took out never comes back.
    db_recovery_make_file(archive("future_data.fdb"), {{"temp", {now - 10 * day}}});

    // The cache file is damaged: the open moves it aside and makes a new one, and the
    // maintenance thread restores it before anything else.
    {
        std::fstream f(file_, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0);
        f << std::string(4096, '\x5a');
    }
    db_recovery_host_log host;
    vqxs_db_recovery_hooks_t hooks{db_recovery_on_host_event, &host};
    vqxs_db_recovery_set_hooks(&hooks);
    db_recovery_gate gate;
    vqxs_db_maint_hooks_t maint{};
    maint.uptime = [](void *) { return 0u; }; // no maintenance step runs
    maint.devices_running = db_recovery_gate_reached;
    maint.ctx = &gate;
    vqxs_db_maint_set_hooks(&maint);
    vqxs_db_cache_init(&cache_);
    ASSERT_EQ(vqxs_db_cache_open(&cache_, home_.cfg(), file_.c_str(), false), 0);
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        ASSERT_TRUE(gate.cv.wait_for(lock, std::chrono::minutes(2), [&] { return gate.reached; }));
    }
    vqxs_db_recovery_set_hooks(nullptr);
    EXPECT_TRUE(fs::exists(home_.data("cache_251206-074640.dat")));

    const std::vector<std::pair<int, int>> expected_events = {{VQXS_EVENT_RESTORE, -1},
                                                              {VQXS_EVENT_RESTORE, -1},
                                                              {VQXS_EVENT_PROGRESS, 33},
                                                              {VQXS_EVENT_PROGRESS, 66}};
    EXPECT_EQ(host.events, expected_events);
    // The thread runs on: its reads of the cache wait for this lock.
    vqxs::db_cache_hold hold(db(), VQXS_DB_LOCK_WAIT);
    ASSERT_EQ(hold.status(), 0);
    EXPECT_EQ(db_recovery_count(db(), "temp"), 5);
    EXPECT_EQ(db_recovery_count(db(), "hum"), 1);
    EXPECT_EQ(db_recovery_count(db(), "stale"), -1);
    // Non-waiting users were answered busy only while the restore ran.
    EXPECT_EQ(db()->exclusive_depth, 0);
    int32_t archived = -1, apply = -1;
    ASSERT_EQ(vqxdb_name_time_get(db(), VQXS_DB_LOG_TABLE, VQXS_DB_MARK_ARCHIVE, &archived, true),
              0);
    ASSERT_EQ(
        vqxdb_name_time_get(db(), VQXS_DB_LOG_TABLE, VQXS_DB_MARK_ARCHIVE_APPLY, &apply, true), 0);
    EXPECT_EQ(archived, now - 19 * day);
    EXPECT_EQ(apply, 0);
    const uint32_t temp_id = vqxdb_table_find(db(), VQXDB_TYPE_DATA, "temp")->id;
    hold.release();
    vqxs_db_cache_close(&cache_);
    vqxs_db_maint_set_hooks(nullptr);

    // The rows are in the file, as anyone reading it sees them.
    const std::string text = db_recovery_isql(
        file_, "SELECT COUNT(*) FROM table" + std::to_string(temp_id) + ";", home_.root().string());
    EXPECT_NE(text.find(" 5"), std::string::npos) << text;
}

// ---- copy for command 41 ----

TEST_F(DbRecoveryCache, CopiesTheOpenCacheButNeverOntoItself) {
    db_recovery_append(db(), "temp", {static_cast<int32_t>(kRecoveryNow - 60)});
    struct row {
        std::string target;
        int rc;
    };
    const std::string same_by_link = (home_.data(".") / VQXS_DB_CACHE_FILE).string();
    const std::string copy = (home_.root() / "kopia.fdb").string();
    const row rows[] = {
        {file_, VQXS_DB_COPY_SAME_FILE},
        {"fdb:" + file_, VQXS_DB_COPY_SAME_FILE},
        {same_by_link, VQXS_DB_COPY_SAME_FILE},
        {copy, 0},
    };
    const auto size_before = fs::file_size(file_);
    for (const row &r : rows)
        EXPECT_EQ(vqxs_db_copy(db(), r.target.c_str(), cache_.path), r.rc) << r.target;
    EXPECT_EQ(fs::file_size(file_), size_before);
    EXPECT_EQ(fs::file_size(copy), size_before);

    vqxdb_t other;
    vqxdb_init(&other);
    ASSERT_EQ(vqxdb_open(&other, ("fdb:" + copy).c_str(), 0, nullptr, 0), 0);
    EXPECT_EQ(db_recovery_count(&other, "temp"), 1);
    vqxdb_close(&other);

    // A target that cannot be written leaves nothing behind and answers the failure.
    const std::string nowhere = (home_.root() / "brak" / "kopia.fdb").string();
    EXPECT_NE(vqxs_db_copy(db(), nowhere.c_str(), cache_.path), 0);
    EXPECT_FALSE(fs::exists(nowhere));
    db_recovery_append(db(), "temp", {static_cast<int32_t>(kRecoveryNow - 30)});
}

TEST(DbRecoveryAutocheck, RecordsKeepTheirFieldsAndCutLongNames) {
    vqxs_db_autocheck_record in{};
    memset(in.name, 'n', sizeof in.name); // no terminator: cut to 255 characters
    in.type = 2;
    in.append_age = 0x01020304;
    in.newest = 0xA0B0C0D0;
    in.newest_age = 7;
    uint8_t bytes[VQXS_DB_AUTOCHECK_RECORD_SIZE];
    in.name[VQXS_DB_AUTOCHECK_NAME_SIZE - 1] = 'n';
    vqxs_db_autocheck_encode(&in, bytes);
    EXPECT_EQ(bytes[255], 0);
    EXPECT_EQ(bytes[256], 2);
    EXPECT_EQ(bytes[260], 0x04);
    EXPECT_EQ(bytes[267], 0xA0);
    vqxs_db_autocheck_record out{};
    vqxs_db_autocheck_decode(bytes, &out);
    EXPECT_EQ(strlen(out.name), 255u);
    EXPECT_EQ(out.append_age, in.append_age);
    EXPECT_EQ(out.newest, in.newest);
    EXPECT_EQ(out.newest_age, in.newest_age);
}

} // namespace
