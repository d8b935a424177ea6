// The variable manager: the site's thread that keeps the variables table current. Once a
// second it runs the site's variable refresh (device variables invalidated and published
// again, computed variables evaluated from their formulas with the history functions HAV,
// HMIN and HMAX over logged data, the server clock variable set, then the DDE server's advise
// notifier) and, after a successful refresh, the log pass (logged user and computed variables
// written into the main measurement database when their period is due, and the ODBC export's
// "CURRENT_DATA" records).
//
// What the manager reaches outside the table goes through its hooks (vqxs_var_manager_hooks_t):
// each NULL entry falls back to the engine's own service (the ODBC export's hook record while
// the export is started), or to nothing for the parts that are not in this build (device
// manager's publish pass, DDE advise notifier). Tests
// install fakes there and drive the manager's per-second step with vqxs_var_manager_step on the
// fake clock instead of starting the thread.
//
// Ownership: the site owns the manager record (vqxs_var_manager_init with the site, start after
// the devices and the alarm manager, stop first). The manager only borrows the table.
//
// Locks: the manager's mutex guards nothing the thread shares with others but the record's
// life. The thread holds the table lock during the refresh and each log step and takes the
// database's own locks inside it; the flushes run after the table is unlocked.
#pragma once

#include <cstdint>

#include "common/sys/sync.h"
#include "core/vars.h"

struct vqxdb_t;

// Record of the ODBC export's table "CURRENT_DATA" (table type 19).
#define VQXS_VAR_CURRENT_DATA_SIZE 175
// Name of the server clock variable, and its info string.
#define VQXS_VAR_CLOCK_NAME "server/Time"
#define VQXS_VAR_CLOCK_INFO "T||8888.88.88 88:88:88|36|9|00000000|7fffffff|ffffffff|ffffffff|7"
// Name/time table of the last log times, and the key format of one variable.
#define VQXS_VAR_LOG_TABLE "log"
#define VQXS_VAR_LOG_KEY "var_log:%s%u"

// The ODBC export as the log pass feeds it (web/odbc_export.h gives the engine's record).
struct vqxs_var_odbc_export_t {
    void *ctx;
    // True when the export is open, its current-data writes have not failed, it is not in
    // cloud mode and its current-data interval (into *interval) is above 0.
    bool (*current_data_ready)(void *ctx, uint32_t *interval);
    bool (*exports)(void *ctx, const char *name); // exports this variable (its full name)
    uint32_t (*open_time)(void *ctx);             // the engine time of its open
    int (*append)(void *ctx, const uint8_t record[VQXS_VAR_CURRENT_DATA_SIZE]);
    int (*flush)(void *ctx);
    void (*set_failed)(void *ctx); // marks its current-data writes as failed
};

struct vqxs_var_manager_hooks_t {
    void *ctx;
    // The engine's current time (NULL: the system clock).
    uint32_t (*time_now)(void *ctx);
    // Seconds the engine has run (NULL: since the manager's start).
    uint32_t (*uptime)(void *ctx);
    // The site name (NULL: the table's site name).
    const char *(*site_name)(void *ctx);
    // The main measurement database (NULL: the data cache's handle).
    vqxdb_t *(*db)(void *ctx);
    // The measurement write (NULL: the data cache's buffered data append).
    int (*data_write)(void *ctx, vqxdb_t *db, const char *name, const char *info,
                      const void *record);
    // The flush of the records of one name (NULL: the database's buffers of that name).
    int (*db_flush)(void *ctx, vqxdb_t *db, const char *name, bool all);
    // The site's variable refresh (NULL: vqxs_var_refresh with the hooks below).
    int (*refresh)(void *ctx, vqxs_vars_t *vars);
    // The device manager's publish pass (NULL: no device manager).
    int (*publish)(void *ctx, vqxs_vars_t *vars);
    // The DDE server's advise notifier (NULL: no DDE server).
    void (*dde_advise)(void *ctx);
    // The ODBC export (NULL: the engine's export while it is started, else none).
    const vqxs_var_odbc_export_t *odbc;
    // The watchdog report after every pass (NULL: the open engine's watchdog, if any).
    void (*alive)(void *ctx);
};

struct vqxs_var_manager_t {
    sys_mutex_t mutex;
    sys_thread_t thread;
    sys_semaphore_t stop;
    vqxs_vars_t *vars;
    vqxs_var_manager_hooks_t hooks;
    uint64_t last_second;  // monotonic second of the previous pass
    uint64_t start_second; // monotonic second of the start
    bool started;
};

// Zeroes the record (site creation).
void vqxs_var_manager_init(vqxs_var_manager_t *m);
// Replaces the hooks (before the start); NULL restores the defaults.
void vqxs_var_manager_set_hooks(vqxs_var_manager_t *m, const vqxs_var_manager_hooks_t *hooks);
// Reads and aligns the last log times, then starts the thread.
int vqxs_var_manager_start(vqxs_var_manager_t *m, vqxs_vars_t *vars);
// Stops the thread (its end stores the last log times) and frees the record's resources.
int vqxs_var_manager_stop(vqxs_var_manager_t *m);

// The parts of the start and of the thread, callable on their own (tests, benchmark).
// Reads the last log times from the database and aligns them (start steps 2 and 3).
int vqxs_var_manager_load_log_times(vqxs_var_manager_t *m);
// Stores the last log times (the thread's end).
int vqxs_var_manager_store_log_times(vqxs_var_manager_t *m);
// One pass of the thread: when the monotonic second changed since the previous pass, the
// refresh and, when it succeeded, the log pass. Answers the refresh's status (0 when the
// second had not changed).
int vqxs_var_manager_step(vqxs_var_manager_t *m);
// The log pass on its own.
int vqxs_var_manager_log_pass(vqxs_var_manager_t *m);

// The site's per-second refresh of the table: with the table locked, device variables marked
// not valid, the publish pass, vqxs_var, the server clock variable; then, unlocked, the DDE
// advise notifier.
int vqxs_var_refresh(vqxs_var_manager_t *m);
// Computes every computed variable once; the caller holds the table lock. m gives the time,
// the database and the site name for the history functions (NULL: the defaults).
int vqxs_var(vqxs_vars_t *t, vqxs_var_manager_t *m = nullptr);
// Sets the server clock variable to the given time (valid while above 0).
int vqxs_var_set_clock(vqxs_vars_t *t, uint32_t now);
