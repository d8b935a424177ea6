// Reading the logged data of a document's database (log_data_read.h).
#include "logdata/log_data_read.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "db/infostr.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/log_document.h"
#include "logdata/log_time_range.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"

namespace {

// The newest (max) or oldest (!max) time of a type; an empty type answers -1 or 0.
int logread_type_time(vqxdb_t *db, int type, bool max, int32_t *out)
{
    *out = -1;
    return max ? vqxdb_type_get_time_max(db, type, out) : vqxdb_type_get_time_min(db, type, out);
}


} // namespace

// ---- the lock ----

int CLogDataLock::Lock()
{
    // A repeated call answers success without locking again, so one Unlock balances any number of
    // Lock calls on the same object.
    if (locked_) return 1;
    const int rc = vqxdb_lock(database_, false);
    if (rc != 0) {
        CDocLogData::ShowDatabaseError(database_, rc, QString());
        return 0;
    }
    // Set only once the lock is held: after a failure the flag stays false, and the destructor's
    // Unlock gives back nothing that was not taken.
    locked_ = true;
    return 1;
}

int CLogDataLock::Unlock()
{
    if (!locked_) return 1;
    // Cleared before the release is tried, so a failed unlock is reported once and the destructor
    // does not try it a second time.
    locked_ = false;
    const int rc = vqxdb_unlock(database_);
    if (rc != 0) {
        CDocLogData::ShowDatabaseError(database_, rc, QString());
        return 0;
    }
    return 1;
}

bool LogDataServedBySite(const vqxdb_t *database)
{
    // The kind of handle is told by the address of its operations table, not by its path. A null
    // handle answers false and then takes the direct route, so the readers test for null first.
    return database != nullptr && database->ops == &vqxdb_ops_null;
}

// ---- reads ----

int ReadLogDataTable(CSite *site, vqxdb_t *database, vqxdb_table_t *table, int32_t from,
                     int32_t to, list_t *records, list_t *days)
{
    // Takes no lock itself; ReadTableData shows the expected use, with the find and the read
    // inside one lock so that the table pointer stays valid between them.
    if (database == nullptr || table == nullptr) return LOGDATA_E_INPUT;
    if (LogDataServedBySite(database)) {
        if (site == nullptr) return LOGDATA_E_INPUT;
        return LogDataReadSiteTable(site, table->type, table->name, from, to, records, days);
    }
    return vqxdb_table_read(database, table, from, to, records, days);
}

int ReadTableData(CSite *site, vqxdb_t *database, int32_t type, const char *name, int32_t from,
                  int32_t to, list_t *records, list_t *days)
{
    if (database == nullptr || records == nullptr || name == nullptr) return LOGDATA_E_INPUT;
    // The update runs before the handle is locked. LogDataUpdateCache answers 0 for failure, the
    // reverse of the database calls here, where 0 is success.
    if (site != nullptr) {
        std::vector<log_cache_request_t> one(1);
        one[0].type = type;
        one[0].name = name;
        one[0].from = from;
        one[0].to = to;
        if (LogDataUpdateCache(site, one, false, false, nullptr, false) == 0)
            return LOGDATA_E_CACHE;
    }
    if (vqxdb_lock(database, false) != 0) return LOGDATA_E_CACHE;
    int rc = 0;
    // When the table is not found, rc stays 0 and records is left as it came, so a caller cannot
    // tell a missing table from an empty range by the code.
    if (vqxdb_table_t *table = vqxdb_table_find(database, type, name))
        rc = ReadLogDataTable(site, database, table, from, to, records, days);
    // The unlock runs whatever the read gave. The read's own code wins; a failed unlock is
    // reported only after a good read.
    const int unlock = vqxdb_unlock(database);
    if (rc != 0) return rc;
    return unlock != 0 ? LOGDATA_E_CACHE : 0;
}

int ReadInfoPacks(CSite *site, vqxdb_t *database, vqxdb_table_t *table, uint32_t id, int32_t from,
                  int32_t to, list_t *filters, list_t *out, uint8_t *limited)
{
    if (database == nullptr || table == nullptr || out == nullptr) return LOGDATA_E_INPUT;
    if (LogDataServedBySite(database)) {
        if (site == nullptr) return LOGDATA_E_INPUT;
        // The site call takes a vector, so each filter is copied by value and the caller's list is
        // only walked. A null list gives an empty vector, which means no filter.
        std::vector<vqxdb_info_pack_filter_t> records;
        if (filters != nullptr)
            for (list_node_t *n = list_first(filters); n != nullptr; n = list_node_next(filters, n))
                records.push_back(*static_cast<const vqxdb_info_pack_filter_t *>(list_node_data(filters, n)));
        return LogDataReadSiteInfoPacks(site, table->name, id, from, to, records, out, limited);
    }
    return vqxdb_table_get_info_pack(database, table, id, from, to, filters, out, limited, 0);
}

int ReadInfoPackEntity(CSite *site, vqxdb_t *database, vqxdb_table_t *table, uint32_t pack_id,
                       const char *key, list_t *out, list_t *days)
{
    if (database == nullptr || table == nullptr || out == nullptr) return LOGDATA_E_INPUT;
    if (LogDataServedBySite(database)) {
        if (site == nullptr) return LOGDATA_E_INPUT;
        return LogDataReadSitePackEntities(site, table->name, pack_id, key, out, days);
    }
    return vqxdb_table_get_pack(database, table, pack_id, key, out, 0);
}

// ---- data times ----

int GetLatestDataTime(vqxdb_t *database, int32_t at_least, int32_t *out)
{
    // The first failing query ends the chain, and *out is written only on success. Example:
    // history 500, periods 1 and texts 600 at a present time of 900 give 900, because the 1 is
    // replaced by the clock before the comparison.
    int32_t history = -1, periods = -1, texts = -1;
    int rc = logread_type_time(database, VQXDB_TYPE_DATA, true, &history);
    if (rc == 0) rc = logread_type_time(database, VQXDB_TYPE_ALARM_PERIOD, true, &periods);
    if (rc == 0) rc = logread_type_time(database, VQXDB_TYPE_TEXT, true, &texts);
    if (rc != 0) return rc;
    // A period still open reaches up to now.
    if (periods == 1) periods = static_cast<int32_t>(time(nullptr));
    int32_t latest = history > periods ? history : periods;
    if (texts > latest) latest = texts;
    // Zero means no lower bound. With nothing logged latest is -1, so an at_least of 700 gives
    // 700.
    if (at_least != 0 && at_least > latest) latest = at_least;
    *out = latest;
    return 0;
}

int GetEarliestDataTime(vqxdb_t *database, int32_t at_most, int32_t *out)
{
    // Unlike GetLatestDataTime this takes the lock itself, so all three types are read under one
    // lock.
    if (vqxdb_lock(database, false) != 0) return LOGDATA_E_CACHE;
    int32_t earliest = -1;
    int rc = 0;
    for (const int type : {VQXDB_TYPE_DATA, VQXDB_TYPE_ALARM_PERIOD, VQXDB_TYPE_TEXT}) {
        int32_t t = -1;
        rc = logread_type_time(database, type, false, &t);
        // Leaves the loop rather than the function, so that the unlock below still runs.
        if (rc != 0) break;
        // For alarm periods 0, 1 and -1 are markers and not times; letting one through would make
        // it the oldest time.
        if (type == VQXDB_TYPE_ALARM_PERIOD && (t == 0 || t == 1 || t == -1)) continue;
        if (type == VQXDB_TYPE_TEXT && t == -1) continue;
        // A value that is not positive gives way to whatever comes next. History 400, periods 1
        // and texts 300 give 300: 400 is taken, 1 is skipped, 300 is smaller.
        if (earliest <= 0 || t < earliest) earliest = t;
    }
    vqxdb_unlock(database);
    if (rc != 0) return rc;
    // With an earliest of 300, an at_most of 250 gives 250 and one of 350 changes nothing; with an
    // earliest of -1 either one is taken.
    if (at_most != 0 && (at_most < earliest || earliest <= 0)) earliest = at_most;
    *out = earliest;
    return 0;
}

int GetLastSampleTime(vqxdb_t *database, int32_t *out)
{
    int32_t history = -1, texts = -1;
    int rc = logread_type_time(database, VQXDB_TYPE_DATA, true, &history);
    if (rc == 0) rc = logread_type_time(database, VQXDB_TYPE_TEXT, true, &texts);
    if (rc != 0) return rc;
    *out = texts > history ? texts : history;
    return 0;
}

int GetFirstSampleTime(vqxdb_t *database, int32_t *out)
{
    int32_t history = -1, texts = -1;
    int rc = logread_type_time(database, VQXDB_TYPE_DATA, false, &history);
    if (rc == 0) rc = logread_type_time(database, VQXDB_TYPE_TEXT, false, &texts);
    if (rc != 0) return rc;
    int32_t first = history;
    // A text time of -1 does not count, and a history time that is not positive yields to the text
    // time: history 0 with texts 300 gives 300, history 200 with texts 300 stays 200.
    if (texts != -1 && (first <= 0 || texts < first)) first = texts;
    *out = first;
    return 0;
}

bool HasTextTable(vqxdb_t *database, const char *name)
{
    return database != nullptr && name != nullptr &&
           vqxdb_table_find(database, VQXDB_TYPE_TEXT, name) != nullptr;
}

bool IsHistoryTableOfQuantity(vqxdb_t *database, const char *name, int quantity)
{
    if (database == nullptr || name == nullptr) return false;
    const vqxdb_table_t *t = vqxdb_table_find(database, VQXDB_TYPE_DATA, name);
    if (t == nullptr) return false;
    // A negative quantity accepts the table by its existence alone, without parsing the info
    // string.
    if (quantity < 0) return true;
    vqxdb_info_t info{};
    vqxdb_info_parse(&info, t->info != nullptr ? t->info : "");
    return info.quantity == quantity;
}

