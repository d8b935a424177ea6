// Per-day checksums of the Firebird backend: one row per table and day in the type 21 table
// "checksum" holding a 64-bit sum over the day's records, kept current by every change made
// through the system, and the verification that reports days whose records no longer match.
// Every function runs with the context's recursive lock held, inside the caller's transaction
// where one is passed.
#pragma once

#include <cstdint>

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
