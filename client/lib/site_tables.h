// The client's copies of a site's live tables: the variables table (command 10), the active
// alarms, the alarm actions, the warnings and the collective-watering state (sections of the
// site data, command 9). The site's poll thread fills them; the views read them under each
// table's lock. Every table keeps the server's revision of what it holds, which the client sends
// back so that the server repeats a table only when it changed.
//
// Wire forms are the engine's: the variables answer of command 10 and the sections of command 9
// as the engine writes them; the two alarm sections are read with the shared record codec
// (records/alarm_records.h). Every count read from an answer is checked against the bytes that
// remain before anything is allocated for it.
//
// Ownership: each table owns its entries (std containers); the site embeds the tables.
// Locks: one recursive mutex per table (sys_mutex_t). The decoders of the variables, active
// alarms and alarm actions run with the table's lock held by the caller; the warnings and the
// watering decoders take their own. No table's lock is taken while another's is held.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/pbuf.h"
#include "common/sys/sync.h"
#include "records/alarm_records.h"
#include "records/command_records.h"

namespace vqxc {

struct var_group {
    uint32_t key = 0;
    std::string name;
    std::string text;
    int16_t index = 0;
    uint32_t first = 0;
    uint32_t second = 0;
    uint8_t kind = 0;
};

struct var_alias {
    std::string name;
    std::string alias;
    std::string full_alias; // "<site>/<alias>"
};

struct var_entry {
    std::string name;
    std::string full_name; // "<site>/<name>"
    std::string alias;
    std::string full_alias;
    std::string info;
    uint32_t width = 0; // value bytes, from the info string's first letter
    int16_t def16 = 0;
    uint32_t def32 = 0;
    int number = 0; // running number given when the entry was made
    const var_group *group = nullptr;
    // Live state.
    bool valid = false;
    uint8_t status = 0;
    uint8_t value[5] = {};
    uint32_t time = 0;
    bool flag = false;
    // The variable's kind, the byte the server sends with each value (status): 0 an input of a
    // device, 1 the users', 2 computed, 3 an alarm action's, 5 the server's own; and its owner,
    // the definition's 32-bit value (def32): the device id of kind 0, the alarm action's id of
    // kind 3.
    int kind() const { return status; }
    uint32_t owner() const { return def32; }
};

// Natural name order, as the engine sorts its variables (the live values come in that order).
struct var_name_less {
    bool operator()(const std::string &a, const std::string &b) const;
};

// Active alarms: by source name (byte order), then by id.
struct alarm_key_less {
    bool operator()(const std::pair<std::string, uint32_t> &a,
                    const std::pair<std::string, uint32_t> &b) const {
        return a < b;
    }
};

struct warning_entry {
    uint32_t sequence = 0;
    uint16_t category = 0;
    uint16_t kind = 0;
    uint32_t id = 0;
    uint32_t sub_id = 0;
    uint8_t state = 0;
};

} // namespace vqxc

typedef struct vqxc_vars_t {
    sys_mutex_t mutex{};
    bool ready = false;
    std::map<std::string, std::unique_ptr<vqxc::var_entry>, vqxc::var_name_less> vars;
    std::map<uint32_t, std::unique_ptr<vqxc::var_group>> groups;
    std::vector<std::unique_ptr<vqxc::var_alias>> aliases;
    uint32_t revision = 0;
    int counter = 0;
} vqxc_vars_t;

typedef struct vqxc_alarms_t {
    sys_mutex_t mutex{};
    bool ready = false;
    std::map<std::pair<std::string, uint32_t>, vqx_alarm_active_rec_t> entries;
    uint32_t revision = 0;
    uint32_t new_alarms = 0; // the second value of the section
} vqxc_alarms_t;

typedef struct vqxc_actions_t {
    sys_mutex_t mutex{};
    bool ready = false;
    std::map<std::pair<std::string, uint32_t>, vqx_alarm_action_rec_t> entries;
    uint32_t revision = 0;
} vqxc_actions_t;

typedef struct vqxc_warnings_t {
    sys_mutex_t mutex{};
    bool ready = false;
    std::vector<vqxc::warning_entry> entries; // arrival order
    uint32_t revision = 0;
} vqxc_warnings_t;

typedef struct vqxc_col_water_t {
    sys_mutex_t mutex{};
    bool ready = false;
    uint8_t state = 0;
    uint32_t revision = 0;
    // The running watering (current_count 1) with its entry and the controllers' state block,
    // and the plan's entries that do not run (planned_count of them) as of `revision`.
    uint32_t current_count = 0;
    vqx_water_plan_entry_t running;
    uint8_t block[VQX_WATER_STATE_BYTES] = {};
    uint32_t planned_count = 0;
    std::vector<vqx_water_plan_entry_t> planned;
} vqxc_col_water_t;

// All tables of a site.
typedef struct vqxc_site_tables_t {
    vqxc_vars_t vars;
    vqxc_alarms_t alarms;
    vqxc_actions_t actions;
    vqxc_warnings_t warnings;
    vqxc_col_water_t water;
} vqxc_site_tables_t;

// Creation (mutexes made, containers empty, revisions 0) and destruction. A failed creation
// undoes what was made and returns 0x30000006.
int vqxc_site_tables_create(vqxc_site_tables_t *t);
void vqxc_site_tables_destroy(vqxc_site_tables_t *t);
// Frees every entry under the tables' locks and sets the revisions back to 0 (disconnect).
void vqxc_site_tables_clear(vqxc_site_tables_t *t);

// Locks: 0, or 0x30000006 with the table's text.
int vqxc_vars_lock(vqxc_vars_t *t);
int vqxc_vars_unlock(vqxc_vars_t *t);
int vqxc_alarms_lock(vqxc_alarms_t *t);
int vqxc_alarms_unlock(vqxc_alarms_t *t);
int vqxc_actions_lock(vqxc_actions_t *t);
int vqxc_actions_unlock(vqxc_actions_t *t);
int vqxc_warnings_lock(vqxc_warnings_t *t);
int vqxc_warnings_unlock(vqxc_warnings_t *t);

// Value bytes of a variable of this info string (first letter).
uint32_t vqxc_var_width(const char *info);

// Variables (caller holds the lock). The iterator is the map's.
typedef std::map<std::string, std::unique_ptr<vqxc::var_entry>, vqxc::var_name_less>::const_iterator
    vqxc_vars_iter_t;
const vqxc::var_entry *vqxc_vars_find(const vqxc_vars_t *t, const char *name);
const vqxc::var_entry *vqxc_vars_first(const vqxc_vars_t *t, vqxc_vars_iter_t *it);
const vqxc::var_entry *vqxc_vars_next(const vqxc_vars_t *t, vqxc_vars_iter_t *it);
// The first variable whose name begins with prefix; the iterator is left on it.
const vqxc::var_entry *vqxc_vars_find_prefix(const vqxc_vars_t *t, const char *prefix,
                                             vqxc_vars_iter_t *it);
const vqxc::var_group *vqxc_vars_group(const vqxc_vars_t *t, uint32_t key);

// Active alarms: take the lock themselves; true when the lock fails.
bool vqxc_alarms_any_on(vqxc_alarms_t *t);
bool vqxc_alarms_general_on(vqxc_alarms_t *t);
// Alarm action of this name (any id), copied into *out; false when none or the lock fails.
bool vqxc_actions_find(vqxc_actions_t *t, const char *name, vqx_alarm_action_rec_t *out);

// Decoders at the buffer's cursor. 0; 0x3000000a for a malformed or short section (and a
// variable whose group is unknown); 0x30000005 when memory runs out; 0x30000006 for a lock.
// The variables answer is read whole: bytes after the last value refuse it (0x3000000a).
int vqxc_vars_decode(vqxc_vars_t *t, pbuf_t *pb, const char *site_name);
int vqxc_alarms_decode(vqxc_alarms_t *t, pbuf_t *pb);
int vqxc_actions_decode(vqxc_actions_t *t, pbuf_t *pb);
int vqxc_warnings_decode(vqxc_warnings_t *t, pbuf_t *pb);
int vqxc_col_water_decode(vqxc_col_water_t *t, pbuf_t *pb);
