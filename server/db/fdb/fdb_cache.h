// Cache mode of the Firebird backend and the file-information record.
//
// A database opened with VQXDB_OPEN_CACHE is a local copy of part of a server's database: its
// tables mirror the server's (same types and names), the front end's descriptors carry the
// server's counters (record count, oldest and newest time, update id), and for every table the
// rows (t_min, t_max) of "table_cache<N>" say which time ranges of the server's records the local
// table holds. This module takes over the server's table list (reload), refreshes or empties the
// tables whose server copy changed, drops the tables the server no longer has, trims data the
// server has purged, stores fetched records together with their range (cache control 201),
// answers the missing parts of requested ranges (202) and keeps the range rows merged. It also
// fills the file-information record (203) of any Firebird handle.
//
// Every function runs with the context's recursive lock held (the front end takes it around
// reload and cache_control). Functions that take a transaction run in the caller's one when
// given, else in their own.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/pbuf.h"
#include "db/fdb/fdb.h"
#include "db/vqxdb.h"

struct vqxdb_fdb_table_entry_t;

// Operation reload: without a packet the front end's list is synchronised from the table
// entries; with one the server's table list is taken over. A packet that ends early or names a
// table that cannot be stored is refused with 0x20000002 before anything is changed.
int vqxdb_fdb_reload(vqxdb_t *db, pbuf_t *packet);
// Operation cache_control: 201, 202 and 203 below; any other code answers 0.
int vqxdb_fdb_cache_control(vqxdb_t *db, int code, intptr_t arg, void *data);

int vqxdb_fdb_cache_update_data(vqxdb_fdb_t *c, const vqxdb_cache_update_t *update);
int vqxdb_fdb_cache_missing_ranges(vqxdb_fdb_t *c, vqxdb_cache_missing_t *missing);
int vqxdb_fdb_file_info(vqxdb_fdb_t *c, uint8_t out[VQXDB_FILE_INFO_SIZE]);

// The cached ranges of a table that contain from, contain to or lie inside [from, to] (all of
// them when from or to is below 1), ordered by t_min, each with the number of local records in
// it. out (may be NULL) receives malloc'ed vqxdb_cache_range_t items.
int vqxdb_fdb_cache_ranges_get(vqxdb_fdb_t *c, int type, const char *name, int32_t from, int32_t to,
                               list_t *out, isc_tr_handle *tr);
// Records that the table holds [from, min(to, the server's newest time)].
int vqxdb_fdb_cache_range_append(vqxdb_fdb_t *c, vqxdb_table_t *t, int32_t from, int32_t to,
                                 isc_tr_handle *tr);
int vqxdb_fdb_cache_range_remove(vqxdb_fdb_t *c, vqxdb_table_t *t, int32_t t_min, int32_t t_max,
                                 isc_tr_handle *tr);
// After records of [from, to] were deleted: no cached range covers any part of it any more.
int vqxdb_fdb_cache_ranges_cut(vqxdb_fdb_t *c, const vqxdb_fdb_table_entry_t *e, int32_t from,
                               int32_t to, isc_tr_handle *tr);

// Steps of the reload.
int vqxdb_fdb_cache_refresh_table(vqxdb_fdb_t *c, vqxdb_table_t *t);
int vqxdb_fdb_cache_remove_old_tables(vqxdb_fdb_t *c);
int vqxdb_fdb_cache_check_ranges(vqxdb_fdb_t *c);

// Monotonic seconds between two range checks.
#define VQXDB_FDB_RANGE_CHECK_PERIOD 600
