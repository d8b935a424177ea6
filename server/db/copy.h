// Copying and comparing databases: a table-by-table copy of a time range from one open handle
// into another (archives, restores, cache copies, temporary files of downloaded logger data),
// and a comparison that tells whether one database holds every record of another in a range
// (asked before data is removed from its source). Both work through the front end's operations
// and so between any two backends.
//
// Locks: the copy takes the destination's lock (with force) around each table it writes and
// reads the source through the wrapped operations, which take the source's lock. The count over
// all tables holds the handle's lock throughout.
#pragma once

#include <cstdint>

#include "db/vqxdb.h"

// Progress of a copy or comparison: callback(user, 1, percent, 0, NULL) before each table,
// called only when both callback and user are set; VQXDB_E_CANCELLED from it stops the work.
// The percent runs from first to last over the tables.
typedef struct vqxdb_copy_progress_t {
    vqxdb_progress_fn callback;
    void *user;
    int first;
    int last;
} vqxdb_copy_progress_t;

// Copies the records of [from, to] of one source table, or of every table of the source, into
// the destination. With only_overlapping, nothing is copied when the source holds no data in
// the range. Key tables (types 12 and 21) and note entities (type 28, copied with their notes)
// are never copied on their own.
int vqxdb_copy(vqxdb_t *dst, vqxdb_t *src, vqxdb_table_t *src_table, int32_t from, int32_t to,
               bool only_overlapping, const vqxdb_copy_progress_t *progress);

// same = 1 when a holds every record that b holds in [from, to].
int vqxdb_compare(vqxdb_t *a, vqxdb_t *b, int32_t from, int32_t to, uint8_t *same,
                  const vqxdb_copy_progress_t *progress);

// Number of records in [from, to] over all tables with a time axis, leaving out one more type
// (0: none); for the progress of a backup.
int vqxdb_count_range_all(vqxdb_t *db, int32_t from, int32_t to, int excluded_type,
                          uint32_t *count);

// The record comparison of vqxdb_compare: a holds b. Records of the types with a time span are
// compared on their spans cut to [from, to] (a's cut further to b's), so that a record copied
// with a cut span still equals its source; an open alarm period equals the same period closed.
bool vqxdb_record_equal(int type, const void *a, const void *b, int size, int32_t from, int32_t to);
