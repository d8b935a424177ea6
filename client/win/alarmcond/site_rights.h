// What the logged-in user of a site may see: the rights table built from the "dev_rights"
// sections of the server configuration, and the checks every device, variable, alarm and
// database table passes before the client shows it.
//
// Without a table (no login, a user unknown to the configuration, or one without any
// "dev_rights" entry) every check allows. A table holds {device, input, kind} entries: kind 0
// the whole device, 1 one input, 2 the device may be shown (added with every entry of the
// device). These checks only decide what the client shows; the server's own rights checks
// guard every command.
//
// Threads: built, freed and read on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <tuple>

#include "common/cfg.h"
#include "records/alarm_records.h"

class CSite;
class CAlarmActionIndex;

enum : uint8_t {
    RIGHTS_KIND_DEVICE = 0,
    RIGHTS_KIND_INPUT = 1,
    RIGHTS_KIND_VISIBLE = 2,
};

// Database table types the table check looks at.
enum : int {
    RIGHTS_TABLE_MEASUREMENTS = 2,
    RIGHTS_TABLE_VARIABLE = 15,
    RIGHTS_TABLE_TYPE_17 = 17,
    RIGHTS_TABLE_TYPE_23 = 23,
    RIGHTS_TABLE_TYPE_26 = 26,
};

// A variable of the site's table as the checks read it.
struct rights_variable_t {
    std::string name;
    int kind = -1;      // 0 an input of a device, 1 the users', 2 computed, 3 an alarm action's,
                        // 5 the server's own
    uint32_t owner = 0; // kind 0: the device id; kind 3: the alarm action's id
};

class CSiteRights {
public:
    // Replaces the table from config for the user of this login. false when the table could
    // not be made (memory). config null: false.
    bool Build(const cfg_node_t *config, const std::string &login);
    void Free();
    bool HasTable() const { return has_table_; }
    // The user's "ignore_alarm_general" (kept with every build, also without a table).
    bool IgnoreAlarmGeneral() const { return ignore_alarm_general_; }

    bool CheckDeviceRights(uint32_t device, uint32_t input, uint8_t kind, bool bypass = false) const;

    // The checks that need the site's devices and variables.
    // A device alarm (its id and parameter mapped to an input by the device's model).
    bool CheckDeviceAlarmRights(CSite &site, uint32_t device, int alarm_id, uint32_t param) const;
    // A variable of a device (its name mapped to an input by the device's model).
    bool CheckDeviceVariableRights(CSite &site, uint32_t device, const char *variable) const;
    bool CheckNamedDeviceRights(CSite &site, const char *device_name, const char *variable) const;
    // A variable by name: "<device>/<rest>" is decided by that device; a name without '/' by
    // allow_plain. A site-wide variable (type 1 or 5 by variable_type) is allowed.
    bool CheckVariableNameRights(CSite &site, const char *name, bool allow_plain) const;
    // The alarm of an action id by its condition in the index.
    bool CheckAlarmActionRights(CSite &site, const CAlarmActionIndex &index, uint32_t action) const;
    // A general alarm of a device (0: the server's own); from_active_list: an entry of the
    // active-alarm list, which "ignore_alarm_general" hides even without a table.
    bool CheckGeneralAlarmRights(uint32_t device, bool from_active_list) const;
    // An entry of the site's alarm-action table by its kind: a device alarm (0) by its device,
    // alarm id and parameter; a variable, database or log condition (1-3) by the variable or
    // table it watches; a general alarm (4) by its device. Null: refused.
    bool CheckEventRights(CSite &site, const vqx_alarm_action_rec_t *entry) const;
    // An entry of the site's active-alarm list by its type: variable, log and database alarms
    // (1, 3, 5) by what they watch, a device alarm (2) by its device, alarm id and parameter, a
    // general alarm (4) hidden by "ignore_alarm_general" even without a table.
    bool CheckActiveAlarmRights(CSite &site, const vqx_alarm_active_rec_t &entry) const;
    // A database table by type and name ("<site>/<device>/<rest>"); a variable's table (type
    // 15, or a name "<site>/user/...") by CheckVariableRights of that variable (config and
    // index as there).
    bool CheckTableRights(CSite &site, int type, const char *name,
                          const cfg_node_t *config = nullptr,
                          const CAlarmActionIndex *index = nullptr) const;
    // A variable of the site's table by its kind: a device's input (0) by that device and the
    // input its name maps to; the site's own (1, 5) allowed; a computed one (2) by
    // CheckFormulaRights; an alarm action's (3) by its action's condition in index (null: no
    // index, allowed); any other by the device its name begins with ("<device>/...").
    bool CheckVariableRights(CSite &site, const cfg_node_t *config, const CAlarmActionIndex *index,
                             const rights_variable_t &variable) const;
    // A computed variable by its definition in config ("user_var" of that name): one that is
    // no formula or reads no variables is allowed; otherwise one variable it reads must be
    // (by name without allow_plain, or as a variable of the site's table that is not itself
    // computed). config null: no definition, allowed.
    bool CheckFormulaRights(CSite &site, const cfg_node_t *config, const CAlarmActionIndex *index,
                            const rights_variable_t &variable) const;

    // A report sheet of config ("sheet" sections): ids up to 0xFFFF name a device, which must
    // be visible; every variable of the sheet and of its graphs names a table that must be in
    // the site's table catalogue and allowed by CheckTableRights. No such sheet: allowed.
    bool CheckSheetRights(CSite &site, const cfg_node_t *config, uint32_t sheet) const;

    // The variable of that name in the site's table (false: none); the checks above ask it.
    // Null: the site's own table (its variables' kinds and owners as the server sends them).
    std::function<bool(CSite &site, const char *name, rights_variable_t *out)> find_variable;
    // Tests: only a variable's kind (-1 when unknown), used when find_variable is null.
    std::function<int(CSite &site, const char *name)> variable_type;
    // Whether the site's table catalogue holds a table (null: the site's cache catalogue).
    std::function<bool(CSite &site, int type, const char *name)> table_exists;

private:
    bool Variable(CSite &site, const char *name, rights_variable_t *out) const;

    bool has_table_ = false;
    bool ignore_alarm_general_ = false;
    std::set<std::tuple<uint32_t, uint32_t, uint8_t>> table_;
};
