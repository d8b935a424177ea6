// Measurement database front end: one handle type (vqxdb_t) over pluggable backends.
//
// A backend is a constant table of operations (vqxdb_ops_t) chosen by the prefix of the
// location given to vqxdb_open ("fdb:", "pgsql:", "odbc:", "fake:"). The front end wraps every
// operation with the handle's lock and counts writes so that clients can tell when anything
// changed.
//
// Layers, each calling only those below it: vqxdb_open (vqxdb_open.cpp) -> the backends, the
// buffered appends (buffered.h) and copies (copy.h) -> the table list (tablelist.h) -> the
// handle and the wrapped operations (vqxdb.cpp) -> the type table, record codec and info
// strings (table_types.h, record.h, infostr.h).
//
// Ownership: the caller owns the vqxdb_t record; the handle owns the backend context, the table
// list (descriptors are calloc'ed by the backends and inserted with vqxdb_table_list_insert, freed
// by vqxdb_close), the append buffers and the listener pairs.
//
// Locks, in this order: the handle's lock (the backend's own recursive mutex, vqxdb_lock), then
// the buffer mutex (buffers and exclusive depth). The buffer mutex is never held while a backend
// operation runs; the listener mutex guards only the listener list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/avl.h"
#include "common/list.h"
#include "common/pbuf.h"
#include "common/sys/sync.h"

// Result codes of the database layer (besides the Windows numbers 8, 50, 87, 120, 170).
// Category of the database layer's log lines.
inline constexpr const char *vqxdb_log_tag = "db";

#define VQXDB_E_CLOSED 0x20000000        // handle not open, or a loop ended on the stop request
#define VQXDB_E_ARGUMENT 0x20000002      // bad argument, vanished table, failed buffer allocation
#define VQXDB_E_CANCELLED 0x20000006     // the progress callback asked to stop
#define VQXDB_E_BROKEN 0x20000009        // the store failed, the handle is marked broken
#define VQXDB_E_UPDATE_NEEDED 0x2000000C // version update needed and the open was told to defer

#define VQXDB_NAME_MAX 80
#define VQXDB_INFO_MAX 80

// Open flags.
#define VQXDB_OPEN_CACHE 0x1         // the file is a cache: cached ranges, slow opens counted
#define VQXDB_OPEN_KEEP_PERIODS 0x2  // leave open alarm periods and the checksum setting alone
#define VQXDB_OPEN_NO_SLOW_COUNT 0x4 // as KEEP_PERIODS for periods; no slow-open accounting
#define VQXDB_OPEN_DEFER_UPDATE 0x8  // an older schema fails with VQXDB_E_UPDATE_NEEDED

// Table types; the facts of each are in its row of the type table (table_types.h).
enum {
    VQXDB_TYPE_DATA = 2,
    VQXDB_TYPE_NAME_TIME = 7,
    VQXDB_TYPE_ALARM = 8,
    VQXDB_TYPE_SMS = 9,
    VQXDB_TYPE_EMAIL = 10,
    VQXDB_TYPE_LOGIN = 11,
    VQXDB_TYPE_INFO = 12,
    VQXDB_TYPE_USER_EVENT = 13,
    VQXDB_TYPE_SITE_EVENT = 14,
    VQXDB_TYPE_ALARM_PERIOD = 15,
    VQXDB_TYPE_KEY_DATA_MULTI = 16,
    VQXDB_TYPE_TEXT = 17,
    VQXDB_TYPE_CALIBRATION = 18,
    VQXDB_TYPE_CURRENT_DATA = 19,
    VQXDB_TYPE_KEY_DATA = 20,
    VQXDB_TYPE_CHECKSUM = 21,
    VQXDB_TYPE_SMS_IN = 22,
    VQXDB_TYPE_INFO_PACK = 23,
    VQXDB_TYPE_PACK = 24,
    VQXDB_TYPE_SN_LOCK = 25,
    VQXDB_TYPE_IMAGE = 26,
    VQXDB_TYPE_NOTE = 27,
    VQXDB_TYPE_NOTE_ENTITY = 28,
    VQXDB_TYPE_WATERING_PLAN = 29,
    VQXDB_TYPE_WATERING_DONE = 30,
    VQXDB_TYPE_JSON = 31,
    VQXDB_TYPE_EXTERNAL_ORDER = 32,
    VQXDB_TYPE_LAST = VQXDB_TYPE_EXTERNAL_ORDER, // the highest type number
};

// Records of the types only the ODBC backend stores (db/odbc/odbc.h has their codecs). Types 19
// and 32 are packed little-endian byte records; type 31 is the caller's record in memory.
#define VQXDB_CURRENT_DATA_SIZE 175   // type 19: time, value cell, name, info, valid, existence
#define VQXDB_EXTERNAL_ORDER_SIZE 597 // type 32: one row of EXTERNAL_ORDER
// Type 31, a JSON document to publish: the text stays the caller's; the row's time is the
// database's own, t only has to be a time that converts.
typedef struct vqxdb_json_data_t {
    const char *data;
    int32_t type; // document type; 255 in a delete: every document except type 2
    int32_t t;
} vqxdb_json_data_t;

// The table descriptor. Backends calloc it, fill it and insert it into the handle's list.
typedef struct vqxdb_table_t {
    int32_t type;
    char *name; // points at name_buf
    char *info; // points at info_buf, or NULL
    char name_buf[VQXDB_NAME_MAX + 1];
    char info_buf[VQXDB_INFO_MAX + 1]; // empty for types without an info string
    int32_t rec_count;                 // 0: empty, the time queries answer -1 without the backend
    uint32_t reserved;
    int32_t t_min;             // -1 while not determined
    int32_t t_max;             // -1 while not determined
    uint32_t id;               // the backend's number of the table
    int32_t update_id;         // the backend's change counter of the table
    uint32_t t_newest;         // statistics: newest record time written recently
    uint32_t t_update;         // statistics: monotonic second when t_newest was set
    uint32_t last_write;       // statistics: monotonic second of the last write
    uint8_t backend_state[64]; // the backend's own per-table state, zero when created
} vqxdb_table_t;

typedef struct vqxdb_open_options_t {
    int32_t kind; // set by callers, not interpreted here
    uint8_t reserved[8];
    uint8_t checksum_default; // 1: a new database starts with per-day checksums enabled
    const void *connection;   // backend connection parameters, NULL for fdb and fake
} vqxdb_open_options_t;

// (user data, 1, a, b, pointer) -> 0, or VQXDB_E_CANCELLED to stop a long operation.
typedef int (*vqxdb_progress_fn)(void *user, int code, int a, int b, void *ptr);
typedef void (*vqxdb_listener_fn)(void *user);

typedef struct vqxdb_t vqxdb_t;

// A filter of the info-pack query (table_get_info_pack): it selects the pack rows whose key
// begins with key, and among them by mode those whose data differs from value (1), equals it
// (2) or contains it ignoring case (any other mode). Texts are zero-terminated.
#define VQXDB_INFO_PACK_FILTER_DIFFERS 1
#define VQXDB_INFO_PACK_FILTER_EQUALS 2
typedef struct vqxdb_info_pack_filter_t {
    char key[64];
    char value[256];
    uint8_t mode;
} vqxdb_info_pack_filter_t;
static_assert(sizeof(vqxdb_info_pack_filter_t) == 321, "filter record is 321 bytes");

// One entry of get_device_sn_list: a type 25 table's name and its last serial-number lock
// (the 72-byte lock record of that table type).
typedef struct vqxdb_device_sn_entry_t {
    char name[VQXDB_NAME_MAX];
    uint8_t lock[72];
} vqxdb_device_sn_entry_t;
static_assert(sizeof(vqxdb_device_sn_entry_t) == 152, "serial-number entry is 152 bytes");

// One backend: prefix, context size and the operations in their slot order. Slots marked
// optional may be NULL; a backend that lacks another operation answers 120 from it.
typedef struct vqxdb_ops_t {
    const char *prefix; // with the colon
    size_t context_size;
    /* 0 */ int (*open)(vqxdb_t *db, const char *location, int reserved,
                        const vqxdb_open_options_t *options);
    /* 1 */ void (*close)(vqxdb_t *db);
    /* 2 */ int (*lock)(vqxdb_t *db);
    /* 3 */ int (*unlock)(vqxdb_t *db);
    /* 4 */ int (*sync)(vqxdb_t *db);
    /* 5 */ int (*reload)(vqxdb_t *db, pbuf_t *packet);
    /* 6 */ int (*cache_control)(vqxdb_t *db, int code, intptr_t arg, void *data);
    /* 7 */ int (*get_change_time)(vqxdb_t *db, int32_t *out);
    /* 8 */ int (*table_get_time_min)(vqxdb_t *db, vqxdb_table_t *table, int32_t *out);
    /* 9 */ int (*table_get_time_max)(vqxdb_t *db, vqxdb_table_t *table, int32_t *out);
    /* 10 */ int (*table_open)(vqxdb_t *db, vqxdb_table_t **out, int type, const char *name,
                               const char *info, int record_size);
    /* 11 */ int (*table_delete)(vqxdb_t *db, vqxdb_table_t *table);
    /* 12 */ int (*table_append)(vqxdb_t *db, vqxdb_table_t *table, const void *record,
                                 uint8_t *flag);
    /* 13 */ int (*table_read)(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to,
                               list_t *out, list_t *checksums);
    /* 14 */ int (*info_get)(vqxdb_t *db, const char *table_name, const char *key, char **out);
    /* 15 */ int (*table_append_list)(vqxdb_t *db, vqxdb_table_t *table, list_t *records,
                                      uint32_t *written, list_t *checksums);
    /* 16 */ int (*delete_range)(vqxdb_t *db, int32_t from, int32_t to, void *data);
    /* 17 */ int (*name_time_get)(vqxdb_t *db, vqxdb_table_t *table, const char *name,
                                  int32_t *out);
    /* 18 */ int (*table_count_range)(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to,
                                      uint32_t *out);
    // Renames the descriptor in place (name_buf); the front end re-sorts the list around it.
    /* 19 */ int (*table_set_name)(vqxdb_t *db, vqxdb_table_t *table, const char *name);
    /* 20 */ int (*delete_empty_tables)(vqxdb_t *db);
    /* 21 */ int (*table_delete_range)(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to);
    /* 22 */ int (*copy)(vqxdb_t *db, const char *destination);
    /* 23 */ int (*check_file)(vqxdb_t *db, int arg);
    /* 24 */ int (*reconnect)(vqxdb_t *db);
    /* 25 */ int (*delete_record)(vqxdb_t *db, int type, const char *table_name,
                                  const void *record);
    /* 26 */ int (*update_record)(vqxdb_t *db, int type, const char *table_name,
                                  const void *record);
    /* 27 */ int (*table_first_time_from)(vqxdb_t *db, vqxdb_table_t *table, int32_t t,
                                          int32_t *out);
    /* 28, optional */ int (*table_get_pack)(vqxdb_t *db, vqxdb_table_t *table, uint32_t pack_id,
                                             const char *key, list_t *out, intptr_t arg);
    /* 29, optional */ int (*table_get_info_pack)(vqxdb_t *db, vqxdb_table_t *table, uint32_t id,
                                                  int32_t from, int32_t to, list_t *filter,
                                                  list_t *out, uint8_t *flag, intptr_t arg);
    /* 30 */ int (*table_update_info)(vqxdb_t *db, vqxdb_table_t *table, const char *info);
    /* 31, optional */ int (*table_get_note_entity)(vqxdb_t *db, vqxdb_table_t *table,
                                                    uint32_t note_id, const char *key, list_t *out,
                                                    intptr_t arg);
    /* 32, optional */ int (*table_get_note_entity_by_time)(vqxdb_t *db, vqxdb_table_t *table,
                                                            int32_t from, int32_t to, list_t *out,
                                                            intptr_t arg);
    /* 33, optional */ int (*table_get_note_info)(vqxdb_t *db, vqxdb_table_t *table, int32_t from,
                                                  int32_t to, list_t *out, intptr_t arg);
    /* 34, optional */ int (*get_device_sn_list)(vqxdb_t *db, const char *prefix, list_t *out);
    /* 35, optional */ int (*get_alarm_action_max_id)(vqxdb_t *db, uint32_t *out);
    // One transaction around several list appends (VQXDB_BATCH_*), called with the handle's
    // lock held: between BEGIN and COMMIT every table_append_list goes into it and is stored
    // only at the commit; ROLLBACK (or a failed COMMIT) leaves none of them stored.
    // Between TABLES_BEGIN and TABLES_COMMIT (no list appends batch open) the tables that
    // table_open creates are made together and exist from the commit on: until then their
    // opening answers no table, and a failed TABLES_COMMIT leaves none of them made.
    /* 36, optional */ int (*batch)(vqxdb_t *db, int step);
} vqxdb_ops_t;

enum {
    VQXDB_BATCH_BEGIN = 0,
    VQXDB_BATCH_COMMIT = 1,
    VQXDB_BATCH_ROLLBACK = 2,
    VQXDB_BATCH_TABLES_BEGIN = 3,
    VQXDB_BATCH_TABLES_COMMIT = 4
};

struct vqxdb_buffers;   // buffered appends, private to buffered.cpp
struct vqxdb_listeners; // listener pairs, private to vqxdb.cpp

// The append buffers as the handle's close reaches them. The buffer layer (buffered.h) sits
// above the front end and the table list; vqxdb_open puts its row into the handle and
// vqxdb_close flushes and frees the buffers through it, so that nothing here calls up into it.
typedef struct vqxdb_buffer_ops_t {
    int (*flush)(vqxdb_t *db, const char *prefix);
    void (*free)(vqxdb_t *db);
} vqxdb_buffer_ops_t;

// One open database. All fields are zero (progress -1) when the handle is not in use.
struct vqxdb_t {
    void *context;            // backend state, calloc'ed with ops->context_size
    const vqxdb_ops_t *ops;   // NULL when closed
    struct avl_table *tables; // vqxdb_table_t by type (signed), then name (bytes; NULL first)
    struct vqxdb_buffers *buffers;
    const vqxdb_buffer_ops_t *buffer_ops; // set by vqxdb_open
    const char *path;                     // set by the backend's open; owned by the backend
    struct vqxdb_listeners *listeners;
    sys_mutex_t listener_mutex;
    int8_t progress; // written by long operations of the owner; -1 when unused
    uint8_t opened;
    volatile uint8_t broken;  // set by a backend when the store failed
    uint32_t writes;          // change counter for clients
    uint16_t exclusive_depth; // copy and check_file in progress
    sys_mutex_t buffer_mutex;
    uint8_t statistics; // keep newest-time statistics of type 2 tables
    uint8_t cache;      // open flag bits 0-3
    uint8_t keep_periods;
    uint8_t no_slow_count;
    uint8_t defer_update;
    uint8_t checksums;      // per-day checksums enabled in this database
    uint8_t update_pending; // a version update is needed; survives close
    uint8_t update_state;   // 0 at start, percent during, 255 when done
    vqxdb_progress_fn progress_callback;
    void *progress_user;
    volatile uint8_t stop; // long backend loops end early with VQXDB_E_CLOSED
};

// The backend rows, searched in the order pgsql, fdb, odbc, fake. Each backend defines its row in
// its own file.
extern const vqxdb_ops_t vqxdb_ops_fdb;
extern const vqxdb_ops_t vqxdb_ops_odbc; // "odbc:", odbc/odbc_open.cpp
extern const vqxdb_ops_t vqxdb_ops_null; // "fake:", nulldb.cpp

// Iteration over the table list (vqxdb_table_first / vqxdb_table_next, tablelist.h).
typedef struct avl_traverser vqxdb_iter_t;

// Handle and open.
void vqxdb_init(vqxdb_t *db);
int vqxdb_open(vqxdb_t *db, const char *location, int reserved, const vqxdb_open_options_t *options,
               uint32_t flags, vqxdb_progress_fn progress = nullptr, void *progress_user = nullptr);
// Writes what the append buffers hold, then closes. Records the final flush could not write are
// lost with the handle: each table's count is logged, and the flush's failure is the answer
// (0 when everything was written).
int vqxdb_close(vqxdb_t *db);
// vqxdb_open's step before the backend's open: the backend's context, the table list and the
// listener list allocated for ops, and the handle's mutexes made. On failure the handle is
// closed again.
int vqxdb_handle_setup(vqxdb_t *db, const vqxdb_ops_t *ops);
void vqxdb_open_options_init(vqxdb_open_options_t *options);
const char *vqxdb_get_path(const vqxdb_t *db);
int vqxdb_set_progress_callback(vqxdb_t *db, vqxdb_progress_fn callback, void *user);
// Calls the progress callback when one is set; else 0.
int vqxdb_report_progress(vqxdb_t *db, int a, int b, void *ptr);
void vqxdb_set_stop(vqxdb_t *db, uint8_t stop);
int vqxdb_pair_list_add(vqxdb_t *db, vqxdb_listener_fn callback, void *user);
int vqxdb_pair_list_remove(vqxdb_t *db, vqxdb_listener_fn callback, void *user);
void vqxdb_notify_listeners(vqxdb_t *db);
int vqxdb_global_init(void);
void vqxdb_global_done(void);
// The process-wide mutex of the layer (NULL before vqxdb_global_init).
sys_mutex_t *vqxdb_global_mutex(void);

// Backends select their row; the tests register scripted ones. The registry is searched after
// the built-in rows; registering NULL removes the extra row.
void vqxdb_register_extra_backend(const vqxdb_ops_t *ops);

// The table list, for backends: insert a calloc'ed descriptor (its name and info pointers are
// set to its buffers here), remove one (not freed), free them all.
int vqxdb_table_list_insert(vqxdb_t *db, vqxdb_table_t *table);
void vqxdb_table_list_remove(vqxdb_t *db, vqxdb_table_t *table);
void vqxdb_table_list_free(vqxdb_t *db);
// A zeroed descriptor with type, name and info (cut to 80 characters) and undetermined
// times (-1), or NULL.
vqxdb_table_t *vqxdb_table_new(int type, const char *name, const char *info);

// Lock and exclusive operations.
int vqxdb_lock(vqxdb_t *db, bool force);
int vqxdb_unlock(vqxdb_t *db);
// Whether the calling thread holds the handle's lock (taken with vqxdb_lock, not yet released):
// a flush of such a caller must not wait for another thread that needs the lock.
bool vqxdb_lock_held(const vqxdb_t *db);
int vqxdb_copy_file(vqxdb_t *db, const char *destination);
int vqxdb_check_file(vqxdb_t *db, int arg);

// Record size of a table type (type 2: time and a value cell of 5 bytes), from its row of the
// type table (table_types.h).
int vqxdb_get_data_size(vqxdb_t *db, int type, int *size);

// Wrapped operations.
int vqxdb_table_delete(vqxdb_t *db, vqxdb_table_t *table);
int vqxdb_table_count_range(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to,
                            uint32_t *count);
int vqxdb_table_read(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to, list_t *out,
                     list_t *checksums);
int vqxdb_table_first_time_from(vqxdb_t *db, vqxdb_table_t *table, int32_t t, int32_t *out);
int vqxdb_table_get_pack(vqxdb_t *db, vqxdb_table_t *table, uint32_t pack_id, const char *key,
                         list_t *out, intptr_t arg);
int vqxdb_table_get_info_pack(vqxdb_t *db, vqxdb_table_t *table, uint32_t id, int32_t from,
                              int32_t to, list_t *filter, list_t *out, uint8_t *flag, intptr_t arg);
int vqxdb_table_get_note_entity(vqxdb_t *db, vqxdb_table_t *table, uint32_t note_id,
                                const char *key, list_t *out, intptr_t arg);
int vqxdb_table_get_note_entity_by_time(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to,
                                        list_t *out, intptr_t arg);
int vqxdb_table_get_note_info(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to,
                              list_t *out, intptr_t arg);
// A record no store can hold (vqxdb_record_check: a negative time, a value without a stored
// form) is refused with 87 before the backend sees it.
int vqxdb_table_append(vqxdb_t *db, vqxdb_table_t *table, const void *record);
// Without the handle's lock: the caller holds it. Records no store can hold are left out (each
// logged) and the others written: the answer is then 87 when the write itself succeeded.
int vqxdb_table_append_list_raw(vqxdb_t *db, vqxdb_table_t *table, list_t *records,
                                list_t *checksums);
int vqxdb_info_get(vqxdb_t *db, const char *table_name, const char *key, char **out);
int vqxdb_delete_range(vqxdb_t *db, int32_t from, int32_t to, void *data);
int vqxdb_delete_empty_tables(vqxdb_t *db);
int vqxdb_delete_record(vqxdb_t *db, int type, const char *table_name, const void *record);
int vqxdb_update_record(vqxdb_t *db, int type, const char *table_name, const void *record);
int vqxdb_reload(vqxdb_t *db, pbuf_t *packet);
int vqxdb_sync(vqxdb_t *db);
int vqxdb_cache_control(vqxdb_t *db, int code, intptr_t arg, void *data);
int vqxdb_get_change_time(vqxdb_t *db, int32_t *out);
int vqxdb_get_device_sn_list(vqxdb_t *db, const char *prefix, list_t *out);
int vqxdb_get_alarm_action_max_id(vqxdb_t *db, uint32_t *out);
int vqxdb_reconnect(vqxdb_t *db);

// The 300-byte file-information record of cache_control 203 in a packet buffer; a packet error
// is raised as std::system_error carrying the code.
#define VQXDB_FILE_INFO_SIZE 300
void vqxdb_file_info_put(pbuf_t *pb, const uint8_t info[VQXDB_FILE_INFO_SIZE]);
void vqxdb_file_info_get(pbuf_t *pb, uint8_t info[VQXDB_FILE_INFO_SIZE]);

// ---- Cache control (vqxdb_cache_control) and the records it passes ----
// A Firebird database opened with VQXDB_OPEN_CACHE mirrors a server's tables: vqxdb_reload with
// the server's table-list packet takes over its tables, code 201 stores fetched records with the
// time range they cover, code 202 answers which parts of requested ranges are not held yet, and
// code 203 (any Firebird handle) fills the file-information record. These records live in memory
// only; the file-information record alone crosses the wire, as 300 encoded bytes.
#define VQXDB_CACHE_UPDATE_DATA 201    // data: vqxdb_cache_update_t
#define VQXDB_CACHE_MISSING_RANGES 202 // data: vqxdb_cache_missing_t
#define VQXDB_CACHE_FILE_INFO 203      // data: uint8_t[VQXDB_FILE_INFO_SIZE]

// A time range held by the cache, with the number of local records inside it.
typedef struct vqxdb_cache_range_t {
    int32_t t_min;
    int32_t t_max;
    uint32_t count;
} vqxdb_cache_range_t;
static_assert(sizeof(vqxdb_cache_range_t) == 12);

// One table and time range of a cache request (code 201: the range the fetched records cover;
// code 202: the range wanted, and in the answer one missing part of it).
typedef struct vqxdb_cache_request_t {
    int32_t type;
    const char *name; // the caller's text
    int32_t from;
    int32_t to;
    uint32_t count_wanted; // flag, carried unchanged
    uint32_t count;        // 0 in the answers
} vqxdb_cache_request_t;

// Code 201. The packet holds, for each entry in order: n (u32), m (u32), n records (each a u32
// length and at most the type's record bytes), m days (each a u32 length and at most 4 bytes).
typedef struct vqxdb_cache_update_t {
    uint32_t count;
    const vqxdb_cache_request_t *entries;
    pbuf_t *packet;
} vqxdb_cache_update_t;

// Code 202. On entry count is the number of requests; on return out is a malloc'ed array of
// the missing parts (the caller frees it) and count their number.
typedef struct vqxdb_cache_missing_t {
    const vqxdb_cache_request_t *requests;
    vqxdb_cache_request_t *out;
    uint32_t count;
} vqxdb_cache_missing_t;

// Code 203, decoded. Encoded little-endian at fixed offsets: flags 0, path 4 (260 bytes,
// zero-padded, unterminated when full), size 268, created 272, modified 276, checksums 288,
// generation 292, marker 296; every other byte zero (the layout has room at 280 and 284 for a
// content checksum method and a cipher, which a Firebird data file has not: never set).
// The flags are the presence bits of the fields.
#define VQXDB_FILE_INFO_PATH_SIZE 260
#define VQXDB_FILE_INFO_VALID 0x01    // always set: path holds the file's name
#define VQXDB_FILE_INFO_SIZE_OK 0x02  // size holds the file's size
#define VQXDB_FILE_INFO_TIME_OK 0x04  // created holds the file's creation time
#define VQXDB_FILE_INFO_MTIME_OK 0x08 // modified holds the file's last modification time
#define VQXDB_FILE_INFO_CHECKSUMS_OK 0x40
#define VQXDB_FILE_INFO_GENERATION_OK 0x80
#define VQXDB_FILE_INFO_FILLED 0xC0 // the checksum and generation fields are filled
typedef struct vqxdb_file_info_t {
    uint32_t flags;
    char path[VQXDB_FILE_INFO_PATH_SIZE];
    uint32_t size;
    uint32_t created;    // Unix time
    uint32_t modified;   // Unix time
    uint8_t checksums;   // 1: the database keeps per-day checksums
    uint32_t generation; // Firebird engine generation in use (3 or 2)
    uint8_t marker;      // 1
} vqxdb_file_info_t;
void vqxdb_file_info_encode(const vqxdb_file_info_t *info, uint8_t out[VQXDB_FILE_INFO_SIZE]);
void vqxdb_file_info_decode(const uint8_t in[VQXDB_FILE_INFO_SIZE], vqxdb_file_info_t *info);

// Key table "info" of the database's own keys.
#define VQXDB_INFO_TABLE "info"
#define VQXDB_KEY_CACHE_SLOW_OPEN "CACHE_SLOW_OPEN"
