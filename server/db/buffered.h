// Buffered appends: per-table buffers of records in memory, written as one list append when
// they grow past a threshold, when they are old at the automatic flush, on request and at close;
// and the list append that first drops records the database already holds.
//
// Ownership: the buffer collection belongs to the handle (vqxdb_t.buffers); entries keep copies
// of the records given to them. Locks: the buffer mutex guards the collection and is released
// around every list append; a caller may hold the handle's lock while buffering (handle's lock
// first, buffer mutex second) and while flushing: a table flush of such a caller writes its
// tables at once instead of queueing behind a leader that may be waiting for that lock.
#pragma once

#include <cstdint>

#include "db/record.h"
#include "db/vqxdb.h"

// Records compared against a new measurement, and searched for the same name.
#define VQXDB_BUFFER_DUP_WINDOW 201
#define VQXDB_BUFFER_FLUSH_DATA 100000 // type 2 entries flush above this many records
#define VQXDB_BUFFER_FLUSH_OTHER 10000 // every other type
#define VQXDB_BUFFER_AUTO_AGE 120      // seconds, when the given age is 0 or below
// Tables a group write makes in one creation at most: the engine's work per table made in a
// transaction grows with the number of tables that transaction already made.
#define VQXDB_BUFFER_TABLES_TOGETHER 256
// Records kept over all entries of a handle while flushes fail; beyond it new records are
// refused (8) so that a dead store cannot eat the memory.
#define VQXDB_BUFFER_CAP_DEFAULT 2000000u

// Type 2 record: time, then the value cell.
#define VQXDB_DATA_RECORD_SIZE 9
// Type 7 record: time, then the name in 80 characters.
#define VQXDB_NAME_TIME_RECORD_SIZE 84
// Type 12 record: key and info, 256 characters each.
#define VQXDB_KEY_INFO_FIELD 256
#define VQXDB_KEY_INFO_RECORD_SIZE 512
// Type 15 record.
#define VQXDB_ALARM_PERIOD_RECORD_SIZE 95

// A pending user event of the engine: only its changed byte and line list are used here.
typedef struct vqxdb_text_list_t {
    uint8_t changed;
    list_t *lines; // owning list of malloc'ed texts
} vqxdb_text_list_t;

int vqxdb_buffer_append(vqxdb_t *db, int type, const char *name, const char *info,
                        const void *record, int record_size);
int vqxdb_buffer_flush(vqxdb_t *db, const char *prefix);
int vqxdb_buffer_auto_flush(vqxdb_t *db, int age);
int vqxdb_buffer_request_flush(vqxdb_t *db, const char *prefix);
// Records held over all entries before new ones are refused; 0 restores the default.
void vqxdb_buffer_set_cap(vqxdb_t *db, uint32_t records);
// Number of records buffered for (type, name, info), for the owner's statistics.
uint32_t vqxdb_buffer_count(vqxdb_t *db, int type, const char *name, const char *info);
// Table flushes waiting for the one that leads them to write their records (statistics).
uint32_t vqxdb_buffer_flushes_queued(vqxdb_t *db);
// Frees every entry with its records; vqxdb_close calls it after the final flush.
void vqxdb_buffers_free(vqxdb_t *db);
// The buffers' row for the handle's close (vqxdb_buffer_flush, vqxdb_buffers_free).
extern const vqxdb_buffer_ops_t vqxdb_buffer_ops;

int vqxdb_append_list(vqxdb_t *db, int type, const char *name, const char *info, list_t *records,
                      bool force);
int vqxdb_data_append(vqxdb_t *db, const char *name, const char *info, const void *record,
                      bool buffered);
int vqxdb_alarm_period_append(vqxdb_t *db, const char *name, const char *info, const void *record,
                              bool buffered);
int vqxdb_name_time_set(vqxdb_t *db, const char *table_name, const char *name, int32_t t);
int vqxdb_name_time_get(vqxdb_t *db, const char *table_name, const char *name, int32_t *out,
                        bool flush_first);
int vqxdb_text_list_printf(vqxdb_text_list_t *event, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));
