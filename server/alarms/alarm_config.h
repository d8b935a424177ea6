// The alarm configuration: the sections "alarm/action/<id>", "alarm/out/<n>", "alarm/group/<n>"
// and "alarm/options" of "vqxs.cfg" read into the records the alarm manager holds; the check
// that marks unsound actions and raises the alarm warnings; the device numbers of the outputs;
// the conversions of the configuration store's revision steps; the alarm groups; and the
// alarm variables every action publishes ("alarm/<name>").
//
// What the alarms need of the running engine's variables comes through hooks the site
// installs (vqxs_alarm_set_var_ops): this library stands below the engine proper.
//
// Locks: the parse, check, resolve and convert functions expect the caller to hold the
// configuration mutex (they take the tree); the manager functions expect the manager's lock.
// The variable hooks are called with the manager's lock held; they take the variables
// table's lock inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "alarms/alarm_manager.h"
#include "common/cfg.h"

struct vqxs_warnings_t;

// Kind keywords of "type", by source kind (VQXS_ALARM_SOURCE_*).
#define VQXS_ALARM_KIND_DEVICE "device"
#define VQXS_ALARM_KIND_VAR "var"
#define VQXS_ALARM_KIND_LOG "log"
#define VQXS_ALARM_KIND_DB "db"
#define VQXS_ALARM_KIND_GENERAL "general"
#define VQXS_ALARM_KIND_REPORT "periodical_report"

// The prefix of an action's alarm variable ("alarm/<name>").
#define VQXS_ALARM_VAR_PREFIX "alarm"

// ---- reading -----------------------------------------------------------------------------

// The whole alarm configuration as read from a tree.
struct vqxs_alarm_config_t {
    std::vector<vqxs_alarm_action_t> actions[VQXS_ALARM_SOURCE_COUNT]; // by source kind
    std::vector<vqxs_alarm_out_cfg_t> outputs;
    std::vector<vqxs_alarm_group_t> groups;
    uint8_t create_vars;
    uint32_t invalid; // actions read with valid 0
};

// The source kind of a "type" keyword, or -1.
int vqxs_alarm_kind_from_text(const char *type);
const char *vqxs_alarm_kind_text(int kind); // "?" outside 0 to 5

// The condition code of "<", "<=", ">=", ">" (blanks around allowed), or 0.
uint8_t vqxs_alarm_condition_from_text(const char *text);
const char *vqxs_alarm_condition_text(uint8_t condition); // "?" for another code

// Reads one "alarm/action/<id>" section into *out (cleared first; the run-time state starts
// with group_enabled 1). The name is "alarm_name" when it has 1 to 63 characters, else
// "Alarm<id>". An unsound action is still read in full as far as it goes, with valid 0 and
// the reason in why (may be NULL); the answer is then 0x30000002. A section whose own
// "valid" is 0 is not taken as unsound: the check decides.
int vqxs_alarm_action_parse(const cfg_node_t *tree, const cfg_node_t *section,
                            vqxs_alarm_action_t *out, char *why, size_t why_size);

// Reads "alarm/out/<n>" into *out; 0, or 0x30000002 (reason in why) for an output without a
// positive id or type.
int vqxs_alarm_out_parse(const cfg_node_t *tree, const cfg_node_t *section,
                         vqxs_alarm_out_cfg_t *out, char *why, size_t why_size);
// Reads "alarm/group/<n>"; 0, or 0x30000002 for a group without a positive id.
int vqxs_alarm_group_parse(const cfg_node_t *tree, const cfg_node_t *section,
                           vqxs_alarm_group_t *out);

// Reads the whole alarm configuration: every action (unsound ones kept with valid 0, each
// reported once in the log), every sound output and group, and the options. 0 or
// 0x30000004.
int vqxs_alarm_config_read(const cfg_node_t *tree, vqxs_alarm_config_t *out);

// Puts a read configuration into the manager's lists (replacing what they held); the
// run-time state of an action whose id and fingerprint are unchanged is kept. Lock held.
void vqxs_alarm_manager_set_config(vqxs::alarm_manager *manager, vqxs_alarm_config_t *config);

// ---- checks and conversions --------------------------------------------------------------

// Checks every action of "alarm/action": writes "valid" 0 into each unsound one (and removes
// a stale "valid" of a sound one), removes every warning of category 2, then raises kind 6
// (error) when an action is unsound, kind 7 (warning) when no database action exists, kind
// 11 when no general action exists and kind 17 when no device action exists. warnings may be
// NULL (nothing raised). *flag (may be NULL) becomes 1 when an action was unsound. 0 or the
// first failure (reported).
int vqxs_alarm_action_config_check(cfg_node_t *tree, vqxs_warnings_t *warnings, uint8_t *flag);

// Fills in "device_id" of every device-bound output (every kind but email, exec, sound and
// phone) that has none, from its "device" name and the "name"/"id" of the "device" sections
// of the tree (the check runs before the devices are loaded); an unknown device name is
// reported and the output keeps no "device_id" (it is then left out). A sound output's
// "device" (a wave-out name) is never touched. 0 or the tree's failure.
int vqxs_alarm_out_config_resolve_devices(cfg_node_t *tree);

// The alarm part of the configuration store's revision step from `revision` to the next
// (0, 2, 3, 4, 5; other steps change nothing): step 2 takes the site prefix off the names the
// actions watch ("var_name", "log_name", "db_name"), step 5 turns "out_id" into the first
// "out_cfg" entry. 0, or 0x30000009 "config file convert error from revision N".
int vqxs_alarm_config_convert(cfg_node_t *tree, int revision);
// Strips the site prefix of a variable name (the variables table's rule: 0 and the name into
// out, always terminated); installed by the engine before the conversions run. NULL, a
// failure or an empty result leaves the name as it is.
typedef int (*vqxs_alarm_name_strip_fn)(const cfg_node_t *tree, const char *name, char *out,
                                        size_t size);
void vqxs_alarm_config_set_name_strip(vqxs_alarm_name_strip_fn strip);

// ---- groups ------------------------------------------------------------------------------

// True when the action has no "off" and its groups enable it.
bool vqxs_alarm_action_is_active(const vqxs_alarm_action_t *action);
// Brings every group's state up to date (reading switching variables through the hooks) and
// sets group_enabled on every action: 1 when each of its groups that exists is on. Answers
// the number of actions whose group_enabled changed. Lock held.
uint32_t vqxs_alarm_groups_update(vqxs::alarm_manager *manager);

// ---- variables of the running engine -----------------------------------------------------

// One action's alarm variables as the variables table publishes them.
struct vqxs_alarm_var_state_t {
    uint32_t number;    // the action's id (the variables' owner)
    uint8_t kind;       // VQXS_ALARM_SOURCE_*; reports publish nothing
    const char *name;   // "alarm/<name>"
    bool test_request;  // an output test is asked for: the variable reads 1
    bool active;        // vqxs_alarm_action_is_active
    uint8_t state;      // 1 while the alarm is on
    bool thresholds;    // "/cond", "/value", "/enable" too (variable actions with create_vars)
    uint8_t comparison; // VQXS_ALARM_COND_*
    float threshold;
};

struct vqxs_alarm_var_ops_t {
    // A variable's value as a number: 0, or nonzero when it is missing or not valid.
    int (*read)(void *ctx, const char *name, double *value);
    // Publishes one action's variables (the variables table's vqxs_var_table).
    int (*publish)(void *ctx, const vqxs_alarm_var_state_t *state);
    void *ctx;
};

// Installs (NULL removes) the process's variable hooks.
void vqxs_alarm_set_var_ops(const vqxs_alarm_var_ops_t *ops);
// Through the read hook; 0x30000002 when the variable is missing, not valid or no hook is set.
int vqxs_alarm_var_read(const char *name, double *value);

// The variables' state of an action.
void vqxs_alarm_action_var_state(const vqxs_alarm_action_t *action, bool create_vars,
                                 vqxs_alarm_var_state_t *out);
// Publishes the variables of every action (reports excepted). 0 or the first failure; the
// others are still published. Without a hook nothing happens. Lock held.
int vqxs_alarm_manager_publish_vars(vqxs::alarm_manager *manager);

// ---- clients -----------------------------------------------------------------------------

// The alarm-action part of the site data (command 9): u32 revision (the manager's change
// counter), then u32 count and every action but the reports in list order. 0 or the
// buffer's code. Lock held.
struct pbuf_t;
int vqxs_alarm_actions_serialize(vqxs::alarm_manager *manager, pbuf_t *reply,
                                 uint32_t client_counter);
