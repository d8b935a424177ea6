// Structured questions the Firebird backend answers besides range reads, and the upkeep of the
// device serial-number locks.
//
// Queries (operations of the "fdb:" row): the entries of an info pack (packs, type 24), the
// info packs of a range filtered by what their packs hold (type 23), note entities (type 28)
// by note, key or time, the notes of a range (type 27), the last serial-number lock of each
// type 25 table under a name prefix, and the highest alarm action id in the alarm events
// (type 8). Each runs in a transaction of its own, appends its rows to the caller's list, and
// empties that list on failure. A table without a catalogue entry gives an empty answer.
//
// Writer services (called by the single-record writer): single-row lookups of an info pack
// and of a note in the writer's transaction, and the serial-number locks: the test that makes
// a new lock redundant, the clean-up that keeps the locks of one table free of overlaps (locks
// of one device that overlap or touch are merged, locks of other devices give way to the
// newer lock), and the removal of one lock.
//
// Every text that comes from a caller (keys, filter values, lock texts) is quoted before it
// goes into a statement; the info-pack id list is built from integers only. All functions run
// with the context's recursive lock held (the front end takes it around each operation).
#pragma once

#include <cstdint>

#include "common/list.h"
#include "db/fdb/fdb.h"
#include "db/vqxdb.h"

struct vqxdb_fdb_table_entry_t;

// Record sizes of the table types involved.
#define VQXDB_FDB_INFO_PACK_SIZE 14
#define VQXDB_FDB_PACK_SIZE 328
#define VQXDB_FDB_SN_LOCK_SIZE 72
#define VQXDB_FDB_NOTE_SIZE 160
#define VQXDB_FDB_NOTE_ENTITY_SIZE 644

// At most this many info packs are answered; more set the truncated flag.
#define VQXDB_FDB_INFO_PACK_MAX 100

// --- operations of the "fdb:" row (slots 28, 29, 31-35) ---

// The entries (type 24 records) of one pack id, all keys or only the given key (NULL or empty:
// all). table names the pack table.
int vqxdb_fdb_table_get_pack(vqxdb_t *db, vqxdb_table_t *table, uint32_t pack_id, const char *key,
                             list_t *out, intptr_t arg);
// The info packs (type 23 records) of [from, to] (a bound of 0 or less is open), of one id
// (0: any), whose packs pass every filter (a list of vqxdb_info_pack_filter_t; empty or NULL:
// no filtering), newest end first. truncated (may be NULL) is set to 1 when more than 100
// packs matched or the candidate ids did not all fit into the statement.
int vqxdb_fdb_table_get_info_pack_filtered(vqxdb_t *db, vqxdb_table_t *table, uint32_t id,
                                           int32_t from, int32_t to, list_t *filters, list_t *out,
                                           uint8_t *truncated, intptr_t arg);
// The pack rows of one filter within the widened range [from - 60 days, to + 60 days].
int vqxdb_fdb_pack_filter_select(vqxdb_fdb_t *c, const vqxdb_fdb_table_entry_t *packs, int32_t from,
                                 int32_t to, const vqxdb_info_pack_filter_t *filter, list_t *out);
// The note entities (type 28 records) of a note id (0: any) and key (NULL or empty: any).
// arg, when not 0, is the address of a byte that receives 1.
int vqxdb_fdb_table_get_note_entity(vqxdb_t *db, vqxdb_table_t *table, uint32_t note_id,
                                    const char *key, list_t *out, intptr_t arg);
// The entities of the notes whose span overlaps [from, to]; the note table and the entity
// table carry the descriptor's name.
int vqxdb_fdb_table_get_note_entity_by_time(vqxdb_t *db, vqxdb_table_t *table, int32_t from,
                                            int32_t to, list_t *out, intptr_t arg);
// The notes (type 27 records) whose span overlaps [from, to], by their time.
int vqxdb_fdb_table_get_note_info(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to,
                                  list_t *out, intptr_t arg);
// One vqxdb_device_sn_entry_t per type 25 table whose name begins with prefix and that holds a
// lock of the last 365 days: the lock that ends last.
int vqxdb_fdb_get_device_sn_list(vqxdb_t *db, const char *prefix, list_t *out);
// The highest alarm action id of the alarm events, at least 10; 10 on a schema before 19.
int vqxdb_fdb_get_alarm_action_max_id(vqxdb_t *db, uint32_t *out);

// --- services of the record writer ---

// The stored info pack (14 bytes) or note (160 bytes) of an id, read in the caller's
// transaction (required: without one 0x20000002). The record stays zeroed when there is none.
int vqxdb_fdb_info_pack_by_id(vqxdb_fdb_t *c, const vqxdb_fdb_table_entry_t *e, int32_t id,
                              isc_tr_handle *tr, void *out);
int vqxdb_fdb_note_by_id(vqxdb_fdb_t *c, const vqxdb_fdb_table_entry_t *e, int32_t id,
                         isc_tr_handle *tr, void *out);

// The newest stored lock of the same device (type and serial number) among the locks that
// overlap [lock start, open end]; found is 0 when there is none.
int vqxdb_fdb_device_sn_lock_find(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *lock,
                                  isc_tr_handle *tr, void *found_lock, uint8_t *found);
// covered is 1 when the table is of type 25 and a stored lock of the same device already spans
// the whole new lock (an end of 0 counts as open), so that the new one need not be stored.
int vqxdb_fdb_device_sn_lock_covered(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *lock,
                                     isc_tr_handle *tr, uint8_t *covered);
// Run after a lock was stored: merges the locks of its device that overlap or touch it into one
// and cuts or removes the locks of other devices that it overlaps. Does nothing for tables of
// other types. tr may be NULL (the clean-up then commits a transaction of its own); with the
// caller's transaction, what was done before a failure is the caller's to commit or undo.
int vqxdb_fdb_clean_up_device_sn_lock(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *lock,
                                      isc_tr_handle *tr);
// Removes one stored lock (matched by both times and both texts) and recounts the table.
int vqxdb_fdb_device_sn_lock_delete(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *lock,
                                    isc_tr_handle *tr);
