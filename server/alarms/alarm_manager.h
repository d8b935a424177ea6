// The alarm manager, vqxs::alarm_manager: the site's keeper of the alarm actions, six lists by
// source kind (device, variable, logger memory, database, general, periodical report), and of
// the database-check stamp. So far it holds what operators reach through their commands: an
// output test asked for an action by name (the manager runs it at its next evaluation) and
// the manual-termination note on an action. Loading the actions from the configuration, the
// evaluation thread and the outputs are not in this build: the lists stay empty on a running
// engine, so a test asked by name finds nothing and changes nothing.
//
// Ownership: the site creates the manager with itself and destroys it; the manager owns its
// actions.
//
// Locks: one recursive mutex (vqxs_alarm_manager_lock/unlock) guards the lists and the stamp;
// every function below except create, destroy, lock and unlock expects the caller to hold it.
// Nothing else is taken inside it.
#pragma once

#include <cstdint>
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
};

namespace vqxs {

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
    // Change counter of what clients see of the actions (command 9, the cloud); starts at 1 so
    // that a first poll (counter 0) gets the list.
    uint32_t changes = 1;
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
