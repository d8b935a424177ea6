// Engine services for devices and servers: the plain functions through which the rest of the
// engine (device models, side servers, the site's parts) reaches the one open server object
// without holding the server lock. They are called from inside commands and engine threads
// while the server runs.
//
// - Accessors of the server's members and identity (vqxs_get_*). Each reads the one open server
//   (vqxs::main::current()); without an open server a pointer accessor answers NULL, a text
//   accessor the empty text and a number 0. The site's parts (site object, name and alias,
//   users, warnings, device manager, alarm manager) are those the site registered with
//   vqxs_services_set_site; between a restart's teardown and its rebuild there is none.
// - The site hold (vqxs_services_site_hold, vqxs::site_hold): the services are called from
//   threads that outlive a restart (the data cache's maintenance, the side servers, the relay
//   and GPRS links) without the server lock, while the restart destroys the site. A site part
//   an accessor answers stays valid while the thread holds the site: the site's destruction
//   clears the record and then waits for every other thread's hold. The services that use a
//   part themselves (the alarm events) hold the site for that use; the site's name and alias
//   are kept copies that stay valid for the life of the process. The measurement write reaches
//   the alarm manager through its accessor: such a thread calls it under a hold.
// - The write path of one measurement record (vqxs_data_write).
// - The start of the PostgreSQL export (vqxs_pgsql_start).
// - The device turn records with which several device objects share one resource (a
//   connection, a bus) identified by a key number (vqxs_turn_*).
// - Alarm event helpers, the server information record and small string helpers.
// - User events (vqxs_user_event_write, vqxs_user_events_write_list): the audit records of what
//   users and the engine did, each stored in the main database and logged as a warning line;
//   the pending user-event holder that commands and drivers fill line by line; and the
//   configuration store's event sink over this write (vqxs_user_event_config_sink).
//
// Members this engine does not have yet answer NULL from their accessors: the device manager
// and the alarm manager (the site's, later) and the web server. The alarm event functions log
// the event at debug level and answer 0 while there is no alarm manager; so does the check of
// a measurement against the log-alarm thresholds. The measurement write hands every record to
// the ODBC export, which appends it or marks its variable in "odbc_log" (web/odbc_export.h).
//
// Ownership: the turn list and the PostgreSQL export handle are module state. The server
// object empties the turn list at open and restart and on close (vqxs_turns_reset); the
// export's member starts it (vqxs_pgsql_start) and stops it (vqxs_pgsql_stop). The site's
// record of vqxs_services_set_site is copied; the pointers in it stay the site's.
//
// Locks: the turn list's own mutex (every turn function holds it for its whole run; no other
// lock is taken under it). The site record's mutex guards the copy of the record and the count
// of holds; nothing is taken under it. A thread that holds the site takes other locks (the alarm
// manager's queue) but never waits for the thread that destroys the site (the server lock):
// the destruction waits for the holds to end. The
// export's mutex guards its open, close and appends; vqxs_pgsql_start takes the configuration
// mutex, then the export's. The measurement write takes the export's mutex, then the
// database's own locks (the main database's appends are serialised there); it only queues the
// record for the export, whose worker writes it to the server.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/list.h"
#include "common/log.h"
#include "db/buffered.h"

struct cfg_node_t;
struct vqxs_config_event_sink_t;
struct vqxdb_t;
// A device object of the device framework; the turn functions only compare the pointers.
struct vqxs_device_t;
// The parameter record of an alarm event (the alarm manager's).
struct vqxs_alarm_param_t;
struct vqxs_users_t;
struct vqxs_vars_t;
struct vqxs_warnings_t;
struct vqxs_gprs_list_t;
struct vqxs_odbc_t;

namespace vqxs {
class site;
class config;
class watchdog;
class device_manager;
class alarm_manager;
} // namespace vqxs

// ---- the site's parts ------------------------------------------------------------------------

// What the site registers when it has been built (and clears, with NULL, before it goes).
typedef struct vqxs_site_link_t {
    vqxs::site *site;
    const char *name;  // copied; NULL counts as empty
    const char *alias; // copied; NULL counts as empty
    vqxs_users_t *users;
    vqxs_vars_t *vars;
    vqxs_warnings_t *warnings;
    vqxs::device_manager *devices; // NULL while the device manager is not in the build
    vqxs::alarm_manager *alarms;   // NULL while the alarm manager is not in the build
} vqxs_site_link_t;

// The site's record for the accessors; NULL: there is no site (the record is cleared), and
// the call returns once no other thread holds the site any more (the caller's own holds do
// not count), so that the site may then destroy its parts.
void vqxs_services_set_site(const vqxs_site_link_t *link);

// A hold of the site: until the matching release, the site parts the accessors answer on this
// thread are not destroyed (a restart waits). Take the hold before reading a part; while it is
// taken the record may be cleared, and the accessors then answer NULL. Holds nest; a release
// without a hold does nothing. Keep a hold short and never wait under it for the server lock.
void vqxs_services_site_hold(void);
void vqxs_services_site_release(void);

namespace vqxs {
// The site hold for one scope.
class site_hold {
  public:
    site_hold() { vqxs_services_site_hold(); }
    ~site_hold() { vqxs_services_site_release(); }
    site_hold(const site_hold &) = delete;
    site_hold &operator=(const site_hold &) = delete;
};
} // namespace vqxs

// ---- accessors (no arguments; each reads the one open server) --------------------------------

bool vqxs_is_stopping(void);
// The main measurement database handle and its needs-update flag (defined with the server
// object, server.cpp).
vqxdb_t *vqxs_get_db(void);
uint8_t vqxs_get_db_needs_update(void);
// The site's parts (valid while the caller holds the site, or inside the site's own threads
// and commands under the server lock, which the site outlives). NULL when there is no site,
// and while the device manager is not in this build.
vqxs::device_manager *vqxs_get_device_manager(void);
vqxs::site *vqxs_get_site(void);
// The site's texts; "" when there is no site. Kept copies: valid for the life of the process,
// also across restarts that change them.
const char *vqxs_get_site_alias(void);
const char *vqxs_get_site_name(void);
// Seconds since the open, and since the last site start or restart (monotonic).
uint32_t vqxs_get_uptime(void);
uint32_t vqxs_get_site_uptime(void);
// The monotonic seconds of the open and of the last site start or restart.
uint64_t vqxs_get_open_tick(void);
uint64_t vqxs_get_site_start_tick(void);
vqxs_warnings_t *vqxs_get_warnings(void);
vqxs::watchdog *vqxs_get_watchdog(void);
// NULL while the alarm manager is not in this build.
vqxs::alarm_manager *vqxs_get_alarm_manager(void);
vqxs_users_t *vqxs_get_users(void);
// The site's variables table (defined by the site module).
vqxs_vars_t *vqxs_get_vars(vqxs::site *site);
// The engine's ODBC export object (web/odbc_export.h); NULL without an open server.
vqxs_odbc_t *vqxs_get_odbc_export(void);
// The GPRS server's list of listening servers (gprs.h).
vqxs_gprs_list_t *vqxs_get_gprs_server(void);
// NULL: the web server is not in this build.
void *vqxs_get_www(void);
sys_log_t *vqxs_get_main_log(void);
const char *vqxs_get_system_name(void);
const char *vqxs_get_hardware_text(void);
const char *vqxs_get_banner(void);
const char *vqxs_get_short_version(void);
const char *vqxs_get_full_version(void);
// Steps of 100 ms instead of 500 ms and 1000 ms for the alarm manager and the variable manager
// when set; always 0 (nothing in the engine sets it).
uint8_t vqxs_get_fast_cycle(void);

// ---- measurement write -----------------------------------------------------------------------

// Longest variable name a measurement may carry.
#define VQXS_VAR_NAME_MAX 79
// General events the services raise.
#define VQXS_GENERAL_EVENT_PGSQL_START 2
#define VQXS_GENERAL_EVENT_NAME_TOO_LONG 43

// Writes one measurement record (type 2: time and value cell, 9 bytes) of the variable name
// with the info string (the value format) into the database (NULL: the main database): a name
// longer than 79 characters raises general event 43 and answers 0x30000021; else the record
// goes to the PostgreSQL export when it is open (its result ignored), to the ODBC export (or
// its mark in "odbc_log", vqxs_odbc_data_write), then to the database as
// a buffered append, then to the heliograph's sums in the main database (a failure of either:
// 0x30000010 "cannot write data file: %s"); into a data cache it lowers the cache's archive
// time when it is older than what was archived; the answer is then the log-alarm check's (0
// while there is no alarm manager). Device classes reach it through vqxs_device_data_write.
int vqxs_data_write(vqxdb_t *db, const char *name, const char *info, const void *record);

// Copies name without its site prefix into out (size bytes, always terminated): the prefix is
// the configuration's "site"/"alias" (the host name when empty, "?" when that fails) and "/";
// else a run of decimal digits and "/" is the prefix; a name with neither prefix, or nothing
// behind it, gives the empty text. 0x30000002 for a NULL or empty name or no buffer. The
// caller holds the configuration mutex over tree.
int vqxs_var_name_strip_site(const cfg_node_t *tree, const char *name, char *out, size_t size);

// Flushes buffered records: with all set those of every table of the main database (the data
// cache), whatever db and name say (the variable manager's flush of the logged variables,
// whose tables carry the variables' own names); else the database's buffers of the tables
// whose name begins with the prefix. The ODBC export is asked to flush first
// (vqxs_odbc_request_flush). Answers 0.
int vqxs_db_flush(vqxdb_t *db, const char *prefix, bool all);

// ---- alarm events ----------------------------------------------------------------------------

// A device event with the device's number for the alarm manager; a general event (param NULL
// stands for an all-zero record). While the alarm manager is not in this build both log the
// event at debug level (category "main") and answer 0.
int vqxs_alarm_device_event(vqxs_device_t *device, int32_t event, int32_t param, int32_t state);
int vqxs_alarm_general_event(int32_t event, const vqxs_alarm_param_t *param, int32_t state,
                             int32_t extra);
// A device that alarm outputs send through became ready: their waiting retries go at once.
void vqxs_alarm_device_ready(vqxs_device_t *device);

// ---- PostgreSQL export -----------------------------------------------------------------------

// Section "sql": nothing when "enable" is 0 (the default); else opens the export ("pgsql:")
// with "host", "port" (default 5432), "db", "login" and "password". *error (may be NULL) is 1
// when the open failed ("SQL database open failed") or a value is missing (warning "SQL
// database host/db/login/password missing"), else 0. Takes the configuration mutex and saves
// a modified configuration. Always answers 0; the caller reports *error as general event 2.
int vqxs_pgsql_start(vqxs::config *config, uint8_t *error);
// Closes the export when it is open, after writing what its queue holds.
void vqxs_pgsql_stop(void);
// Whether the export is open (the measurement write feeds it).
bool vqxs_pgsql_is_open(void);
// Writes the measurements the export's queue holds now instead of at the worker's next round
// (at least every second); 0, or the error that kept rows queued. 0 when the export is closed.
int vqxs_pgsql_flush(void);

// ---- server information ----------------------------------------------------------------------

#define VQXS_SERVER_INFO_TEXT 32
typedef struct vqxs_server_info_t {
    uint32_t start_time; // seconds since 1970: now minus the site's uptime
    char full_version[VQXS_SERVER_INFO_TEXT];
    char site_alias[VQXS_SERVER_INFO_TEXT];
} vqxs_server_info_t;

// Fills the record (texts cut to 31 characters); a NULL record is ignored.
void vqxs_server_info(vqxs_server_info_t *info);

// ---- device turns ----------------------------------------------------------------------------
//
// Device objects that share one resource register with the same key (the number they read from
// their hardware, 255 when that read fails) and get two records, role 0 and role 1. A record
// is idle (since 0), waiting (since > 0, inactive) or holding the resource (active). One record
// of a key is the candidate to hold it next: the role-1 record that waits longest; else the
// active one that holds longest; else the record that waits longest. A record that holds the
// resource for more than 900 s loses it when the candidate is looked for.

#define VQXS_TURN_KEY_UNKNOWN 255u
#define VQXS_TURN_HOLD_MAX 900u

// 0; a device already registered gets the new key (0x30000004 or 8 when out of memory).
int vqxs_turn_register(vqxs_device_t *device, uint32_t key);
// The device whose record holds the key of the device's role-0 record, or NULL.
vqxs_device_t *vqxs_turn_holder(vqxs_device_t *device);
// True when the device may use the resource now through its record of the role.
bool vqxs_turn_try(vqxs_device_t *device, uint8_t role);
// Marks the record active (since = now when it was 0) or inactive (since = 0). 0, or
// 0x30000014 when the device never registered.
int vqxs_turn_set(vqxs_device_t *device, uint8_t role, uint8_t active);
// Makes the record the next candidate of its key. 0, or 0x30000014 when the device never
// registered.
int vqxs_turn_request(vqxs_device_t *device, uint8_t role);
// Empties the turn list (the server's open, restart and close).
void vqxs_turns_reset(void);

// ---- string helpers --------------------------------------------------------------------------

// A non-NULL text with at least one character.
bool vqxs_string_not_empty(const char *text);
// Both texts non-NULL and byte-for-byte equal.
bool vqxs_string_equal(const char *a, const char *b);

// ---- user events ------------------------------------------------------------------------------

// The tables of user events in the main database: events of users, and events the database
// itself asked to record.
#define VQXS_USER_EVENT_TABLE "user_event"
#define VQXS_DB_EVENT_TABLE "db_event"
// Field sizes of a user event, terminating NUL included.
#define VQXS_USER_EVENT_USER 33
#define VQXS_USER_EVENT_SUBJECT 65
#define VQXS_USER_EVENT_TEXT 257

// The user-event record of the database (table type 13), 359 bytes as stored: the time in
// seconds since 1970 (little-endian), then the user name, the subject and the text, each
// NUL-terminated within its field.
#pragma pack(push, 1)
typedef struct vqxdb_user_event_t {
    uint32_t t;
    char username[VQXS_USER_EVENT_USER];
    char subject[VQXS_USER_EVENT_SUBJECT];
    char event[VQXS_USER_EVENT_TEXT];
} vqxdb_user_event_t;
#pragma pack(pop)
static_assert(sizeof(vqxdb_user_event_t) == 359, "a user event is 359 bytes");

// Stores one user event: sets event->t to now, then writes the record (its texts cut to their
// fields) into the table "db_event" when to_db_event is set, else "user_event", of db (NULL:
// the main database): buffered, or directly under the database's lock; flush then writes the
// table's buffered records out. A busy database (170: the flush found it held by a copy, a
// check or an update, and the record stays buffered for a later flush) counts as written. Whatever
// the write answered, the line "użytkownik: %s, %s, czynność: %s" (the user, "<default>" for an
// empty one; the subject; the text) is logged as a warning. 0, or the write's status (0x30000002
// for a NULL event).
int vqxs_user_event_write(vqxdb_t *db, vqxdb_user_event_t *event, bool to_db_event, bool buffered,
                          bool flush);

// A pending user event: the user and subject of a command or a driver's request, and the lines
// that its work added through vqxdb_text_list_printf(&holder.text, ...). Each line becomes one
// user event. text.lines points into the holder itself: a holder is not copied or moved once
// initialised.
typedef struct vqxs_user_event_holder_t {
    vqxdb_text_list_t text; // changed byte (set by the first line) and the line list (= &lines)
    list_t lines;           // owning list of malloc'ed texts
    char user[VQXS_USER_EVENT_USER];
    char subject[VQXS_USER_EVENT_SUBJECT];
} vqxs_user_event_holder_t;

// Clears the holder (user, subject, changed byte) and gives it an empty owning line list.
void vqxs_user_event_holder_init(vqxs_user_event_holder_t *holder);
// Frees the lines; the holder is then as after init without a list (a second call does nothing).
void vqxs_user_event_holder_destroy(vqxs_user_event_holder_t *holder);

// Writes one user event per line of the holder, in order, with its user and subject (each
// line cut to 256 bytes at a character boundary), buffered into "user_event" of the main
// database; with flush set the last one writes the table's buffered records out. Stops at the
// first failure and answers it; 0 for a holder without lines, 0x30000002 for a NULL holder.
int vqxs_user_events_write_list(vqxs_user_event_holder_t *holder, bool flush);

// Fills sink with the configuration store's event sink over vqxs_user_event_write: each
// change record becomes a buffered user event of "user_event" in db (NULL: the main database)
// without flush; the sink's flush then writes out the buffered records of all tables of db.
// db must outlive every use of the sink.
void vqxs_user_event_config_sink(vqxs_config_event_sink_t *sink, vqxdb_t *db);
