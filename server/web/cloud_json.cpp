// The cloud link's documents: triggers, sources, keys in their order, and the store into
// "JSON_DATA" of the export database.
#include "web/cloud.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "alarms/active.h"
#include "alarms/alarm_config.h"
#include "alarms/alarm_manager.h"
#include "base/config.h"
#include "base/status.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "core/services.h"
#include "core/site.h"
#include "core/vars.h"
#include "db/infostr.h"
#include "db/odbc/odbc.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device.h"
#include "devices/device_manager.h"
#include "devices/device_services.h"
#include "web/json_writer.h"
#include "web/odbc_export.h"

namespace {

// Builds the JSON documents that describe the site and stores each one when its trigger fires: a
// pending flag, a changed counter, an elapsed period or a difference from the values last kept. A
// builder collects its data under the lock of the source, releases it and only then stores the
// text. Where a counter is the trigger, its value is read before the data and kept as the mark
// after a successful store, so a failed store is repeated. One step runs the external orders, then
// the builders in a fixed order, then deletes the order rows.
const char *const kCloudTag = "cloud";

// The device types that are hubs of other devices.
const char *const kCloudHubTypes[] = {"ZT416", "ZT420", "ZT424", "ZT426", "ZT428", "ZT432",
                                      "ZT434", "ZT436", "ZT438", "ZT512", "ZT514", "ZT516",
                                      "ZT527", "ZT529", "ZT681", "ZT684", "ZT826", "VQA"};

// Compares the type as the configuration holds it, such as "ZT424"; the form with the hyphen that
// the documents carry would match no entry.
bool cloud_is_hub(const char *type) {
    for (const char *hub : kCloudHubTypes)
        if (std::strcmp(type, hub) == 0) return true;
    return false;
}

bool cloud_open(const vqxs::cloud::thread *c) {
    return c->odbc != nullptr && c->odbc->open.load() != 0;
}

// An entry set in the sources wins over the open site. The answer is null when there is neither,
// and the builders then send nothing.
vqxs_vars_t *cloud_vars(const vqxs::cloud::thread *c) {
    if (c->sources.vars != nullptr) return c->sources.vars;
    vqxs::site *site = vqxs_get_site();
    return site != nullptr ? vqxs_get_vars(site) : nullptr;
}

vqxs_alarm_active_list_t *cloud_active(const vqxs::cloud::thread *c) {
    if (c->sources.active != nullptr) return c->sources.active;
    vqxs::site *site = vqxs_get_site();
    return site != nullptr ? vqxs_get_active_alarms(site) : nullptr;
}

const std::vector<vqxs_device_t *> *cloud_devices(const vqxs::cloud::thread *c) {
    if (c->sources.devices != nullptr) return c->sources.devices;
    vqxs::device_manager *dm = vqxs_get_device_manager();
    return dm != nullptr ? vqxs_device_manager_devices(dm) : nullptr;
}

// A store that fails sets the export's error flag; the builder itself goes on with 0.
bool cloud_store(vqxs::cloud::thread *c, int32_t type, const std::string &text) {
    // The record only points at the text's characters, so the string has to outlive the write.
    vqxdb_json_data_t rec{text.c_str(), type, static_cast<int32_t>(sys_time_now())};
    int rc = c->sources.store != nullptr
                 ? c->sources.store(c->sources.store_ctx, type, text.c_str())
                 : vqxs_db_write(&c->odbc->database, VQXDB_TYPE_JSON, "JSON_DATA",
                                 static_cast<int>(sizeof rec), &rec, false, false);
    if (rc != 0) {
        sys_log_debug(nullptr, kCloudTag, "store of document %d failed: %d", type, rc);
        c->odbc->error = 1;
        // The answer false lets a builder keep its old mark, which makes the document due again on
        // the next step.
        return false;
    }
    return true;
}

// The variable ids of the names, read under the table's lock (0 for a missing name).
int cloud_var_ids(vqxs_vars_t *vars, std::map<std::string, uint32_t> *ids) {
    int rc = vqxs_var_lock(vars);
    if (rc != 0) return rc;
    // Bound by reference, so the number found is written straight into the caller's map.
    for (auto &[name, id] : *ids) {
        vqxs_var_t *v = vqxs_var_find(vars, name.c_str());
        id = v != nullptr ? v->number : 0;
    }
    return vqxs_var_unlock(vars);
}

} // namespace

// ---- the thread ------------------------------------------------------------------------------

namespace vqxs::cloud {

thread::thread(vqxs_odbc_t *export_object) : odbc(export_object) {}

thread::~thread() {
    try {
        // The thread is stopped while the members its step uses still exist; they are destroyed
        // after this body. An exception leaving a destructor would end the process, so it is
        // turned into a status here.
        stop();
    } catch (...) {
        vqxs_exception_to_status();
    }
}

bool thread::init() {
    sys_thread_set_name("vqxs::cloud");
    return true;
}

uint64_t thread::step(int64_t) {
    // The step's code is dropped and the period returned either way, so a failed pass is simply
    // followed by the next one.
    vqxs_cloud_step(this);
    return static_cast<uint64_t>(period);
}

} // namespace vqxs::cloud

void vqxs_cloud_reset(vqxs::cloud::thread *c) {
    c->active_alarm_mark = 0;
    c->alias_mark = 0;
    // With 0 here the current-data document is due at once, as any present time lies past 0 plus
    // the period.
    c->data_time = 0;
    c->variables_mark = 0;
    c->alarm_def_mark = 0;
    c->alarm_def_vars_mark = 0;
    c->devices_pending = 1;
    c->server_tick = 0;
    c->status_tick = 0;
    // The flag is needed beside the tick: 5 seconds into the monotonic clock, 5 - 0 would still be
    // under the 10-second wait, although nothing has been looked at yet.
    c->server_checked = false;
    c->server_sent = false;
    c->status_checked = false;
    c->status.clear();
    c->server_version.clear();
    c->server_name.clear();
    c->server_system.clear();
    c->server_step = 0;
}

std::string vqxs_cloud_type_text(const char *type) {
    if (type == nullptr) return "";
    // The tests run left to right and stop at the first mismatch, so a type shorter than three
    // characters is not read past its terminator. "ZT424" becomes "ZT-424", while "VQA" stays as
    // it is.
    if (type[0] == 'Z' && type[1] == 'T' && type[2] >= '0' && type[2] <= '9')
        return std::string("ZT-") + (type + 2);
    return type;
}

int vqxs_cloud_remove_json(vqxs::cloud::thread *c) {
    vqxdb_json_data_t rec{nullptr, 255, 0};
    int rc = c->sources.store != nullptr
                 ? c->sources.store(c->sources.store_ctx, 255, nullptr)
                 : vqxdb_delete_record(&c->odbc->database, VQXDB_TYPE_JSON, "JSON_DATA", &rec);
    if (rc != 0) vqxs_log(SYS_LOG_WARNING, "ODBC: error while removing json: %u", 255u);
    // The export's error flag is left to the caller, unlike in cloud_store.
    return rc;
}

// ---- devices ---------------------------------------------------------------------------------

int vqxs_cloud_json_devices(vqxs::cloud::thread *c) {
    // The flag is set by a reset and cleared only once the new document is stored.
    if (!cloud_open(c) || !c->devices_pending) return 0;
    int rc = vqxs_cloud_remove_json(c);
    if (rc != 0) {
        c->odbc->error = 1;
        // The code ends the step's round of builders, so no other document is stored while old
        // ones may remain. The pending flag stays set and the removal is tried again.
        return rc;
    }
    std::string text;
    json_begin_array(text);
    if (c->odbc->config != nullptr) {
        // The hold ends with this block, so the configuration is free again before the database is
        // written.
        vqxs::config_hold hold(c->odbc->config);
        const cfg_node_t *tree = hold.tree();
        cfg_iter_t it;
        if (cfg_children_begin(tree, "device", &it)) {
            while (auto *d = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
                const char *type = cfg_get_value(tree, d, "type");
                const char *name = cfg_get_value(tree, d, "name");
                const char *path = cfg_get_value(tree, d, "path");
                // An entry lacking its type, name or path is left out of the document as a whole.
                if (type == nullptr || name == nullptr || path == nullptr) continue;
                json_begin_object(text);
                json_add_string(text, "type", vqxs_cloud_type_text(type));
                json_add_int(text, "id", cfg_get_int(tree, d, "id", 0));
                json_add_string(text, "name", name);
                json_add_string(text, "path", path);
                // Takes the raw type, not the rewritten text above, because the hub table is
                // spelled that way.
                json_add_bool(text, "hub", cloud_is_hub(type));
                json_end_object(text);
            }
        }
    }
    json_end_array(text);
    if (cloud_store(c, VQXS_CLOUD_DOC_DEVICES, text)) c->devices_pending = 0;
    return 0;
}

// ---- device status ---------------------------------------------------------------------------

void vqxs_cloud_device_status_update(const vqxs_device_t *device, vqxs_cloud_device_status_t *e,
                                     bool *changed) {
    vqxs_cloud_device_status_t now{device->id, static_cast<uint8_t>(device->firmware_ok ? 1 : 0),
                                   static_cast<uint8_t>(device->status == 0 ? 1 : 0),
                                   vqxs_device_serial(device)};
    // The flag is only ever set here, not cleared, so a caller can pass the same one for a whole
    // row of devices.
    if (now.id != e->id || now.firmware != e->firmware || now.connected != e->connected ||
        now.serial != e->serial)
        *changed = true;
    *e = now;
}

int vqxs_cloud_json_device_status(vqxs::cloud::thread *c) {
    if (!cloud_open(c)) return 0;
    const uint64_t now = sys_tick_sec();
    if (c->status_checked && now - c->status_tick < VQXS_CLOUD_CHECK_SEC) return 0;
    c->status_checked = true;
    c->status_tick = now;
    const std::vector<vqxs_device_t *> *devices = cloud_devices(c);
    const size_t count = devices != nullptr ? devices->size() : 0;
    bool changed = false;
    if (count != c->status.size()) {
        // Another number of devices makes the document due by itself; the empty entries are filled
        // by the loop below.
        c->status.assign(count, vqxs_cloud_device_status_t{});
        changed = true;
    }
    // Devices are compared by their place in the list. One that takes another's place shows up
    // through its different id, even when the count is unchanged.
    for (size_t i = 0; i < count; i++)
        vqxs_cloud_device_status_update((*devices)[i], &c->status[i], &changed);
    if (!changed) return 0;
    std::string text;
    json_begin_array(text);
    // The document lists all devices from the entries just refreshed, even when only one of them
    // differed.
    for (const vqxs_cloud_device_status_t &e : c->status) {
        json_begin_object(text);
        json_add_int(text, "id", static_cast<int32_t>(e.id));
        json_add_bool(text, "firm", e.firmware != 0);
        json_add_bool(text, "conn", e.connected != 0);
        if (e.serial != -1) json_add_int(text, "sn", e.serial);
        json_end_object(text);
    }
    json_end_array(text);
    cloud_store(c, VQXS_CLOUD_DOC_DEVICE_STATUS, text);
    return 0;
}

// ---- variables, current data, aliases --------------------------------------------------------

int vqxs_cloud_json_variables(vqxs::cloud::thread *c) {
    if (!cloud_open(c)) return 0;
    vqxs_vars_t *vars = cloud_vars(c);
    if (vars == nullptr) return 0;
    // Read before the lock is taken. A change counted while the document is being built then
    // differs from this value, and the next step sends the document again; a counter read
    // afterwards could hide it.
    const uint32_t counter = vars->change_counter;
    if (counter == c->variables_mark) return 0;
    int rc = vqxs_var_lock(vars);
    if (rc != 0) return rc;
    std::string text;
    json_begin_array(text);
    for (auto &[key, vp] : vars->vars) {
        const vqxs_var_t *v = vp.get();
        if (!vqxs_odbc_var_enabled(c->odbc, v->name.c_str(), false)) continue;
        json_begin_object(text);
        json_add_int(text, "id", static_cast<int32_t>(v->number));
        json_add_string(text, "name", v->name);
        json_add_string(text, "nm_l", v->description);
        json_add_int(text, "g_id", v->group_type);
        json_add_int(text, "type", v->kind);
        vqxdb_info_t info;
        // The info structure is looked at only after a successful parse. A variable without a
        // usable unit gets no "unit" key.
        if (vqxdb_info_parse(&info, v->info.c_str()) == 0 && info.unit[0] != '\0')
            json_add_string(text, "unit", info.unit);
        const vqxs_var_device_input_t *in = v->device_input;
        // The number written is the input's sequence, which is also the "id" of that input in the
        // aliases document. Both documents leave out inputs with index -1 or -2, so the reference
        // has a counterpart there.
        if (in != nullptr && in->index != -1 && in->index != -2)
            json_add_int(text, "i_id", static_cast<int32_t>(in->sequence));
        // Several aliases may name the same variable; the first one in the list is taken.
        for (const vqxs_var_alias_t &a : vars->aliases)
            if (a.name == v->name) {
                json_add_string(text, "nm_a", a.alias);
                break;
            }
        if (v->kind == VQXS_VAR_KIND_DEVICE || v->kind == VQXS_VAR_KIND_ALARM)
            json_add_int(text, "p_id", static_cast<int32_t>(v->owner));
        json_end_object(text);
    }
    json_end_array(text);
    // Released before the store, so a slow database does not keep others from the variables. If
    // the release fails, nothing is stored and the mark stays.
    rc = vqxs_var_unlock(vars);
    if (rc != 0) return rc;
    if (cloud_store(c, VQXS_CLOUD_DOC_VARIABLES, text)) c->variables_mark = counter;
    return 0;
}

int vqxs_cloud_json_data(vqxs::cloud::thread *c) {
    if (!cloud_open(c)) return 0;
    const uint32_t now = sys_time_now();
    uint32_t period = c->odbc->current_interval;
    // An interval of 3 seconds is raised to 10, one of 60 stays.
    if (period < VQXS_CLOUD_CHECK_SEC) period = VQXS_CLOUD_CHECK_SEC;
    // This document follows the clock, not a change counter. With the last one at 1000 and a
    // period of 60, the next is due from 1060; the 64-bit sum cannot wrap.
    if (uint64_t(now) < uint64_t(c->data_time) + period) return 0;
    vqxs_vars_t *vars = cloud_vars(c);
    if (vars == nullptr) return 0;
    int rc = vqxs_var_lock(vars);
    if (rc != 0) return rc;
    std::string text;
    json_begin_array(text);
    for (auto &[key, vp] : vars->vars) {
        const vqxs_var_t *v = vp.get();
        if (!vqxs_odbc_var_enabled(c->odbc, v->name.c_str(), false)) continue;
        json_begin_object(text);
        json_add_int(text, "id", static_cast<int32_t>(v->number));
        vqxdb_info_t info;
        // The order matters: the value check needs the parsed info, and the parse is reached only
        // for a valid variable. A variable that fails here still appears, with "ok" false and no
        // "v".
        bool ok = v->valid && vqxdb_info_parse(&info, v->info.c_str()) == 0 &&
                  vqxdb_value_is_valid(v->value, &info);
        if (ok) {
            char value[64];
            // A format beginning with T is sent as the plain unsigned number in the value's first
            // four bytes, little-endian, instead of formatted text.
            if (info.format[0] == 'T')
                std::snprintf(value, sizeof value, "%lu",
                              static_cast<unsigned long>(vqx::get_le32(v->value)));
            else
                vqxdb_value_format(v->value, &info, value, sizeof value, '.', 0, 0);
            json_add_string(text, "v", value);
        }
        json_add_bool(text, "ok", ok);
        json_end_object(text);
    }
    json_end_array(text);
    rc = vqxs_var_unlock(vars);
    if (rc != 0) return rc;
    // The time from the start of the build is kept, so building and storing do not stretch the
    // period. After a failed store the document stays due.
    if (cloud_store(c, VQXS_CLOUD_DOC_DATA, text)) c->data_time = now;
    return 0;
}

int vqxs_cloud_json_var_aliases(vqxs::cloud::thread *c) {
    if (!cloud_open(c)) return 0;
    vqxs_vars_t *vars = cloud_vars(c);
    if (vars == nullptr) return 0;
    const uint32_t counter = vars->last_sequence;
    if (counter == c->alias_mark) return 0;
    int rc = vqxs_var_lock(vars);
    if (rc != 0) return rc;
    // The serial numbers come from the devices that own the inputs.
    std::map<uint32_t, int32_t> serials;
    // Keyed by device id, so that each input below finds its serial number through its owner
    // without another walk over the devices.
    if (const std::vector<vqxs_device_t *> *devices = cloud_devices(c))
        for (const vqxs_device_t *d : *devices)
            serials[d->id] = vqxs_device_serial(d);
    std::string text;
    json_begin_array(text);
    for (const auto &[seq, in] : vars->device_inputs) {
        if (in->index == -1 || in->index == -2) continue;
        json_begin_object(text);
        json_add_int(text, "id", static_cast<int32_t>(in->sequence));
        json_add_int(text, "d_id", static_cast<int32_t>(in->owner));
        // The cast keeps the number within 0 to 65535; an index of -3 would be written as 65533.
        json_add_int(text, "no", static_cast<uint16_t>(in->index));
        json_add_string(text, "name", in->title);
        auto sn = serials.find(in->owner);
        // The key is left out when the owner is not in the device list or its type has no serial
        // number.
        if (sn != serials.end() && sn->second != -1) json_add_int(text, "sn", sn->second);
        if (!in->type.empty())
            json_add_string(text, "type", vqxs_cloud_type_text(in->type.c_str()));
        json_end_object(text);
    }
    json_end_array(text);
    rc = vqxs_var_unlock(vars);
    if (rc != 0) return rc;
    if (cloud_store(c, VQXS_CLOUD_DOC_ALIASES, text)) c->alias_mark = counter;
    return 0;
}

// ---- variable alarm definitions -------------------------------------------------------------

int vqxs_cloud_json_var_alarms(vqxs::cloud::thread *c) {
    if (!cloud_open(c) || c->alarm_manager == nullptr) return 0;
    vqxs::alarm_manager *m = c->alarm_manager;
    vqxs_vars_t *vars = cloud_vars(c);
    const uint32_t alarm_counter = m->changes;
    const uint32_t vars_counter = vars != nullptr ? vars->change_counter : 0;
    // Both counters count, because the document also carries variable ids: a change in the
    // variables table can alter them while the alarm definitions stay the same.
    if (alarm_counter == c->alarm_def_mark && vars_counter == c->alarm_def_vars_mark) return 0;
    // The names first, their variable ids under the table's own lock, then the document: the
    // manager's and the table's locks are never held together.
    std::map<std::string, uint32_t> ids;
    int rc = vqxs_alarm_manager_lock(m);
    if (rc != 0) return rc;
    // The map holds each name once, however many definitions share it, and starts it at 0 for not
    // found.
    for (const vqxs_alarm_action_t &a : m->actions[VQXS_ALARM_SOURCE_VARIABLE]) {
        ids[a.var_name] = 0;
        ids[a.alarm_var] = 0;
    }
    vqxs_alarm_manager_unlock(m);
    if (vars != nullptr && !ids.empty()) {
        rc = cloud_var_ids(vars, &ids);
        if (rc != 0) return rc;
    }
    static const char *const conditions[] = {"?", "<", "<=", ">=", ">"};
    std::string text;
    json_begin_array(text);
    // The definitions are walked a second time under a fresh lock and may have changed since the
    // names were collected.
    rc = vqxs_alarm_manager_lock(m);
    if (rc != 0) return rc;
    for (const vqxs_alarm_action_t &a : m->actions[VQXS_ALARM_SOURCE_VARIABLE]) {
        json_begin_object(text);
        json_add_int(text, "id", static_cast<int32_t>(a.id));
        json_add_string(text, "name", a.name);
        json_add_double(text, "value", a.threshold);
        // Only 1 to 4 have a sign of their own: 3 gives ">=", while 7 falls back to "?".
        json_add_string(text, "cond", conditions[a.condition <= 4 ? a.condition : 0]);
        json_add_string(text, "var_name", a.var_name);
        // A name that was not there on the first walk is inserted with 0 by this lookup, so the id
        // is left out instead of being wrong.
        if (uint32_t id = ids[a.var_name]; id != 0)
            json_add_int(text, "var_id", static_cast<int32_t>(id));
        json_add_string(text, "a_var_name", a.alarm_var);
        if (uint32_t id = ids[a.alarm_var]; id != 0)
            json_add_int(text, "a_var_id", static_cast<int32_t>(id));
        json_add_bool(text, "enable", vqxs_alarm_action_is_active(&a));
        json_end_object(text);
    }
    vqxs_alarm_manager_unlock(m);
    json_end_array(text);
    if (cloud_store(c, VQXS_CLOUD_DOC_VAR_ALARMS, text)) {
        // The marks move together; with only one of them updated, the comparison at the top would
        // send the document again.
        c->alarm_def_mark = alarm_counter;
        c->alarm_def_vars_mark = vars_counter;
    }
    return 0;
}

// ---- active alarms ---------------------------------------------------------------------------

int vqxs_cloud_json_active_alarms(vqxs::cloud::thread *c) {
    if (!cloud_open(c)) return 0;
    vqxs_alarm_active_list_t *list = cloud_active(c);
    // Without a list or its entries the mark stays untouched, so the alarms are sent once they
    // exist and the counter differs from it.
    if (list == nullptr || list->entries == nullptr) return 0;
    const uint32_t counter = list->changes;
    if (counter == c->active_alarm_mark) return 0;
    // A copy under the list's lock; the variable ids are read afterwards under the variables
    // table's own lock, so that the two locks are never held together.
    std::vector<vqxs_alarm_active_t> alarms;
    int rc = vqxs_alarm_active_lock(list);
    if (rc != 0) return rc;
    for (const auto &[id, a] : *list->entries)
        alarms.push_back(a);
    rc = vqxs_alarm_active_unlock(list);
    if (rc != 0) return rc;
    std::map<std::string, uint32_t> ids;
    // Only for these three types is the source looked up as a variable name.
    for (const vqxs_alarm_active_t &a : alarms)
        if (a.type == VQXS_ALARM_TYPE_VARIABLE || a.type == VQXS_ALARM_TYPE_DATABASE ||
            a.type == VQXS_ALARM_TYPE_LOG)
            ids[a.source] = 0;
    if (vqxs_vars_t *vars = cloud_vars(c); vars != nullptr && !ids.empty()) {
        rc = cloud_var_ids(vars, &ids);
        if (rc != 0) return rc;
    }
    // Both clocks are read once, so the deadlines of all alarms are converted with the same
    // offset.
    const uint64_t tick = sys_tick_sec();
    const uint32_t wall = sys_time_now();
    std::string text;
    json_begin_array(text);
    for (const vqxs_alarm_active_t &a : alarms) {
        json_begin_object(text);
        json_add_int(text, "id", static_cast<int32_t>(a.id));
        json_add_string(text, "name", a.name);
        json_add_string(text, "d_co", a.comment);
        json_add_string(text, "d_us", a.user);
        char src[128];
        vqxs_alarm_active_source_text(&a, src, sizeof src);
        json_add_string(text, "src", src);
        uint32_t ref = 0;
        const char *ref_key = nullptr;
        if (a.type == VQXS_ALARM_TYPE_DEVICE) {
            ref = a.device;
            // The key depends on the alarm's type: a device's id for device alarms, a variable's
            // id for the others, and none for general ones.
            ref_key = "dev_id";
        } else if (a.type != VQXS_ALARM_TYPE_GENERAL) {
            // For a type whose name was not collected above, the lookup inserts 0 and no reference
            // is written.
            ref = ids[a.source];
            ref_key = "var_id";
        }
        if (ref_key != nullptr && ref != 0) json_add_int(text, ref_key, static_cast<int32_t>(ref));
        char cond[256];
        vqxs_alarm_active_text(&a, cond, sizeof cond);
        json_add_string(text, "cond", cond);
        json_add_int(text, "de_t", a.begin);
        json_add_int(text, "fi_t", a.end);
        // The postponement's deadline is kept on the monotonic clock.
        uint32_t deadline = 0;
        // Moves the deadline to wall-clock time: at wall time 10000 and tick 500, a postponement
        // until tick 800 gives 10300. An alarm that is not postponed keeps 0.
        if (a.postpone_tick != 0)
            deadline =
                static_cast<uint32_t>(int64_t(wall) + int64_t(a.postpone_tick) - int64_t(tick));
        json_add_int(text, "d_t", static_cast<int32_t>(deadline));
        json_add_int(text, "stat", a.state);
        json_add_int(text, "type", a.type);
        json_add_bool(text, "ab", vqxs_alarm_active_is_running(&a));
        if (a.type == VQXS_ALARM_TYPE_GENERAL) json_add_int(text, "g_type", a.event);
        json_end_object(text);
    }
    json_end_array(text);
    if (cloud_store(c, VQXS_CLOUD_DOC_ACTIVE_ALARMS, text)) c->active_alarm_mark = counter;
    return 0;
}

// ---- server ----------------------------------------------------------------------------------

void vqxs_cloud_server_info_update(vqxs::cloud::thread *c, bool *changed) {
    const std::string version = vqxs_get_short_version();
    const std::string name = vqxs_get_site_alias();
    const std::string system = vqxs_get_system_name();
    // The export object is used without a check, so the caller has to know that it exists; the
    // server document's builder tests for an open export first.
    const uint32_t step = c->odbc->current_interval;
    if (version != c->server_version || name != c->server_name || system != c->server_system ||
        step != c->server_step)
        *changed = true;
    c->server_version = version;
    c->server_name = name;
    c->server_system = system;
    c->server_step = step;
}

int vqxs_cloud_json_server(vqxs::cloud::thread *c) {
    if (!cloud_open(c)) return 0;
    const uint64_t now = sys_tick_sec();
    // The flag lets the first look after a reset pass at once; later looks are at least 10 seconds
    // apart, whether or not they sent anything.
    if (c->server_checked && now - c->server_tick < VQXS_CLOUD_CHECK_SEC) return 0;
    c->server_checked = true;
    c->server_tick = now;
    // The first look after a reset sends the document even when the texts match the empty
    // ones the reset left.
    bool changed = !c->server_sent;
    // Can only raise the flag, so a document already due stays due when no text differs.
    vqxs_cloud_server_info_update(c, &changed);
    if (!changed) return 0;
    c->server_sent = true;
    std::string text;
    json_begin_object(text);
    json_add_string(text, "vqx_version", c->server_version);
    json_add_string(text, "vqx_name", c->server_name);
    json_add_string(text, "vqx_os", c->server_system);
    json_add_int(text, "step", static_cast<int32_t>(c->server_step));
    json_end_object(text);
    cloud_store(c, VQXS_CLOUD_DOC_SERVER, text);
    return 0;
}

// ---- one step --------------------------------------------------------------------------------

int vqxs_cloud_step(vqxs::cloud::thread *c) {
    if (!cloud_open(c)) return 0;
    std::vector<vqxdb_external_order_t> processed;
    vqxs_cloud_read_orders(c, &processed);
    using builder = int (*)(vqxs::cloud::thread *);
    // The devices come first for a reason: their builder removes the other documents, and run
    // later it would delete those stored earlier in the same step.
    static const builder builders[] = {
        vqxs_cloud_json_devices,       vqxs_cloud_json_device_status, vqxs_cloud_json_variables,
        vqxs_cloud_json_data,          vqxs_cloud_json_var_aliases,   vqxs_cloud_json_var_alarms,
        vqxs_cloud_json_active_alarms, vqxs_cloud_json_server,
    };
    int rc = 0;
    for (builder b : builders) {
        try {
            rc = b(c);
        } catch (...) {
            // An exception becomes an ordinary code here, so the deletion of the processed orders
            // below is still reached.
            rc = vqxs_exception_to_status();
        }
        // The builders after a failed one wait for the next step, and their triggers stay as they
        // were.
        if (rc != 0) break;
    }
    // Runs after a document error too, because the orders were already handled before the first
    // builder.
    vqxs_cloud_remove_orders(c, processed);
    return rc;
}
