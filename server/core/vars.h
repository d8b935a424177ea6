// The site's variables table: every value the engine makes visible by name (device inputs,
// user variables of the configuration, computed variables, alarm-action states, the server
// clock), with the display groups of the device inputs, the aliases, and the links that write
// a variable's value back into a device: write targets registered by device models, and the
// "modified_var" pairs of the configuration that tie a device variable (the follower) to the
// variable it follows (its buddy).
//
// Ownership: the site owns one table (init with the site, clear and destroy with it). The
// table owns its variables, device inputs, write targets and aliases; the device-variable and
// computed-variable lists only point into the variables. Pointers handed out stay valid while
// the caller holds the table lock and until the table is cleared.
//
// Writes into devices (device query 10) go through the device operations the device framework
// hands in with vqxs_vars_set_device_ops; without them every device counts as missing.
//
// Locks: the table mutex (recursive, first-come first-served) serialises every reader and
// writer. All functions except vqxs_var_lock/unlock, vqxs_vars_serialize and the load
// functions expect the caller to hold it. Variable creation takes the configuration mutex
// inside it (never the reverse); the device operations are called with the table lock held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "common/pbuf.h"
#include "common/sys/sync.h"

namespace vqxs {
class config;
}

// Kinds of variable.
#define VQXS_VAR_KIND_DEVICE 0
#define VQXS_VAR_KIND_USER 1
#define VQXS_VAR_KIND_COMPUTED 2
#define VQXS_VAR_KIND_ALARM 3
#define VQXS_VAR_KIND_SERVER 5

// Bytes of a raw value (the widest type, "r").
#define VQXS_VAR_VALUE_SIZE 5
// The longest info text a variable keeps beside its value for the stores' comparison.
#define VQXS_VAR_INFO_HELD 96

// Titles of device inputs: the default one of device models, and the group every variable
// gets at creation.
#define VQXS_VAR_INPUT_TITLE_DEFAULT "Dane podstawowe"
#define VQXS_VAR_INPUT_TITLE_OTHER "Pozostałe"
// Index of the default group.
#define VQXS_VAR_INPUT_INDEX_DEFAULT (-2)

// A display group of variables ("var device_input").
struct vqxs_var_device_input_t {
    std::string type;  // the device model's type text; empty for most
    std::string title; // VQXS_VAR_INPUT_TITLE_*
    int32_t number = -1;
    int16_t index = VQXS_VAR_INPUT_INDEX_DEFAULT;
    uint32_t sequence = 0; // table's last sequence number + 1 at creation (the first is 1)
    uint32_t owner = 0;
    uint8_t kind = 0;
};

// One symbol of a formula and the variable whose value replaces it.
struct vqxs_var_symbol_t {
    std::string symbol;
    std::string name;
};

struct alignas(128) vqxs_var_t {
    // First, side by side in the object's first two cache lines (one pair the processor fetches
    // together), what every store of a value
    // reads and writes (a poll cycle of a site stores thousands of values, each into a variable
    // of its own, whose memory has mostly left the caches since the cycle before).
    uint32_t number = 0;
    uint32_t value_size = 0;
    uint8_t value[VQXS_VAR_VALUE_SIZE] = {};
    bool valid = false;
    uint8_t kind = 0;
    bool writable = false;       // a write target is registered
    uint32_t change_counter = 0; // + 1 at every value store and at creation
    // Followers or a buddy are named (set with them): a store has writes to forward.
    bool forwards = false;
    // The info text as the table last stored it, kept beside the fields above when it fits, so
    // that a store giving the same info text again does not read the text's own memory.
    // info_held_size: its length, VQXS_VAR_INFO_HELD when it does not fit (or is not known).
    uint8_t info_held_size = VQXS_VAR_INFO_HELD;
    char info_held[VQXS_VAR_INFO_HELD] = {};
    // Follower and buddy writes (forwards tells a store whether there are any).
    std::vector<std::string> followers;
    std::string buddy; // the variable this one follows; empty for none
    std::string info; // its first character is the value type; set through vqxs_var_set
    std::string name;        // unique; a device variable is "<device>/<input>"
    std::string description; // the name when none was given
    std::string group_name;
    uint16_t group_type = 0;
    uint32_t write_counter = 0; // change counter when its device was last written for it
    bool written = false;       // a write to its device awaits confirmation
    // Computed variables (kind 2).
    std::string formula;
    std::string formula_expansion; // with its history functions replaced; kept for 60 s
    std::vector<vqxs_var_symbol_t> formula_symbols;
    uint32_t formula_expansion_time = 0; // monotonic seconds
    bool formula_expanded = false;       // formula_expansion holds an expansion
    // Logging (kinds 1 and 2).
    uint32_t log_period = 0; // seconds; 0 = not logged
    uint32_t last_log_time = 0;
    uint32_t last_current_data_time = 0;
    vqxs_var_device_input_t *device_input = nullptr; // every variable has one
    uint32_t owner = 0; // device number (kind 0), alarm action number (kind 3), else 0
};

struct vqxs_var_alias_t {
    std::string name;
    std::string alias;
};

// A write target registered by a device model: the device that writes the variable and a
// copy of the device's own write data.
struct vqxs_var_modified_t {
    std::string name;
    std::string device;
    std::vector<uint8_t> data;
};

// The device layer's side of writes back into devices; the device framework fills it.
struct vqxs_var_device_ops_t {
    // 0 when the device exists and is available; VQXS_E_UNKNOWN when there is no such device,
    // VQXS_E_DEVICE_TIMEOUT when it is marked unavailable.
    int (*state)(void *ctx, const char *device);
    // Device query 10: write the value (raw, in the format of the target variable's info)
    // with the target's write data. Answers the device's status.
    int (*write)(void *ctx, const vqxs_var_modified_t *target, const char *info,
                 const uint8_t value[VQXS_VAR_VALUE_SIZE]);
};

// Natural name order (digit runs compared as numbers).
struct vqxs_var_name_less {
    bool operator()(const std::string &a, const std::string &b) const;
};
typedef std::map<std::string, std::unique_ptr<vqxs_var_t>, vqxs_var_name_less> vqxs_var_map_t;

struct vqxs_vars_t {
    sys_mutex_t mutex;
    vqxs_var_map_t vars;
    std::map<uint32_t, std::unique_ptr<vqxs_var_device_input_t>> device_inputs; // by sequence
    std::vector<vqxs_var_t *> device_vars;   // kind 0, in creation order
    std::vector<vqxs_var_t *> computed_vars; // kind 2, in creation order
    std::vector<vqxs_var_modified_t> modified;
    std::vector<vqxs_var_alias_t> aliases;
    uint32_t change_counter = 0; // the description changed (not the values)
    uint32_t generation = 0;     // this table's life among the process's tables (from 1)
    uint32_t last_sequence = 0;
    uint32_t next_number = 1;
    vqxs::config *config = nullptr; // for "modified_var"; may be NULL
    const vqxs_var_device_ops_t *device_ops = nullptr;
    void *device_ctx = nullptr;
    // The site's name and alias for vqxs_var_find_external; set by the site.
    std::string site_name;
    std::string site_alias;
    // The variables in name order for command 10's values, as of the description change
    // counter ordered_counter (rebuilt when the counter or the count differs): a walk of the
    // map takes a node and its variable, scattered, per variable and per pass.
    std::vector<vqxs_var_t *> ordered;
    uint32_t ordered_counter = 0;
};

// Walks the variables in name order.
struct vqxs_var_iter_t {
    vqxs_var_map_t::iterator it;
    vqxs_var_map_t::iterator end;
};

// The state of one alarm action as the alarm manager publishes it (vqxs_var_table).
struct vqxs_var_alarm_action_t {
    uint32_t number;
    uint8_t kind;         // kind 5 publishes nothing
    const char *name;     // the alarm name; NULL or empty is refused
    bool test_request;    // an alarm test asked for by a client
    bool active;          // enabled and not switched off
    uint8_t state;        // its on state (for kind 4 the state of the actions it depends on)
    bool thresholds;      // kind 1 with thresholds: "/cond", "/value", "/enable" too
    uint8_t comparison;   // 1 <, 2 <=, 3 >=, 4 >, 0 any other
    float threshold;
};

// ---- life ----------------------------------------------------------------------------------

// config may be NULL (no "modified_var" pairs). Answers 0 or 0x30000003 (mutex).
int vqxs_vars_init(vqxs_vars_t *t, vqxs::config *config);
// Frees every variable, device input, write target and alias; change counter and sequence + 1.
void vqxs_vars_clear(vqxs_vars_t *t);
void vqxs_vars_destroy(vqxs_vars_t *t);
void vqxs_vars_set_device_ops(vqxs_vars_t *t, const vqxs_var_device_ops_t *ops, void *ctx);

int vqxs_var_lock(vqxs_vars_t *t);
int vqxs_var_unlock(vqxs_vars_t *t);

// ---- lookups -------------------------------------------------------------------------------

vqxs_var_t *vqxs_var_find(vqxs_vars_t *t, const char *name);
// A name given from outside (DDE items): as is, then with the site alias prefix replaced by
// the site name, then behind the site name and a slash.
vqxs_var_t *vqxs_var_find_external(vqxs_vars_t *t, const char *name);
// The first variable in name order whose name begins with prefix; with iter the caller goes on
// from there with vqxs_var_iter_next.
vqxs_var_t *vqxs_var_find_prefix(vqxs_vars_t *t, const char *prefix, vqxs_var_iter_t *iter);
vqxs_var_t *vqxs_var_first(vqxs_vars_t *t, vqxs_var_iter_t *iter);
vqxs_var_t *vqxs_var_iter_next(vqxs_var_iter_t *iter);
uint32_t vqxs_vars_count(const vqxs_vars_t *t);
uint32_t vqxs_vars_alias_count(const vqxs_vars_t *t);
uint32_t vqxs_vars_device_input_count(const vqxs_vars_t *t);

// ---- changes -------------------------------------------------------------------------------

// Creates the variable when missing (*var NULL and no variable of that name), replaces its
// info when a different one is given, then stores the value (VQXS_VAR_VALUE_SIZE bytes read
// as far as the type needs; NULL stores nothing but the valid flag). var may be NULL; *var, when
// set, is used instead of looking the name up and receives the variable.
int vqxs_var_set(vqxs_vars_t *t, vqxs_var_t **var, uint32_t owner, const char *name,
                 const char *description, uint16_t group_type, const char *info,
                 const void *value, bool valid, uint8_t kind);
// var or, when NULL, the variable of name. 0x30000002 when it is not in the table. A float
// value that is no number or infinite is stored as no value (invalid, the old value kept).
int vqxs_var_set_value(vqxs_vars_t *t, vqxs_var_t *var, const char *name, const void *value,
                       bool valid);
// Attaches the variable to a device input (NULL type and title: empty and the default title).
int vqxs_var_set_device_input(vqxs_vars_t *t, vqxs_var_t *var, const char *name, int16_t index,
                              const char *title, const char *type, int32_t number);
// Registers the write target of a variable (a second one does nothing).
int vqxs_var_modify(vqxs_vars_t *t, vqxs_var_t *var, const char *device, const void *data,
                    uint32_t size);
int vqxs_var_set_formula(vqxs_vars_t *t, const char *name, const char *formula,
                         const std::vector<vqxs_var_symbol_t> &symbols);
int vqxs_var_set_log_period(vqxs_vars_t *t, const char *name, uint32_t seconds);
int vqxs_var_alias_set(vqxs_vars_t *t, const char *name, const char *alias);
const char *vqxs_var_alias_find(vqxs_vars_t *t, const char *name);
// A client's request to set a device variable (value in the variable's own format, value-size
// bytes).
int vqxs_var_write(vqxs_vars_t *t, const char *name, const void *value);
// Publishes the variables of one alarm action.
int vqxs_var_table(vqxs_vars_t *t, const vqxs_var_alarm_action_t *action);

// ---- values --------------------------------------------------------------------------------

double vqxs_var_get_double(const vqxs_var_t *var);
// Scales by the info's decimals and stores with truncation toward zero. A value the type does
// not hold (out of its range, not a number, infinite) stores nothing and answers 0x30000002,
// as does an unknown type.
int vqxs_var_set_double(vqxs_var_t *var, double value);
// True when the value of s equals that of p at the coarser of their scales (s missing or not
// valid: equal; p not valid: different).
bool vqxs_var_equal(const vqxs_var_t *p, const vqxs_var_t *s);

// ---- configuration and clients -------------------------------------------------------------

// Command 10's reply into reply (appended at its cursor); takes the table lock itself.
int vqxs_vars_serialize(vqxs_vars_t *t, uint32_t client_counter, pbuf_t *reply);
// Read the configuration ("var", then "user_var"); the caller holds the configuration mutex.
int vqxs_vars_load_aliases(vqxs_vars_t *t, cfg_node_t *tree);
int vqxs_vars_load_user_vars(vqxs_vars_t *t, cfg_node_t *tree);
// The variable part of the configuration's conversion from revision 2 to 3 (site prefixes
// stripped from variable names).
int vqxs_vars_config_convert(cfg_node_t *tree);
