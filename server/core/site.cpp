/*
 * Builds, starts, stops and destroys the parts of one site (users, variables, active alarms,
 * warnings, devices, alarm manager) and ties them together through hooks that carry plain pointers
 * to them. The constructor builds the parts and then publishes them to the services; start loads
 * the devices, opens the alarm manager, starts the variable refresh and sets the devices going
 * last. stop undoes what start got done, guided by one flag per step, and the destructor withdraws
 * the site from the services before it frees anything. The free functions below work on a built
 * site or on the configuration: checks, operators' orders on alarms, disk space and a one-time
 * renaming of database series.
 */
#include "core/site.h"

#include "alarms/alarm_config.h"
#include "alarms/alarm_db.h"

#include <mutex>
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "base/config.h"
#include "core/device_var_ops.h"
#include "core/dde_server.h"
#include "core/server.h"
#include "core/services.h"
#include "base/status.h"
#include "base/watchdog.h"
#include "db/buffered.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "core/commands/cmd_cache.h"
#include "devices/calibration.h"
#include "devices/col_water.h"
#include "devices/db_cache.h"
#include "devices/device_status.h"
#include "devices/time_source.h"
#include "devices/zt622.h"

namespace {

// The free-disk-space check's hooks; set by tests before the engine's threads run.
std::mutex g_site_disk_mutex;
// Read as a copy under g_site_disk_mutex. A NULL member selects the engine's own function
// (sys_disk_free, vqxs_alarm_general_event), so the zeroed record is the normal state.
vqxs_site_disk_hooks_t g_site_disk_hooks{};

// Raises a standing warning of the server category; its status.
int site_warning(vqxs_warnings_t *w, uint8_t state, int16_t kind) {
    return vqxs_warnings_add(w, state, VQXS_WARNING_CAT_SERVER, kind, 0, 0);
}

// The event goes to the server object that is open at the moment of the call and is dropped when
// there is none. The unnamed first parameter is the hook's context, which is not needed here.
void site_notify_host(void *, int event, uint32_t length, const void *data) {
    if (vqxs::main *server = vqxs::main::current())
        server->notify_host(nullptr, event, length, data);
}

// Writes of variables back into their devices (the variables table's device side).
int site_device_state(void *ctx, const char *name) {
    auto *devices = static_cast<vqxs::device_manager *>(ctx);
    vqxs::device *device = devices != nullptr ? devices->find_device_by_name(name) : nullptr;
    if (device == nullptr) return VQXS_E_UNKNOWN;
    // The status is copied under the device's lock and judged after it. Every status other than OK
    // is answered as a time-out; a name that no device carries was answered above as unknown.
    vqxs_device_lock(device);
    uint32_t status = device->status;
    vqxs_device_unlock(device);
    return status == VQXS_DEVICE_STATUS_OK ? 0 : VQXS_E_DEVICE_TIMEOUT;
}

// Finds the device by the name stored with the variable and hands it the value as a write query.
// The query record only points at value and at target->data, so both must stay alive until
// vqxs_device_query returns; empty data is passed as NULL.
int site_device_write(void *ctx, const vqxs_var_modified_t *target, const char *,
                      const uint8_t value[VQXS_VAR_VALUE_SIZE]) {
    auto *devices = static_cast<vqxs::device_manager *>(ctx);
    vqxs::device *device =
        devices != nullptr ? devices->find_device_by_name(target->device.c_str()) : nullptr;
    if (device == nullptr) return VQXS_E_UNKNOWN;
    vqxs_device_write_value_t write{value, target->data.empty() ? nullptr : target->data.data()};
    return vqxs_device_query(device, VQXS_QUERY_WRITE_VALUE, &write);
}

const vqxs_var_device_ops_t g_site_device_ops = {site_device_state, site_device_write};

bool site_text_empty(const char *s) {
    return s == nullptr || s[0] == '\0';
}

// A configuration write-back: a failure is a system error of the site's creation.
void site_set_value(cfg_node_t *tree, const char *key, const std::string &value) {
    const char *now = cfg_get_value_at(tree, "site", key);
    // An equal value is not set again, so a tree that already holds the name and the alias is left
    // untouched. A missing key reads as NULL and is written whatever the value is.
    if (now != nullptr && value == now) return;
    int rc = cfg_set_string_at(tree, "site", key, value.c_str());
    if (rc != 0) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot write site/%s", key);
    }
}

// The state files of the active alarms after an operator's change; a failure is reported by
// the writer and does not undo the change.
void site_save_alarm_states() {
    vqxs_alarm_state_save_all();
}

// ---- the alarm manager's engine side ----

int site_alarm_write_record(void *, int type, const char *table, const void *record, size_t size) {
    // Alarm periods have an append of their own, which needs the main database's handle, so a
    // database that is not open is answered here. The other types go through the general write
    // calls, where NULL stands for the database.
    if (type == VQXDB_TYPE_ALARM_PERIOD) {
        vqxdb_t *db = vqxs_db_main();
        if (db == nullptr || db->ops == nullptr) return VQXS_E_INTERNAL;
        return vqxdb_alarm_period_append(db, table, nullptr, record, true);
    }
    // Each e-mail row is one delivery: two equal ones within a second are both kept.
    if (type == VQXDB_TYPE_EMAIL)
        return vqxs_db_write_occurrence(nullptr, type, table, static_cast<int>(size), record);
    return vqxs_db_write(nullptr, type, table, static_cast<int>(size), record, true, true);
}

// Records of a history table (its name as configured, else behind the site's name).
int site_alarm_table_count(void *ctx, const char *table, int32_t from, int32_t to,
                           uint32_t *count) {
    *count = 0;
    vqxdb_t *db = vqxs_db_main();
    if (db == nullptr || db->ops == nullptr) return VQXS_E_INTERNAL;
    auto *site = static_cast<vqxs::site *>(ctx);
    // The bare name is tried first. With a site called "Lab" and a table "history" the search is
    // for "history", then for "Lab/history"; without a site in ctx the second try is left out.
    vqxdb_table_t *t = vqxdb_table_find(db, 2, table);
    if (t == nullptr && site != nullptr)
        t = vqxdb_table_find(db, 2, (site->name() + "/" + table).c_str());
    if (t == nullptr) return 0; // no table: no records
    return vqxdb_table_count_range(db, t, from, to, count);
}

// The highest active-alarm number the alarm event tables (type 8) hold, so that new alarms are
// numbered above the recorded ones. Numbers grow with time: the newest second of each table
// holds its highest (the whole table is read while its newest time is not known yet).
// The texts of a periodical report's "Uwagi z serwera": the site's warnings of state 3, then 2.
void site_report_warnings(void *ctx, std::vector<std::string> *out) {
    *out = vqxs_warnings_remark_texts(static_cast<vqxs::site *>(ctx)->warnings());
}

uint32_t site_alarm_max_id(void *) {
    vqxdb_t *db = vqxs_db_main();
    if (db == nullptr || db->ops == nullptr) return 0;
    uint32_t highest = 0;
    for (int kind = 0; kind < VQXS_ALARM_SOURCE_COUNT; ++kind) {
        const char *name = vqxs_alarm_db_table(kind);
        vqxdb_table_t *t = name != nullptr ? vqxdb_table_find(db, 8, name) : nullptr;
        if (t == nullptr || t->rec_count == 0) continue;
        const int32_t from = t->t_max > 0 ? t->t_max : 0;
        const int32_t to = t->t_max > 0 ? t->t_max : INT32_MAX;
        list_t records;
        list_init(&records, true);
        int rc = vqxdb_table_read(db, t, from, to, &records, nullptr);
        for (list_node_t *n = list_first(&records); rc == 0 && n != nullptr; n = n->next) {
            const auto *r = static_cast<const uint8_t *>(n->data);
            // The alarm's number is the last four bytes of the event record, little-endian. When
            // the read fails the loop is not entered: the table is logged, highest keeps its value
            // and the remaining tables still count.
            highest = std::max(highest, vqx::get_le32(r + VQXS_ALARM_DB_EVENT_SIZE - 4));
        }
        list_destroy(&records);
        if (rc != 0)
            vqxs_log(SYS_LOG_WARNING, "alarm numbers: table <%s> not read (0x%08x)", name,
                     unsigned(rc));
    }
    return highest;
}

// The variables' numbers for the active alarms' variable ids.
uint32_t site_alarm_var_number(const char *name) {
    // The hook brings no context, so the table is reached through the services' record. 0 stands
    // for no number: no site, no name, a lock that failed or a variable that the table does not
    // have.
    vqxs_vars_t *vars = vqxs_get_vars(vqxs_get_site());
    if (vars == nullptr || name == nullptr) return 0;
    if (vqxs_var_lock(vars) != 0) return 0;
    const vqxs_var_t *v = vqxs_var_find(vars, name);
    uint32_t n = v != nullptr ? v->number : 0;
    vqxs_var_unlock(vars);
    return n;
}

// The alarm actions' variable hooks over the site's variables table.
int site_alarm_var_read(void *ctx, const char *name, double *value) {
    auto *vars = static_cast<vqxs_vars_t *>(ctx);
    if (vqxs_var_lock(vars) != 0) return VQXS_E_SYSTEM;
    const vqxs_var_t *v = vqxs_var_find(vars, name);
    // An unknown variable and one without a valid value give the same error, and *value is then
    // left as the caller had it. The value is read before the unlock because v points into the
    // table.
    int rc = v != nullptr && v->valid ? 0 : VQXS_E_INTERNAL;
    if (rc == 0) *value = vqxs_var_get_double(v);
    vqxs_var_unlock(vars);
    return rc;
}

int site_alarm_var_publish(void *ctx, const vqxs_alarm_var_state_t *state) {
    auto *vars = static_cast<vqxs_vars_t *>(ctx);
    // The action is put together before the lock is taken, so the variables table is held just for
    // the vqxs_var_table call. Members that are not set here stay zero.
    vqxs_var_alarm_action_t a{};
    a.number = state->number;
    a.kind = state->kind;
    a.name = state->name;
    a.test_request = state->test_request;
    a.active = state->active;
    a.state = state->state;
    a.thresholds = state->thresholds;
    a.comparison = state->comparison;
    a.threshold = state->threshold;
    if (vqxs_var_lock(vars) != 0) return VQXS_E_SYSTEM;
    int rc = vqxs_var_table(vars, &a);
    vqxs_var_unlock(vars);
    return rc;
}

// What operators do with an active alarm goes to its action's event records.
void site_alarm_note(void *ctx, const vqxs_alarm_active_t *alarm, const char *text,
                     const char *comment, const char *user) {
    auto *site = static_cast<vqxs::site *>(ctx);
    // The fixed text is translated, the operator's comment is added as typed: "Postponed" with the
    // comment "door open" becomes "Postponed. door open". An empty comment adds nothing, not even
    // the full stop.
    std::string note = vqxs_translate(text);
    if (comment != nullptr && comment[0] != '\0') note += std::string(". ") + comment;
    vqxs_alarm_manager_note(site->alarm_manager(), alarm->name, alarm->type, alarm->id,
                            note.c_str(), user, false);
}

// A user event of a device command, as a buffered user event of the main database.
int site_device_user_event(vqxs_device_user_event_t *e) {
    vqxdb_user_event_t record{};
    // Each text is cut to its field with room for the NUL: 32 bytes of user, 64 of subject, 256 of
    // text. The time is left at 0 here because vqxs_user_event_write sets it; the last argument
    // makes the record go out of the buffer at once.
    snprintf(record.username, sizeof record.username, "%s", e->user);
    snprintf(record.subject, sizeof record.subject, "%s", e->title);
    snprintf(record.event, sizeof record.event, "%s", e->text);
    return vqxs_user_event_write(nullptr, &record, false, true, true);
}

} // namespace

namespace vqxs {

// The configuration is borrowed, not owned, and start uses it again, so it must outlive the site.
// A constructor that throws gets no destructor call, which is why every failure below has to free
// what was already built.
site::site(vqxs::config *cfg) : config_(cfg) {
    if (cfg == nullptr)
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_INTERNAL, 0, "site: no configuration");
    // Zeroed before anything can fail: when vqxs_vars_init throws, the catch block destroys the
    // active-alarm list although its own init has not run yet.
    vqxs_alarm_active_list_zero(&active_);
    vqxs_warnings_init(&warnings_);
    vqxs_var_manager_init(&var_manager_);
    // The members in order; a failure destroys what was built, in reverse.
    int rc = vqxs_users_load(&users_, cfg);
    if (rc != 0) {
        // The users are loaded outside the try block, so the catch block does not cover them and
        // they are freed here.
        vqxs_users_free(&users_);
        throw vqxs::error(rc);
    }
    try {
        rc = vqxs_vars_init(&vars_, cfg);
        if (rc != 0) {
            throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot create variables table");
        }
        // Set only once the table exists. The catch block and the destructor test it so that they
        // do not destroy a table whose init failed.
        vars_ready_ = true;
        rc = vqxs_alarm_active_list_init(&active_, cfg);
        if (rc != 0) {
            throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot create active alarms");
        }
        devices_ = std::make_unique<vqxs::device_manager>(cfg, this);
        devices_->set_warnings(&warnings_);
        devices_->set_general_event([](int32_t event, const vqxs_device_event_param_t *param,
                                       int32_t active, int32_t reset_all) -> int {
            // The device manager's {u16 device, u16 parameter} as the alarm record.
            vqxs_alarm_param_t p{};
            if (param != nullptr) {
                p.device = param->device;
                p.a = param->param;
            }
            return vqxs_alarm_general_event(event, &p, active, reset_all);
        });
        // Communication lost and restored go to the alarm manager's device events; what users
        // do through device commands becomes user events of the main database.
        vqxs_device_set_event_sink(vqxs_alarm_device_event);
        vqxs_device_set_ready_sink(vqxs_alarm_device_ready);
        vqxs_device_set_user_event_writer(site_device_user_event);
        // The classes' measurements take the engine's write path (export, alarms, archive).
        vqxs_device_set_data_writer(vqxs_data_write);
        // The device manager passed here comes back as ctx in site_device_state and
        // site_device_write. The variables can thus be written back only while devices_ exists.
        vqxs_vars_set_device_ops(&vars_, &g_site_device_ops, devices_.get());
        vqxs_device_set_var_ops(vqxs_device_var_ops_engine());
        vqxs_device_set_var_reader(vqxs_device_var_read_engine, &vars_);
        // Host events of the groups and devices (205, 206, 210) go to the engine's host; the
        // groups' retry silence counts from the site's start.
        devices_->set_notify(
            [](void *, int event, uint32_t length, const void *data) {
                site_notify_host(nullptr, event, length, data);
            },
            nullptr);
        vqxs::device_group_host_t host{};
        host.site_uptime = vqxs_get_site_uptime;
        host.notify_host = site_notify_host;
        vqxs::device_group_set_host(&host);
        alarms_ = std::make_unique<vqxs::alarm_manager>();
        active_.action_note = site_alarm_note;
        // The site hands out its own address here, to the services and later to the alarm engine,
        // so the object must stay where it was built for its whole life.
        active_.action_note_ctx = this;
        // Inside the try block because a failed write-back of the name or the alias throws, and
        // the parts built so far must then be destroyed.
        read_identity();
    } catch (...) {
        alarms_.reset();
        devices_.reset();
        vqxs_alarm_active_list_destroy(&active_);
        if (vars_ready_) vqxs_vars_destroy(&vars_);
        vars_ready_ = false;
        vqxs_users_free(&users_);
        throw;
    }
    // Possible only after read_identity, which settles both texts, including the defaults for
    // missing keys.
    vars_.site_name = name_;
    vars_.site_alias = alias_;
    vqxs_device_set_site_alias(alias_.c_str());
    // Comes last so that other threads never see a half-built site. link_services is noexcept, so
    // no failure can follow the publishing.
    link_services(true);
}

site::~site() {
    stop();
    // Blocks until the other threads have released their holds on the site; after that no thread
    // can still be using a part it got from an accessor. It must come before the first reset
    // below, and a thread holding the site must not wait for this one.
    link_services(false);
    alarms_.reset();
    // From here to the variable reader the hooks that led into this site are cleared. They go
    // before the devices and the variables table, since a call through one of them would otherwise
    // reach freed parts.
    vqxs_alarm_set_var_ops(nullptr);
    vqxs_alarm_active_set_var_number(nullptr);
    vqxs_device_set_event_sink(nullptr);
    vqxs_device_set_ready_sink(nullptr);
    vqxs_device_set_user_event_writer(nullptr);
    vqxs_device_set_data_writer(nullptr);
    vqxs_device_set_site_alias(nullptr);
    vqxs_device_set_var_ops(nullptr);
    vqxs_device_set_var_reader(nullptr, nullptr);
    // The devices go before the variables table because their variable reader was given &vars_.
    devices_.reset();
    vqxs_alarm_active_list_destroy(&active_);
    if (vars_ready_) vqxs_vars_destroy(&vars_);
    vqxs_users_free(&users_);
}

// Create steps 2 and 3: the name and the alias, written back when they differ; the time source
// of "site"/"auto_sync_clock".
void site::read_identity() {
    vqxs::config_hold hold(config_);
    cfg_node_t *tree = hold.tree();
    const char *name = cfg_get_value_at(tree, "site", "name");
    // A configuration without the two keys ends with VQXS_SITE_NAME_DEFAULT as the name and the
    // host name as the alias, or "?" when the host name cannot be had. The write-back below
    // matters to code that reads the keys itself, such as vqxs_site_db_names_update, which builds
    // its prefixes from site/name.
    name_ = site_text_empty(name) ? VQXS_SITE_NAME_DEFAULT : name;
    const char *alias = cfg_get_value_at(tree, "site", "alias");
    if (!site_text_empty(alias)) {
        alias_ = alias;
    } else {
        char host[256];
        alias_ = sys_host_name(host, sizeof host) == 0 && host[0] != '\0' ? host : "?";
    }
    site_set_value(tree, "name", name_);
    site_set_value(tree, "alias", alias_);
    vqxs_time_set_source(cfg_get_int_at(tree, "site", "auto_sync_clock", VQXS_TIME_SOURCE_SYSTEM));
    hold.release();
}

void site::link_services(bool on) noexcept {
    // Withdrawing runs in the reverse order of publishing: the DDE server loses the variables
    // table first, then the services' record is cleared, which may wait for holds.
    if (!on) {
        vqxs_dde_set_vars(nullptr);
        vqxs_services_set_site(nullptr);
        return;
    }
    // A local is enough: the services copy the record and its two texts. The pointers to the parts
    // are copied as pointers, so the parts stay the site's.
    vqxs_site_link_t link{};
    link.site = this;
    link.name = name_.c_str();
    link.alias = alias_.c_str();
    link.users = &users_;
    link.vars = &vars_;
    link.warnings = &warnings_;
    link.devices = devices_.get();
    link.alarms = alarms_.get();
    vqxs_services_set_site(&link);
    vqxs_dde_set_vars(&vars_);
}

void site::start(vqxs::calibration_manager *calibration, bool debug) {
    // A second start of a running site does nothing. running_ is set at the very end, so a start
    // that failed can be tried again.
    if (running_) return;
    try {
        {
            // Before any thread uses the table.
            vqxs::config_hold hold(config_);
            int rc = vqxs_vars_load_aliases(&vars_, hold.tree());
            // The user variables are loaded only after the aliases succeeded; the first error is
            // the one that gets thrown.
            if (rc == 0) rc = vqxs_vars_load_user_vars(&vars_, hold.tree());
            vqxs_throw_if_error(rc);
            hold.release();
        }
        int rc = vqxs_warnings_start(&warnings_, config_, calibration, nullptr);
        if (rc != 0) {
            throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot start warnings");
        }
        // Set only after success, like var_manager_started_ below, so that stop does not end
        // something that never began.
        warnings_started_ = true;
        // The calibration warnings get their state with the list; a failure waits for the
        // hourly check.
        if (calibration != nullptr) {
            try {
                calibration->refresh();
            } catch (...) {
                vqxs_exception_to_status();
            }
        }
        // Set before the load, unlike the other flags: a load that throws halfway leaves devices
        // behind, and stop must clear those too.
        devices_loaded_ = true;
        devices_->load(config_, vqxs_device_manager_attach_t{config_, calibration});
        vqxs_time_set_devices(devices_.get()); // the GPS device is looked up among these
        // The alarm manager reads the variables through the table.
        vqxs_alarm_var_ops_t var_ops{site_alarm_var_read, site_alarm_var_publish, &vars_};
        vqxs_alarm_set_var_ops(&var_ops);
        vqxs_alarm_active_set_var_number(site_alarm_var_number);
        vqxs_alarm_engine_t engine{};
        // ctx returns as the site in site_alarm_table_count and site_report_warnings. The alias is
        // passed as a pointer into alias_, which is not changed after the constructor.
        engine.ctx = this;
        engine.active = &active_;
        engine.site_alias = alias_.c_str();
        engine.write_record = site_alarm_write_record;
        engine.table_count = site_alarm_table_count;
        engine.max_alarm_id = site_alarm_max_id;
        engine.report_warnings = site_report_warnings;
        engine.host_event = [](void *, int event, uint32_t length, const void *data) {
            site_notify_host(nullptr, event, length, data);
        };
        engine.fast_cycle = vqxs_get_fast_cycle();
        engine.threads = 1;
        alarms_->set_engine(engine);
        // Opened after the load, so the device manager given here already has its devices, and
        // after set_engine, so the record writer and the numbering hook are in place.
        alarms_->open(config_, devices_.get());
        vqxs_var_manager_hooks_t hooks{};
        // After every refresh the DDE server tells its advise clients what changed.
        hooks.dde_advise = [](void *) { vqxs_dde_advise_post_all(); };
        // Every device publishes its variables again (the table is locked by the refresh).
        hooks.ctx = devices_.get();
        hooks.publish = [](void *ctx, vqxs_vars_t *vars) -> int {
            // The hook reports by status, so an exception from a device is turned into one here
            // instead of leaving through the variable manager that called it.
            try {
                static_cast<vqxs::device_manager *>(ctx)->update_vars(vars);
            } catch (...) {
                return vqxs_exception_to_status();
            }
            return 0;
        };
        // Set before the manager starts, so that its first refresh already publishes the devices'
        // variables and informs the DDE clients.
        vqxs_var_manager_set_hooks(&var_manager_, &hooks);
        rc = vqxs_var_manager_start(&var_manager_, &vars_);
        if (rc != 0) throw vqxs::error(rc);
        var_manager_started_ = true;
        vqxs_throw_if_error(site_warning(&warnings_,
                                         debug ? VQXS_WARNING_WARNING : VQXS_WARNING_ABSENT,
                                         VQXS_WARNING_DEBUG_LOG));
        // Plan records a client writes (command 44) are read again at the next step.
        if (vqxs::col_water::manager *water = devices_->watering()) {
            vqxs_cmd_cache_set_watering_hook(
                [](void *user) {
                    static_cast<vqxs::col_water::manager *>(user)->plan_changed();
                    return 0;
                },
                water);
        }
        // Last, because a running device may measure or report at once: by now the alarm manager
        // is open, the variables are loaded and the refresh is running.
        devices_->start();
    } catch (...) {
        // stop also handles a start that got only part of the way, since it looks at the flag of
        // each step. The original error is then passed on.
        stop();
        throw;
    }
    running_ = true;
}

// The alarm notices' last delivery first, the device manager's stop next and its clear last;
// the alarm manager's close after the variable manager.
void site::stop() noexcept {
    // Withdrawn first because the hook points at the watering manager of devices that are cleared
    // below. The whole function can run twice, as it does when the destructor follows an explicit
    // stop: the flags and the NULL tests skip what is already down.
    vqxs_cmd_cache_set_watering_hook(nullptr, nullptr);
    // The alarm notices under way get a few seconds while their devices still run.
    if (alarms_) alarms_->finish_notices(VQXS_ALARM_FINISH_MS);
    if (devices_loaded_) devices_->stop();
    if (var_manager_started_) {
        vqxs_var_manager_stop(&var_manager_);
        var_manager_started_ = false;
    }
    if (alarms_) alarms_->close();
    if (warnings_started_) {
        vqxs_warnings_stop(&warnings_);
        warnings_started_ = false;
    }
    if (devices_loaded_) {
        vqxs_time_set_devices(nullptr); // before the GPS device goes
        // clear drops each device's failure itself, so that every device is released.
        devices_->clear();
        devices_loaded_ = false;
    }
    running_ = false;
}

} // namespace vqxs

uint8_t vqxs_site_check_config(vqxs::config *cfg) {
    // Steps 1 and 2: the alarm outputs' devices and the check of every alarm action.
    uint8_t alarm_flag = 0;
    {
        // Optional: without an engine watchdog the pointer stays empty and the check runs
        // unwatched. It is declared before the hold and so destroyed after it, which puts the wait
        // for the configuration inside the watched action as well.
        std::unique_ptr<vqxs::watchdog::action_guard> entry;
        if (vqxs::watchdog *wd = vqxs_watchdog_engine())
            entry = std::make_unique<vqxs::watchdog::action_guard>(*wd, VQXS_ACTION_ALARM_CHECK);
        vqxs::config_hold hold(cfg);
        int rc = vqxs_alarm_out_config_resolve_devices(hold.tree());
        if (rc != 0) throw vqxs::error(rc);
        rc = vqxs_alarm_action_config_check(hold.tree(), vqxs_get_warnings(), &alarm_flag);
        if (rc != 0) throw vqxs::error(rc);
        hold.release();
    }

    bool ordinary = false;
    {
        std::unique_ptr<vqxs::watchdog::action_guard> entry;
        if (vqxs::watchdog *wd = vqxs_watchdog_engine())
            entry =
                std::make_unique<vqxs::watchdog::action_guard>(*wd, VQXS_ACTION_USER_SECTION_CHECK);
        vqxs::config_hold hold(cfg);
        cfg_node_t *tree = hold.tree();
        cfg_iter_t it;
        if (cfg_children_begin(tree, "user", &it)) {
            while (auto *user = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
                const char *rights = cfg_get_value(tree, user, "rights");
                // Only the first letter of the rights counts. The test for '\0' is needed because
                // strchr also finds the terminating NUL, so that empty rights would otherwise pass
                // as an ordinary account.
                if (rights != nullptr && strchr("rsw", rights[0]) != nullptr && rights[0] != '\0')
                    ordinary = true;
                if (site_text_empty(cfg_get_value(tree, user, "id"))) {
                    // A user section without an id gets the section's own name as its id.
                    int rc = cfg_set_string(tree, user, "id", cfg_node_name(tree, user));
                    if (rc != 0) {
                        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                          "cannot write the id of a user");
                    }
                }
            }
        }
        hold.release();
    }
    // Set either way, so that the notice follows the configuration: NOTICE when no user section
    // has rights beginning with r, s or w, ABSENT as soon as one does.
    if (vqxs_warnings_t *w = vqxs_get_warnings()) {
        site_warning(w, ordinary ? VQXS_WARNING_ABSENT : VQXS_WARNING_NOTICE,
                     VQXS_WARNING_NO_USER_ACCOUNT);
    }
    return alarm_flag;
}

int vqxs_site_refresh_vars(vqxs::site *site) {
    if (site == nullptr) return VQXS_E_INTERNAL;
    return vqxs_var_refresh(site->var_manager());
}

int vqxs_site_alarm_terminate(vqxs::site *site, uint32_t number, const char *comment,
                              const char *user) {
    vqxs_alarm_active_list_t *list = site->active_alarms();
    int rc = vqxs_alarm_active_lock(list);
    if (rc != 0) return rc;
    vqxs_alarm_active_t alarm;
    const vqxs_alarm_active_t *found = vqxs_alarm_active_find(list, number);
    bool running = found != nullptr && vqxs_alarm_active_is_running(found);
    // found points into the list and may not be used after the unlock, so the alarm is copied
    // while the lock is held. The event and the note below are built from this copy. A number that
    // is unknown or no longer running ends the call with 0 and changes nothing.
    if (running) alarm = *found;
    rc = vqxs_alarm_active_unlock(list);
    if (rc != 0 || !running) return rc;

    // The alarm is switched off; then its event ends.
    rc = vqxs_alarm_active_lock(list);
    if (rc != 0) return rc;
    rc = vqxs_alarm_active_terminate(list, number, comment, user);
    vqxs_alarm_active_unlock(list);
    if (rc != 0) return 0; // no longer running
    vqxs::alarm_manager *alarms = site->alarm_manager();
    // The alarm's cause is reported as over: a device or general alarm repeats its own event and
    // parameters with state 0, a variable alarm has its log state set with the present time. An
    // alarm of another type gets only the note.
    switch (alarm.type) {
    case VQXS_ALARM_TYPE_DEVICE:
        rc = vqxs_alarm_manager_add_device_event(alarms, alarm.device, alarm.event,
                                                 alarm.parameter, 0);
        break;
    case VQXS_ALARM_TYPE_GENERAL: {
        vqxs_alarm_param_t p{alarm.general_a, alarm.general_b, alarm.general_c};
        rc = vqxs_alarm_manager_add_general_event(alarms, alarm.event, &p, 0, 0);
        break;
    }
    case VQXS_ALARM_TYPE_VARIABLE:
        rc = vqxs_alarm_log_state_set(alarms, alarm.source, static_cast<int32_t>(sys_time_now()));
        break;
    default:
        break;
    }
    if (rc != 0) return rc;

    // The note on the alarm action ("%s. %s: %s", at most 699 characters, and the user).
    char text[700];
    const char *manual = vqxs_translate("Manual alarm termination");
    // With the comment "door open" and no translation the text is "Manual alarm termination.
    // Comment: door open"; without a comment it is the first part alone. snprintf cuts a longer
    // text and keeps the NUL.
    if (!site_text_empty(comment)) {
        snprintf(text, sizeof text, "%s. %s: %s", manual, vqxs_translate("Comment"), comment);
    } else {
        snprintf(text, sizeof text, "%s", manual);
    }
    char who[64];
    snprintf(who, sizeof who, "%s", user != nullptr ? user : "");
    vqxs_log(SYS_LOG_NOTICE, "alarm %u <%s>: %s, user: <%s>", number, alarm.name, text, who);
    return vqxs_alarm_manager_note(alarms, alarm.name, alarm.type, number, text, who, true);
}

namespace {

// The user an order runs under must exist and hold the operate right.
bool site_order_user_allowed(vqxs::site *site, const char *login) {
    if (site_text_empty(login)) return false;
    vqxs_users_t *users = site->users();
    // The rights are read under the users' mutex, because the entry may be changed by another
    // thread. An empty or unknown login is refused like one without the operate right.
    std::lock_guard<std::mutex> g(users->mutex);
    auto it = users->users.find(login);
    return it != users->users.end() && (it->second.rights & VQXS_RIGHT_OPERATE) != 0;
}

} // namespace

// Carries out one order from outside on an active alarm. The command is matched exactly, case
// included, and the user's right is checked before any lock is taken, so a refused order changes
// nothing. An order that succeeds saves the alarm states and triggers an evaluation pass.
int vqxs_site_external_order(vqxs::site *site, const vqxs_site_order_t *order) {
    if (site == nullptr || order == nullptr || order->command == nullptr) return VQXS_E_INTERNAL;
    const char *cmd = order->command;
    enum { deferment, remove, abort } kind;
    if (strcmp(cmd, "ALARM-ACTIVE-DEFERMENT") == 0) {
        kind = deferment;
    } else if (strcmp(cmd, "ALARM-ACTIVE-REMOVE") == 0) {
        kind = remove;
    } else if (strcmp(cmd, "ALARM-ACTIVE-ABORT") == 0) {
        kind = abort;
    } else {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_NOT_SUPPORTED,
                              "external order: unknown command: <%s>", cmd);
    }
    if (!site_order_user_allowed(site, order->user)) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_ACCESS_DENIED,
                              "external order %s: user <%s> is not allowed to operate", cmd,
                              order->user != nullptr ? order->user : "");
    }
    vqxs_alarm_active_list_t *list = site->active_alarms();
    int rc = 0;
    switch (kind) {
    case deferment:
        rc = vqxs_alarm_active_lock(list);
        if (rc != 0) return rc;
        rc = vqxs_alarm_active_postpone(list, order->param1, order->param2, order->text1,
                                        order->user, 1);
        vqxs_alarm_active_unlock(list);
        // Saved after the unlock, so the alarm list is not locked while the state files are
        // written.
        if (rc == 0) site_save_alarm_states();
        break;
    case remove:
        rc = vqxs_alarm_active_lock(list);
        if (rc != 0) return rc;
        rc = vqxs_alarm_active_comment(list, order->param1, order->text1, order->user);
        vqxs_alarm_active_unlock(list);
        if (rc == 0) site_save_alarm_states();
        break;
    case abort:
        // Called without the list's lock, unlike the two other orders: vqxs_site_alarm_terminate
        // takes it itself, twice.
        rc = vqxs_site_alarm_terminate(site, order->param1, order->text1, order->user);
        if (rc == 0) site_save_alarm_states();
        break;
    }
    if (rc != 0) return rc;
    // One evaluation pass at once (nothing when the manager is not running).
    vqxs::alarm_manager *alarms = site->alarm_manager();
    if (alarms != nullptr && alarms->is_open()) vqxs_alarm_manager_round(alarms);
    return 0;
}

void vqxs_site_device_counts(vqxs::site *site, vqxs_site_device_counts_t *out) {
    // counts[i] belongs to types[i], so the order here is part of the interface: counts[2] is the
    // number of ZT622 devices. Without a site or a device manager every count is 0.
    static const char *const types[VQXS_SITE_DEVICE_TYPES] = {
        "K480",         "ZT620A",  "ZT622",  "VQA",           "VOYAGE-LOGGER-B",
        "CARGO-LOGGER", "MEMMERT", "MODBUS", "HERACELL240"};
    memset(out, 0, sizeof *out);
    vqxs::device_manager *devices = site != nullptr ? site->device_manager() : nullptr;
    if (devices == nullptr) return;
    for (int i = 0; i < VQXS_SITE_DEVICE_TYPES; ++i)
        out->counts[i] = devices->count_devices_of_type(types[i]);
}

void vqxs_site_set_disk_hooks(const vqxs_site_disk_hooks_t *hooks) {
    std::lock_guard<std::mutex> g(g_site_disk_mutex);
    g_site_disk_hooks = hooks != nullptr ? *hooks : vqxs_site_disk_hooks_t{};
}

int vqxs_site_check_disk(vqxs::config *cfg) {
    std::string dirs[2];
    {
        // The two paths are copied while they are locked, so the disk queries and the event below
        // run without that lock. A directory that is not set becomes the empty text.
        const vqxs_config_settings_t *st = vqxs_config_lock_paths(cfg);
        dirs[0] = st->dir_data != nullptr ? st->dir_data : "";
        dirs[1] = st->dir_archive != nullptr ? st->dir_archive : "";
        vqxs_config_unlock_paths(cfg);
    }
    vqxs_site_disk_hooks_t hooks;
    {
        std::lock_guard<std::mutex> g(g_site_disk_mutex);
        hooks = g_site_disk_hooks;
    }
    auto query = hooks.query != nullptr ? hooks.query : sys_disk_free;
    auto report = hooks.general_event != nullptr ? hooks.general_event : vqxs_alarm_general_event;
    bool short_of_space = false;
    for (const std::string &dir : dirs) {
        uint64_t available = 0, total = 0, free_bytes = 0;
        // A failed query ends the check at once and raises no event, so an event that is already
        // standing is neither confirmed nor ended.
        if (query(dir.c_str(), &available, &total, &free_bytes) != 0) return SYS_E_UNKNOWN;
        if (available < VQXS_SITE_DISK_LOW) {
            vqxs_log(SYS_LOG_WARNING,
                     "free disk space, path: <%s>, available: <%llu>, total: <%llu>, free: <%llu>",
                     dir.c_str(), static_cast<unsigned long long>(available),
                     static_cast<unsigned long long>(total),
                     static_cast<unsigned long long>(free_bytes));
            // The loop goes on after a low disk so that the other directory is examined and logged
            // too. One low directory is enough for the event.
            short_of_space = true;
        }
    }
    // Reported on every completed check: state 1 while the data or the archive directory is below
    // VQXS_SITE_DISK_LOW, state 0 once both have enough, which ends the event.
    return report(VQXS_GENERAL_EVENT_DISK, nullptr, short_of_space ? 1 : 0, 0);
}

int vqxs_site_db_names_update(vqxs::config *cfg) {
    vqxdb_t *db = vqxs_db_main();
    char *done = nullptr;
    int rc = vqxdb_info_get(db, VQXDB_INFO_TABLE, VQXS_KEY_ZT622_DB_NAMES_UPDATED, &done);
    // A key that was never written leaves done NULL and counts as 0, so the update runs. The text
    // is freed before the status is looked at, which covers both outcomes.
    long value = done != nullptr ? strtol(done, nullptr, 10) : 0;
    free(done);
    if (rc != 0) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_READ_DATA_FILE, rc, "cannot read key %s",
                                  VQXS_KEY_ZT622_DB_NAMES_UPDATED);
    }
    if (value > 0) return 0;
    vqxs_log(SYS_LOG_NOTICE, "ZT-622 db names update");
    // Each ZT622 controller's series: site name, "/", device name, "/" and the old name.
    std::vector<std::string> prefixes;
    {
        vqxs::config_hold hold(cfg);
        cfg_node_t *tree = hold.tree();
        const char *site = cfg_get_value_at(tree, "site", "name");
        cfg_iter_t it;
        if (cfg_children_begin(tree, "device", &it)) {
            while (auto *dev = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
                const char *type = cfg_get_value(tree, dev, "type");
                const char *name = cfg_get_value(tree, dev, "name");
                if (type == nullptr || site_text_empty(name)) continue;
                if (strcmp(type, "ZT622") != 0 && strcmp(type, "ZT622S") != 0) continue;
                // Site "Lab" with device "Room1" gives "Lab/Room1/". The prefixes are collected
                // first so that the configuration is not held during the renaming.
                prefixes.push_back(std::string(site != nullptr ? site : "") + "/" + name + "/");
            }
        }
        hold.release();
    }
    for (const std::string &prefix : prefixes) {
        rc = vqxs_zt622_rename_vars(db, prefix.c_str());
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                      "ZT-622 db names update, device: <%s>", prefix.c_str());
    }
    // The mark is written only after every device succeeded. A failure before this leaves it
    // unset, and the next call goes through all the devices again, including those already
    // renamed.
    rc = vqxs_db_info_set(db, VQXDB_INFO_TABLE, VQXS_KEY_ZT622_DB_NAMES_UPDATED, "1", true);
    if (rc != 0) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc, "cannot write key %s",
                                  VQXS_KEY_ZT622_DB_NAMES_UPDATED);
    }
    return 0;
}

// Answers NULL for every type; the two ZT622 types leave a trace line besides.
vqxs::device *vqxs_site_create_device(const char *type, const char *, uint32_t number,
                                      vqxs::config *, cfg_node_t *) {
    if (type != nullptr && (strcmp(type, "ZT622") == 0 || strcmp(type, "ZT622S") == 0)) {
        SYS_LOG_TRACE(0, "site", "device %u of type %s: climate controller not in this build",
                      number, type);
    }
    return nullptr;
}

void vqxs_site_device_checks(vqxs::site *site, bool minute) {
    vqxs::device_manager *devices = site != nullptr ? site->device_manager() : nullptr;
    if (devices == nullptr || !devices->running()) return;
    // The two kinds of call share no work: with minute set just the clock and the general alarms
    // are handled, without it the communication warning, the problem events and the firmware. A
    // device manager that is not running is left alone.
    if (minute) {
        devices->check_clock_sync();
        devices->update_general_alarms();
        return;
    }
    // Adding and removing use the same category, kind and zero numbers, so the one warning raised
    // for all devices is the one taken away when the last error is gone.
    if (devices->any_comm_error()) {
        vqxs_warnings_add(site->warnings(), VQXS_WARNING_ERROR, VQXS_WARNING_CAT_DEVICES,
                          VQXS_DEVICE_WARNING_COMM, 0, 0);
    } else {
        vqxs_warnings_remove(site->warnings(), VQXS_WARNING_CAT_DEVICES,
                             VQXS_DEVICE_WARNING_COMM, 0, 0);
    }
    devices->update_problem_events();
    devices->check_firmware();
}

void vqxs_site_users_ops(vqxs::site *site, vqxs_users_site_t *out) {
    *out = vqxs_users_site_t{};
    // The functions below are lambdas without captures, so the device manager reaches them through
    // ctx. It is NULL without a site.
    out->ctx = site != nullptr ? site->device_manager() : nullptr;
    out->device_number = [](void *ctx, const char *name, int32_t *device) -> int {
        vqxs_device_t *d = vqxs_device_find_by_name(static_cast<vqxs::device_manager *>(ctx), name);
        *device = d != nullptr ? static_cast<int32_t>(d->id) : 0;
        // An unknown name is not an error here: the answer is 0 with device number 0.
        return 0;
    };
    out->input_of_name = [](void *ctx, int32_t number, const char *name, int32_t *input) -> int {
        auto *devices = static_cast<vqxs::device_manager *>(ctx);
        vqxs::device *d = devices != nullptr ? devices->find_device(static_cast<uint32_t>(number))
                                             : nullptr;
        if (d == nullptr || name == nullptr) return VQXS_E_INVALID_DEVICE;
        // "<device>/<input>" or the input's name alone.
        const char *slash = strchr(name, '/');
        // For device "K1" the name "K1/3" is looked up as input "3". The length test keeps "K10"
        // from accepting "K1/3", whose first two characters also match; the whole name is then
        // searched, as it is for a name without a slash.
        std::string input_name = slash != nullptr && strncmp(name, d->name, slash - name) == 0 &&
                                         strlen(d->name) == static_cast<size_t>(slash - name)
                                     ? slash + 1
                                     : name;
        const auto &inputs = d->inputs();
        // Inputs are numbered from 1 in their order in the device, so the first match at index 0
        // gives 1.
        for (size_t i = 0; i < inputs.size(); ++i) {
            if (inputs[i].name == input_name) {
                *input = static_cast<int32_t>(i + 1);
                return 0;
            }
        }
        return VQXS_E_NOT_SUPPORTED;
    };
}

vqxs_alarm_active_list_t *vqxs_get_active_alarms(vqxs::site *site) {
    return site != nullptr ? site->active_alarms() : nullptr;
}

// NULL is accepted so that calls can be nested: vqxs_get_vars(vqxs_get_site()), as in
// site_alarm_var_number, answers NULL when there is no site.
vqxs_vars_t *vqxs_get_vars(vqxs::site *site) {
    return site != nullptr ? site->vars() : nullptr;
}
