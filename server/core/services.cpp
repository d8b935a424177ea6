#include "core/services.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "alarms/alarm_manager.h"
#include "base/config.h"
#include "base/gprs.h"
#include "base/status.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "core/server.h"
#include "db/buffered.h"
#include "db/infostr.h"
#include "db/pgsql/pgsql.h"
#include "db/record.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device.h"
#include "devices/heliograph.h"
#include "web/odbc_export.h"

namespace {

// ---- the site's parts -------------------------------------------------------------------------

struct services_site_state {
    std::mutex mutex;
    // Signalled when a hold ends: the clearing of the record waits for the other threads' holds.
    std::condition_variable released;
    bool present = false;
    vqxs::site *site = nullptr;
    // Entries of texts (below), handed out as they are: they never change or go.
    const char *name = "";
    const char *alias = "";
    vqxs_users_t *users = nullptr;
    vqxs_vars_t *vars = nullptr;
    vqxs_warnings_t *warnings = nullptr;
    vqxs::device_manager *devices = nullptr;
    vqxs::alarm_manager *alarms = nullptr;
    // Holds of all threads, nested ones counted.
    uint32_t holds = 0;
    // Every site name and alias registered so far, kept for the process's life: a thread may
    // still read a text while a restart replaces the site. One entry per distinct text, so
    // only a changed configuration adds one.
    std::set<std::string> texts;
};

services_site_state &services_site() {
    static services_site_state state;
    return state;
}

// This thread's holds of the site record (nested ones counted).
thread_local uint32_t t_services_site_holds = 0;

// The kept copy of text; the caller holds the record's mutex.
const char *services_site_text(services_site_state &s, const char *text) {
    return s.texts.insert(text != nullptr ? text : "").first->c_str();
}

// A member of the site record, read under its mutex; T{} without an open server or a site.
template <typename T> T services_site_read(T services_site_state::*field) {
    if (vqxs::main::current() == nullptr) return T{};
    services_site_state &s = services_site();
    std::lock_guard<std::mutex> g(s.mutex);
    return s.present ? s.*field : T{};
}

const char *services_text(const std::string &(vqxs::main::*get)() const) {
    vqxs::main *server = vqxs::main::current();
    return server != nullptr ? (server->*get)().c_str() : "";
}

// ---- PostgreSQL export ------------------------------------------------------------------------

// What the "pgsql:" backend is given as the open options' connection parameters.
using services_pgsql_params = vqxdb_pgsql_connection_t;

// The export's worker writes the queued measurements at least this often (milliseconds).
constexpr uint32_t kServicesPgsqlPeriodMs = 1000;

struct services_pgsql_state {
    std::mutex mutex; // guards the open and close against each other
    vqxdb_t db{};
    vqxdb_pgsql_export_t *queue = nullptr; // the measurements on their way, while open
    std::atomic<bool> open{false};
    services_pgsql_state() { vqxdb_init(&db); }
};

// Stops the queue (writing what it holds) and closes the handle; under the export's mutex.
void services_pgsql_close(services_pgsql_state &pg) {
    pg.open = false;
    vqxdb_pgsql_export_stop(pg.queue);
    pg.queue = nullptr;
    vqxdb_close(&pg.db);
}

services_pgsql_state &services_pgsql() {
    static services_pgsql_state state;
    return state;
}

// ---- device turns -----------------------------------------------------------------------------

struct services_turn_record {
    vqxs_device_t *device;
    uint32_t key;
    uint32_t since; // monotonic second it became active or started waiting; 0 when idle
    uint8_t active;
    uint8_t role;
};

struct services_turn_list {
    std::mutex mutex;
    std::vector<services_turn_record> records;
};

services_turn_list &services_turns() {
    static services_turn_list list;
    return list;
}

uint32_t services_turn_now() {
    return static_cast<uint32_t>(sys_tick_sec());
}

services_turn_record *services_turn_find(std::vector<services_turn_record> &records,
                                         vqxs_device_t *device, uint8_t role) {
    for (services_turn_record &r : records)
        if (r.device == device && r.role == role) return &r;
    return nullptr;
}

// The record of the key that is to hold the resource next, found in one pass: the role-1
// record that waits longest; else the active record that holds longest; else the record with
// the smallest stamp (as read before any reset of this pass). A record that holds the resource
// for more than 900 s is reset on the way and no longer counts as active.
services_turn_record *services_turn_candidate(std::vector<services_turn_record> &records,
                                              uint32_t key, uint32_t now) {
    services_turn_record *waiting_role_1 = nullptr;
    services_turn_record *oldest_active = nullptr;
    services_turn_record *oldest_stamp = nullptr;
    uint32_t oldest_stamp_since = 0;
    for (services_turn_record &r : records) {
        if (r.key != key) continue;
        const uint32_t since = r.since;
        if (r.active && since != 0 && now > since && now - since > VQXS_TURN_HOLD_MAX) {
            // The role stays: the device keeps finding its second record.
            r.active = 0;
            r.since = 0;
        }
        if (r.role == 1 && r.since > 0 &&
            (waiting_role_1 == nullptr || r.since < waiting_role_1->since))
            waiting_role_1 = &r;
        if (r.active && (oldest_active == nullptr || r.since < oldest_active->since))
            oldest_active = &r;
        if (since > 0 && (oldest_stamp == nullptr || since < oldest_stamp_since)) {
            oldest_stamp = &r;
            oldest_stamp_since = since;
        }
    }
    if (waiting_role_1 != nullptr) return waiting_role_1;
    if (oldest_active != nullptr) return oldest_active;
    return oldest_stamp;
}

services_turn_record *services_turn_active(std::vector<services_turn_record> &records,
                                           uint32_t key) {
    for (services_turn_record &r : records)
        if (r.key == key && r.active) return &r;
    return nullptr;
}

// ---- user events ------------------------------------------------------------------------------

// Copies text into a field of size bytes (NUL included), cut at a UTF-8 character boundary.
void services_event_text(char *field, size_t size, const char *text) {
    memset(field, 0, size);
    if (text == nullptr) return;
    size_t n = strnlen(text, size - 1);
    if (n == size - 1)
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    memcpy(field, text, n);
}

// The configuration store's sink: ctx is the database handle (NULL: the main database).
int services_config_event_write(void *ctx, uint32_t time, const char *user, const char *subject,
                                const char *text) {
    vqxdb_user_event_t event;
    vqxdb_record_set_time(&event, static_cast<int32_t>(time));
    services_event_text(event.username, sizeof event.username, user);
    services_event_text(event.subject, sizeof event.subject, subject);
    services_event_text(event.event, sizeof event.event, text);
    return vqxs_user_event_write(static_cast<vqxdb_t *>(ctx), &event, false, true, false);
}

int services_config_event_flush(void *ctx) {
    return vqxs_db_flush(static_cast<vqxdb_t *>(ctx), nullptr, false);
}

} // namespace

// ---- the site's parts ---------------------------------------------------------------------------

void vqxs_services_set_site(const vqxs_site_link_t *link) {
    services_site_state &s = services_site();
    std::unique_lock<std::mutex> g(s.mutex);
    if (link == nullptr) {
        s.present = false;
        s.site = nullptr;
        s.name = "";
        s.alias = "";
        s.users = nullptr;
        s.vars = nullptr;
        s.warnings = nullptr;
        s.devices = nullptr;
        s.alarms = nullptr;
        // The owner destroys the parts next: no other thread may still be using them. New
        // holds find no site; a hold of this thread itself does not count.
        const uint32_t own = t_services_site_holds;
        s.released.wait(g, [&s, own] { return s.holds <= own; });
        return;
    }
    s.present = true;
    s.site = link->site;
    s.name = services_site_text(s, link->name);
    s.alias = services_site_text(s, link->alias);
    s.users = link->users;
    s.vars = link->vars;
    s.warnings = link->warnings;
    s.devices = link->devices;
    s.alarms = link->alarms;
}

void vqxs_services_site_hold(void) {
    services_site_state &s = services_site();
    std::lock_guard<std::mutex> g(s.mutex);
    ++s.holds;
    ++t_services_site_holds;
}

void vqxs_services_site_release(void) {
    services_site_state &s = services_site();
    std::lock_guard<std::mutex> g(s.mutex);
    if (t_services_site_holds == 0) return;
    --t_services_site_holds;
    --s.holds;
    s.released.notify_all();
}

// ---- accessors ----------------------------------------------------------------------------------

bool vqxs_is_stopping(void) {
    vqxs::main *server = vqxs::main::current();
    return server != nullptr && server->stopping();
}

vqxs::device_manager *vqxs_get_device_manager(void) {
    return services_site_read(&services_site_state::devices);
}

vqxs::site *vqxs_get_site(void) {
    return services_site_read(&services_site_state::site);
}

const char *vqxs_get_site_alias(void) {
    const char *alias = services_site_read(&services_site_state::alias);
    return alias != nullptr ? alias : "";
}

const char *vqxs_get_site_name(void) {
    const char *name = services_site_read(&services_site_state::name);
    return name != nullptr ? name : "";
}

uint32_t vqxs_get_uptime(void) {
    vqxs::main *server = vqxs::main::current();
    if (server == nullptr) return 0;
    return static_cast<uint32_t>(sys_tick_sec() - server->open_tick_sec());
}

uint32_t vqxs_get_site_uptime(void) {
    vqxs::main *server = vqxs::main::current();
    if (server == nullptr) return 0;
    return static_cast<uint32_t>(sys_tick_sec() - server->site_start_tick_sec());
}

uint64_t vqxs_get_open_tick(void) {
    vqxs::main *server = vqxs::main::current();
    return server != nullptr ? server->open_tick_sec() : 0;
}

uint64_t vqxs_get_site_start_tick(void) {
    vqxs::main *server = vqxs::main::current();
    return server != nullptr ? server->site_start_tick_sec() : 0;
}

vqxs_warnings_t *vqxs_get_warnings(void) {
    return services_site_read(&services_site_state::warnings);
}

vqxs::watchdog *vqxs_get_watchdog(void) {
    vqxs::main *server = vqxs::main::current();
    return server != nullptr ? server->wdog() : nullptr;
}

vqxs::alarm_manager *vqxs_get_alarm_manager(void) {
    return services_site_read(&services_site_state::alarms);
}

vqxs_users_t *vqxs_get_users(void) {
    return services_site_read(&services_site_state::users);
}

vqxs_odbc_t *vqxs_get_odbc_export(void) {
    return vqxs::main::current() != nullptr ? vqxs_odbc_engine() : nullptr;
}

vqxs_gprs_list_t *vqxs_get_gprs_server(void) {
    return vqxs::main::current() != nullptr ? vqxs_gprs_server_list() : nullptr;
}

void *vqxs_get_www(void) {
    return nullptr;
}

sys_log_t *vqxs_get_main_log(void) {
    vqxs::main *server = vqxs::main::current();
    return server != nullptr ? server->main_log() : nullptr;
}

const char *vqxs_get_system_name(void) {
    return services_text(&vqxs::main::system_name);
}

const char *vqxs_get_hardware_text(void) {
    return services_text(&vqxs::main::hardware);
}

const char *vqxs_get_banner(void) {
    return services_text(&vqxs::main::banner);
}

const char *vqxs_get_short_version(void) {
    return services_text(&vqxs::main::short_version);
}

const char *vqxs_get_full_version(void) {
    return services_text(&vqxs::main::full_version);
}

uint8_t vqxs_get_fast_cycle(void) {
    return 0;
}

// ---- measurement write --------------------------------------------------------------------------

int vqxs_data_write(vqxdb_t *db, const char *name, const char *info, const void *record) {
    if (name == nullptr || record == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "data write: %s",
                              name == nullptr ? "no variable name" : "no record");
    if (db == nullptr) db = vqxs_db_main();
    if (strlen(name) > VQXS_VAR_NAME_MAX) {
        vqxs_alarm_general_event(VQXS_GENERAL_EVENT_NAME_TOO_LONG, nullptr, 1, 0);
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_CANCELLED,
                              "One of variable names is too long (>%d): <%s>",
                              VQXS_VAR_NAME_MAX + 1, name);
    }

    // The export never fails the write.
    services_pgsql_state &pg = services_pgsql();
    if (pg.open.load()) {
        std::lock_guard<std::mutex> g(pg.mutex);
        if (pg.open.load()) vqxdb_pgsql_export_push(pg.queue, name, info, record);
    }

    // The ODBC export takes the record, or marks the variable in "odbc_log" of the main
    // database for the restore after its next reconnect.
    vqxs_odbc_data_write(vqxs_get_odbc_export(), vqxs_db_main(), name, info, record,
                         sys_time_now());

    int rc = db->ops != nullptr ? vqxdb_data_append(db, name, info, record, true)
                                : static_cast<int>(VQXDB_E_CLOSED);
    if (rc == 0) rc = vqxs_heliograph_update(vqxs_db_main(), name, record);
    if (rc != 0) {
        const char *path = vqxdb_get_path(db);
        return vqxs_error_data_file_write(rc, path);
    }
    // A record dated before the period the maintenance archived last lowers the archive time,
    // so that the period is archived again with it before the purge may delete it.
    if (vqxs_db_cache_t *cache = vqxs_db_cache_find(db))
        vqxs_db_update_archive_time(cache, VQXDB_TYPE_DATA, name, record);
    // The logger alarm actions watching the variable see the value (queued for the alarm
    // manager's next round).
    if (vqxs::alarm_manager *alarms = vqxs_get_alarm_manager()) {
        vqxdb_info_t parsed;
        const auto *bytes = static_cast<const uint8_t *>(record);
        double value = 0;
        if (info != nullptr && vqxdb_info_parse(&parsed, info) == 0 &&
            vqxdb_value_is_valid(bytes + 4, &parsed) &&
            vqxdb_value_to_double(bytes + 4, &parsed, &value, false)) {
            vqxs_alarm_log_value(alarms, name, value, static_cast<int32_t>(vqx::get_le32(bytes)));
        }
    }
    return 0;
}

int vqxs_var_name_strip_site(const cfg_node_t *tree, const char *name, char *out, size_t size) {
    if (out == nullptr || size == 0 || name == nullptr || name[0] == '\0')
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "strip site: %s",
                              out == nullptr || size == 0 ? "no buffer" : "no variable name");
    std::string prefix;
    const char *alias = tree != nullptr ? cfg_get_value_at(tree, "site", "alias") : nullptr;
    if (alias != nullptr && alias[0] != '\0') {
        prefix = alias;
    } else {
        char host[256];
        prefix = sys_host_name(host, sizeof host) == 0 && host[0] != '\0' ? host : "?";
    }
    prefix += '/';

    const size_t length = strlen(name);
    const char *rest = "";
    if (length > prefix.size() && strncmp(name, prefix.c_str(), prefix.size()) == 0) {
        rest = name + prefix.size();
    } else {
        size_t digits = 0;
        while (name[digits] >= '0' && name[digits] <= '9')
            ++digits;
        if (digits > 0 && name[digits] == '/' && name[digits + 1] != '\0') rest = name + digits + 1;
    }
    snprintf(out, size, "%s", rest);
    return 0;
}

int vqxs_db_flush(vqxdb_t *db, const char *prefix, bool all) {
    // The ODBC export's worker flushes its own buffered appends at its next pass.
    if (vqxs_odbc_t *odbc = vqxs_get_odbc_export()) vqxs_odbc_request_flush(odbc);
    if (all) {
        // The variable manager's flush of the logged variables ("<site>/user"): their tables
        // are named "<site>/<variable>", any name, so the flush takes every table of the main
        // database. The empty prefix matches them all without the close's forced flush.
        vqxdb_t *main_db = vqxs_db_main();
        if (main_db->ops != nullptr) vqxdb_buffer_flush(main_db, "");
        return 0;
    }
    if (db == nullptr) db = vqxs_db_main();
    if (db->ops != nullptr) vqxdb_buffer_flush(db, prefix);
    return 0;
}

// ---- alarm events -------------------------------------------------------------------------------

int vqxs_alarm_device_event(vqxs_device_t *device, int32_t event, int32_t param, int32_t state) {
    // The alarm manager is the site's: a restart waits until the event is queued.
    vqxs::site_hold hold;
    vqxs::alarm_manager *alarms = vqxs_get_alarm_manager();
    if (alarms == nullptr || device == nullptr) {
        sys_log_debug(nullptr, "main",
                      "device event %d (parameter %d, state %d) of device %p: no alarm manager",
                      event, param, state, static_cast<void *>(device));
        return 0;
    }
    return vqxs_alarm_manager_add_device_event(alarms, device->id, event,
                                               static_cast<uint32_t>(param), state);
}

void vqxs_alarm_device_ready(vqxs_device_t *device) {
    vqxs::site_hold hold;
    vqxs::alarm_manager *alarms = vqxs_get_alarm_manager();
    if (alarms != nullptr && device != nullptr)
        vqxs_alarm_manager_device_ready(alarms, static_cast<int32_t>(device->id));
}

int vqxs_alarm_general_event(int32_t event, const vqxs_alarm_param_t *param, int32_t state,
                             int32_t extra) {
    vqxs::site_hold hold;
    vqxs::alarm_manager *alarms = vqxs_get_alarm_manager();
    if (alarms == nullptr) {
        sys_log_debug(nullptr, "main", "general event %d (state %d, extra %d): no alarm manager",
                      event, state, extra);
        return 0;
    }
    return vqxs_alarm_manager_add_general_event(alarms, event, param, state, extra);
}

// ---- PostgreSQL export --------------------------------------------------------------------------

int vqxs_pgsql_start(vqxs::config *config, uint8_t *error) {
    if (error != nullptr) *error = 0;
    if (config == nullptr) return 0;
    // The unlock saves the configuration when it was modified.
    cfg_node_t *tree = vqxs_config_lock(config);
    try {
        if (cfg_get_int_at(tree, "sql", "enable", 0) != 0) {
            auto text = [tree](const char *key) -> const char * {
                const char *v = cfg_get_value_at(tree, "sql", key);
                return v != nullptr && v[0] != '\0' ? v : nullptr;
            };
            services_pgsql_params params{};
            params.host = text("host");
            params.port = static_cast<uint32_t>(cfg_get_int_at(tree, "sql", "port", 5432));
            params.db = text("db");
            params.user = text("login");
            params.password = text("password");
            uint8_t failed = 0;
            if (params.host != nullptr && params.db != nullptr && params.user != nullptr &&
                params.password != nullptr) {
                services_pgsql_state &pg = services_pgsql();
                std::lock_guard<std::mutex> g(pg.mutex);
                if (pg.open.load()) services_pgsql_close(pg);
                vqxdb_open_options_t options;
                vqxdb_open_options_init(&options);
                options.connection = &params;
                int rc = vqxdb_open(&pg.db, "pgsql:", 0, &options, 0);
                if (rc == 0 &&
                    (rc = vqxdb_pgsql_export_start(&pg.db, kServicesPgsqlPeriodMs, &pg.queue)) != 0)
                    vqxdb_close(&pg.db);
                if (rc != 0) {
                    failed = 1;
                    vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SQL, rc, "SQL database open failed");
                } else {
                    pg.open = true;
                }
            } else {
                failed = 1;
                vqxs_log(SYS_LOG_WARNING, "SQL database host/db/login/password missing");
            }
            if (error != nullptr) *error = failed;
        }
    } catch (...) {
        vqxs_config_unlock(config);
        throw;
    }
    vqxs_config_unlock(config);
    return 0;
}

void vqxs_pgsql_stop(void) {
    services_pgsql_state &pg = services_pgsql();
    std::lock_guard<std::mutex> g(pg.mutex);
    if (!pg.open.load()) return;
    services_pgsql_close(pg);
}

bool vqxs_pgsql_is_open(void) {
    return services_pgsql().open.load();
}

int vqxs_pgsql_flush(void) {
    services_pgsql_state &pg = services_pgsql();
    std::lock_guard<std::mutex> g(pg.mutex);
    return pg.open.load() ? vqxdb_pgsql_export_flush(pg.queue) : 0;
}

// ---- server information -------------------------------------------------------------------------

void vqxs_server_info(vqxs_server_info_t *info) {
    if (info == nullptr) return;
    memset(info, 0, sizeof *info);
    info->start_time = sys_time_now() - vqxs_get_site_uptime();
    snprintf(info->full_version, sizeof info->full_version, "%s", vqxs_get_full_version());
    snprintf(info->site_alias, sizeof info->site_alias, "%s", vqxs_get_site_alias());
}

// ---- device turns -------------------------------------------------------------------------------

int vqxs_turn_register(vqxs_device_t *device, uint32_t key) {
    services_turn_list &list = services_turns();
    std::lock_guard<std::mutex> g(list.mutex);
    for (services_turn_record &r : list.records) {
        if (r.device == device) {
            r.key = key;
            return 0;
        }
    }
    try {
        list.records.push_back({device, key, 0, 0, 0});
    } catch (const std::bad_alloc &) {
        return VQXS_E_NO_MEMORY;
    }
    try {
        list.records.push_back({device, key, 0, 0, 1});
    } catch (const std::bad_alloc &) {
        // A device has both records or none.
        list.records.pop_back();
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

vqxs_device_t *vqxs_turn_holder(vqxs_device_t *device) {
    services_turn_list &list = services_turns();
    std::lock_guard<std::mutex> g(list.mutex);
    services_turn_record *own = services_turn_find(list.records, device, 0);
    if (own == nullptr) return nullptr;
    services_turn_record *active = services_turn_active(list.records, own->key);
    return active != nullptr ? active->device : nullptr;
}

bool vqxs_turn_try(vqxs_device_t *device, uint8_t role) {
    services_turn_list &list = services_turns();
    std::lock_guard<std::mutex> g(list.mutex);
    services_turn_record *own = services_turn_find(list.records, device, role);
    if (own == nullptr) return false;
    const uint32_t now = services_turn_now();
    services_turn_record *candidate = services_turn_candidate(list.records, own->key, now);
    services_turn_record *active = services_turn_active(list.records, own->key);
    if (active == own) {
        if (candidate == own) return true;
        own->active = 0;
        own->since = 0;
        return false;
    }
    if (active == nullptr && (candidate == nullptr || candidate == own)) {
        own->active = 1;
        if (own->since == 0) own->since = now;
        return true;
    }
    return false;
}

int vqxs_turn_set(vqxs_device_t *device, uint8_t role, uint8_t active) {
    services_turn_list &list = services_turns();
    std::lock_guard<std::mutex> g(list.mutex);
    services_turn_record *own = services_turn_find(list.records, device, role);
    if (own == nullptr) return VQXS_E_DEVICE_FAILURE;
    own->active = active != 0 ? 1 : 0;
    if (active != 0) {
        if (own->since == 0) own->since = services_turn_now();
    } else {
        own->since = 0;
    }
    return 0;
}

int vqxs_turn_request(vqxs_device_t *device, uint8_t role) {
    services_turn_list &list = services_turns();
    std::lock_guard<std::mutex> g(list.mutex);
    services_turn_record *own = services_turn_find(list.records, device, role);
    if (own == nullptr) return VQXS_E_DEVICE_FAILURE;
    const uint32_t now = services_turn_now();
    services_turn_record *candidate = services_turn_candidate(list.records, own->key, now);
    // A stamp of 0 would mean idle: the earliest stamp a waiting record can carry is 1.
    if (candidate != nullptr && candidate->since > 0)
        own->since = std::max<uint32_t>(candidate->since - 1, 1);
    else
        own->since = now;
    return 0;
}

void vqxs_turns_reset(void) {
    services_turn_list &list = services_turns();
    std::lock_guard<std::mutex> g(list.mutex);
    list.records.clear();
    list.records.shrink_to_fit();
}

// ---- string helpers -----------------------------------------------------------------------------

bool vqxs_string_not_empty(const char *text) {
    return text != nullptr && text[0] != '\0';
}

bool vqxs_string_equal(const char *a, const char *b) {
    return a != nullptr && b != nullptr && strcmp(a, b) == 0;
}

// ---- user events --------------------------------------------------------------------------------

static int services_event_refused(const char *why) {
    return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "user event write: %s", why);
}

int vqxs_user_event_write(vqxdb_t *db, vqxdb_user_event_t *event, bool to_db_event, bool buffered,
                          bool flush) {
    if (event == nullptr) return services_event_refused("no event");
    vqxdb_record_set_time(event, static_cast<int32_t>(sys_time_now()));
    // The caller's texts may fill their fields: the stored copy is always terminated.
    vqxdb_user_event_t record;
    memcpy(&record, event, sizeof record);
    record.username[sizeof record.username - 1] = '\0';
    record.subject[sizeof record.subject - 1] = '\0';
    record.event[sizeof record.event - 1] = '\0';

    const char *table = to_db_event ? VQXS_DB_EVENT_TABLE : VQXS_USER_EVENT_TABLE;
    int rc = vqxs_db_write(db, VQXDB_TYPE_USER_EVENT, table, static_cast<int>(sizeof record),
                           &record, buffered, false);
    if (rc == 0 && flush) {
        vqxdb_t *target = db != nullptr ? db : vqxs_db_main();
        rc = vqxdb_buffer_flush(target, table);
        if (rc != 0 && rc != SYS_ERROR_BUSY) {
            const char *path = vqxdb_get_path(target);
            rc = vqxs_error_data_file_write(rc, path);
        }
    }
    // A busy database (a copy, a check or an update holds it) keeps the record buffered; a
    // later flush writes it.
    if (rc == SYS_ERROR_BUSY) rc = 0;
    vqxs_log(SYS_LOG_WARNING, "użytkownik: %s, %s, czynność: %s",
             record.username[0] != '\0' ? record.username : "<default>", record.subject,
             record.event);
    return rc;
}

void vqxs_user_event_holder_init(vqxs_user_event_holder_t *holder) {
    if (holder == nullptr) return;
    memset(holder, 0, sizeof *holder);
    list_init(&holder->lines, true);
    holder->text.lines = &holder->lines;
}

void vqxs_user_event_holder_destroy(vqxs_user_event_holder_t *holder) {
    if (holder == nullptr || holder->text.lines == nullptr) return;
    list_destroy(&holder->lines);
    holder->text.lines = nullptr;
    holder->text.changed = 0;
}

int vqxs_user_events_write_list(vqxs_user_event_holder_t *holder, bool flush) {
    if (holder == nullptr) return services_event_refused("no event holder");
    if (holder->text.lines == nullptr) return 0;
    const list_t *lines = holder->text.lines;
    list_node_t *node = list_first(lines);
    while (node != nullptr) {
        const char *line = static_cast<const char *>(list_next(lines, &node));
        vqxdb_user_event_t event;
        services_event_text(event.username, sizeof event.username, holder->user);
        services_event_text(event.subject, sizeof event.subject, holder->subject);
        services_event_text(event.event, sizeof event.event, line);
        int rc = vqxs_user_event_write(nullptr, &event, false, true, flush && node == nullptr);
        if (rc != 0) return rc;
    }
    return 0;
}

void vqxs_user_event_config_sink(vqxs_config_event_sink_t *sink, vqxdb_t *db) {
    if (sink == nullptr) return;
    sink->write = services_config_event_write;
    sink->flush = services_config_event_flush;
    sink->ctx = db;
}
