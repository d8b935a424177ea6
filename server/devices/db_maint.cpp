/*
 * Runs the upkeep of the data cache on its own thread: it archives finished periods to files,
 * deletes old records, backs up what is not archived yet and copies archives to a second
 * directory. vqxs_db_thread loads the stored markers once, then repeats vqxs_db_thread_step, which
 * carries a stage number from pass to pass so that long work is split and resumed. The stages
 * share the time markers of the cache object: archive_time limits what the purge deletes and sets
 * where a backup starts, so archiving comes first. Engine hooks are optional, and work goes on
 * without them.
 */
#include "devices/db_maint.h"

#include <strings.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "base/watchdog.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "db/copy.h"
#include "db/tablelist.h"
#include "devices/db_cache.h"
#include "devices/db_recovery.h"

namespace {

constexpr const char *kMaintTag = "db";

// Table types whose records pack or note entries of a companion table of the same name.
constexpr int kMaintDay = 86400;
constexpr int kMaintWeek = 604800;
// 31 days, the longest month. Stepping back this far from the end of a month lands at or before
// its first day.
constexpr int kMaintMonth = 2678400;

// ---- engine hooks ----

std::mutex g_maint_hooks_mutex;
vqxs_db_maint_hooks_t g_maint_hooks{};
bool g_maint_hooks_set = false;

// Answers a copy, so the callbacks run without the mutex held and may take their time. A copy can
// still be in use after the hooks are cleared, so whatever ctx points to has to outlive the
// maintenance thread's last call.
vqxs_db_maint_hooks_t maint_hooks() {
    std::lock_guard<std::mutex> lock(g_maint_hooks_mutex);
    return g_maint_hooks_set ? g_maint_hooks : vqxs_db_maint_hooks_t{};
}

bool maint_engine_stopping() {
    vqxs_db_maint_hooks_t h = maint_hooks();
    return h.stopping != nullptr && h.stopping(h.ctx);
}

// The text is copied at once, so the hook's pointer is not kept beyond this call. No hook or a
// null answer gives an empty alias, and archive names then begin with the date's dash.
std::string maint_site_alias() {
    vqxs_db_maint_hooks_t h = maint_hooks();
    const char *a = h.site_alias != nullptr ? h.site_alias(h.ctx) : nullptr;
    return a != nullptr ? a : "";
}

// ---- settings read under the configuration's paths lock ----

struct maint_settings {
    // These defaults stand when the cache has no configuration or its settings cannot be locked:
    // monthly archives, a delay of 60 minutes, and 365 days until the purge.
    int period = VQXS_DB_PERIOD_MONTH;
    int delay = 60;
    int purge_time = 365;
    bool archive_backup_enable = false;
    std::string dir_archive;
    std::string dir_archive_backup;
};

// Copies the directory strings while the paths lock is held, because the configuration may replace
// its own once the lock is released. The callers then do slow file work on the copy. Any period
// setting other than daily or weekly counts as monthly.
maint_settings maint_read_settings(vqxs_db_cache_t *cache) {
    maint_settings s;
    if (cache->config == nullptr) return s;
    const vqxs_config_settings_t *cs = vqxs_config_lock_paths(cache->config);
    if (cs == nullptr) return s;
    switch (cs->archive_period) {
    case VQXS_ARCHIVE_DAILY:
        s.period = VQXS_DB_PERIOD_DAY;
        break;
    case VQXS_ARCHIVE_WEEKLY:
        s.period = VQXS_DB_PERIOD_WEEK;
        break;
    default:
        s.period = VQXS_DB_PERIOD_MONTH;
        break;
    }
    s.delay = cs->archive_delay;
    s.purge_time = cs->purge_time;
    s.archive_backup_enable = cs->archive_backup_enable;
    s.dir_archive = cs->dir_archive != nullptr ? cs->dir_archive : "";
    s.dir_archive_backup = cs->dir_archive_backup != nullptr ? cs->dir_archive_backup : "";
    vqxs_config_unlock_paths(cache->config);
    return s;
}

// ---- watchdog ----

// An action entry for a scope; nothing when no engine watchdog is set.
class maint_action {
  public:
    // The watchdog may throw. The entry counts as held only after add has answered, so a failed
    // add leaves nothing to remove, and the maintenance work goes on without an entry.
    maint_action(int code, const char *text) {
        wd_ = vqxs_watchdog_engine();
        if (wd_ == nullptr) return;
        try {
            id_ = wd_->add(code, 0, 0, text);
            held_ = true;
        } catch (...) {
            vqxs_exception_to_status();
        }
    }
    ~maint_action() { release(); }
    maint_action(const maint_action &) = delete;
    maint_action &operator=(const maint_action &) = delete;
    void release() {
        if (!held_) return;
        // Cleared before the removal, so the destructor does nothing after an early release, even
        // when remove throws.
        held_ = false;
        try {
            wd_->remove(id_);
        } catch (...) {
            vqxs_exception_to_status();
        }
    }

  private:
    vqxs::watchdog *wd_ = nullptr;
    uint32_t id_ = 0;
    bool held_ = false;
};

// ---- local time ----

bool maint_local(int32_t t, struct tm *out) {
    // The sign is tested on t itself, since an unset marker of -1 would turn into 4294967295 here
    // and pass for a date far ahead.
    uint32_t u = static_cast<uint32_t>(t);
    return t >= 0 && sys_localtime(out, &u) == 0;
}

// Midnight of the calendar date in tm moved by days (and months), daylight saving left to the
// system. false when the time cannot be formed.
bool maint_midnight(struct tm tm, int add_days, int add_months, int32_t *out) {
    tm.tm_hour = 0;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    // mktime brings values out of range back into the calendar: day 32 of January becomes 1
    // February, and month 12 becomes January of the next year. With tm_isdst at -1 the system
    // decides on daylight saving for the resulting date, so a day of 23 or 25 hours still ends at
    // midnight.
    tm.tm_mday += add_days;
    tm.tm_mon += add_months;
    tm.tm_isdst = -1;
    time_t r = mktime(&tm);
    if (r == static_cast<time_t>(-1) || r < 0 || r > INT32_MAX) return false;
    *out = static_cast<int32_t>(r);
    return true;
}

int32_t maint_period_length(int period) {
    switch (period) {
    case VQXS_DB_PERIOD_DAY:
        return kMaintDay;
    case VQXS_DB_PERIOD_WEEK:
        return kMaintWeek;
    default:
        return kMaintMonth;
    }
}

bool maint_ends_with_ci(const char *name, const char *suffix) {
    size_t n = strlen(name), m = strlen(suffix);
    return n >= m && strcasecmp(name + n - m, suffix) == 0;
}

// Markers the cache's writers read (the archive time) change only through this.
void maint_put(int32_t *marker, int32_t v) {
    // atomic_ref gives an ordinary int32_t field an atomic store, so the markers can stay plain
    // fields and be passed around by address.
    std::atomic_ref<int32_t>(*marker).store(v);
}

// Takes the archive time back to a period that was not archived after all. A lowering that
// writers made meanwhile and that lies at or after it is covered by it and is dropped, so that
// its promotion cannot skip the period.
void maint_archive_time_back(vqxs_db_cache_t *cache, int32_t before) {
    // The archive time goes back first. Were the lowering dropped first, a writer could add
    // another in between, measured against the later archive time. With before at 1000, an apply
    // mark of 1500 is cleared and one of 800 stays for the next promotion. If a writer changes the
    // mark during the exchange, the loop looks at the new value again.
    maint_put(&cache->archive_time, before);
    int32_t apply = cache->archive_time_apply.load();
    while (apply > 0 && apply >= before &&
           !cache->archive_time_apply.compare_exchange_weak(apply, 0)) {
    }
}

int maint_store(vqxs_db_cache_t *cache, int32_t t, const char *name) {
    return vqxs_db_time_write(cache, t, name);
}

// The cache's maintenance counter: while it is raised, callers that lock without waiting are
// answered busy.
class maint_counter {
  public:
    // The depth is changed under the buffer mutex. When that mutex cannot be taken the counter
    // stays as it was, and raised_ keeps the destructor from lowering a count this object did not
    // raise.
    explicit maint_counter(vqxdb_t *db) : db_(db) {
        if (sys_mutex_lock(&db_->buffer_mutex) != 0) return;
        db_->exclusive_depth++;
        sys_mutex_unlock(&db_->buffer_mutex);
        raised_ = true;
    }
    ~maint_counter() {
        if (!raised_ || sys_mutex_lock(&db_->buffer_mutex) != 0) return;
        if (db_->exclusive_depth > 0) db_->exclusive_depth--;
        sys_mutex_unlock(&db_->buffer_mutex);
    }
    maint_counter(const maint_counter &) = delete;
    maint_counter &operator=(const maint_counter &) = delete;

  private:
    vqxdb_t *db_;
    bool raised_ = false;
};

// A table listed for a copy.
struct maint_table {
    int type;
    std::string name;
};

// The tables an archive or backup copy of [from, to] takes; *data is set when one of them holds
// records of the range. Caller holds the cache lock.
int maint_list_tables(vqxdb_t *db, int32_t from, int32_t to, std::vector<maint_table> *out,
                      bool *data) {
    *data = false;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr;
         t = vqxdb_table_next(db, &it)) {
        const vqxdb_type_row_t *row = vqxdb_type_row(t->type);
        // Types without a description, and those flagged as not copied, are left out of archives
        // and backups alike.
        if (row == nullptr || vqxdb_type_has(t->type, VQXDB_TYPE_F_NOT_COPIED)) continue;
        // Packs and note entities travel with their info packs and notes.
        if (t->type == VQXDB_TYPE_PACK || t->type == VQXDB_TYPE_NOTE_ENTITY) continue;
        if (t->type == VQXDB_TYPE_KEY_DATA_MULTI && strcmp(t->name, "data_password") == 0) continue;
        // Key tables carry no time: they go along with the data but are no data of a range.
        if (vqxdb_type_is_key(t->type) || vqxdb_type_has(t->type, VQXDB_TYPE_F_UNTIMED)) {
            out->push_back({t->type, t->name});
            continue;
        }
        uint32_t n = 0;
        int rc = vqxdb_table_count_range(db, t, from, to, &n);
        if (rc != 0) return rc;
        if (n == 0) continue;
        // A table whose type has a companion is listed only when the companion of the same name
        // exists and holds at least one record. The test looks at the companion as a whole, not at
        // the range.
        if (row->child_type != 0) {
            vqxdb_table_t *child = vqxdb_table_find(db, row->child_type, t->name);
            if (child == nullptr || child->rec_count == 0) continue;
        }
        out->push_back({t->type, t->name});
        *data = true;
    }
    return 0;
}

// Whether the archive directory holds a backup or an archive file to restore from.
bool maint_restore_sources(vqxs_db_cache_t *cache) {
    const maint_settings s = maint_read_settings(cache);
    if (s.dir_archive.empty()) return false;
    sys_dir_t dir;
    if (sys_dir_open(&dir, s.dir_archive.c_str()) != 0) return true; // let the restore report it
    const char *entry = nullptr;
    bool found = false;
    int rc;
    while (!found && (rc = sys_dir_read(&dir, &entry)) == 0 && entry != nullptr)
        found = maint_ends_with_ci(entry, ".fdb") ||
                (strncasecmp(entry, "backup", 6) == 0 && maint_ends_with_ci(entry, ".bak"));
    sys_dir_close(&dir);
    // A directory that cannot be read to its end also answers true, so the restore runs and
    // reports the trouble instead of being skipped as having no sources.
    return found || rc != 0;
}

} // namespace

// The structure is copied, so the caller's own may go out of use afterwards. NULL takes the hooks
// away, and the thread then works on its defaults.
void vqxs_db_maint_set_hooks(const vqxs_db_maint_hooks_t *hooks) {
    std::lock_guard<std::mutex> lock(g_maint_hooks_mutex);
    g_maint_hooks_set = hooks != nullptr;
    g_maint_hooks = hooks != nullptr ? *hooks : vqxs_db_maint_hooks_t{};
}

// ---- names ----

int vqxs_db_archive_name(char *out, size_t size, const char *alias, int period, int32_t from) {
    if (out == nullptr || size == 0) return VQXS_E_INTERNAL;
    out[0] = '\0';
    struct tm tm;
    if (!maint_local(from, &tm))
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM, "db archive name time error, %s",
                              vqxs_log_time(from).text);
    // The alias is the operator's text: characters a file name cannot hold (a "/" would
    // make a folder of it, or leave the archive directory) become '_'.
    std::string name = alias != nullptr ? alias : "";
    vqxs_db_file_name_clean(name);
    // tm counts years from 1900 and months from 0, so 2024 is held as 124 and March as 2.
    unsigned y = static_cast<unsigned>(tm.tm_year + 1900), m = static_cast<unsigned>(tm.tm_mon + 1),
             d = static_cast<unsigned>(tm.tm_mday);
    char date[48];
    // For a period beginning 3 March 2024 the endings are "-2024-03-03" for a day,
    // "-2024-03-03-week" for a week and "-2024-03" for a month. The kinds differ in form, so a
    // daily and a weekly archive of the same first day get different names.
    if (period == VQXS_DB_PERIOD_DAY)
        snprintf(date, sizeof date, "-%04u-%02u-%02u", y, m, d);
    else if (period == VQXS_DB_PERIOD_WEEK)
        snprintf(date, sizeof date, "-%04u-%02u-%02u-week", y, m, d);
    else
        snprintf(date, sizeof date, "-%04u-%02u", y, m);
    // The name is cut to its longest; the alias gives way so that the period's date stays
    // (two periods of one long alias must not share a name). The cut falls on a character's
    // first byte, so that the name stays UTF-8.
    const size_t room = VQXS_DB_ARCHIVE_NAME_MAX - strlen(date);
    if (name.size() > room) {
        size_t cut = room;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. If the cut falls on the second
        // byte of a two-byte letter, name[cut] is such a byte, so the cut moves back by one and
        // the whole letter is dropped.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    name += date;
    snprintf(out, size, "%s", name.c_str());
    return 0;
}

int vqxs_db_backup_name(char *out, size_t size, const char *dir, int32_t start) {
    if (out == nullptr || size == 0) return VQXS_E_INTERNAL;
    out[0] = '\0';
    // The name is made from the start of the backup series, down to the hour, so chunks added in
    // later passes go into the same file. A start at 14:20 on 5 March 2024 gives
    // backup_24030514.bak. Without a start time the current hour is used.
    int32_t t = start > 0 ? start : static_cast<int32_t>(sys_time_now());
    struct tm tm;
    if (!maint_local(t, &tm)) return VQXS_E_SYSTEM;
    snprintf(out, size, "%s%cbackup_%02d%02d%02d%02d.bak", dir != nullptr ? dir : "", '/',
             tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour);
    return 0;
}

// ---- period ----

int vqxs_db_archive_find_time(vqxs_db_cache_t *cache, int period, int32_t t, int32_t *from,
                              int32_t *to) {
    *from = 0;
    *to = 0;
    // Local midnight of 1 January 2015 is the earliest time taken at its word; the fallback number
    // is the same date in UTC. Anything lower, such as the markers 0 and -1, means that no time is
    // known, and the search starts from the oldest record in the cache instead.
    struct tm tm2015 = {};
    tm2015.tm_year = 115;
    tm2015.tm_mday = 1;
    int32_t floor2015 = 0;
    if (!maint_midnight(tm2015, 0, 0, &floor2015)) floor2015 = 1420070400;
    if (t < floor2015) {
        int32_t oldest = -1;
        int rc = vqxdb_table_get_time_min(&cache->db, nullptr, &oldest);
        if (rc != 0) return rc;
        if (oldest > 0) {
            t = oldest;
        } else {
            // An empty cache has nothing before now to archive.
            sys_log_debug(nullptr, kMaintTag, "db_archive_find_time db min time missing");
            t = static_cast<int32_t>(sys_time_now());
        }
    }
    struct tm tm;
    bool ok = maint_local(t, &tm);
    if (ok) {
        // Each period runs from one local midnight up to, but not including, another, so callers
        // pass to - 1 as the last second of a range.
        if (period == VQXS_DB_PERIOD_DAY) {
            ok = maint_midnight(tm, 0, 0, from) && maint_midnight(tm, 1, 0, to);
        } else if (period == VQXS_DB_PERIOD_WEEK) {
            // tm_wday is 0 on Sunday, so weeks begin on Sunday. A Wednesday (3) goes back 3 days
            // for the start and forward 4 for the end.
            ok = maint_midnight(tm, -tm.tm_wday, 0, from) &&
                 maint_midnight(tm, 7 - tm.tm_wday, 0, to);
        } else {
            // The day is set to 1 before a month is added. Otherwise 31 January plus one month
            // would be 31 February, which mktime turns into a day in March.
            tm.tm_mday = 1;
            ok = maint_midnight(tm, 0, 0, from) && maint_midnight(tm, 0, 1, to);
        }
    }
    // The answer is still 0 in this case. Callers recognise a failed calendar step by an end of 0.
    if (!ok) {
        vqxs_log(SYS_LOG_ERROR, "db archive_find_time time error, %s",
                 vqxs_log_time(cache->archive_time).text);
        *from = 0;
        *to = 0;
    }
    return 0;
}

// ---- copy and compare ----

int vqxs_db_archive_copy(vqxs_db_cache_t *cache, const char *path, const char *password,
                         int32_t from, int32_t to, bool keep) {
    (void)password; // archive files carry no password in this system
    vqxdb_t *db = &cache->db;
    vqxs_log(SYS_LOG_NOTICE, "db archive copy to: %s, t1: %s, t2 %s",
             path != nullptr && path[0] != '\0' ? path : "<empty>", vqxs_log_time(from).text,
             vqxs_log_time(to).text);
    if (path == nullptr || path[0] == '\0') return VQXS_E_INTERNAL;

    std::vector<maint_table> tables;
    bool data = false;
    {
        // The first lock covers only the listing and is released before the target file is opened.
        // A range without data makes no archive file, while a backup carries on for its key
        // tables.
        vqxs::db_cache_hold hold(db, VQXS_DB_LOCK_WAIT);
        if (hold.status() != 0) return hold.status();
        int rc = maint_list_tables(db, from, to, &tables, &data);
        if (rc != 0) return rc;
    }
    if (!data && !keep) return 0;

    // A new archive file is written under a temporary name and appears under its own name only
    // once it is complete; a backup grows in place.
    std::string target = keep ? std::string(path) : std::string(path) + ".part";
    // A leftover of an interrupted copy is removed first, since opening it would add the new
    // records to the old ones.
    if (!keep) sys_file_delete(target.c_str());
    vqxdb_t t;
    vqxdb_init(&t);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    std::string location = "fdb:" + target;
    int rc = vqxdb_open(&t, location.c_str(), 0, &options, 0);
    if (rc != 0) {
        vqxdb_close(&t);
        if (!keep) sys_file_delete(target.c_str());
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, rc,
                                  "cannot open data file for writing: %s", path);
    }
    bool stopped = false;
    rc = vqxdb_lock(&t, true);
    if (rc == 0) {
        for (const maint_table &mt : tables) {
            // The stop flag is looked at between tables, so a closing cache waits for one table at
            // most. The function then answers 0 with the copy unfinished; callers have to read the
            // flag themselves before they move a marker.
            if (cache->stop.load() != 0) {
                stopped = true;
                break;
            }
            // The cache is locked for one table at a time, which lets other threads in between. A
            // table listed earlier may be gone by now; the lookup then answers null and the table
            // is passed over.
            vqxs::db_cache_hold hold(db, VQXS_DB_LOCK_WAIT);
            if ((rc = hold.status()) != 0) break;
            vqxdb_table_t *st = vqxdb_table_find(db, mt.type, mt.name.c_str());
            if (st != nullptr) rc = vqxdb_copy(&t, db, st, from, to, false, nullptr);
            // Released by hand rather than by the destructor, so that a failed unlock is noticed.
            // An earlier copy error takes precedence over it.
            int urc = hold.release();
            if (rc == 0) rc = urc;
            if (rc != 0) break;
        }
        int urc = vqxdb_unlock(&t);
        if (rc == 0) rc = urc;
    }
    if (rc != 0 || stopped) {
        sys_log_debug(nullptr, kMaintTag, "db archive copy done with error");
        vqxdb_close(&t);
        if (!keep) sys_file_delete(target.c_str());
        return rc;
    }
    // The close comes before the rename, so the file's own name appears only after all its data
    // has been handed over. A failed close discards the partial archive, but a backup file stays
    // because it holds earlier chunks.
    rc = vqxdb_close(&t);
    if (rc != 0) {
        if (!keep) sys_file_delete(target.c_str());
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                  "cannot close data file: %s", path);
    }
    // The caller found this name free before the copy began. If a file has taken it since, the
    // rename fails and that file is left untouched.
    if (!keep && (rc = sys_file_rename_noreplace(target.c_str(), path)) != 0) {
        sys_file_delete(target.c_str());
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                  "cannot close data file: %s", path);
    }
    sys_log_debug(nullptr, kMaintTag, "db archive copy done");
    return 0;
}

int vqxs_db_archive_compare(vqxs_db_cache_t *cache, const char *path, const char *password,
                            int32_t from, int32_t to, uint8_t *same) {
    (void)password;
    *same = 0;
    vqxdb_t a;
    vqxdb_init(&a);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    std::string location = std::string("fdb:") + path;
    int rc = vqxdb_open(&a, location.c_str(), 0, &options, 0);
    // A file that cannot be opened is reported as not the same, with 0 as the answer, so
    // vqxs_db_archive goes on to the next numbered name. An error code here would end the whole
    // archive run.
    if (rc != 0) {
        vqxdb_close(&a);
        vqxs_log(SYS_LOG_WARNING, "db archive compare: cannot open %s (%d)", path, rc);
        return 0;
    }
    {
        vqxs::db_cache_hold hold(&cache->db, VQXS_DB_LOCK_WAIT);
        rc = hold.status();
        // The file holds the period when it has every record the cache has of it.
        if (rc == 0) rc = vqxdb_compare(&a, &cache->db, from, to, same, nullptr);
    }
    vqxdb_close(&a);
    return rc;
}

// ---- archive ----

int vqxs_db_archive(vqxs_db_cache_t *cache, int period, int delay_minutes, const char *password,
                    int *done) {
    *done = 0;
    const int32_t delay = delay_minutes * 60;
    int32_t now = static_cast<int32_t>(sys_time_now());
    // When the clock has been set back, a check time ahead of now is pulled in, so archiving does
    // not wait for the old time to come round again.
    if (cache->next_archive_check > now) cache->next_archive_check = now;
    // The period waiting to be archived is the one that holds the archive time (lowered when
    // late records arrived); before the first archive, the one of the next check.
    int32_t from = 0, to = 0;
    int32_t pending = cache->archive_time > 0 ? cache->archive_time : cache->next_archive_check;
    int rc = vqxs_db_archive_find_time(cache, period, pending, &from, &to);
    if (rc != 0) return rc;
    // The delay leaves time for late records. With monthly periods and 60 minutes, March is not
    // archived before 01:00 on 1 April.
    if (to > 0 && now < to + delay) {
        *done = 1;
        return 0;
    }

    maint_settings s = maint_read_settings(cache);
    const std::string alias = maint_site_alias();
    maint_action action(VQXS_ACTION_DATA_ARCHIVE, cache->path);
    vqxs_log(SYS_LOG_INFO, "db archive start");
    // Records still held in buffers have to reach their tables first, or the copies below would
    // leave them out.
    vqxdb_buffer_flush(&cache->db, nullptr);

    const int32_t d = static_cast<int32_t>(sys_time_now());
    int32_t e = 0;
    // An archive time more than a day ahead cannot be right. With 0 the search begins again at the
    // oldest record in the cache.
    if (cache->archive_time > d + kMaintDay) maint_put(&cache->archive_time, 0);
    bool ended_by_loop = false; // the loop's condition, the stop flag or the time limit
    rc = 0;
    for (;;) {
        if (e > d) {
            ended_by_loop = true;
            break;
        }
        int32_t cur = static_cast<int32_t>(sys_time_now());
        // The run may last ten seconds, or ends when the clock goes back behind its start. This is
        // tested between periods, so a copy already under way is finished first. *done stays 0,
        // and the thread comes back for the remaining periods.
        if (cache->stop.load() != 0 || cur > d + 10 || cur < d) {
            vqxs_log(SYS_LOG_NOTICE, "vqxs_db_archive: break");
            ended_by_loop = true;
            break;
        }
        if ((rc = vqxs_db_archive_find_time(cache, period, cache->archive_time, &from, &to)) != 0)
            break;
        if (to <= cache->archive_time || d < to + delay) {
            if (to <= cache->archive_time)
                vqxs_log(SYS_LOG_INFO, "db archive wait, last time: %lu",
                         static_cast<unsigned long>(static_cast<uint32_t>(cache->archive_time - to)));
            vqxs_log(SYS_LOG_INFO, "db archive wait, delay: %lu",
                     static_cast<unsigned long>(static_cast<uint32_t>(to + delay - d)));
            // Gives a cache that has archived nothing yet a first archive time, since purge and
            // backup both measure against it. For a monthly period ending 1 May it is 31 March,
            // one day before April begins. The next search therefore starts with March, and April
            // follows.
            if (cache->archive_time <= 0)
                maint_put(&cache->archive_time, (to > 0 ? to : d) - maint_period_length(period));
            *done = 1;
            cache->next_archive_check = to;
            break;
        }
        char base[VQXS_DB_ARCHIVE_NAME_MAX + 1];
        if ((rc = vqxs_db_archive_name(base, sizeof base, alias.c_str(), period, from)) != 0)
            break;
        // The period counts as archived from here on, so that a record of it written while it
        // is compared or copied lowers the archive time again and is not left out.
        const int32_t before = cache->archive_time;
        // From here until the period is on file, each failure has to put the old value back
        // through maint_archive_time_back. Leaving the new one would mark the period as archived
        // without a file.
        maint_put(&cache->archive_time, to);
        std::string file;
        bool archived = false;
        // An existing file is compared before a new one is made. If "site-2024-03.fdb" already
        // holds every record of March, the period counts as archived; otherwise
        // "site-2024-03_1.fdb" is tried, then _2 and so on. The first free name receives the whole
        // period, not just the late records.
        for (int k = 0; k < 10000 && !archived; ++k) {
            char p[SYS_PATH_MAX * 2];
            if (k == 0)
                snprintf(p, sizeof p, "%s%c%s.fdb", s.dir_archive.c_str(), '/', base);
            else
                snprintf(p, sizeof p, "%s%c%s_%d.fdb", s.dir_archive.c_str(), '/', base, k);
            if (!sys_file_exists(p, 0)) {
                file = p;
                break;
            }
            uint8_t same = 0;
            if ((rc = vqxs_db_archive_compare(cache, p, password, from, to - 1, &same)) != 0)
                break;
            archived = same != 0;
        }
        if (rc != 0) {
            maint_archive_time_back(cache, before);
            break;
        }
        if (!archived) {
            // Reached with no name when all 10000 numbers are taken by files that lack some record
            // of the period.
            if (file.empty()) {
                rc = vqxs_error_set(SYS_LOG_ERROR, VQXS_E_DATA_FILE,
                                    "cannot open data file for writing: %s", base);
                maint_archive_time_back(cache, before);
                break;
            }
            rc = vqxs_db_archive_copy(cache, file.c_str(), password, from, to - 1, false);
            // A copy the close interrupted wrote nothing: the period is archived at the next start.
            if (rc != 0 || cache->stop.load() != 0) {
                maint_archive_time_back(cache, before);
                // An interrupted copy leaves like an ordinary end of the loop and stores no
                // marker. A real error leaves with its code.
                ended_by_loop = rc == 0;
                break;
            }
        }
        // Stored after each period, so a restart does not go through the finished ones again. If
        // storing fails the loop ends, but the file stays, and a later run recognises it by the
        // comparison.
        if ((rc = maint_store(cache, cache->archive_time, VQXS_DB_MARK_ARCHIVE)) != 0) break;
        // Makes the archive backup run at its next turn without waiting for its six hours to pass.
        cache->archive_backup_current = 0;
        e = to;
    }
    if (ended_by_loop) {
        *done = e > d ? 1 : 0;
        action.release();
        vqxs_log(SYS_LOG_INFO, "db archive done");
        return 0;
    }
    // Stores the marker once more, because a first archive time set while waiting has not been
    // written yet. An error from the loop is answered ahead of one from this store.
    int src = maint_store(cache, cache->archive_time, VQXS_DB_MARK_ARCHIVE);
    action.release();
    vqxs_log(SYS_LOG_INFO, "db archive done, nothing to do");
    return rc != 0 ? rc : src;
}

// ---- purge and size ----

int vqxs_db_purge(vqxs_db_cache_t *cache, int purge_days, int *done) {
    *done = 1;
    int32_t now = static_cast<int32_t>(sys_time_now());
    struct tm tm;
    int32_t m = 0;
    if (!maint_local(now, &tm) || !maint_midnight(tm, 0, 0, &m))
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM, "db purge time error, %s",
                              vqxs_log_time(now).text);
    // Midnights are compared, not times of day. A purge finished at 15:00 on 5 March is noted as
    // that day's midnight, so the first pass on 6 March is due again.
    if (cache->last_purge_day > 0 && m - cache->last_purge_day < kMaintDay) return 0;

    int32_t limit = m - purge_days * kMaintDay;
    // What is not archived yet stays in the cache whatever its age.
    if (cache->archive_time < limit) {
        if (cache->archive_time <= 0)
            vqxs_log(SYS_LOG_WARNING, "db purge held back: nothing archived yet (purge limit %s)",
                     vqxs_log_time(limit).text);
        else
            vqxs_log(SYS_LOG_WARNING,
                     "db purge held back: data since %s is not archived yet (purge limit %s)",
                     vqxs_log_time(cache->archive_time).text, vqxs_log_time(limit).text);
        limit = cache->archive_time;
    }
    // With nothing archived the limit is 0 or less and no delete runs. The day is still marked
    // below, so the warning above is not repeated on each pass.
    if (limit > 1) {
        maint_action action(VQXS_ACTION_DATA_PURGE, cache->path);
        uint8_t complete = 0;
        int rc;
        {
            // Raised for the delete alone. Callers that lock without waiting are answered busy
            // meanwhile instead of stalling behind a long delete.
            maint_counter counter(&cache->db);
            rc = vqxdb_delete_range(&cache->db, 0, limit - 1, &complete);
        }
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, rc,
                                      "cannot delete data from db");
        // An unfinished delete leaves the day unmarked and *done at 0, so a later pass continues
        // with what remains.
        if (complete == 0) {
            *done = 0;
            return 0;
        }
    }
    cache->last_purge_day = m;
    return maint_store(cache, m, VQXS_DB_MARK_PURGE);
}

int vqxs_db_check_size(vqxs_db_cache_t *cache) {
    int64_t sum = vqxdb_type_rec_count(&cache->db, VQXDB_TYPE_DATA);
    vqxs_db_maint_hooks_t h = maint_hooks();
    if (h.general_event == nullptr) return 0;
    // The hook is told on each call, with 1 above the limit and 0 at or below it, so it can end
    // the event as well as raise it.
    return h.general_event(h.ctx, VQXS_DB_EVENT_TOO_MUCH_DATA, sum > VQXS_DB_SIZE_LIMIT ? 1 : 0);
}

// ---- backup ----

int vqxs_db_backup(vqxs_db_cache_t *cache, int *done) {
    *done = 1;
    const int32_t now = static_cast<int32_t>(sys_time_now());
    if (cache->last_backup > now) cache->last_backup = now;
    // At least two hours lie between completed backups. An unfinished one does not move
    // last_backup, so its next pass gets through here.
    if (cache->last_backup > 0 && now - cache->last_backup < 7200) return 0;
    *done = 0;
    // A backup covers what the archives do not hold. Once the archive time has passed the start of
    // the series, a new series begins there, and its new start time gives it a new file name.
    if (cache->backup_start < cache->archive_time) {
        cache->backup_start = cache->archive_time;
        cache->backup_end = cache->archive_time;
    }
    maint_settings s = maint_read_settings(cache);
    maint_action action(VQXS_ACTION_CACHE_BACKUP, cache->path);
    vqxs_log(SYS_LOG_NOTICE, "backup process start");

    int32_t f = cache->backup_end;
    // After a complete backup the next goes back by the archive delay to catch records that
    // arrived late. With backup_end at 50000 and 60 minutes it starts at 46400, or at backup_start
    // if that is later. After an incomplete one it resumes exactly at backup_end.
    if (cache->previous_backup_complete != 0) f -= s.delay * 60;
    if (f < cache->backup_start) f = cache->backup_start;
    char name[SYS_PATH_MAX * 2];
    if (vqxs_db_backup_name(name, sizeof name, s.dir_archive.c_str(), cache->backup_start) != 0) {
        vqxs_log(SYS_LOG_WARNING, "backup process warning: unable to create localtime");
        return 0;
    }
    const uint64_t began = sys_tick_ms();
    int32_t a = now;
    while (cache->stop.load() == 0) {
        // The start has caught up with now, so there is nothing left to copy and the backup counts
        // as complete.
        if (a <= f) {
            *done = 1;
            break;
        }
        uint32_t n = 0;
        int rc = vqxdb_count_range_all(&cache->db, f, a, 0, &n);
        // Shrinks the chunk to a fifth until it is small enough: ten hours (36000 s) become 7200
        // s, then 1440 s. The first limit no longer applies at half an hour or less. The second,
        // for data records, goes on down to ten seconds, so a very dense stretch is still copied
        // and the loop ends.
        if (rc == 0 && n > 100000 && a > f + 1800) {
            a = f + (a - f) / 5;
            continue;
        }
        if (rc == 0) rc = vqxdb_count_range_all(&cache->db, f, a, VQXDB_TYPE_DATA, &n);
        if (rc != 0) {
            vqxs_log(SYS_LOG_ERROR, "backup process get_count error");
            vqxs_log(SYS_LOG_ERROR, "backup process error");
            return rc;
        }
        if (n > 5000 && a > f + 10) {
            a = f + (a - f) / 5;
            continue;
        }
        cache->previous_backup_complete = 0;
        rc = vqxs_db_archive_copy(cache, name, nullptr, f, a, true);
        if (rc != 0) {
            vqxs_log(SYS_LOG_ERROR, "backup process db_archive_copy error");
            vqxs_log(SYS_LOG_ERROR, "backup process error");
            return rc;
        }
        // A copy the close interrupted may have left tables out: that chunk is taken again.
        if (cache->stop.load() != 0) break;
        // The copied range includes its last second, so the next chunk starts one second later.
        // Both marks are stored after each chunk, and a restart resumes behind the last one
        // copied.
        f = a + 1;
        cache->backup_end = f;
        if ((rc = maint_store(cache, cache->backup_start, VQXS_DB_MARK_BACKUP_START)) != 0 ||
            (rc = maint_store(cache, cache->backup_end, VQXS_DB_MARK_BACKUP_END)) != 0)
            return rc;
        if (a < now) {
            if (sys_tick_ms() - began <= 15000) {
                // The next chunk aims at the whole remainder again and is shrunk anew if it is too
                // dense. After 15 seconds the run ends with *done at 0, and a later pass
                // continues.
                a = now;
                continue;
            }
            vqxs_log(SYS_LOG_NOTICE, "vqxs_db_backup: break");
            break;
        }
        *done = 1;
        break;
    }
    if (*done == 0) {
        cache->previous_backup_complete = 0;
        vqxs_log(SYS_LOG_NOTICE, "backup process end");
        return 0;
    }
    // The time taken at the start is noted, not the current one, since records written during the
    // copy are not in this backup.
    cache->last_backup = now;
    int rc = maint_store(cache, now, VQXS_DB_MARK_BACKUP);
    if (rc != 0) return rc;
    // The older backups go only now that the current one is complete.
    sys_dir_t dir;
    rc = sys_dir_open(&dir, s.dir_archive.c_str());
    const char *entry = nullptr;
    const char *current = strrchr(name, '/');
    current = current != nullptr ? current + 1 : name;
    while (rc == 0 && (rc = sys_dir_read(&dir, &entry)) == 0 && entry != nullptr) {
        // Names are compared without regard to case when looking for backups, but the file just
        // written is excluded by its exact name. A file that cannot be deleted is logged, and the
        // others are still tried.
        if (strncasecmp(entry, "backup", 6) != 0 || !maint_ends_with_ci(entry, ".bak") ||
            strcmp(entry, current) == 0)
            continue;
        std::string old = s.dir_archive + "/" + entry;
        int drc = sys_file_delete(old.c_str());
        if (drc != 0) vqxs_log(SYS_LOG_WARNING, "cannot delete old backup %s (%d)", old.c_str(), drc);
    }
    sys_dir_close(&dir);
    if (rc != 0) {
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot search directory: %s",
                           s.dir_archive.c_str());
        vqxs_log(SYS_LOG_ERROR, "backup process error");
        return VQXS_E_SYSTEM;
    }
    cache->previous_backup_complete = 1;
    vqxs_log(SYS_LOG_NOTICE, "backup process end");
    return 0;
}

// ---- archive backup ----

int vqxs_db_archive_backup(vqxs_db_cache_t *cache) {
    maint_settings s = maint_read_settings(cache);
    if (!s.archive_backup_enable) return 0;
    const int32_t now = static_cast<int32_t>(sys_time_now());
    vqxs_db_maint_hooks_t h = maint_hooks();
    int32_t started = h.uptime != nullptr ? now - static_cast<int32_t>(h.uptime(h.ctx)) : 0;
    // The run is skipped only if the last one was less than six hours ago, the engine was started
    // before it, and nothing was archived since. The difference is unsigned, so a last run 5
    // seconds in the future gives 4294967291 and does not hold the work back.
    if (static_cast<uint32_t>(now - cache->last_archive_backup) < 21600 &&
        started < cache->last_archive_backup && cache->archive_backup_current != 0)
        return 0;
    maint_action action(VQXS_ACTION_ARCHIVE_BACKUP, cache->path);
    vqxs_log(SYS_LOG_NOTICE, "archive backup process start");
    cache->archive_backup_current = 0;
    if (s.dir_archive_backup.empty()) {
        vqxs_log(SYS_LOG_ERROR,
                 "archive backup process fail: directory error. Check archive backup settings.");
        return VQXS_E_CONFIG_INVALID;
    }
    sys_dir_t dir;
    int rc = sys_dir_open(&dir, s.dir_archive.c_str());
    const char *entry = nullptr;
    const uint64_t began = sys_tick_ms();
    bool complete = false;
    while (rc == 0) {
        // A minute is the limit for one call, tested between files. After a break
        // archive_backup_current stays 0, so the next call runs regardless of the six hours and
        // passes quickly over files already copied.
        if (sys_tick_ms() - began > 60000) {
            vqxs_log(SYS_LOG_NOTICE, "vqxs_db_archive_backup: break");
            break;
        }
        if ((rc = sys_dir_read(&dir, &entry)) != 0) break;
        if (entry == nullptr) {
            complete = true;
            break;
        }
        if (!maint_ends_with_ci(entry, ".fdb")) continue;
        std::string target = s.dir_archive_backup + "/" + entry;
        // An existing target is taken as complete on its name alone, which relies on the rename
        // below.
        if (sys_file_exists(target.c_str(), 0)) continue;
        // The copy appears under its name only when whole, so a cut copy is made again.
        std::string source = s.dir_archive + "/" + entry;
        std::string part = target + ".part";
        int crc = sys_file_copy(source.c_str(), part.c_str());
        // A file that cannot be copied or renamed loses its partial copy and is logged; the loop
        // goes on with the other archives.
        if (crc == 0) crc = sys_file_rename_noreplace(part.c_str(), target.c_str());
        if (crc != 0) {
            sys_file_delete(part.c_str());
            vqxs_log(SYS_LOG_ERROR, "archive backup process fail: %s", target.c_str());
        }
    }
    sys_dir_close(&dir);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot search directory: %s",
                                  s.dir_archive.c_str());
    if (complete) cache->archive_backup_current = 1;
    cache->last_archive_backup = now;
    rc = maint_store(cache, now, VQXS_DB_MARK_ARCHIVE_BACKUP);
    vqxs_log(SYS_LOG_NOTICE, "archive backup process end");
    return rc;
}

// ---- the thread ----

int vqxs_db_thread_begin(vqxs_db_cache_t *cache, vqxs_db_thread_state_t *state) {
    *state = vqxs_db_thread_state_t{};
    state->start_ms = sys_tick_ms();
    // Starting as done puts the first step under the rule for finished work, so maintenance begins
    // after ten minutes of engine uptime.
    state->done = true;
    if (cache->restore != 0) {
        // With no file to restore from, the restore would only hold the new cache busy.
        if (maint_restore_sources(cache)) {
            vqxs_log(SYS_LOG_WARNING, "db restore from archive files");
            if (vqxs_db_restore(cache) != 0) vqxs_log(SYS_LOG_ERROR, "db restore error");
        } else {
            vqxs_log(SYS_LOG_NOTICE, "db restore: no backup or archive files");
        }
        // Cleared after a failed restore too, so each opening of the cache tries it once.
        cache->restore = 0;
    }
    struct mark {
        int32_t *value;
        const char *name;
    };
    const mark marks[] = {
        {&cache->archive_time, VQXS_DB_MARK_ARCHIVE},
        {&cache->last_purge_day, VQXS_DB_MARK_PURGE},
        {&cache->backup_start, VQXS_DB_MARK_BACKUP_START},
        {&cache->backup_end, VQXS_DB_MARK_BACKUP_END},
        {&cache->last_backup, VQXS_DB_MARK_BACKUP},
        {&cache->last_archive_backup, VQXS_DB_MARK_ARCHIVE_BACKUP},
    };
    for (const mark &k : marks) {
        // A marker that is already set is kept, and one whose read fails stays at -1. A marker
        // missing from the table reads as 0, which the stages take as not done yet.
        if (*k.value != VQXS_DB_MARK_UNSET) continue;
        int32_t v = 0;
        if (vqxs_db_time_read(cache, &v, k.name) == 0) maint_put(k.value, v);
    }
    if (cache->archive_time_apply.load() == VQXS_DB_MARK_UNSET) {
        int32_t v = 0;
        if (vqxs_db_time_read(cache, &v, VQXS_DB_MARK_ARCHIVE_APPLY) == 0) {
            int32_t expected = VQXS_DB_MARK_UNSET;
            // A writer may have lowered the apply mark since the load above. The exchange succeeds
            // only while the mark is still unset, so the stored value cannot overwrite that
            // lowering.
            cache->archive_time_apply.compare_exchange_strong(expected, v);
        }
    }
    const int32_t now = static_cast<int32_t>(sys_time_now());
    // Markers from a time when the clock ran ahead would hold the work back until that date. Those
    // more than a day ahead become 0, while a smaller lead is tolerated here. The apply mark
    // follows through an exchange because writers change it too.
    int32_t *future[] = {&cache->archive_time,   &cache->next_archive_check, &cache->last_purge_day,
                         &cache->last_backup,    &cache->backup_start,       &cache->backup_end};
    for (int32_t *p : future)
        if (*p > now + kMaintDay) maint_put(p, 0);
    int32_t apply = cache->archive_time_apply.load();
    if (apply > now + kMaintDay) cache->archive_time_apply.compare_exchange_strong(apply, 0);
    if (cache->last_archive_backup > now) cache->last_archive_backup = 0;

    vqxs_db_maint_hooks_t h = maint_hooks();
    // Waits up to ten seconds (100 times 100 ms) for the devices to run. The quit flag ends the
    // wait early, so a close during start is not held up.
    for (int i = 0; i < 100 && h.devices_running != nullptr && !h.devices_running(h.ctx) &&
                    cache->quit.load() == 0;
         ++i)
        sys_sleep(100);
    return 0;
}

// One pass: flush the buffers, run the stages that are due, and tell the caller how long to sleep.
// The stage in state says where the next pass goes on, so this must be called from one thread with
// the same state each time.
int vqxs_db_thread_step(vqxs_db_cache_t *cache, vqxs_db_thread_state_t *state,
                        uint32_t *wait_ms) {
    vqxs::watchdog *wd = vqxs_watchdog_engine();
    if (wd != nullptr) {
        try {
            wd->update_thread(0);
        } catch (...) {
            // The thread was not registered (no engine around it): nothing to report.
        }
    }
    const uint64_t pass_ms = sys_tick_ms();
    uint32_t wait = 1000;
    // In its first ten seconds the thread leaves the buffers alone and looks again every second;
    // afterwards each pass flushes those that are due and the usual sleep is a minute.
    if (pass_ms - state->start_ms > 10000) {
        vqxdb_buffer_auto_flush(&cache->db, 0);
        wait = 60000;
    }

    vqxs_db_maint_hooks_t h = maint_hooks();
    uint32_t uptime = h.uptime != nullptr ? h.uptime(h.ctx)
                                          : static_cast<uint32_t>((pass_ms - state->start_ms) / 1000);
    bool due = false;
    if (!maint_engine_stopping() && cache->stop.load() == 0) {
        if (!state->done)
            due = pass_ms - state->step_ms >= 1000;
        else
            due = uptime >= 600 && (state->step_ms == 0 || pass_ms - state->step_ms >= 60000);
    }
    if (due) {
        state->step_ms = pass_ms;
        const maint_settings s = maint_read_settings(cache);
        int done = 1;
        int c = state->stage;
        // The next stage runs in the same pass only if the last one finished and the pass is no
        // older than 20 seconds. Otherwise the stage number is kept for the next pass.
        auto more = [&] { return done != 0 && sys_tick_ms() - pass_ms <= 20000; };
        bool go = true;
        if (c < 0 || c > 4) {
            vqxs_log(SYS_LOG_ERROR, "db thread internal error");
            c = 0;
        }
        if (c == 0) {
            vqxs_db_check_future_data(cache, false);
            // Promoted before the archive stage, so late records are already taken into account
            // when the period to archive is chosen.
            vqxs_db_archive_time_promote(cache);
            c = 1;
            go = more();
        }
        if (go && c == 1) {
            if (vqxs_db_archive(cache, s.period, s.delay, nullptr, &done) != 0)
                vqxs_log(SYS_LOG_ERROR, "db archive error");
            // The stage advances on the done flag, not on the return code. A failing archive
            // leaves done at 0 and is tried again, while the purge presets it to 1, so its failure
            // does not block the backup.
            if (done != 0) c++;
            go = more();
        }
        if (go && c == 2) {
            if (vqxs_db_purge(cache, s.purge_time, &done) != 0)
                vqxs_log(SYS_LOG_ERROR, "db purge error");
            if (vqxs_db_check_size(cache) != 0) vqxs_log(SYS_LOG_ERROR, "db check size error");
            if (done != 0) c++;
            go = more();
        }
        if (go && c == 3) {
            if (vqxs_db_backup(cache, &done) != 0) vqxs_log(SYS_LOG_ERROR, "db backup error");
            // A completed backup moves the number past the last stage (3 + 2 = 5), and the wrap
            // below begins the next round at 0.
            if (done != 0) c += 2;
            go = more();
            // The archive backup follows a completed backup in the same pass.
            if (go) {
                if (vqxs_db_archive_backup(cache) != 0)
                    vqxs_log(SYS_LOG_ERROR, "db archive copy error");
                c++;
            }
        } else if (go && c == 4) {
            if (vqxs_db_archive_backup(cache) != 0) vqxs_log(SYS_LOG_ERROR, "db archive copy error");
            c++;
        }
        if (c > 4) c = 0;
        state->stage = c;
        state->done = done != 0;
    }
    if (cache->db.statistics != 0) vqxs_db_autocheck_write(cache, false);
    // Unfinished work shortens the sleep to five seconds. The wake semaphore can end either sleep
    // sooner.
    state->wait_ms = state->done ? wait : 5000;
    *wait_ms = state->wait_ms;
    return 0;
}

int vqxs_db_thread(vqxs_db_cache_t *cache) {
    sys_thread_set_name("vqxs_db_thread");
    vqxs_set_thread_language();
    vqxs::watchdog *wd = vqxs_watchdog_engine();
    if (wd != nullptr) {
        char name[VQXS_DB_CACHE_PATH_MAX + 32];
        snprintf(name, sizeof name, "Baza danych: %s", cache->path[0] != '\0' ? cache->path : "<?>");
        try {
            wd->add_thread(name, false);
        } catch (...) {
            vqxs_exception_to_status();
            // Forgotten after a failed registration, so the end of the thread does not remove an
            // entry that was not made.
            wd = nullptr;
        }
    }
    vqxs_db_thread_state_t state;
    vqxs_db_thread_begin(cache, &state);
    // Answered when the quit flag ends the loop; a failed wait replaces it with its own code.
    int result = VQXS_E_LOCKED;
    while (cache->quit.load() == 0) {
        uint32_t wait = 1000;
        vqxs_db_thread_step(cache, &state, &wait);
        // Tested again after the step, which may have taken many seconds, so a close requested
        // meanwhile does not have to go through another wait.
        if (cache->quit.load() != 0) break;
        int signalled = 0;
        // A wake-up and a timeout are treated alike: both lead to the next step, which finds out
        // for itself what is due. An error ends the thread, since looping without a working wait
        // would keep the processor busy.
        int rc = sys_semaphore_wait_with_timeout(&cache->wake, wait, &signalled);
        if (rc != 0) {
            vqxs_log(SYS_LOG_INFO, "db thread - sys_semaphore_wait_with_timeout error");
            result = rc;
            break;
        }
    }
    vqxs_log(SYS_LOG_INFO, "db thread end");
    if (wd != nullptr) {
        try {
            wd->remove_thread();
        } catch (...) {
            vqxs_exception_to_status();
        }
    }
    return result;
}
