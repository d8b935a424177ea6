// The rights table of the logged-in user and the checks over it.
#include "alarmcond/site_rights.h"

#include <cstring>
#include <new>
#include <vector>
#include <string>

#include "alarmcond/alarm_action_index.h"
#include "client/site_tables.h"
#include "common/sys/sync.h"
#include "device/device_factory.h"
#include "site/site.h"

namespace {

// Names are compared and cut at 80 characters, as the variables table keeps them.
constexpr size_t kRightsNameMax = 80;

// Variable types that are the site's own (not of a device).
bool rights_site_variable(int type) { return type == 1 || type == 5; }

// Counts bytes of the string: a name of 100 bytes keeps its first 80, and one of exactly 80 is
// unchanged. The name must not be null, which the callers check.
std::string rights_cut(const char *name)
{
    std::string s(name);
    if (s.size() > kRightsNameMax)
        s.resize(kRightsNameMax);
    return s;
}

} // namespace

// Works in two passes: the login gives the user's id, and the id selects the "dev_rights" entries.
// Nothing but numbers and one flag is kept, so the table does not depend on the tree once the
// configuration lock is released. A user who is not found, has no id or has no usable entry ends
// with success and no table, which the checks read as no limits.
bool CSiteRights::Build(const cfg_node_t *config, const std::string &login)
{
    Free();
    // Free leaves this flag alone, so it is reset here. Otherwise a login that matches no user
    // would keep the flag of the user before.
    ignore_alarm_general_ = false;
    if (login.empty())
        return true;
    if (config == nullptr)
        return false;
    const char *user_id = nullptr;
    cfg_iter_t it;
    cfg_children_begin(config, "user", &it);
    while (void *item = cfg_iter_next_item(&it)) {
        const auto *user = static_cast<const cfg_node_t *>(item);
        const char *l = cfg_get_value(config, user, "login");
        if (l != nullptr && login == l) {
            user_id = cfg_get_value(config, user, "id");
            ignore_alarm_general_ = cfg_get_int(config, user, "ignore_alarm_general", 0) != 0;
            break;
        }
    }
    if (user_id == nullptr)
        return true;
    try {
        cfg_children_begin(config, "dev_rights", &it);
        while (void *item = cfg_iter_next_item(&it)) {
            const auto *entry = static_cast<const cfg_node_t *>(item);
            const char *u = cfg_get_value(config, entry, "user");
            if (u == nullptr || std::strcmp(u, user_id) != 0)
                continue;
            const int device = cfg_get_int(config, entry, "device", 0);
            // Device 0 stands for "no device" in CheckDeviceRights, so an entry without a positive
            // device number grants nothing and does not create a table.
            if (device <= 0)
                continue;
            const auto input = static_cast<uint32_t>(cfg_get_int(config, entry, "input", 0));
            const auto kind = static_cast<uint8_t>(cfg_get_int(config, entry, "type", 0));
            // One entry gives two keys. With device 7, input 3 and type t the table gets {7, 3, t}
            // and {7, 0, RIGHTS_KIND_VISIBLE}, so a right to a single input is enough for the
            // device itself to be seen.
            table_.emplace(static_cast<uint32_t>(device), input, kind);
            table_.emplace(static_cast<uint32_t>(device), 0u, RIGHTS_KIND_VISIBLE);
            has_table_ = true;
        }
    } catch (const std::bad_alloc &) {
        // A half-filled table would refuse devices that the user has rights to, so it is dropped
        // as a whole.
        Free();
        return false;
    }
    return true;
}

void CSiteRights::Free()
{
    table_.clear();
    has_table_ = false;
}

// Looks for the exact triple. A right to the whole device is not widened to its inputs here: with
// {7, 0, RIGHTS_KIND_DEVICE} alone, asking for input 3 of device 7 fails. The alarm and variable
// checks below test the whole-device key first for that reason.
bool CSiteRights::CheckDeviceRights(uint32_t device, uint32_t input, uint8_t kind, bool bypass) const
{
    if (!has_table_ || bypass || device == 0)
        return true;
    return table_.count({device, input, kind}) != 0;
}

// A right to the whole device settles the matter without the device object. Otherwise the object
// translates the alarm and its parameter into an input: if they map to input 4 of device 7, {7, 4,
// RIGHTS_KIND_INPUT} must be in the table. An unknown device or an alarm that maps to no input is
// refused.
bool CSiteRights::CheckDeviceAlarmRights(CSite &site, uint32_t device, int alarm_id,
                                         uint32_t param) const
{
    if (!has_table_ || table_.count({device, 0u, RIGHTS_KIND_DEVICE}) != 0)
        return true;
    CDeviceGeneric *object = FindDevice(site, static_cast<int>(device), false);
    int input = 0;
    if (object == nullptr || !object->MapAlarmParam(alarm_id, static_cast<int>(param), &input))
        return false;
    return table_.count({device, static_cast<uint32_t>(input), RIGHTS_KIND_INPUT}) != 0;
}

// The same two steps as for an alarm, with the input found from the variable's name. As the
// whole-device key is tested first, a null name is refused just for users who lack that key.
bool CSiteRights::CheckDeviceVariableRights(CSite &site, uint32_t device, const char *variable) const
{
    if (!has_table_ || table_.count({device, 0u, RIGHTS_KIND_DEVICE}) != 0)
        return true;
    CDeviceGeneric *object = FindDevice(site, static_cast<int>(device), false);
    int input = 0;
    if (object == nullptr || variable == nullptr || !object->FindAlarmParamCached(variable, &input))
        return false;
    return table_.count({device, static_cast<uint32_t>(input), RIGHTS_KIND_INPUT}) != 0;
}

// Turns the device name into its number and passes the full variable name on. A name that matches
// no device is refused, since no right can be tied to it.
bool CSiteRights::CheckNamedDeviceRights(CSite &site, const char *device_name,
                                         const char *variable) const
{
    if (!has_table_)
        return true;
    CDeviceGeneric *object = FindDeviceByName(site, device_name);
    if (object == nullptr)
        return false;
    return CheckDeviceVariableRights(site, static_cast<uint32_t>(object->GetId()), variable);
}

// An empty name and the site's own variables (kinds 1 and 5) pass, even if the name has a slash.
// Otherwise the part before the first slash is the device: "meter/temp" is checked as variable
// "meter/temp" of device "meter". A name without a slash gets allow_plain, which the alarm checks
// set to true and the formula check to false, so that the formula check goes on to look at the
// variable's kind.
bool CSiteRights::CheckVariableNameRights(CSite &site, const char *name, bool allow_plain) const
{
    if (!has_table_ || name == nullptr || *name == '\0')
        return true;
    rights_variable_t known;
    if (Variable(site, name, &known) && rights_site_variable(known.kind))
        return true;
    const std::string cut = rights_cut(name);
    const size_t slash = cut.find('/');
    if (slash == std::string::npos)
        return allow_plain;
    return CheckNamedDeviceRights(site, cut.substr(0, slash).c_str(), cut.c_str());
}

// The type held in the condition decides which name or device is checked. An action that is not in
// the index passes, and so does a condition of a type not tested here, because neither names a
// device to check.
bool CSiteRights::CheckAlarmActionRights(CSite &site, const CAlarmActionIndex &index,
                                         uint32_t action) const
{
    if (!has_table_)
        return true;
    const alarm_action_entry_t *entry = index.Find(action);
    if (entry == nullptr)
        return true;
    if (const auto *v = std::get_if<CAlarmEventVar>(&entry->condition))
        return CheckVariableNameRights(site, v->var_name.toUtf8().constData(), true);
    if (const auto *d = std::get_if<CAlarmEventDevice>(&entry->condition))
        return CheckDeviceAlarmRights(site, static_cast<uint32_t>(d->dev_id), d->dev_alarm_id,
                                      d->dev_alarm_id_param);
    if (const auto *db = std::get_if<CAlarmEventDB>(&entry->condition))
        return CheckVariableNameRights(site, db->db_name.toUtf8().constData(), true);
    if (const auto *l = std::get_if<CAlarmEventLog>(&entry->condition))
        return CheckVariableNameRights(site, l->log_name.toUtf8().constData(), true);
    return true;
}

// The user's flag acts differently on the two paths. With the flag set and no table, the active
// list hides a general alarm while the event path shows it; with a table both hide it. That is why
// the flag is tested on either side of the table test. Without the flag, device 0 passes and
// another device must be visible.
bool CSiteRights::CheckGeneralAlarmRights(uint32_t device, bool from_active_list) const
{
    if (from_active_list && ignore_alarm_general_)
        return false;
    if (!has_table_)
        return true;
    if (!from_active_list && ignore_alarm_general_)
        return false;
    return device == 0 || CheckDeviceRights(device, 0, RIGHTS_KIND_VISIBLE);
}

namespace {

// A text field of a record, up to its terminator or its end.
template <size_t N> std::string rights_field(const char (&text)[N])
{
    // strnlen stops at N, so a field filled to its last byte without a terminator is read whole
    // and not past its end.
    return std::string(text, strnlen(text, N));
}

} // namespace

// A null entry is refused even when there is no table. The numbers in kind are not those of the
// active alarm's type: 2 is a named variable here and a device there.
bool CSiteRights::CheckEventRights(CSite &site, const vqx_alarm_action_rec_t *entry) const
{
    if (entry == nullptr)
        return false;
    if (!has_table_)
        return true;
    switch (entry->kind) {
    case 0:
        return CheckDeviceAlarmRights(site, entry->device, entry->event, entry->parameter);
    case 1:
    case 2:
    case 3:
        return CheckVariableNameRights(site, rights_field(entry->source).c_str(), true);
    case 4:
        return CheckGeneralAlarmRights(entry->device, false);
    default:
        return true;
    }
}

// There is no table test in front, because type 4 can be refused without a table; the checks for
// the other types test for it themselves.
bool CSiteRights::CheckActiveAlarmRights(CSite &site, const vqx_alarm_active_rec_t &entry) const
{
    switch (entry.type) {
    case 1:
    case 3:
    case 5:
        return CheckVariableNameRights(site, rights_field(entry.source).c_str(), true);
    case 2:
        return CheckDeviceAlarmRights(site, entry.device, entry.event, entry.parameter);
    case 4:
        return CheckGeneralAlarmRights(entry.device, true);
    default:
        return true;
    }
}

// Clears the result, then asks the first source present: the find_variable hook, the variable_type
// hook, or the site's own variables. The second hook gives just a kind, where a negative one means
// unknown, so owner keeps its initial value. On false the record may already hold the name and
// must not be used.
bool CSiteRights::Variable(CSite &site, const char *name, rights_variable_t *out) const
{
    *out = rights_variable_t{};
    if (name == nullptr)
        return false;
    if (find_variable)
        return find_variable(site, name, out);
    out->name = name;
    if (variable_type) {
        out->kind = variable_type(site, name);
        return out->kind >= 0;
    }
    vqxc_vars_t *vars = site.GetVariables();
    if (vars == nullptr)
        return false;
    // The entry belongs to the shared table, so its kind and owner are copied out while the mutex
    // is held.
    sys::mutex_guard hold(&vars->mutex);
    const vqxc::var_entry *v = vqxc_vars_find(vars, name);
    if (v == nullptr)
        return false;
    out->kind = v->kind();
    out->owner = v->owner();
    return true;
}

// Kind decides how owner is read: a device number for 0, an alarm action for 3. Kinds 1 and 5 are
// the site's own and pass, and a formula (2) is judged by what it reads. Any other kind falls back
// on the device name before the slash and passes when there is none.
bool CSiteRights::CheckVariableRights(CSite &site, const cfg_node_t *config,
                                      const CAlarmActionIndex *index,
                                      const rights_variable_t &variable) const
{
    if (!has_table_)
        return true;
    switch (variable.kind) {
    case 0:
        return CheckDeviceVariableRights(site, variable.owner, variable.name.c_str());
    case 1:
    case 5:
        return true;
    case 2:
        return CheckFormulaRights(site, config, index, variable);
    case 3:
        return index == nullptr || CheckAlarmActionRights(site, *index, variable.owner);
    default: {
        const size_t slash = variable.name.find('/');
        if (slash == std::string::npos)
            return true;
        return CheckNamedDeviceRights(site, variable.name.substr(0, slash).c_str(),
                                      variable.name.c_str());
    }
    }
}

// A formula is allowed as soon as one of the variables it reads is allowed, and refused when none
// is. Without a configuration or a definition, or when nothing is read, there is nothing to judge
// by and it passes.
bool CSiteRights::CheckFormulaRights(CSite &site, const cfg_node_t *config,
                                     const CAlarmActionIndex *index,
                                     const rights_variable_t &variable) const
{
    if (!has_table_ || config == nullptr)
        return true;
    // The definition of that name: "user_var/<entry>" with its "type" (2: a formula) and the
    // variables it reads, "user_var<entry>/<n>" "function_var" = "<symbol>:<variable>".
    const cfg_node_t *definition = nullptr;
    cfg_iter_t it;
    cfg_children_begin(config, "user_var", &it);
    while (void *item = cfg_iter_next_item(&it)) {
        const auto *node = static_cast<const cfg_node_t *>(item);
        const char *n = cfg_get_value(config, node, "name");
        if (n != nullptr && variable.name == n) {
            definition = node;
            break;
        }
    }
    // A missing type reads as 255, which is not 2, so an entry without one is treated as no
    // formula.
    if (definition == nullptr || cfg_get_int(config, definition, "type", 255) != 2)
        return true;
    std::vector<std::string> reads;
    // For an entry named "5" the list of reads is the section "user_var5", with no slash before
    // the number.
    const std::string section = std::string("user_var") + definition->name;
    cfg_children_begin(config, section.c_str(), &it);
    while (void *item = cfg_iter_next_item(&it)) {
        const char *pair =
            cfg_get_value(config, static_cast<const cfg_node_t *>(item), "function_var");
        const char *colon = pair != nullptr ? std::strchr(pair, ':') : nullptr;
        // Cuts at the first colon and needs text on both sides: "x:meter/temp" gives "meter/temp",
        // while ":meter" and "x:" are skipped.
        if (colon != nullptr && colon > pair && colon[1] != '\0')
            reads.emplace_back(colon + 1);
    }
    if (reads.empty())
        return true;
    for (const std::string &name : reads) {
        if (CheckVariableNameRights(site, name.c_str(), false))
            return true;
        rights_variable_t read;
        // Reached when the name alone did not allow the read, for example a name without a slash.
        // A read that is itself a formula (kind 2) is passed over, so formulas that read each
        // other cannot cause endless recursion.
        if (Variable(site, name.c_str(), &read) && read.kind != 2 &&
            CheckVariableRights(site, config, index, read))
            return true;
    }
    return false;
}

// The part up to the first slash is dropped and the rest is the variable: "log/meter/temp" gives
// "meter/temp" and the device "meter". Types 23 and 26 may name just a device, so "log/meter"
// gives "meter" as both. A name without any slash is used whole for type 26 and passes for the
// others.
bool CSiteRights::CheckTableRights(CSite &site, int type, const char *name,
                                   const cfg_node_t *config, const CAlarmActionIndex *index) const
{
    if (!has_table_ || name == nullptr)
        return true;
    if (type != RIGHTS_TABLE_MEASUREMENTS && type != RIGHTS_TABLE_VARIABLE &&
        type != RIGHTS_TABLE_TYPE_17 && type != RIGHTS_TABLE_TYPE_23 && type != RIGHTS_TABLE_TYPE_26)
        return true;
    const char *first = std::strchr(name, '/');
    std::string variable;
    if (first != nullptr)
        variable = rights_cut(first + 1);
    else if (type == RIGHTS_TABLE_TYPE_26)
        variable = rights_cut(name);
    else
        return true;
    const size_t slash = variable.find('/');
    std::string device;
    if (slash != std::string::npos)
        device = variable.substr(0, slash);
    else if (type == RIGHTS_TABLE_TYPE_23 || type == RIGHTS_TABLE_TYPE_26)
        device = variable;
    // These tables belong to a variable and not to a device, so the variable's kind is needed. One
    // that cannot be found is refused.
    if (type == RIGHTS_TABLE_VARIABLE || device == "user") {
        rights_variable_t known;
        if (!Variable(site, variable.c_str(), &known))
            return false;
        return CheckVariableRights(site, config, index, known);
    }
    return CheckNamedDeviceRights(site, device.c_str(), variable.c_str());
}

bool CSiteRights::CheckSheetRights(CSite &site, const cfg_node_t *config, uint32_t sheet) const
{
    if (!has_table_)
        return true;
    // Numbers up to 0xFFFF are device numbers as well, so such a sheet also needs the device to be
    // visible. Higher numbers skip this test and depend on the sheet's tables alone.
    if (sheet <= 0xFFFF && !CheckDeviceRights(sheet, 0, RIGHTS_KIND_VISIBLE))
        return false;
    if (config == nullptr)
        return true;
    // A missing or non-numeric "id" is no device's and no sheet asked for here.
    constexpr unsigned kNoSheetId = 0x10000;
    cfg_iter_t it;
    cfg_children_begin(config, "sheet", &it);
    const cfg_node_t *found = nullptr;
    while (void *item = cfg_iter_next_item(&it)) {
        const auto *node = static_cast<const cfg_node_t *>(item);
        if (cfg_get_uint(config, node, "id", kNoSheetId) == sheet) {
            found = node;
            break;
        }
    }
    if (found == nullptr)
        return true;
    // An entry without a name passes, since it shows no table. A named table must exist as well as
    // be allowed, and an entry without a type counts as measurements.
    auto allowed = [&](const cfg_node_t *entry, const char *name_key, const char *type_key) {
        const char *name = cfg_get_value(config, entry, name_key);
        if (name == nullptr)
            return true;
        const int type = cfg_get_int(config, entry, type_key, RIGHTS_TABLE_MEASUREMENTS);
        const bool exists = table_exists ? table_exists(site, type, name)
                                         : site.LogData().HasCatalogueTable(type, name);
        return exists && CheckTableRights(site, type, name, config);
    };
    // (A null node would walk the root: each list is looked up first.)
    cfg_iter_t vars;
    // One refused table, in this list or in a graph, refuses the whole sheet. This is stricter
    // than for a formula, where one allowed variable is enough.
    const cfg_node_t *var_list = cfg_find_node(config, found, "var");
    if (var_list != nullptr && cfg_node_children_begin(config, var_list, &vars)) {
        while (void *item = cfg_iter_next_item(&vars))
            if (!allowed(static_cast<const cfg_node_t *>(item), "var_name", "var_type"))
                return false;
    }
    cfg_iter_t graphs;
    const cfg_node_t *graph_list = cfg_find_node(config, found, "graph");
    if (graph_list != nullptr && cfg_node_children_begin(config, graph_list, &graphs)) {
        while (void *graph = cfg_iter_next_item(&graphs)) {
            cfg_iter_t gvars;
            const cfg_node_t *list =
                cfg_find_node(config, static_cast<const cfg_node_t *>(graph), "graph_var");
            // A graph without a list of variables has nothing to refuse, so the walk goes on with
            // the next graph. The inner list has its own iterator, because the one over the graphs
            // is still in use.
            if (list == nullptr || !cfg_node_children_begin(config, list, &gvars))
                continue;
            while (void *item = cfg_iter_next_item(&gvars))
                if (!allowed(static_cast<const cfg_node_t *>(item), "graph_var_name",
                             "graph_var_type"))
                    return false;
        }
    }
    return true;
}
