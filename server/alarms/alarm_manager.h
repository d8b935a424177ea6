// The alarm manager, vqxs::alarm_manager: the site's keeper of the alarm actions, six lists by
// source kind (device, variable, logger memory, database, general, periodical report), and of
// the database-check stamp. Open reads the actions and starts the output pool and the
// evaluation thread, which runs one round every 500 ms (100 ms with the fast cycle): device,
// general, variable, database and logger actions are evaluated, active alarms opened and
// ended, notices queued to the outputs, event records written and the alarm variables
// published. Events from the engine (device and general events, logged values, ends of
// threshold states) are only queued; the round takes them. Every notice is written to the
// pending-notice file before it is queued and forgotten once its output settled it
// (server/alarms/pending.h); open sends what the last run left there. A stop first gives the
// outputs a few seconds for what is queued (finish_notices); close stops all of it and writes
// the state files. Periodical reports are sent when due (server/alarms/report.h) to their
// e-mail and SMS outputs; each report's last sending time is kept in its state file.
//
// Ownership: the site creates the manager with itself and destroys it; the manager owns its
// actions, its output pool and its thread.
//
// Locks: one recursive mutex (vqxs_alarm_manager_lock/unlock) guards the lists and the stamp;
// every function below except create, destroy, lock, unlock, open, close, the round and the
// event entries expects the caller to hold it. The active-alarm list's lock is taken inside
// it, never the reverse. The event queues have their own small mutex, taken alone. Outputs,
// record writers and devices are called with no lock held: the round copies, unlocks, then
// dispatches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/sys/sync.h"

// Source kinds of an alarm action: the index of its list.
#define VQXS_ALARM_SOURCE_DEVICE 0
#define VQXS_ALARM_SOURCE_VARIABLE 1
#define VQXS_ALARM_SOURCE_LOG 2 // a logger's memory
#define VQXS_ALARM_SOURCE_DATABASE 3
#define VQXS_ALARM_SOURCE_GENERAL 4
#define VQXS_ALARM_SOURCE_REPORT 5 // a periodical report
#define VQXS_ALARM_SOURCE_COUNT 6

// Text fields of an action, terminating NUL included.
#define VQXS_ALARM_ACTION_NAME_SIZE 64
#define VQXS_ALARM_ACTION_USER_SIZE 64
#define VQXS_ALARM_ACTION_TEXT_SIZE 700
#define VQXS_ALARM_ACTION_VAR_SIZE 81   // a variable, logger table or history table name
#define VQXS_ALARM_ACTION_DESC_SIZE 256 // the condition's own description
// The general event kinds an action may exclude (0 to 43).
#define VQXS_ALARM_GENERAL_KINDS 44

// Condition codes of variable and logger actions.
#define VQXS_ALARM_COND_LT 1 // <
#define VQXS_ALARM_COND_LE 2 // <=
#define VQXS_ALARM_COND_GE 3 // >=
#define VQXS_ALARM_COND_GT 4 // >

// Report parts an action may leave out (bits of report_parts).
#define VQXS_ALARM_REPORT_PART_ALARMS 0x01   // "Alarmy"
#define VQXS_ALARM_REPORT_PART_WARNINGS 0x02 // "Uwagi z serwera"

// How long a stop lets the outputs deliver the notices queued before it, milliseconds.
#define VQXS_ALARM_FINISH_MS 5000u

// The database-check stamp that makes the next evaluation check every table at once.
#define VQXS_ALARM_DB_CHECK_NOW (-1)

// One output of an action ("out_cfg/<n>"): the output's id and the action's own parameters for
// it (every other key of the section, e.g. "email_recipient", in key order).
struct vqxs_alarm_out_ref_t {
    uint16_t cfg_id;
    std::vector<std::pair<std::string, std::string>> params;
};

// One alarm output ("alarm/out/<n>"): what every kind has, and all its keys in key order for
// the output's own reading.
struct vqxs_alarm_out_cfg_t {
    std::string section; // the section's name
    std::string type;    // "email", "gsm", ...
    std::string name;
    uint16_t id;         // unique, positive
    uint8_t off;         // "off" present
    int32_t device_id;   // device-bound outputs: the device's "id", -1 none
    std::vector<std::pair<std::string, std::string>> keys;
};

// One alarm group ("alarm/group/<n>"): on while "active" is above 0 and, when it names a
// variable, that variable's value is above 0.
struct vqxs_alarm_group_t {
    uint32_t id;
    std::string name;
    uint8_t active;
    std::string var_name; // empty: no switching variable
    uint8_t on;           // its state at the last update
};

struct vqxs_alarm_action_t {
    char name[VQXS_ALARM_ACTION_NAME_SIZE];
    // An output test is asked for: the next evaluation runs the outputs once and clears it.
    uint8_t test_request;
    char test_user[VQXS_ALARM_ACTION_USER_SIZE]; // who asked; empty for nobody
    // Manual termination by an operator: when (monotonic seconds), the note and who.
    uint64_t manual_end_tick;
    char manual_text[VQXS_ALARM_ACTION_TEXT_SIZE];
    char manual_user[VQXS_ALARM_ACTION_USER_SIZE];

    // ---- configuration ("alarm/action/<id>") ----
    uint32_t id;   // the section's number
    uint8_t kind;  // VQXS_ALARM_SOURCE_*
    uint8_t off;   // "off" present: switched off
    uint8_t valid; // 1 when the check found it sound; invalid actions are never evaluated
    uint8_t state_on;  // notify when it begins ("state_on")
    uint8_t state_off; // notify when it ends ("state_off"; always 0 for logger actions)
    int32_t delay;     // device and variable actions: seconds the condition must hold
    // Variable and logger actions: the watched name, the condition and its threshold.
    char var_name[VQXS_ALARM_ACTION_VAR_SIZE];
    uint8_t condition; // VQXS_ALARM_COND_*
    double threshold;
    double hysteresis; // variable actions: how far the value must return before it ends
    uint8_t write_db;  // variable actions: alarm periods are written ("var_write_db")
    uint8_t desc_enable; // the description below stands for the condition's text
    char description[VQXS_ALARM_ACTION_DESC_SIZE];
    // Every action but a periodical report publishes "alarm/<name>".
    char alarm_var[VQXS_ALARM_ACTION_VAR_SIZE];
    // Device actions.
    int32_t dev_id;         // the device's "id"
    int16_t dev_alarm_id;   // the device's alarm number, -1 communication lost
    uint32_t dev_alarm_param;
    // Database actions: the history table (no site prefix) and the longest gap in hours.
    char db_name[VQXS_ALARM_ACTION_VAR_SIZE];
    uint8_t db_interval;
    // General actions: 1 for every event kind left out of the global alarm.
    uint8_t general_exceptions[VQXS_ALARM_GENERAL_KINDS];
    // Periodical reports.
    uint8_t report_interval; // hours between reports, 0: at a fixed time
    uint8_t report_hour;
    uint8_t report_minute;
    uint8_t report_mode; // 0 daily, 1 on the first of the month, 2 on Mondays
    int32_t report_sheet_id;
    uint8_t report_parts; // VQXS_ALARM_REPORT_PART_* left out
    // Outputs in section order, and the ids of the groups the action belongs to.
    std::vector<vqxs_alarm_out_ref_t> outputs;
    std::vector<uint32_t> groups;
    // CRC-32 of the action's section (its keys and values in order): a changed action does not
    // take over the run-time state a state file kept for the same id.
    uint32_t fingerprint;

    // ---- run-time state (the manager's evaluation) ----
    uint8_t group_enabled; // 1 when its groups let it run (or it has none)
    uint8_t on;            // its condition holds (after the delay): the alarm is on
    uint64_t pending_tick; // monotonic seconds since the condition holds, 0 when it does not
    uint32_t active_number; // the active-alarm entry it opened, 0 none
    // Periodical reports: wall seconds since the schedule runs (the first load of the
    // unchanged action) and of the last report sent (0 none); kept in the state file.
    uint32_t report_loaded;
    uint32_t report_last;
};

// The record of a general event: a device and two numbers (an alarm action's id for event 13).
struct __attribute__((packed)) vqxs_alarm_param_t {
    uint16_t device;
    uint32_t a;
    uint32_t b;
};

// General events the manager raises itself.
#define VQXS_ALARM_EVENT_OUTPUT_COLLISION 12
#define VQXS_ALARM_EVENT_VAR_ERROR 13 // a variable action's variable is missing or not valid

struct vqxs_alarm_active_list_t;
struct vqxs_alarm_out_hooks_t;
struct pbuf_t;

// What the engine hands the manager before open. Every hook may be NULL (that duty is
// skipped).
struct vqxs_alarm_engine_t {
    void *ctx;
    vqxs_alarm_active_list_t *active; // the site's active alarms (required by open)
    const char *site_alias;           // for the notices' texts; copied
    // Stores one record of a table type (8 events, 10 e-mails, 15 alarm periods) in the site's
    // table of that name. A status.
    int (*write_record)(void *ctx, int type, const char *table, const void *record, size_t size);
    // The number of records of a history table with times from `from` to `to`. A status.
    int (*table_count)(void *ctx, const char *table, int32_t from, int32_t to, uint32_t *count);
    // The highest active-alarm number recorded in the database (0: none).
    uint32_t (*max_alarm_id)(void *ctx);
    // Host events of the output pool.
    void (*host_event)(void *ctx, int event, uint32_t length, const void *data);
    // The warning texts of a periodical report's "Uwagi z serwera": those of state 3, then of
    // state 2. Called with no lock of the manager held.
    void (*report_warnings)(void *ctx, std::vector<std::string> *out);
    uint8_t fast_cycle; // the round every 100 ms instead of 500 ms
    // 0: no evaluation thread and outputs stepped by the caller (tests drive
    // vqxs_alarm_manager_round and vqxs_alarm_manager_step_outputs).
    uint8_t threads;
};

namespace vqxs {

class config;
class device_manager;
struct alarm_manager_run;

class alarm_manager {
  public:
    // Makes the mutex and empty lists; throws vqxs::error when the mutex cannot be made.
    alarm_manager();
    ~alarm_manager();
    alarm_manager(const alarm_manager &) = delete;
    alarm_manager &operator=(const alarm_manager &) = delete;

    // The members are public for the module's functions below; other modules use those.
    sys_mutex_t mutex;
    std::vector<vqxs_alarm_action_t> actions[VQXS_ALARM_SOURCE_COUNT];
    // The rest of the alarm configuration (alarm_config.h): outputs, groups, options.
    std::vector<vqxs_alarm_out_cfg_t> outputs;
    std::vector<vqxs_alarm_group_t> groups;
    uint8_t create_vars = 0; // "alarm/options" "create_vars"
    // Seconds since 1970 of the last database check; VQXS_ALARM_DB_CHECK_NOW asks for one.
    int32_t db_check_stamp = 0;
    // The one change counter of the alarm actions clients (command 9) and the cloud compare;
    // starts at 1 so that a first poll (counter 0) gets the list. + 1 on a reload, a change
    // of "off", "valid" or a group's state, and a test flag.
    uint32_t changes = 1;

    // The engine's hooks (before open; copied).
    void set_engine(const vqxs_alarm_engine_t &engine);
    // Reads the alarm configuration, starts the output pool and the evaluation thread, and
    // takes back what the state files kept of each unchanged action. Throws vqxs::error on
    // failure (nothing is left running). A second open without close does nothing.
    void open(vqxs::config *cfg, vqxs::device_manager *devices);
    // The start of a stop, while the devices still run: stops the evaluation thread and gives
    // the outputs up to timeout_ms to deliver the notices queued so far. What is left then
    // stays in the pending-notice file (server/alarms/pending.h) for the next open.
    void finish_notices(uint32_t timeout_ms) noexcept;
    // Stops the thread and the outputs and writes the state files; never fails.
    void close() noexcept;
    bool is_open() const;
    // The alarm-action part of the site data (command 9). Takes the lock. A status.
    int serialize(pbuf_t *reply, uint32_t client_counter);

    // The running part (the round's state, queues, pool, thread); present between open and
    // close.
    std::unique_ptr<alarm_manager_run> run;
};

} // namespace vqxs

// 0, or 0x30000003 with the mutex's code (reported at level 3).
int vqxs_alarm_manager_lock(vqxs::alarm_manager *manager);
int vqxs_alarm_manager_unlock(vqxs::alarm_manager *manager);

// The first action of the kind's list whose name equals name (exact, case-sensitive), or NULL
// (also for a kind outside 0 to 5 or a NULL name). Valid while the lock is held.
vqxs_alarm_action_t *vqxs_alarm_action_find_by_name(vqxs::alarm_manager *manager, int kind,
                                                    const char *name);

// Asks for an output test of the first action of that name in the kind's list (every action
// of that name when all is set): sets its test request and stores user (NULL: empty, cut to
// the field) as who asked. The number of actions marked goes to *marked (may be NULL); none
// is not an error. 0, or 0x30000002 for a kind outside 0 to 5 or a NULL name (reported).
int vqxs_alarm_manager_request_test(vqxs::alarm_manager *manager, int kind, const char *name,
                                    const char *user, bool all, uint32_t *marked);

// One evaluation pass of every action now (the thread's step, and after external orders).
// Takes the manager's lock itself. 0, or 0x30000002 when the manager is not open.
int vqxs_alarm_manager_round(vqxs::alarm_manager *manager);
// Threads off: one step of the output pool (vqxs_alarm_out_pool_step); the wait in ms until
// the next one goes to *wait_ms (may be NULL). The number of delivery attempts.
int vqxs_alarm_manager_step_outputs(vqxs::alarm_manager *manager, uint32_t *wait_ms);

// Events in; each only queues (the next round takes it). 0, or 0x30000002 for a NULL manager.
// A device event: state 1 on, 0 off; event -1 is communication lost.
int vqxs_alarm_manager_add_device_event(vqxs::alarm_manager *manager, uint32_t device,
                                        int32_t event, uint32_t param, int32_t state);
// The device of that id became ready to take requests: the output pool's retries for it go at
// once (vqxs_alarm_out_device_ready). 0, or 0x30000002 for a NULL manager.
int vqxs_alarm_manager_device_ready(vqxs::alarm_manager *manager, int32_t device);
// A general event with its record (NULL: all zero); state 1 on, 0 off. With reset_all an
// off state ends the event for every record.
int vqxs_alarm_manager_add_general_event(vqxs::alarm_manager *manager, int32_t event,
                                         const vqxs_alarm_param_t *param, int32_t state,
                                         int32_t reset_all);
// A value just written to the measurement database, for the logger actions watching name.
// Nothing is queued when no logger action watches it.
int vqxs_alarm_log_value(vqxs::alarm_manager *manager, const char *name, double value,
                         int32_t time);
// Ends the threshold state of the variable actions watching name (a manual termination):
// their alarms stay switched off until the condition returns.
int vqxs_alarm_log_state_set(vqxs::alarm_manager *manager, const char *name, int32_t time);
// A note on an action by name for the event records: the manual termination (text and user
// stored on the action with the time) or a postponement or deletion of its alarm.
int vqxs_alarm_manager_note(vqxs::alarm_manager *manager, const char *name, uint8_t alarm_type,
                            uint32_t alarm_id, const char *text, const char *user,
                            bool termination);

// Kind 4: *on (may be NULL) becomes 1 when any general action that is active has an alarm on.
// 0, or 0x30000002 for an action of another kind. Lock held.
int vqxs_alarm_action_state(vqxs::alarm_manager *manager, const vqxs_alarm_action_t *action,
                            uint8_t *on);

