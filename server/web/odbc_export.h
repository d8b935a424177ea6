// The ODBC export: the measurements of chosen variables copied into an outside SQL database
// through the "odbc:" backend (db/odbc/odbc.h), and kept complete across that database's
// outages.
//
// The engine's data path offers every measurement it writes (vqxs_odbc_data_write): while the
// export is open and sound the record is appended to the export database, otherwise the
// variable gets a mark in the main database's name/time table "odbc_log" (the time from which
// its records may be missing there). The worker thread opens the export database, restores
// what the marks name from the main database (at most 60 days back, in slices of 4 hours),
// removes in cloud mode the tables of this site that the main database no longer holds,
// flushes the buffered appends, and reconnects after a failure (at most once a minute). The
// variable manager writes the current values into "CURRENT_DATA" through the hook record of
// vqxs_odbc_var_export; the cloud link shares the export database.
//
// Ownership: there is one export object in the engine (vqxs_odbc_engine); the server object's
// "ODBC export" member starts and stops it. The object owns its database handle, its worker,
// its copy of the configuration's texts (the password is wiped at stop) and the set of
// exported names; the configuration object is borrowed.
//
// Locks: the flags are single atomics, read and written by every thread without a lock. The
// export database's own lock serialises its users (data path, variable manager, worker, cloud
// link). The start takes the configuration mutex. The restore takes the main database's locks
// through its operations, never while holding the export's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>

#include "common/sys/sync.h"
#include "db/vqxdb.h"

namespace vqxs {
class config;
}
struct vqxs_var_odbc_export_t;
struct cfg_node_t;

// The name/time table of the main database that holds the marks.
#define VQXS_ODBC_LOG_TABLE "odbc_log"
// Records older than this (60 days) are neither exported nor restored.
#define VQXS_ODBC_MAX_AGE_SEC 5184000
// A mark later than the server time plus this is taken as wrong and replaced.
#define VQXS_ODBC_MARK_AHEAD_SEC 7200
// The restore copies this many seconds per step (4 hours).
#define VQXS_ODBC_SLICE_SEC 14400
// Buffered appends older than this are written by the worker's pass.
#define VQXS_ODBC_FLUSH_AGE_SEC 30
// Seconds that must pass between two reconnects (the first may come at once).
#define VQXS_ODBC_RESTART_GAP_SEC 60
// General event "Error starting ODBC database".
#define VQXS_GENERAL_EVENT_ODBC 0

// Field sizes, the terminating NUL included.
#define VQXS_ODBC_PREFIX_SIZE 32
#define VQXS_ODBC_DSN_SIZE 256
#define VQXS_ODBC_HOST_SIZE 128
#define VQXS_ODBC_DB_SIZE 128
#define VQXS_ODBC_LOGIN_SIZE 64
#define VQXS_ODBC_PASSWORD_SIZE 64
#define VQXS_ODBC_CONNECTION_SIZE 512
// Longest text looked up in the exported-names set.
#define VQXS_ODBC_NAME_LOOKUP_MAX 260

struct vqxs_odbc_t {
    vqxdb_t database; // the export database; shared with the cloud link
    std::atomic<uint8_t> started{0};
    std::atomic<uint8_t> open{0};
    std::atomic<uint8_t> error{0};
    std::atomic<uint8_t> busy{0};
    std::atomic<uint8_t> flush_requested{0};
    char prefix[VQXS_ODBC_PREFIX_SIZE] = {};
    uint16_t current_interval = 0;
    int32_t dec_sep = 0;
    int32_t time_format = 0;
    char dsn[VQXS_ODBC_DSN_SIZE] = {};
    char host[VQXS_ODBC_HOST_SIZE] = {};
    char db_name[VQXS_ODBC_DB_SIZE] = {};
    char login[VQXS_ODBC_LOGIN_SIZE] = {};
    char password[VQXS_ODBC_PASSWORD_SIZE] = {};
    char connection[VQXS_ODBC_CONNECTION_SIZE] = {};
    sys_thread_t thread;
    sys_semaphore_t stop;
    std::set<std::string> names; // "odbc_var" names, byte-wise order
    uint8_t all_vars = 0;
    vqxs::config *config = nullptr;
    uint8_t cloud_mode = 0;
    uint8_t single_insert = 0;

    // Kept beside the configured fields: the site name of the start (first component of the
    // stored table names), the server time of the last open (the variable manager's start
    // grace counts from it), the monotonic second of the last reconnect.
    std::string site;
    std::atomic<uint32_t> open_time{0};
    uint64_t last_restart_sec = 0;
    bool restarted = false;

    // Tests: called after each slice the restore copied, with the variable's name (a fault
    // hook that lets records arrive while the restore runs).
    void (*slice_hook)(void *ctx, const char *name) = nullptr;
    void *slice_hook_ctx = nullptr;
};

// The engine's one export object.
vqxs_odbc_t *vqxs_odbc_engine(void);

// An integer key of section "odbc": absent or empty is 0; a text that is not a number is 0 and
// logs a warning naming the key.
int vqxs_odbc_config_int(const cfg_node_t *tree, const char *key);

// Clears every flag, text and pointer; initialises the database handle, thread and semaphore.
void vqxs_odbc_init(vqxs_odbc_t *odbc);
// Reads section "odbc" and starts the worker. "enable" 0: 0 and nothing else. No "dsn":
// "ODBC DSN missing" and 0x30000023.
int vqxs_odbc_start(vqxs_odbc_t *odbc, vqxs::config *config);
// The start's reading of the configuration alone (the worker is not started; tests).
int vqxs_odbc_configure(vqxs_odbc_t *odbc, vqxs::config *config);
// Ends the worker, frees the names, closes the export database, wipes the password.
void vqxs_odbc_stop(vqxs_odbc_t *odbc);

// Opens the export database; general event 0 follows the result.
int vqxs_odbc_open(vqxs_odbc_t *odbc);
// Copies what the marks of "odbc_log" name from the main database; answers 0.
int vqxs_odbc_restore(vqxs_odbc_t *odbc, vqxdb_t *main_db);
// Cloud mode: marks the exported variables whose table is missing in the export database.
int vqxs_odbc_mark_missing_tables(vqxs_odbc_t *odbc, vqxdb_t *main_db);
// Cloud mode: deletes this site's tables of the export database that the main database lacks.
int vqxs_odbc_remove_old_tables(vqxs_odbc_t *odbc, vqxdb_t *main_db);
// Sets the error flag when some mark is set, so that a restart with a restore follows.
int vqxs_odbc_check_restart(vqxs_odbc_t *odbc, vqxdb_t *main_db);
// Reconnects and restores; clears the error flag when the reconnect succeeded.
int vqxs_odbc_restart(vqxs_odbc_t *odbc, vqxdb_t *main_db);
// One pass of the worker's loop before its wait (open and its follow-ups, flush, restart).
// 0, or 0x30000020 when the engine is stopping.
int vqxs_odbc_worker_pass(vqxs_odbc_t *odbc, vqxdb_t *main_db);

// Whether the variable is exported; with strip_site the site name and its separator in front
// of the name are left out of the lookup.
bool vqxs_odbc_var_enabled(const vqxs_odbc_t *odbc, const char *name, bool strip_site);
// Asks the worker to flush every buffered append at its next pass.
void vqxs_odbc_request_flush(vqxs_odbc_t *odbc);

// The data path's part: the measurement record (type 2) of the named variable is appended to
// the export, or its variable is marked in main_db's "odbc_log". now is the server time.
void vqxs_odbc_data_write(vqxs_odbc_t *odbc, vqxdb_t *main_db, const char *name, const char *info,
                          const void *record, uint32_t now);

// The variable manager's hook record over the engine's export object (NULL while the export
// is not started).
const vqxs_var_odbc_export_t *vqxs_odbc_var_export(void);
