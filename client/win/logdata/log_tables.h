// CLogDataTables: what the series picker and the time-range dialog need of a logged-data
// document: its lock, its catalogue of tables in catalogue order, a table's or a table type's
// time span, the user's right to a table, a table's display name, the document's error box and
// its cache filler (of one type's tables, or of a list of requests). The document of a site's cache and that of a data file answer it over their
// database handle (a data file's cache filler answers true at once); tests give a fake.
#pragma once

#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "logdata/logdata_host.h"

class QWidget;

struct log_table_item_t {
    std::string name;
    int32_t type = 0;
};

// The time span of a table or a table type and the number of records.
struct log_table_span_t {
    int64_t first = 0;
    int64_t last = 0;
    uint64_t count = 0;
};

class CLogDataTables {
public:
    virtual ~CLogDataTables() = default;
    // The document's database lock (a failure shows its own error); Unlock after each true.
    virtual bool Lock() = 0;
    virtual void Unlock() = 0;
    // Under the lock: the tables in catalogue order; 0 or the database's code.
    virtual int Tables(std::vector<log_table_item_t> *out) = 0;
    // Under the lock: the span of one table (a missing table is a code), or of all tables of a
    // type.
    virtual int TableSpan(int32_t type, const std::string &name, log_table_span_t *out) = 0;
    virtual int TypeSpan(int32_t type, log_table_span_t *out) = 0;
    // Whether the logged user may see the table (always without a site).
    virtual bool CanRead(const std::string &name) = 0;
    // The table's display name (the variable's full display name).
    virtual QString DisplayName(const std::string &name) = 0;
    // The document's box of a database error.
    virtual void ShowDatabaseError(int code) = 0;
    // Brings the tables' records of [start, end] into the local cache; false when the user
    // cancelled or the site failed.
    virtual bool FillCache(int32_t type, const std::vector<std::string> &names, int64_t start,
                           int64_t end, QWidget *parent) = 0;
    // Brings the ranges of tables of several types into the local cache in one run (one
    // progress, one question about a large transfer); false when the user cancelled or the site
    // failed. Unless a document does better, one FillCache per type in the order the types
    // first come, each over the first request's range of its type.
    virtual bool FillCacheRequests(const std::vector<log_cache_request_t> &requests, QWidget *parent)
    {
        std::vector<int32_t> types;
        for (const log_cache_request_t &r : requests)
            if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);
        for (const int32_t type : types) {
            std::vector<std::string> names;
            int64_t from = 0, to = 0;
            for (const log_cache_request_t &r : requests) {
                if (r.type != type) continue;
                if (names.empty()) from = r.from, to = r.to;
                names.push_back(r.name);
            }
            if (!FillCache(type, names, from, to, parent)) return false;
        }
        return true;
    }
};

// The lock for one scope; locked() is false when Lock failed.
class CLogDataTablesLock {
public:
    explicit CLogDataTablesLock(CLogDataTables &tables) : tables_(tables), locked_(tables.Lock()) {}
    ~CLogDataTablesLock()
    {
        if (locked_) tables_.Unlock();
    }
    CLogDataTablesLock(const CLogDataTablesLock &) = delete;
    CLogDataTablesLock &operator=(const CLogDataTablesLock &) = delete;
    bool locked() const { return locked_; }

private:
    CLogDataTables &tables_;
    bool locked_;
};

// Under the lock: the oldest and the newest data time of the history (2) and text (17) tables;
// first and last keep what they held when no table of either type has one (a type without
// tables is passed over, one without records answers -1 or 0). False, after the database's box,
// when the catalogue or a type's span cannot be read.
inline bool LogDataTimeSpan(CLogDataTables &tables, int64_t *first, int64_t *last)
{
    std::vector<log_table_item_t> catalogue;
    if (const int rc = tables.Tables(&catalogue); rc != 0) {
        tables.ShowDatabaseError(rc);
        return false;
    }
    bool any_first = false, any_last = false;
    for (const int32_t type : {2, 17}) {
        const bool present = std::any_of(catalogue.begin(), catalogue.end(),
                                         [type](const log_table_item_t &t) { return t.type == type; });
        if (!present) continue;
        log_table_span_t span;
        if (const int rc = tables.TypeSpan(type, &span); rc != 0) {
            tables.ShowDatabaseError(rc);
            return false;
        }
        if (span.first > 0 && (!any_first || span.first < *first)) *first = span.first;
        if (span.last > 0 && (!any_last || span.last > *last)) *last = span.last;
        any_first = any_first || span.first > 0;
        any_last = any_last || span.last > 0;
    }
    return true;
}
