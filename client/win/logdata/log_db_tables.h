// CLogDataTablesOfDb: a document's tables (log_tables.h) over its open database handle: the
// handle's lock, the catalogue in its order, the spans and counts the table list keeps. What
// needs the site (the rights, the display names, the cache filler) and the error box are the
// document's, handed in as functions; without them every table is readable, a table shows its
// name, errors show nothing and a data file needs no filling.
#pragma once

#include <functional>

#include "db/vqxdb.h"
#include "logdata/log_tables.h"

class CLogDataTablesOfDb : public CLogDataTables {
public:
    explicit CLogDataTablesOfDb(vqxdb_t *db) : db_(db) {}

    std::function<bool(const std::string &)> can_read;
    std::function<QString(const std::string &)> display_name;
    std::function<void(int)> show_error;
    std::function<bool(int32_t, const std::vector<std::string> &, int64_t, int64_t, QWidget *)> fill_cache;
    // The document's filler of a request list (CDocLogData::UpdateCache); without it, the
    // interface's one fill per type.
    std::function<bool(const std::vector<log_cache_request_t> &, QWidget *)> fill_requests;

    bool Lock() override;
    void Unlock() override;
    int Tables(std::vector<log_table_item_t> *out) override;
    int TableSpan(int32_t type, const std::string &name, log_table_span_t *out) override;
    int TypeSpan(int32_t type, log_table_span_t *out) override;
    bool CanRead(const std::string &name) override { return !can_read || can_read(name); }
    QString DisplayName(const std::string &name) override;
    void ShowDatabaseError(int code) override
    {
        if (show_error) show_error(code);
    }
    bool FillCache(int32_t type, const std::vector<std::string> &names, int64_t start, int64_t end,
                   QWidget *parent) override
    {
        return !fill_cache || fill_cache(type, names, start, end, parent);
    }
    bool FillCacheRequests(const std::vector<log_cache_request_t> &requests, QWidget *parent) override
    {
        return fill_requests ? fill_requests(requests, parent) : CLogDataTables::FillCacheRequests(requests, parent);
    }

private:
    vqxdb_t *db_;
};
