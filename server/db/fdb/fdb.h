// Firebird backend of the measurement database: the lower layer shared by every part of the
// backend (client library, open and attach, statements, column buffers, times, quoting).
//
// The Firebird engine runs inside the process: the client library "libfbclient.so.2" is
// loaded at run time and every attach selects the embedded provider "Engine12", so no
// database server is involved. The engine's lock and temporary folders are pointed at a
// folder this process owns before the library is first loaded.
//
// Ownership: a vqxdb_fdb_t is the context of one vqxdb_t handle (allocated zeroed by the
// front end); it owns its path, user and password copies and its table entries. The loaded
// library is shared by every context and counted; the count is guarded by one process-wide
// mutex taken only inside vqxdb_fdb_library_load/unload. Every other function runs with the
// context's recursive lock held (the front end takes it around each operation).
//
// Files: fdb_client.cpp (library, statements, column buffers, times, quoting), fdb_types.cpp
// (the type table's rows rendered as Firebird statements), fdb_catalogue.cpp (the catalogue
// "tables", table management, the info table), fdb_write.cpp, fdb_read.cpp and fdb_delete.cpp
// (records), fdb_open.cpp (open, attach, close, copy, check, and the "fdb:" operations row),
// fdb_checksum.cpp (per-day checksums), fdb_query.cpp (packs, notes, serial-number locks),
// fdb_cache.cpp (cache mode and file information), fdb_migrate.cpp (schema version steps);
// fdb_internal.h holds what these files share.
//
// SQL is dialect-1 text built from templates. Every text placed between quotes is passed
// through vqxdb_fdb_quote; table names used as identifiers are either "table<N>" or checked
// by vqxdb_fdb_identifier_ok. The database password never reaches a log.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include <ibase.h>

#include "common/sys/sync.h"

struct vqxdb_t;

#define VQXDB_FDB_E_REFUSED 0x20000002  // a refused request, or the refusal the caller expected
#define VQXDB_FDB_E_BROKEN 0x20000009   // the store failed; the handle is marked broken
#define VQXDB_FDB_E_DEFERRED 0x2000000C // the schema needs an update the open was told to defer

#define VQXDB_FDB_VERSION 20          // current schema version
#define VQXDB_FDB_NAME_MAX 80         // table names and info strings
#define VQXDB_FDB_NO_CODE 2147483647  // "no refusal expected" for vqxdb_fdb_query
#define VQXDB_FDB_SQL_MAX 512         // most statements
#define VQXDB_FDB_SQL_RECORD_MAX 1024 // record statements

// Firebird SQL types (the nullable form is type + 1).
#define VQXDB_FDB_VARYING 448
#define VQXDB_FDB_FLOAT 482
#define VQXDB_FDB_LONG 496
#define VQXDB_FDB_SHORT 500
#define VQXDB_FDB_TIMESTAMP 510

// The entry points of one client library, looked up by name in this order.
typedef struct vqxdb_fdb_api_t {
    ISC_STATUS(*attach_database)
    (ISC_STATUS *, short, const ISC_SCHAR *, isc_db_handle *, short, const ISC_SCHAR *);
    ISC_STATUS (*detach_database)(ISC_STATUS *, isc_db_handle *);
    ISC_STATUS(*dsql_execute_immediate)
    (ISC_STATUS *, isc_db_handle *, isc_tr_handle *, unsigned short, const ISC_SCHAR *,
     unsigned short, const XSQLDA *);
    ISC_LONG (*sqlcode)(const ISC_STATUS *);
    ISC_STATUS (*start_transaction)(ISC_STATUS *, isc_tr_handle *, short, ...);
    ISC_STATUS (*commit_transaction)(ISC_STATUS *, isc_tr_handle *);
    ISC_STATUS (*rollback_transaction)(ISC_STATUS *, isc_tr_handle *);
    ISC_STATUS (*print_status)(const ISC_STATUS *);
    ISC_STATUS (*dsql_allocate_statement)(ISC_STATUS *, isc_db_handle *, isc_stmt_handle *);
    ISC_STATUS(*dsql_prepare)
    (ISC_STATUS *, isc_tr_handle *, isc_stmt_handle *, unsigned short, const ISC_SCHAR *,
     unsigned short, XSQLDA *);
    ISC_STATUS(*dsql_execute)
    (ISC_STATUS *, isc_tr_handle *, isc_stmt_handle *, unsigned short, const XSQLDA *);
    void (*print_sqlerror)(ISC_SHORT, const ISC_STATUS *);
    ISC_LONG (*interprete)(ISC_SCHAR *, const ISC_STATUS **);
    ISC_STATUS (*dsql_fetch)(ISC_STATUS *, isc_stmt_handle *, unsigned short, const XSQLDA *);
    ISC_STATUS (*dsql_free_statement)(ISC_STATUS *, isc_stmt_handle *, unsigned short);
    ISC_STATUS(*dsql_sql_info)
    (ISC_STATUS *, isc_stmt_handle *, short, const ISC_SCHAR *, short, ISC_SCHAR *);
    ISC_LONG (*vax_integer)(const ISC_SCHAR *, short);
    void (*decode_timestamp)(const ISC_TIMESTAMP *, void *);
    void (*encode_timestamp)(const void *, ISC_TIMESTAMP *);
    ISC_STATUS(*service_start)
    (ISC_STATUS *, isc_svc_handle *, isc_resv_handle *, unsigned short, const ISC_SCHAR *);
    ISC_STATUS(*service_attach)
    (ISC_STATUS *, unsigned short, const ISC_SCHAR *, isc_svc_handle *, unsigned short,
     const ISC_SCHAR *);
    ISC_STATUS (*service_detach)(ISC_STATUS *, isc_svc_handle *);
    ISC_STATUS(*service_query)
    (ISC_STATUS *, isc_svc_handle *, isc_resv_handle *, unsigned short, const ISC_SCHAR *,
     unsigned short, const ISC_SCHAR *, unsigned short, ISC_SCHAR *);
    ISC_STATUS (*dsql_describe_bind)(ISC_STATUS *, isc_stmt_handle *, unsigned short, XSQLDA *);
    int (*shutdown)(unsigned int, const int);
    // Not one of the required 25: the bounded form of interprete, used when present.
    ISC_LONG (*interpret)(ISC_SCHAR *, unsigned int, const ISC_STATUS **);
} vqxdb_fdb_api_t;

#define VQXDB_FDB_API_REQUIRED 25

struct vqxdb_fdb_entries_t; // the table entries, ordered by type then name

typedef struct vqxdb_fdb_t {
    isc_db_handle database; // 0 while not attached
    int32_t next_id;
    sys_mutex_t lock; // recursive
    vqxdb_fdb_entries_t *entries;
    char *path;
    char *user;
    char *password;
    uint8_t initialised;
    int32_t last_range_check;
    uint8_t entries_rebuilt;
    int32_t version;
    uint8_t engine3;
    const vqxdb_fdb_api_t *api;
    int32_t change_time;
    vqxdb_t *db; // the handle this context belongs to (set by open)
    // The open batch transaction (0: none): list appends go into it until its commit.
    isc_tr_handle batch;
    // The open creation transaction (0: none): the tables created go into it until its commit.
    isc_tr_handle creating;
    // Statements handed to the engine to compile (prepares and immediate executions).
    uint64_t compiles;
} vqxdb_fdb_t;

// A prepared statement with its output (or input) columns.
typedef struct vqxdb_fdb_sqlda_t {
    isc_stmt_handle stmt;
    XSQLDA *da;
    int added;   // columns added so far
    void *block; // vqxdb_fdb_sqlda_create_bind: one block for descriptor, buffers, indicators
} vqxdb_fdb_sqlda_t;

typedef struct vqxdb_fdb_column_t {
    int type;   // SQL type without the nullable bit
    int length; // VARYING: declared length
} vqxdb_fdb_column_t;

// Process-wide settings, read at the next library load or open.
// The database user's password: the same text the client uses; never logged.
void vqxdb_fdb_set_password(const char *password);
const char *vqxdb_fdb_default_password(void);
// Client library file name (default "libfbclient.so.2").
void vqxdb_fdb_set_library(const char *path);
// The engine keeps its lock and temporary files in "<TMPDIR or /tmp>/vqx-firebird-<uid>/lock"
// and ".../tmp" (FIREBIRD_LOCK and FIREBIRD_TMP, set while the program loads unless the
// environment names other folders already; the folders are made at the first library load).

// Library.
int vqxdb_fdb_library_load(vqxdb_fdb_t *c);
void vqxdb_fdb_library_unload(vqxdb_fdb_t *c);
int vqxdb_fdb_library_refs(void); // reference count of the loaded library (tests)

// The embedded engine takes SIGINT and SIGTERM for itself at its first call in the process: its
// handler shuts every attachment of the process down from a thread of its own and unloads the
// engine's module (and then calls the handler it replaced), so that a program stopping on such
// a signal finds its databases gone under its own close: what its append buffers still held is
// lost, and a call or an engine thread still on its way into the unloaded code crashes. How the process
// stops is its owner's choice: a call that may be the engine's first (an attach, a creation, a
// service attach) is made while one of these lives, and the process's own handlers are put
// back after it. The keepers of the process take turns, so that none saves the engine's
// handler while another call installs it.
class vqxdb_fdb_signal_keeper {
  public:
    vqxdb_fdb_signal_keeper();
    ~vqxdb_fdb_signal_keeper();
    vqxdb_fdb_signal_keeper(const vqxdb_fdb_signal_keeper &) = delete;
    vqxdb_fdb_signal_keeper &operator=(const vqxdb_fdb_signal_keeper &) = delete;

  private:
    std::unique_lock<std::mutex> turn_;
    struct sigaction saved_[2];
};

// Marks the owning handle broken.
void vqxdb_fdb_mark_broken(vqxdb_fdb_t *c);
bool vqxdb_fdb_cache_mode(const vqxdb_fdb_t *c);

// Statements.
int vqxdb_fdb_query(vqxdb_fdb_t *c, const char *sql, isc_tr_handle *tr, ISC_STATUS *status,
                    int expected);
// A transaction that writes (snapshot, waits for rows other transactions hold): a wait longer
// than VQXDB_FDB_LOCK_TIMEOUT_S seconds fails the statement (the engine's "lock time-out on wait
// transaction"), and the caller's write fails as a refused one.
#define VQXDB_FDB_LOCK_TIMEOUT_S 10
int vqxdb_fdb_transaction_start(vqxdb_fdb_t *c, ISC_STATUS *status, isc_tr_handle *tr);
// A read-only transaction that sees what others have committed (read committed, record
// versions, no wait): the engine counts it committed from its start, so its commit writes
// nothing to the file, where the commit of a transaction started by vqxdb_fdb_transaction_start
// writes its state and waits for the disk. For range reads that need no snapshot of their own.
int vqxdb_fdb_read_transaction_start(vqxdb_fdb_t *c, ISC_STATUS *status, isc_tr_handle *tr);
int vqxdb_fdb_transaction_commit(vqxdb_fdb_t *c, ISC_STATUS *status, isc_tr_handle *tr);
// Rolls back a started transaction (handle not 0); the status of the rollback is discarded.
void vqxdb_fdb_transaction_rollback(vqxdb_fdb_t *c, isc_tr_handle *tr);
int vqxdb_fdb_report_error(vqxdb_fdb_t *c, const ISC_STATUS *status);
// The answer of a failure path after reporting: 0x20000009 when broken, else code.
int vqxdb_fdb_fail(vqxdb_fdb_t *c, const ISC_STATUS *status, int code);
bool vqxdb_fdb_is_broken(const vqxdb_fdb_t *c);

int vqxdb_fdb_sqlda_create(vqxdb_fdb_t *c, vqxdb_fdb_sqlda_t *d, int n, ISC_STATUS *status,
                           isc_tr_handle *tr, const char *sql, int describe);
int vqxdb_fdb_sqlda_create_bind(vqxdb_fdb_t *c, vqxdb_fdb_sqlda_t *d,
                                const vqxdb_fdb_column_t *cols, int n, ISC_STATUS *status,
                                isc_tr_handle *tr, const char *sql, int describe);
int vqxdb_fdb_sqlda_add_column(vqxdb_fdb_sqlda_t *d, int type, int length);
int vqxdb_fdb_sqlda_execute(vqxdb_fdb_t *c, vqxdb_fdb_sqlda_t *d, ISC_STATUS *status,
                            isc_tr_handle *tr, int with_input);
int vqxdb_fdb_fetch_end(vqxdb_fdb_t *c, ISC_STATUS fetch);
int vqxdb_fdb_sqlda_get(const vqxdb_fdb_sqlda_t *d, int index, void *dst, size_t size);
int vqxdb_fdb_sqlda_set(vqxdb_fdb_t *c, vqxdb_fdb_sqlda_t *d, int index, const void *src,
                        int length);
// One parameter or column of a whole row (vqxdb_fdb_sqlda_set_row/get_row): LONG, FLOAT and
// SHORT (sign-extended) in i, TIMESTAMP as a Unix time in i (-1: NULL), VARYING as a text.
typedef union vqxdb_fdb_slot_t {
    int32_t i;
    float f;
    const char *text;
} vqxdb_fdb_slot_t;
// Sets every parameter from row[0..n-1]: texts of at most the declared length, stored without
// terminator; a time of -1 sets the parameter NULL.
int vqxdb_fdb_sqlda_set_row(vqxdb_fdb_t *c, vqxdb_fdb_sqlda_t *d, const vqxdb_fdb_slot_t *row);
// Every column of the fetched row into row[0..n-1]; texts point into the descriptor's buffers
// (valid until the next fetch). A NULL time reads -1; a NULL of another type: 0x20000002.
int vqxdb_fdb_sqlda_get_row(vqxdb_fdb_sqlda_t *d, vqxdb_fdb_slot_t *row);
int vqxdb_fdb_sqlda_free(vqxdb_fdb_t *c, vqxdb_fdb_sqlda_t *d, ISC_STATUS *status);

// Times: TIMESTAMP <-> Unix time, and the quoted-free UTC text used in SQL.
int32_t vqxdb_fdb_timestamp_to_unix(const ISC_TIMESTAMP *ts);
void vqxdb_fdb_unix_to_timestamp(int32_t t, ISC_TIMESTAMP *ts);
int vqxdb_fdb_time_text(int32_t t, char *out, size_t size);

// Text quoting and identifier check.
char *vqxdb_fdb_quote(const char *text); // new text, free() it; NULL on no memory
bool vqxdb_fdb_identifier_ok(const char *name);
