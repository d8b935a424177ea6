// The data cache object's own services: the text writer's duplicate check, the archive
// bookkeeping, the busy cache and the deferred serial-number record, the restore flag of a
// rotated file, the list of command 19 and the report periods.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <utility>
#include <string>
#include <vector>

#include "common/convert.h"
#include "common/list.h"
#include "common/pbuf.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "base/config.h"
#include "base/status.h"
#include "db/buffered.h"
#include "db/record.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "records/gsm_record.h"
#include "config_home.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// Turns a null error text into an empty string, because building a std::string from null is
// undefined; callers can then compare or search the result directly.
std::string dcache_last_error() {
    int code = 0, kind = 0, sys = 0;
    const char *text = nullptr;
    sys_error_get(&code, &kind, &sys, &text);
    return text != nullptr ? text : "";
}

// A cache object on a file of its own, opened through the database layer only: no maintenance
// thread runs, so the markers are the test's alone.
class DcacheObject : public ::testing::Test {
  protected:
    // The order counts: the database layer is started before a database is opened, and
    // vqxs_db_cache_init gives the object its empty state before vqxdb_open fills cache_.db. As
    // vqxs_db_cache_open is not used here, the time markers stay unset until a test sets them.
    void SetUp() override {
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxs_db_cache_init(&cache_);
        file_ = (dir_.path() / VQXS_DB_CACHE_FILE).string();
        ASSERT_EQ(vqxdb_open(&cache_.db, ("fdb:" + file_).c_str(), 0, nullptr, 0), 0);
    }
    // The fake clock is removed whether or not the test installed one, so a test that an ASSERT
    // ended early cannot leave its frozen time to the next. The database is closed before the
    // layer under it is shut down.
    void TearDown() override {
        sys_fake_clock_remove();
        vqxdb_close(&cache_.db);
        vqxdb_global_done();
    }
    // Texts of the table at second t.
    std::vector<std::string> texts_at(const char *name, int32_t t) {
        std::vector<std::string> out;
        // A table exists from its first stored record on, so a missing one is an ordinary answer
        // here and gives an empty vector, not a failure.
        vqxdb_table_t *table = vqxdb_table_find(&cache_.db, VQXDB_TYPE_TEXT, name);
        if (table == nullptr) return out;
        list_t rows;
        list_init(&rows, true);
        // Both ends of the range are inclusive: t to t reads exactly one second.
        EXPECT_EQ(vqxdb_table_read(&cache_.db, table, t, t, &rows, nullptr), 0);
        // A text record is a 4-byte time followed by a terminated string, hence the step of 4
        // bytes. The strings are copied out, so they outlive the rows that list_destroy gives up
        // below.
        for (list_node_t *n = list_first(&rows); n != nullptr; n = n->next)
            out.emplace_back(static_cast<const char *>(n->data) + 4);
        list_destroy(&rows);
        return out;
    }

    vqx_test::temp_dir dir_{"vqxs_dcache_obj_"};
    std::string file_;
    vqxs_db_cache_t cache_;
};

// The count of rows at one second tells a suppressed write from a stored one, since
// vqxs_db_write_text answers 0 in both cases.
TEST_F(DcacheObject, TextAtTheSameSecondIsWrittenOnceUnlessItDiffers) {
    vqxdb_t *db = &cache_.db;
    const int32_t t = 1700000000;
    struct row {
        const char *text;
        bool no_check;
        size_t count_after;
    };
    // The rows build on each other in one table at one second, so their order matters: the first
    // text makes 1 row, its repeat leaves 1, and the different text makes 2.
    const row rows[] = {
        {"alarm: drzwi otwarte", false, 1},
        {"alarm: drzwi otwarte", false, 1}, // the same text at the same second: nothing
        {"alarm: drzwi zamkniete", false, 2},
    };
    for (const row &r : rows) {
        ASSERT_EQ(vqxs_db_write_text(db, "Zaklad/zdarzenia", r.text, t, true, r.no_check), 0);
        EXPECT_EQ(texts_at("Zaklad/zdarzenia", t).size(), r.count_after) << r.text;
    }
    // Another second is another record; a text longer than the field is cut to 254.
    const std::string longer(300, 'x');
    // Written at t + 1 to keep it apart from the two rows at t. The 300 characters do not fit: 254
    // and a terminator fill the 255 bytes that follow the time in a 259-byte text record.
    ASSERT_EQ(vqxs_db_write_text(db, "Zaklad/zdarzenia", longer.c_str(), t + 1, true, false), 0);
    auto cut = texts_at("Zaklad/zdarzenia", t + 1);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0], std::string(VQXS_DB_TEXT_MAX, 'x'));
    // Time 0 is now.
    sys_fake_clock_install(1000, 1700000500, 0);
    // The row is looked up at the fake clock's 1700000500, which shows that the writer replaced
    // the 0 by the current time before storing.
    ASSERT_EQ(vqxs_db_write_text(db, "Zaklad/zdarzenia", "teraz", 0, true, false), 0);
    EXPECT_EQ(texts_at("Zaklad/zdarzenia", 1700000500).size(), 1u);
}

// Two SMS (or e-mails) alike in every column within one second are two rows: the second takes the
// next second free of an equal row; a different one keeps its own second.
TEST_F(DcacheObject, EqualSmsAndEmailsWithinOneSecondAreBothKept) {
    vqxdb_t *db = &cache_.db;
    const int32_t t = 1700000000;
    // Builds an encoded record in which nothing but the text varies. The struct starts zeroed and
    // both times are t, so two calls with the same text give equal rows, which is the collision
    // the test needs.
    auto sms = [&](const char *text) {
        vqxc_gsm_sent_t s{};
        s.begun = t;
        s.sent = t;
        s.device_id = 5;
        snprintf(s.recipient, sizeof s.recipient, "+48123");
        snprintf(s.text, sizeof s.text, "%s", text);
        std::vector<uint8_t> r(VQXC_GSM_SENT_SIZE);
        vqxc_gsm_sent_encode(&s, r.data());
        return r;
    };
    // Traced: the first "Goraco" takes t; the second finds an equal row there and moves to t + 1;
    // "Zimno" differs from what is at t and stays at t; the third "Goraco" finds t and t + 1 taken
    // by equals and lands on t + 2.
    const struct {
        const char *text;
        int32_t stored_at;
    } rows[] = {{"Goraco w hali", t},
                {"Goraco w hali", t + 1},
                {"Zimno w hali", t},
                {"Goraco w hali", t + 2}};
    for (const auto &r : rows) {
        // Receives the second the record was really stored under, which may be later than the one
        // encoded in it.
        int32_t at = 0;
        ASSERT_EQ(vqxs_db_write_occurrence(db, VQXDB_TYPE_SMS, VQXC_GSM_SENT_TABLE,
                                           VQXC_GSM_SENT_SIZE, sms(r.text).data(), &at),
                  0);
        EXPECT_EQ(at, r.stored_at) << r.text;
    }
    // A record still buffered is seen too.
    ASSERT_EQ(vqxs_db_write(db, VQXDB_TYPE_SMS, VQXC_GSM_SENT_TABLE, VQXC_GSM_SENT_SIZE,
                            sms("Zimno w hali").data(), true, false),
              0);
    int32_t at = 0;
    ASSERT_EQ(vqxs_db_write_occurrence(db, VQXDB_TYPE_SMS, VQXC_GSM_SENT_TABLE, VQXC_GSM_SENT_SIZE,
                                       sms("Zimno w hali").data(), &at),
              0);
    EXPECT_EQ(at, t + 1);

    vqxdb_table_t *table = vqxdb_table_find(db, VQXDB_TYPE_SMS, VQXC_GSM_SENT_TABLE);
    ASSERT_NE(table, nullptr);
    list_t stored;
    list_init(&stored, true);
    // The range to t + 10 leaves room beyond the largest expected shift of 2 seconds, so a row
    // moved too far would still be read and show up in the comparison.
    ASSERT_EQ(vqxdb_table_read(db, table, t, t + 10, &stored, nullptr), 0);
    std::vector<std::string> seen;
    for (list_node_t *n = list_first(&stored); n != nullptr; n = n->next) {
        vqxc_gsm_sent_t s{};
        vqxc_gsm_sent_decode(static_cast<const uint8_t *>(n->data), &s);
        EXPECT_EQ(s.sent, t); // only the time the row is kept under moves
        // Puts the shift in front of the text: a row kept under t + 2 becomes "2 Goraco w hali".
        seen.push_back(std::to_string(s.begun - t) + " " + s.text);
    }
    list_destroy(&stored);
    // Sorted so that the check does not depend on the order in which rows of the same second are
    // read.
    std::sort(seen.begin(), seen.end());
    // Six records were written but five rows are expected: the one sent through the buffer by
    // plain vqxs_db_write equals the "Zimno" row already at t and adds no row of its own. Keeping
    // equals apart is the work of vqxs_db_write_occurrence.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"0 Goraco w hali", "0 Zimno w hali", "1 Goraco w hali",
                                        "1 Zimno w hali", "2 Goraco w hali"}));

    // E-mail records ("Wysłane e-maile", written by the alarm outputs) alike.
    uint8_t mail[435];
    // The columns are given by name and encoded into the fixed 435-byte record. The times are cast
    // to int64_t to match the integer type the column values take.
    ASSERT_EQ(vqxdb_record_encode(VQXDB_TYPE_EMAIL, mail, sizeof mail,
                                  {{"t", int64_t(t)},
                                   {"t_sent", int64_t(t)},
                                   {"recipient", "ops@example.com"},
                                   {"subject", "Alarm"},
                                   {"body", "Goraco w hali"}}),
              0);
    // The same bytes are written twice: the first pass finds second t free, the second meets its
    // equal there and is stored at t + 1.
    for (int32_t expected : {t, t + 1}) {
        ASSERT_EQ(vqxs_db_write_occurrence(db, VQXDB_TYPE_EMAIL, "Wysłane e-maile", sizeof mail,
                                           mail, &at),
                  0);
        EXPECT_EQ(at, expected);
    }

    // While maintenance holds the cache the record waits in the buffer, not lost.
    db->exclusive_depth = 1;
    // The answer is 0 although the cache is busy, so a caller must not take 0 to mean that the row
    // is already in the database file.
    EXPECT_EQ(vqxs_db_write_occurrence(db, VQXDB_TYPE_SMS, VQXC_GSM_SENT_TABLE, VQXC_GSM_SENT_SIZE,
                                       sms("Sucho").data()),
              0);
    // Exactly 1 also shows that the "Zimno" record buffered earlier has left the buffer by now.
    EXPECT_EQ(vqxdb_buffer_count(db, VQXDB_TYPE_SMS, VQXC_GSM_SENT_TABLE, nullptr), 1u);
    db->exclusive_depth = 0;
    ASSERT_EQ(vqxdb_buffer_flush(db, nullptr), 0);
    EXPECT_EQ(vqxdb_buffer_count(db, VQXDB_TYPE_SMS, VQXC_GSM_SENT_TABLE, nullptr), 0u);
}

// Feeds records of various ages to the bookkeeping and follows archive_time_apply, the mark of how
// far back archiving has to start again. archive_time itself moves at the promotion and not
// before.
TEST_F(DcacheObject, ArchiveBookkeepingLowersTheMarkToApplyDownToThe92DayFloor) {
    const int32_t now = 1700000000;
    sys_fake_clock_install(1000, now, 0);
    cache_.archive_time = now - 86400;
    const int32_t floor = now - VQXS_DB_ARCHIVE_FLOOR;
    // Makes a zeroed record with the time at the given offset. memcpy is needed because offset 6
    // is not aligned for a 4-byte integer; 600 bytes are ample for the largest offset used, 68.
    auto rec_at = [](int offset, int32_t t) {
        std::vector<uint8_t> rec(600, 0);
        memcpy(rec.data() + offset, &t, 4);
        return rec;
    };
    struct row {
        const char *what;
        int type;
        int offset;
        int32_t t;
        int32_t apply_after;
    };
    // The mark carries over from row to row, so the order matters. With the archive time at now -
    // 86400, a record at now - 86460 is before it but later than the mark now - 172800, and the
    // mark stays. The -1 of the first two rows is the unset mark left by vqxs_db_cache_init.
    // Records 365 and 400 days old both lie beyond the 92 days and stop at the same floor.
    const row rows[] = {
        {"after the archive time: nothing", VQXDB_TYPE_DATA, 0, now - 3600, -1},
        {"at the archive time: nothing", VQXDB_TYPE_DATA, 0, now - 86400, -1},
        {"before it: the mark", VQXDB_TYPE_DATA, 0, now - 2 * 86400, now - 2 * 86400},
        {"later than the mark: unchanged", VQXDB_TYPE_TEXT, 0, now - 86400 - 60, now - 2 * 86400},
        {"older: lower", VQXDB_TYPE_ALARM, 0, now - 5 * 86400, now - 5 * 86400},
        {"type 23 at offset 6", VQXDB_TYPE_INFO_PACK, 6, now - 6 * 86400, now - 6 * 86400},
        {"type 27 at offset 68", VQXDB_TYPE_NOTE, 68, now - 7 * 86400, now - 7 * 86400},
        {"type 25 carries none", VQXDB_TYPE_SN_LOCK, 0, now - 30 * 86400, now - 7 * 86400},
        {"type 31 carries none", VQXDB_TYPE_JSON, 0, now - 30 * 86400, now - 7 * 86400},
        {"a year old: the floor", VQXDB_TYPE_DATA, 0, now - 365 * 86400, floor},
        {"older still: no further", VQXDB_TYPE_DATA, 0, now - 400 * 86400, floor},
    };
    for (const row &r : rows) {
        auto rec = rec_at(r.offset, r.t);
        EXPECT_EQ(vqxs_db_update_archive_time(&cache_, r.type, "Zaklad/T1", rec.data()), 0);
        EXPECT_EQ(cache_.archive_time_apply.load(), r.apply_after) << r.what;
    }
    // The mark is in table "log"; the thread's promotion moves it to the archive time.
    int32_t stored = 0;
    ASSERT_EQ(vqxs_db_time_read(&cache_, &stored, VQXS_DB_MARK_ARCHIVE_APPLY), 0);
    EXPECT_EQ(stored, floor);
    // The promotion changes memory and table "log" together: the checks below find the floor as
    // the archive time in both, and 0 as the mark to apply in both. Afterwards the mark is 0, not
    // the unset value it had at first.
    ASSERT_EQ(vqxs_db_archive_time_promote(&cache_), 0);
    EXPECT_EQ(cache_.archive_time, floor);
    EXPECT_EQ(cache_.archive_time_apply.load(), 0);
    ASSERT_EQ(vqxs_db_time_read(&cache_, &stored, VQXS_DB_MARK_ARCHIVE), 0);
    EXPECT_EQ(stored, floor);
    ASSERT_EQ(vqxs_db_time_read(&cache_, &stored, VQXS_DB_MARK_ARCHIVE_APPLY), 0);
    EXPECT_EQ(stored, 0);
    // A missing entry reads 0.
    ASSERT_EQ(vqxs_db_time_read(&cache_, &stored, VQXS_DB_MARK_PURGE), 0);
    EXPECT_EQ(stored, 0);
}

// Sets exclusive_depth by hand to stand for running maintenance, then compares three callers: a
// direct write is refused, a waiting lock is granted, and a serial number is accepted but
// deferred.
TEST_F(DcacheObject, BusyCacheAnswersDirectWritersAndDefersSerialNumbers) {
    vqxdb_t *db = &cache_.db;
    uint8_t text[VQXS_DB_TEXT_SIZE] = {};
    db->exclusive_depth = 1; // a long maintenance step runs
    EXPECT_EQ(vqxs_db_write(db, VQXDB_TYPE_TEXT, "t", sizeof text, text, false, false),
              VQXS_E_BUSY);
    EXPECT_EQ(dcache_last_error(), "db busy");
    // A waiting lock is taken whatever runs.
    ASSERT_EQ(vqxs_db_cache_lock(db, VQXS_DB_LOCK_WAIT), 0);
    ASSERT_EQ(vqxs_db_cache_unlock(db), 0);

    // The serial number is kept in the buffer, not lost, and written once maintenance ended.
    ASSERT_EQ(vqxs_db_add_device_sn(db, 1700000000, 0, "Zaklad/sn", "ZT-512", "A1234"), 0);
    EXPECT_EQ(vqxdb_buffer_count(db, VQXDB_TYPE_SN_LOCK, "Zaklad/sn", nullptr), 1u);
    // The table is not in the database yet: the record exists in the buffer alone, and the flush
    // below creates the table with it.
    EXPECT_EQ(vqxdb_table_find(db, VQXDB_TYPE_SN_LOCK, "Zaklad/sn"), nullptr);
    db->exclusive_depth = 0;
    ASSERT_EQ(vqxdb_buffer_flush(db, nullptr), 0);
    // Then directly; the record's bytes as laid out.
    ASSERT_EQ(vqxs_db_add_device_sn(db, 1700000100, 1700000200, "Zaklad/sn", "ZT-527", "B9"), 0);
    vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_SN_LOCK, "Zaklad/sn");
    ASSERT_NE(t, nullptr);
    list_t rows;
    list_init(&rows, true);
    ASSERT_EQ(vqxdb_table_read(db, t, 0, 0x7FFFFFFF, &rows, nullptr), 0);
    // The store keeps one lock valid at a time (it ends the earlier one where the next
    // begins); both records are there with their fields.
    std::vector<std::string> seen;
    // The start time is at byte 0, the device type at byte 8 and the serial number at byte 40.
    // Bytes 4 to 7 are left out of the string, so the comparison does not depend on how the store
    // adjusts the earlier record.
    for (list_node_t *n = list_first(&rows); n != nullptr; n = n->next) {
        const auto *b = static_cast<const uint8_t *>(n->data);
        int32_t f = 0;
        memcpy(&f, b, 4);
        seen.push_back(std::to_string(f) + " " + reinterpret_cast<const char *>(b + 8) + " " +
                       reinterpret_cast<const char *>(b + 40));
    }
    // Searches for the two records instead of comparing the whole list, so neither their order nor
    // further rows matter.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "1700000000 ZT-512 A1234"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "1700000100 ZT-527 B9"), seen.end());
    list_destroy(&rows);

    // Camera images need a table and a file.
    EXPECT_EQ(vqxs_db_add_camera_image(db, 1700000000, nullptr, "a", "b", "/x.jpg"),
              VQXS_E_INTERNAL);
    EXPECT_EQ(vqxs_db_add_camera_image(db, 1700000000, "Zaklad/kamera", "a", "b", nullptr),
              VQXS_E_INTERNAL);
    ASSERT_EQ(
        vqxs_db_add_camera_image(db, 1700000000, "Zaklad/kamera", nullptr, "opis", "/obrazy/1.jpg"),
        0);
    // The null passed for the first text above is accepted, unlike a null table or file, and the
    // record creates its table.
    EXPECT_NE(vqxdb_table_find(db, VQXDB_TYPE_IMAGE, "Zaklad/kamera"), nullptr);
}

// ---- open: the rotated file is marked for restore, and never rotated twice ----

class DcacheOpen : public ::testing::Test {
  protected:
    // Makes the folder but opens nothing: the test puts its own file there first, and
    // std::ofstream does not create missing folders.
    void SetUp() override {
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxs_db_cache_init(&cache_);
        fs::create_directories(dir_.path() / "data");
    }
    void TearDown() override {
        vqxs_db_cache_close(&cache_);
        vqxdb_global_done();
    }
    // Counts the files renamed by the rotation. regex_match must match the whole name, so the new
    // cache file beside them is not counted.
    size_t moved_aside() {
        size_t n = 0;
        for (const auto &e : fs::directory_iterator(dir_.path() / "data"))
            n += std::regex_match(e.path().filename().string(),
                                  std::regex("cache_[0-9]{6}-[0-9]{6}\\.dat"))
                     ? 1
                     : 0;
        return n;
    }
    vqx_test::temp_dir dir_{"vqxs_dcache_open_"};
    vqxs_db_cache_t cache_;
};

TEST_F(DcacheOpen, ADamagedFileIsMovedAsideOnceAndTheNewOneMarkedForRestore) {
    const fs::path file = dir_.path() / "data" / VQXS_DB_CACHE_FILE;
    struct row {
        const char *what;
        bool restore;
        int rc;
        size_t moved;
    };
    // The moved counts are totals for the folder: the second row still expects 1, the file set
    // aside by the first.
    const row rows[] = {
        {"found damaged: moved aside, a new file made", false, 0, 1},
        {"damaged although just made: not moved again", true, VQXS_E_DATA_FILE, 1},
    };
    for (const row &r : rows) {
        // Truncation matters in the second pass, where this overwrites the sound database that the
        // first pass has just created.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(20000, '\x5a');
        // The same cache object is opened again after its close without a new init, so closing has
        // to leave it fit for reuse, after a failed open too.
        int rc = vqxs_db_cache_open(&cache_, nullptr, file.c_str(), r.restore);
        EXPECT_EQ(rc, r.rc) << r.what;
        EXPECT_EQ(moved_aside(), r.moved) << r.what;
        if (rc == 0) {
            EXPECT_EQ(std::string(cache_.path), "fdb:" + file.string());
            EXPECT_EQ(cache_.previous_backup_complete, 1);
        }
        vqxs_db_cache_close(&cache_);
        EXPECT_EQ(cache_.db.ops, nullptr);
    }
}

TEST(DcacheInit, SetsTheEmptyState) {
    vqxs_db_cache_t c;
    // Filling the object with a non-zero pattern exposes a field that the init forgets; in zeroed
    // memory the fields expected to be 0 or null would pass by chance. The cast to void pointer is
    // there because the struct holds atomics.
    memset(static_cast<void *>(&c), 0x5a, sizeof c);
    vqxs_db_cache_init(&c);
    for (int32_t m :
         {c.archive_time, c.archive_time_apply.load(), c.next_archive_check, c.last_purge_day,
          c.last_archive_backup, c.backup_start, c.backup_end, c.last_backup})
        EXPECT_EQ(m, VQXS_DB_MARK_UNSET);
    EXPECT_EQ(c.last_autocheck_write, 0u);
    EXPECT_EQ(c.last_future_check, -1);
    EXPECT_EQ(c.quit.load(), 0u);
    EXPECT_EQ(c.stop.load(), 0);
    EXPECT_EQ(c.restore, 0);
    EXPECT_EQ(c.archive_backup_current, 0);
    EXPECT_EQ(c.previous_backup_complete, 1);
    EXPECT_EQ(c.path[0], '\0');
    EXPECT_EQ(c.config, nullptr);
    EXPECT_EQ(c.db.ops, nullptr);
}

// ---- command 19 ----

TEST(DcacheArchiveFiles, ListsNonEmptyFilesEndingInFdbInEitherCaseOnly) {
    vqx_test::config_home home("vqxs_dcache_files_");
    const fs::path archive = home.archive_dir();
    fs::create_directories(archive);
    // Makes a file of the exact size, which the reply is later expected to report.
    auto put = [&](const char *name, size_t size) {
        std::ofstream(archive / name, std::ios::binary) << std::string(size, 'd');
    };
    // An empty file has to be left out: a size of 0 ends the list in the reply, so naming it would
    // cut off whatever follows.
    put("pusty.fdb", 0);
    put("Zaklad-2026-03.FDB", 17);
    put("Zaklad-2026-04.Fdb", 5);
    put("Zaklad-2026-05.fdb", 9);
    put("notatki.txt", 3);
    // A folder with a matching name must not be listed either.
    fs::create_directories(archive / "katalog.fdb");

    pbuf_t reply;
    pbuf_init(&reply);
    ASSERT_EQ(pbuf_put_u32(&reply, 0xDEADBEEF), 0); // emptied first
    ASSERT_EQ(vqxs_db_archive_files(home.cfg(), &reply), 0);
    pbuf_rewind(&reply);
    std::vector<std::pair<uint32_t, std::string>> got;
    // An entry is a 4-byte size, a 4-byte name length and the name, whose length counts its
    // terminator. The list ends with a lone size of 0, without length or name.
    for (;;) {
        uint32_t size = 0;
        ASSERT_EQ(pbuf_get_u32(&reply, &size), 0);
        if (size == 0) break;
        uint32_t len = 0;
        ASSERT_EQ(pbuf_get_u32(&reply, &len), 0);
        ASSERT_GT(len, 0u);
        // Checked before the name is touched, so a wrong length fails the test instead of reading
        // past the reply.
        ASSERT_LE(pbuf_cursor(&reply) + len, reply.length);
        const char *name = reinterpret_cast<const char *>(reply.data + pbuf_cursor(&reply));
        EXPECT_EQ(name[len - 1], '\0');
        got.emplace_back(size, std::string(name));
        // A negative count moves the cursor forward, over the name that was read in place.
        ASSERT_EQ(pbuf_unread(&reply, -static_cast<int32_t>(len)), 0);
    }
    // Nothing may follow the closing 0.
    EXPECT_EQ(pbuf_cursor(&reply), reply.length);
    pbuf_free(&reply);
    // Comparing vectors fixes the order as well, 03 before 05. The mixed-case ".Fdb" is missing
    // because the ending must be wholly upper or wholly lower case.
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, std::string>>{{17, "Zaklad-2026-03.FDB"},
                                                                  {9, "Zaklad-2026-05.fdb"}}));

    // A directory that cannot be listed.
    fs::remove_all(archive);
    pbuf_init(&reply);
    EXPECT_EQ(vqxs_db_archive_files(home.cfg(), &reply), VQXS_E_SYSTEM);
    EXPECT_NE(dcache_last_error().find("cannot search directory: "), std::string::npos);
    pbuf_free(&reply);
}

TEST(DcacheFileName, CharactersAFileNameCannotHoldBecomeUnderscores) {
    // One character is replaced by one underscore, so the length stays the same. In "../../etc/x"
    // the first dot and the three slashes change while the later dots stay, which gives
    // "_._.._etc_x".
    const std::pair<std::string, std::string> rows[] = {
        {"Zaklad/Hala:1\\\"A\"|B?*<C>", "Zaklad_Hala_1__A__B___C_"},
        // A leading ".." is the folder above to the database engine, whatever follows it.
        {"../../etc/x", "_._.._etc_x"},
        {"..x", "_.x"},
        {".x", "_x"},
        {"a..b.", "a..b."},
        {"", ""},
    };
    for (const auto &[in, out] : rows) {
        // The function changes its argument in place, so it works on a copy and the input remains
        // for the failure message.
        std::string name = in;
        vqxs_db_file_name_clean(name);
        EXPECT_EQ(name, out) << in;
    }
}

// ---- report periods ----

class DcacheReportRange : public ::testing::Test {
  protected:
    // Needed although the calendar test removes its clock after each row: a failed ASSERT leaves
    // that loop early.
    void TearDown() override { sys_fake_clock_remove(); }
    // Composes a local time in the zone set by tz_; without hour and minute it is midnight.
    static int32_t local(unsigned y, unsigned m, unsigned d, unsigned h = 0, unsigned mi = 0) {
        return static_cast<int32_t>(conv_mktime(y, m, d, h, mi, 0));
    }
    vqx_test::scoped_tz tz_{"Europe/Warsaw"};
};

TEST_F(DcacheReportRange, CalendarKindsTakeTheLocalDateAndComposeLocalMidnights) {
    struct row {
        const char *what;
        int32_t now;
        int kind;
        int32_t from, to;
    };
    // The end of a period is the midnight at which the next one begins. Subtracting 86400 would
    // fail around clock changes: from midnight of 30 March 2026 it leads to 23:00 on the 28th, as
    // the 29th has 23 hours. A Sunday still belongs to the week begun the Monday before, so on 1
    // November last week is 19 to 26 October.
    const row rows[] = {
        // 00:30 in Warsaw is 23:30 UTC (22:30 in summer) of the day before: "today" is still
        // the local date.
        {"kind 12 just after local midnight", local(2026, 1, 15, 0, 30), 12, local(2026, 1, 15),
         local(2026, 1, 16)},
        {"kind 13 just after local midnight", local(2026, 7, 15, 0, 30), 13, local(2026, 7, 14),
         local(2026, 7, 15)},
        // Monday 19 January 00:30 (Sunday in UTC): last week is 12 to 19 January.
        {"kind 9 just after Monday's midnight", local(2026, 1, 19, 0, 30), 9, local(2026, 1, 12),
         local(2026, 1, 19)},
        // 1 June 00:30 (31 May in UTC): last month is May.
        {"kind 11 just after the first's midnight", local(2026, 6, 1, 0, 30), 11,
         local(2026, 5, 1), local(2026, 6, 1)},
        {"kind 12 at noon", local(2026, 1, 15, 12), 12, local(2026, 1, 15), local(2026, 1, 16)},
        {"kind 13 at noon", local(2026, 1, 15, 12), 13, local(2026, 1, 14), local(2026, 1, 15)},
        // 29 March 2026 has 23 hours, 25 October 25 hours.
        {"kind 12 on the spring change", local(2026, 3, 29, 12), 12, local(2026, 3, 29),
         local(2026, 3, 30)},
        {"kind 13 after the spring change", local(2026, 3, 30, 12), 13, local(2026, 3, 29),
         local(2026, 3, 30)},
        {"kind 12 on the autumn change", local(2026, 10, 25, 12), 12, local(2026, 10, 25),
         local(2026, 10, 26)},
        // Monday 30 March 2026, after the change: last week began on Monday the 23rd.
        {"kind 9 across the spring change", local(2026, 4, 1, 12), 9, local(2026, 3, 23),
         local(2026, 3, 30)},
        {"kind 9 on a Sunday", local(2026, 11, 1, 12), 9, local(2026, 10, 19), local(2026, 10, 26)},
        {"kind 11 across the autumn change", local(2026, 11, 10, 12), 11, local(2026, 10, 1),
         local(2026, 11, 1)},
        {"kind 11 in January", local(2026, 1, 10, 12), 11, local(2025, 12, 1), local(2026, 1, 1)},
    };
    for (const row &r : rows) {
        sys_fake_clock_install(1000, static_cast<uint32_t>(r.now), 0);
        // The -5 shows an output that was not written. The range 1 to 2 passed below must not
        // appear in the result, as these kinds ignore the given range.
        int32_t from = -5, to = -5;
        ASSERT_EQ(vqxs_db_report_range(r.kind, 1, 2, &from, &to), 0) << r.what;
        EXPECT_EQ(from, r.from) << r.what;
        EXPECT_EQ(to, r.to) << r.what;
        sys_fake_clock_remove();
    }
}

TEST_F(DcacheReportRange, SpanKindsCountBackFromNowOrKeepTheGivenRange) {
    const int32_t now = 1700000000;
    sys_fake_clock_install(1000, now, 0);
    struct row {
        int kind;
        int32_t from_in, to_in, from, to;
    };
    // Kind 3 keeps the start and takes the later of the given end and now: 20 becomes now, now +
    // 50 stays. Kinds 4 to 8 go back 1, 6, 12 and 24 hours and 7 days; kind 10 is a fixed 28 days,
    // unlike the calendar month of kind 11. Kinds 1, 14 and -1 return the range as given.
    const row rows[] = {
        {1, 10, 20, 10, 20},
        {3, 10, 20, 10, now},
        {3, 10, now + 50, 10, now + 50},
        {4, 0, 0, now - 3600, now},
        {5, 0, 0, now - 21600, now},
        {6, 0, 0, now - 43200, now},
        {7, 0, 0, now - 86400, now},
        {8, 0, 0, now - 604800, now},
        {10, 0, 0, now - 2419200, now},
        {14, 7, 8, 7, 8},
        {-1, 7, 8, 7, 8},
    };
    for (const row &r : rows) {
        int32_t from = -5, to = -5;
        ASSERT_EQ(vqxs_db_report_range(r.kind, r.from_in, r.to_in, &from, &to), 0) << r.kind;
        EXPECT_EQ(from, r.from) << r.kind;
        EXPECT_EQ(to, r.to) << r.kind;
    }
}

} // namespace
