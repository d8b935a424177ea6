// Per-day checksums of the Firebird backend: one row per table and day in the type 21 table
// "checksum" holding a 64-bit sum over the day's records, kept current by every change made
// through the system, and the verification that reports days whose records no longer match.
// Every function runs with the context's recursive lock held, inside the caller's transaction
// where one is passed (without one, in a transaction of its own).
//
// Lists of days hold malloc'ed int32_t day starts (UTC midnights) in ascending order and own
// them (list_init(list, true)).
//
// The running computation and the verified day live in the front end's descriptor
// (vqxdb_fdb_table_state_t); they are caches, empty after every open.
#pragma once

#include <cstdint>
#include <vector>

#include "common/list.h"
#include "db/fdb/fdb.h"
#include "db/vqxdb.h"

struct vqxdb_fdb_table_entry_t;

// Whether per-day checksums are kept for records of this type in this database.
bool vqxdb_fdb_checksum_applies(vqxdb_fdb_t *c, int type);
// Opens the "checksum" table, creating it when missing.
int vqxdb_fdb_checksum_table_ensure(vqxdb_fdb_t *c);
int vqxdb_fdb_checksum_day_compute(vqxdb_fdb_t *c, vqxdb_table_t *t, int32_t time, uint64_t *value,
                                   uint8_t *has_data, isc_tr_handle *tr);
int vqxdb_fdb_checksum_day_store(vqxdb_fdb_t *c, vqxdb_table_t *t, int32_t day, uint32_t low,
                                 uint32_t high, isc_tr_handle *tr);
// Computes and stores the checksums of the days from the day of from to to; the days in
// invalid (ascending int32_t day starts, or NULL) are stored with the invalid marker.
int vqxdb_fdb_checksum_range_store(vqxdb_fdb_t *c, const char *name, int type, int32_t from,
                                   int32_t to, isc_tr_handle *tr, list_t *invalid);
int vqxdb_fdb_checksum_day_finish(vqxdb_fdb_t *c, const char *name, int type, int32_t time,
                                  isc_tr_handle *tr, uint8_t was_valid);
int vqxdb_fdb_checksum_day_announce(vqxdb_fdb_t *c, int type, const char *name, int32_t time,
                                    uint8_t *applies, uint8_t *was_valid, isc_tr_handle *tr);
int vqxdb_fdb_checksum_day_delete(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t time,
                                  isc_tr_handle *tr);
int vqxdb_fdb_checksum_range_delete(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from,
                                    int32_t to, isc_tr_handle *tr);
// Verification: out receives the day starts (ascending) whose stored checksum is missing,
// invalid or different.
int vqxdb_fdb_table_get_data_checksum(vqxdb_fdb_t *c, vqxdb_table_t *t, int32_t from, int32_t to,
                                      list_t *out, isc_tr_handle *tr);
int vqxdb_fdb_checksum_days_with_data(vqxdb_fdb_t *c, vqxdb_table_t *t, int32_t from, int32_t to,
                                      list_t *out, isc_tr_handle *tr);
int vqxdb_fdb_checksum_list_span(vqxdb_fdb_t *c, int type, list_t *records, int32_t *first,
                                 int32_t *last);
int vqxdb_fdb_checksum_days_merge(list_t *a, list_t *b);

// ---------------------------------------------------------------------------------------------
// The calls of the writers, deleters and table operations, one before and one after a change.

// The days of one change: announced before it, their rows deleted and finished after it.
struct vqxdb_fdb_checksum_change_t {
    int n = 0;
    int32_t time[2] = {0, 0}; // the time announced, one per day
    uint8_t was_valid[2] = {0, 0};
};

// Before a record is written, deleted or updated. Clears the running computation when the
// record lies at or before the table's newest time. With bookkeeping, announces the day of the
// record's first time and, when its last time falls on another day, that day too (for every
// type with end_day, else not for the span types 15, 23, 25 and 30, whose records count in
// their first day only). With checksum_flag 0 every announced day is taken as not valid.
int vqxdb_fdb_checksum_change_begin(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *record,
                                    isc_tr_handle *tr, bool bookkeeping, bool end_day,
                                    uint8_t checksum_flag, vqxdb_fdb_checksum_change_t *change);
// After the change: the row of each announced day is deleted and the day finished.
int vqxdb_fdb_checksum_change_end(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr,
                                  vqxdb_fdb_checksum_change_t *change);

// Before a range [from, to] of records is deleted: announces the days of from - 1 and to + 1.
int vqxdb_fdb_checksum_range_begin(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from,
                                   int32_t to, isc_tr_handle *tr,
                                   vqxdb_fdb_checksum_change_t *edges);
// After it: the rows of the whole days inside the range are deleted and the edge days finished.
int vqxdb_fdb_checksum_range_end(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from,
                                 int32_t to, isc_tr_handle *tr, vqxdb_fdb_checksum_change_t *edges);

// A range delete of info packs (type 23, deleted by their end) or watering runs (type 30,
// deleted when they lie inside the range) reaches records that count on days other than its
// edges, and keeps records on whole days inside it: the days of the records that begin or end
// in [from, to] are announced before the delete and finished after it (after
// vqxdb_fdb_checksum_range_end). Nothing for the other types or a delete of the whole table.
struct vqxdb_fdb_checksum_days_t {
    std::vector<int32_t> time;
    std::vector<uint8_t> was_valid;
};
int vqxdb_fdb_checksum_spans_begin(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from,
                                   int32_t to, isc_tr_handle *tr, vqxdb_fdb_checksum_days_t *days);
int vqxdb_fdb_checksum_spans_end(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr,
                                 vqxdb_fdb_checksum_days_t *days);

// The days spanned by a list append or a closing of open periods, and those that verified
// unclean before the change (stored as invalid after it).
struct vqxdb_fdb_checksum_span_t {
    bool applies = false;
    int32_t first = 0;
    int32_t last = 0;
    list_t invalid;
    vqxdb_fdb_checksum_span_t() { list_init(&invalid, true); }
    ~vqxdb_fdb_checksum_span_t() { list_destroy(&invalid); }
    vqxdb_fdb_checksum_span_t(const vqxdb_fdb_checksum_span_t &) = delete;
    vqxdb_fdb_checksum_span_t &operator=(const vqxdb_fdb_checksum_span_t &) = delete;
};

// Before a list is appended: clears the running computation when the list reaches back to the
// table's newest time, verifies the list's span and merges the reported days into caller_days
// (when given).
int vqxdb_fdb_checksum_list_begin(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, list_t *records,
                                  isc_tr_handle *tr, list_t *caller_days,
                                  vqxdb_fdb_checksum_span_t *span);
// After it: stores the checksums of every day of the span, the reported ones as invalid.
int vqxdb_fdb_checksum_list_end(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr,
                                vqxdb_fdb_checksum_span_t *span);

// Before the open periods of a type 15 table are closed (oldest open start first_open):
// verifies the days from it on. After: stores the days from it to the current time + 86400.
int vqxdb_fdb_checksum_periods_begin(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t first_open,
                                     isc_tr_handle *tr, vqxdb_fdb_checksum_span_t *span);
int vqxdb_fdb_checksum_periods_end(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr,
                                   vqxdb_fdb_checksum_span_t *span);

// A range read with a list of days: verifies the range (from < 0 read as 0, to <= 0 as no upper
// bound) into days. Nothing when days is NULL or checksums do not apply.
int vqxdb_fdb_checksum_read_verify(vqxdb_fdb_t *c, vqxdb_table_t *t, int32_t from, int32_t to,
                                   list_t *days, isc_tr_handle *tr);
// A covered table can be renamed only while the "checksum" table exists.
bool vqxdb_fdb_checksum_rename_allowed(vqxdb_fdb_t *c, int type);
