/*
 * Answers the table list's questions from one open database handle: which tables there are, what
 * time span and record count a table or a whole type has, and what name to show. None of the
 * queries locks, so the caller brackets them with Lock and Unlock. Lock reports its failure
 * through ShowDatabaseError, the others by their code.
 */
#include "logdata/log_db_tables.h"

#include "common/sys/error.h"
#include "db/tablelist.h"

bool CLogDataTablesOfDb::Lock()
{
    const int rc = vqxdb_lock(db_, false);
    if (rc != 0) ShowDatabaseError(rc);
    return rc == 0;
}

void CLogDataTablesOfDb::Unlock() { vqxdb_unlock(db_); }

int CLogDataTablesOfDb::Tables(std::vector<log_table_item_t> *out)
{
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(db_, &it); t != nullptr; t = vqxdb_table_next(db_, &it))
        out->push_back({t->name, static_cast<int32_t>(t->type)});
    return 0;
}

int CLogDataTablesOfDb::TableSpan(int32_t type, const std::string &name, log_table_span_t *out)
{
    vqxdb_table_t *t = vqxdb_table_find(db_, type, name.c_str());
    if (t == nullptr) return SYS_ERROR_NOT_FOUND;
    // If the newest time comes back as 1 for an oldest of 500, the span becomes 500 to 500, so
    // last is never below first.
    int32_t first = -1, last = -1;
    const int rc = vqxdb_table_get_time_min(db_, t, &first);
    if (rc != 0) return rc;
    // A failure of the newest time leaves the oldest as the whole span.
    if (vqxdb_table_get_time_max(db_, t, &last) != 0 || last < first) last = first;
    const int32_t count = vqxdb_table_get_rec_count(t);
    *out = {first, last, count > 0 ? static_cast<uint64_t>(count) : 0};
    return 0;
}

int CLogDataTablesOfDb::TypeSpan(int32_t type, log_table_span_t *out)
{
    // Tells a type without tables (not found) from one whose tables hold no records, which still
    // answers a span.
    if (vqxdb_type_table_count(db_, type) == 0) return SYS_ERROR_NOT_FOUND;
    int32_t first = -1, last = -1;
    int rc = vqxdb_type_get_time_min(db_, type, &first);
    if (rc == 0) rc = vqxdb_type_get_time_max(db_, type, &last);
    if (rc != 0) return rc;
    const int64_t count = vqxdb_type_rec_count(db_, type);
    *out = {first, last, count > 0 ? static_cast<uint64_t>(count) : 0};
    return 0;
}

QString CLogDataTablesOfDb::DisplayName(const std::string &name)
{
    return display_name ? display_name(name) : QString::fromStdString(name);
}
