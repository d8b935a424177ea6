#include "core/server.h"

#include <sys/utsname.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <span>

#include "alarms/alarm_config.h"
#include "common/comm/ble.h"
#include "common/comm/comm.h"
#include "common/email_message.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "common/cfg.h"
#include "core/access.h"
#include "core/commands/cmd_cache.h"
#include "base/config.h"
#include "core/dde_server.h"
#include "core/dispatch.h"
#include "base/gprs.h"
#include "core/modbus_slave.h"
#include "core/relay.h"
#include "core/remote_log.h"
#include "core/viv2udo.h"
#include "core/viv2udo_proxy.h"
#include "core/services.h"
#include "core/site.h"
#include "base/status.h"
#include "core/users.h"
#include "core/vars.h"
#include "base/watchdog.h"
#include "core/worker.h"
#include "db/vqxdb.h"
#include "devices/calibration.h"
#include "devices/db_cache.h"
#include "devices/db_maint.h"
#include "devices/db_recovery.h"
#include "devices/device_manager.h"
#include "devices/device_path.h"
#include "devices/device_services.h"
#include "devices/heliograph.h"
#include "devices/time_source.h"
#include "web/www2.h"
#include "web/cloud.h"
#include "web/odbc_export.h"
#include "ztdp/ztdp_proxy.h"

namespace {

// The one open server of the process; the C accessors of the engine reach it through this.
std::atomic<vqxs::main *> g_current{nullptr};

// The shared bus locks drivers take around exchanges on a common line.
constexpr int bus_lock_count = 16;
sys_mutex_t g_bus_locks[bus_lock_count];
bool g_bus_locks_ready = false;

// Guards the exclusive sink against hosts' events reported from other threads.
std::mutex g_sink_mutex;

const char *const main_db_file = VQXS_DB_CACHE_FILE;

// Types and names of the engine's own tables in the main database.
const char *const local_access_table = "Dostęp lokalny";
const char *const remote_access_table = "Zdalny dostęp";

// The value of an "info" key as a number: 0 when missing or not a number.
long info_number(const char *text) {
    if (text == nullptr) return 0;
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    return end == text ? 0 : v;
}

// The debug trace switches are process-wide; the first server object makes them and the last
// one frees them, so a second object (whose open is refused) never frees them under the
// threads of the open one.
std::mutex g_trace_mutex;
int g_trace_users = 0;

bool trace_table_acquire() {
    std::lock_guard<std::mutex> g(g_trace_mutex);
    if (g_trace_users == 0 && !sys_debug_trace_alloc()) return false;
    ++g_trace_users;
    return true;
}

void trace_table_release() {
    std::lock_guard<std::mutex> g(g_trace_mutex);
    if (g_trace_users > 0 && --g_trace_users == 0) sys_debug_trace_free();
}

void trace(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void trace(const char *fmt, ...) {
    if (!sys_debug_trace_on(vqxs_debug_main.number)) return;
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    sys_log_debug(nullptr, "main", "%s", text);
}

// Runs one part of a step of the close; its failure is reported and the close goes on.
template <typename F> void guarded(const char *what, F &&f) noexcept {
    try {
        f();
    } catch (...) {
        int code = vqxs_exception_to_status();
        vqxs_log(SYS_LOG_ERROR, "%s failed: 0x%08X", what, static_cast<unsigned>(code));
    }
}

// The system's name as its release file gives it ("Debian GNU/Linux 12 (bookworm)"), else
// the kernel's name and release.
std::string read_system_name() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        std::string v = line.substr(12);
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        if (!v.empty()) return v;
    }
    struct utsname u {};
    if (uname(&u) == 0) return std::string(u.sysname) + " " + u.release;
    return "Linux";
}

std::string short_format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string short_format(const char *fmt, ...) {
    char buf[128];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

void bus_locks_init() {
    if (g_bus_locks_ready) return;
    for (int i = 0; i < bus_lock_count; ++i) {
        sys_mutex_clear(&g_bus_locks[i]);
        int rc = sys_mutex_init(&g_bus_locks[i]);
        if (rc != 0) {
            for (int j = 0; j < i; ++j)
                sys_mutex_destroy(&g_bus_locks[j]);
            throw vqxs::error(SYS_LOG_CRITICAL, VQXS_E_SYSTEM, rc, "cannot create bus locks");
        }
    }
    g_bus_locks_ready = true;
}

void bus_locks_destroy() noexcept {
    if (!g_bus_locks_ready) return;
    for (int i = 0; i < bus_lock_count; ++i) {
        comm_device_set_bus_mutex(nullptr, i);
        sys_mutex_destroy(&g_bus_locks[i]);
    }
    g_bus_locks_ready = false;
}

void throw_sys(int rc, const char *what) {
    if (rc != 0) throw vqxs::error(SYS_LOG_CRITICAL, VQXS_E_SYSTEM, rc, "%s", what);
}

} // namespace

namespace vqxs {

main::main() {
    sys_log_init(&main_log_);
    sys_log_init(&debug_log_);
    gettext_translator_init(&translator_);
    vqxs_clients_clear(&clients_);
    if (!trace_table_acquire()) throw std::bad_alloc();
    int rc = vqxs_clients_init(&clients_);
    if (rc != 0) {
        trace_table_release();
        throw vqxs::error(SYS_LOG_CRITICAL, VQXS_E_SYSTEM, rc, "cannot create the client list");
    }
    try {
        // Created first and destroyed last: it must watch every other part's start and end.
        watchdog_ = std::make_unique<vqxs::watchdog>();
    } catch (...) {
        vqxs_clients_destroy(&clients_);
        trace_table_release();
        throw;
    }
}

main::~main() {
    close(nullptr);
    vqxs_heliograph_reset();
    main_thread_.reset();
    site_thread_.reset();
    vqxs_clients_destroy(&clients_);
    watchdog_.reset();
    trace_table_release();
}

main *main::current() {
    return g_current.load();
}

const vqxs_version_t *main::version() {
    static const vqxs_version_t record = {
        VQXS_VERSION_MAJOR, VQXS_VERSION_MINOR, VQXS_VERSION_PATCH, VQXS_VERSION_BETA,
        VQXS_VERSION_YEAR,  VQXS_VERSION_MONTH, VQXS_VERSION_DAY,
    };
    return &record;
}

bool main::try_lock_exclusive_for(uint32_t ms) {
    return lock_.try_lock_for(std::chrono::milliseconds(ms));
}

void main::fill_identity(const vqxs_version_t &v, const char *system_name) {
    system_name_ = system_name ? system_name : "";
    hardware_ = "PC";
    if (v.beta != 0) {
        banner_ = short_format("VQX server V%u.%u.%u P%u.%u beta %u", v.major, v.minor, v.patch,
                         VQXS_PROTOCOL_MAJOR, VQXS_PROTOCOL_MINOR, v.beta);
        full_version_ = short_format("%u.%u.%u-b%u", v.major, v.minor, v.patch, v.beta);
    } else {
        banner_ = short_format("VQX server V%u.%u.%u P%u.%u", v.major, v.minor, v.patch,
                         VQXS_PROTOCOL_MAJOR, VQXS_PROTOCOL_MINOR);
        full_version_ = short_format("%u.%u.%u", v.major, v.minor, v.patch);
    }
    if (v.patch != 0) {
        short_version_ = full_version_;
    } else if (v.beta != 0) {
        short_version_ = short_format("%u.%u-b%u", v.major, v.minor, v.beta);
    } else {
        short_version_ = short_format("%u.%u", v.major, v.minor);
    }
}

void main::set_exclusive_sink(const vqxs_host_sink_t *sink) {
    std::lock_guard<std::mutex> g(g_sink_mutex);
    if (sink != nullptr) {
        exclusive_sink_ = *sink;
        has_exclusive_sink_ = true;
    } else {
        exclusive_sink_ = vqxs_host_sink_t{};
        has_exclusive_sink_ = false;
    }
}

int main::notify_host(const vqxs_host_sink_t *sink, int event, uint32_t length, const void *data) {
    vqxs_host_sink_t s{};
    if (sink != nullptr) {
        s = *sink;
    } else {
        std::lock_guard<std::mutex> g(g_sink_mutex);
        if (has_exclusive_sink_) s = exclusive_sink_;
    }
    if (s.callback == nullptr) return 0;
    return s.callback(s.user_data, VQXS_HOST_EVENT_KIND, event, length, data);
}

void main::call_restart_callback() {
    if (restart_callback_ != nullptr) restart_callback_();
}

void main::set_stopping(bool stopping) {
    stopping_.store(stopping ? 1 : 0);
    // Long operations of the main database end early while the engine stops. The export
    // databases, which take the same flag, are not part of this engine yet.
    vqxdb_set_stop(vqxs_db_main(), stopping ? 1 : 0);
    trace("%d", stopping ? 1 : 0);
}

bool main::devices_running() const {
    return site_ != nullptr && site_->device_manager() != nullptr &&
           site_->device_manager()->running();
}

void main::remote_access_event(const vqxs_client_t *connection) {
    if (connection == nullptr) return;
    vqxdb_t *database = vqxs_db_main();
    if (db_needs_update_ || database->ops == nullptr) {
        // In update mode the main database is not open, or the main thread holds it for the
        // hours a version update may take: a login waits for neither. The line keeps it visible.
        vqxs_log(SYS_LOG_INFO, "remote access: status %u, user '%s', peer %s",
                 connection->login_status, connection->user, connection->peer);
        return;
    }
    vqxs_db_login_record(database, remote_access_table, sys_time_now(),
                         static_cast<uint8_t>(connection->login_status), connection->user,
                         connection->peer, false);
}

uint8_t main::check_login(const char *user, const char *password, const char *peer) {
    vqxs_login_outcome_t outcome{};
    uint8_t rights =
        vqxs_user_get_rights(config_.get(), user, password, false, false, peer, &outcome);
    // A wrong password from a connection is answered late, later with every wrong one in a
    // row for that login. The in-process host could read the configuration itself.
    if (rights == 0 && peer != nullptr && outcome.delay_ms != 0) sys_sleep(outcome.delay_ms);
    return rights;
}

void main::create_directories_and_logs(bool opening) {
    vqxs_config_create_dirs(config_.get());
    const vqxs_config_settings_t *st = vqxs_config_lock_paths(config_.get());
    std::string log_dir = st->dir_log ? st->dir_log : "";
    vqxs_config_unlock_paths(config_.get());
    // A fresh installation has no log folder yet; without it every log line of the engine
    // would be lost. A failure shows when the log files cannot be opened.
    if (!log_dir.empty() && !sys_is_directory(log_dir.c_str()))
        sys_mkdir_recursive(log_dir.c_str());

    if (opening) {
        vqxs_status_set_starting(true);
        vqxs_status_set_early_sink(service_ ? VQXS_EARLY_SINK_EVENTLOG : VQXS_EARLY_SINK_FILE,
                                   log_dir.c_str(), log_source());
    }

    vqxs_log_setup_t setup{};
    setup.main_log = &main_log_;
    setup.debug_log = &debug_log_;
    setup.log_dir = log_dir.c_str();
    setup.source_name = log_source();
    setup.opened = [this](const char *path) {
        notify_host(nullptr, VQXS_EVENT_LOG_OPEN, static_cast<uint32_t>(strlen(path) + 1), path);
    };
    cfg_node_t *tree = vqxs_config_lock(config_.get());
    int rc;
    try {
        setup.config = tree;
        rc = vqxs_logs_setup(&setup);
    } catch (...) {
        vqxs_config_unlock(config_.get());
        throw;
    }
    vqxs_config_unlock(config_.get());
    vqxs_throw_if_error(rc);
}

// Until the site exists, its name follows the site's own rule: "site"/"name", or "0000" when
// missing or empty.
void main::create_access_points() {
    std::string site_name;
    {
        cfg_node_t *tree = vqxs_config_lock(config_.get());
        const char *name = cfg_get_value_at(tree, "site", "name");
        site_name = name != nullptr && name[0] != '\0' ? name : "0000";
        vqxs_config_unlock(config_.get());
    }
    access_identity id;
    id.banner = banner_;
    id.system = system_name_;
    id.hardware = hardware_;
    id.open_tick_sec = open_tick_sec_;
    // The device list of "list": the site's device manager, under the shared server lock
    // (busy while the engine opens, restarts or closes).
    access_device_lister devices = [this](pbuf_t *out) -> int {
        if (!try_lock_shared()) return VQXS_E_LOCKED;
        int rc = 0;
        try {
            if (site_ == nullptr || site_->device_manager() == nullptr) {
                rc = pbuf_reset(out, 0) != 0 ? vqxs_error_no_memory() : 0;
            } else {
                site_->device_manager()->list_devices(out);
            }
        } catch (...) {
            rc = vqxs_exception_to_status();
        }
        unlock_shared();
        return rc;
    };
    access_ = std::make_unique<access_points>(site_name, &clients_, id, std::move(devices));
}

void main::start_access_points() {
    cfg_node_t *tree = vqxs_config_lock(config_.get());
    try {
        const char *keys = config_->settings.dir_keys;
        access_->start(
            tree, keys != nullptr ? keys : "", service_ != 0,
            [this](const vqxs_host_sink_t *sink, vqxs_call_t *cp) { return call(sink, cp); },
            [this](const vqxs_client_t *c) { remote_access_event(c); });
    } catch (...) {
        vqxs_config_unlock(config_.get());
        throw;
    }
    vqxs_config_unlock(config_.get());
}

void main::create_translator() {
    vqxs_config_lock(config_.get());
    try {
        const vqxs_config_settings_t &st = config_->settings;
        const char *dir = st.dir_locale ? st.dir_locale : "";
        int rc = gettext_translator_open(&translator_, st.language, dir, "vqxs");
        if (rc != 0) {
            throw vqxs::error(SYS_LOG_CRITICAL, VQXS_E_SYSTEM, rc, "cannot open translations in %s",
                              dir);
        }
    } catch (...) {
        vqxs_config_unlock(config_.get());
        throw;
    }
    translator_open_ = true;
    vqxs_status_set_translator(&translator_);
    vqxs_config_unlock(config_.get());
}

namespace {

// The configuration store's own conversions, with those of the engine's modules above it.
const vqxs_config_converters_t *server_engine_converters() {
    static const vqxs_config_converters_t table = [] {
        vqxs_config_converters_t t = *vqxs_config_converters_default();
        t.var_names_strip_site = vqxs_vars_config_convert;
        vqxs_alarm_config_set_name_strip(vqxs_var_name_strip_site);
        t.alarms = vqxs_alarm_config_convert;
        t.zt605_to_modbus_universal = vqxs_device_config_convert_zt605;
        t.cumulative_var_names = [](cfg_node_t *tree) {
            vqxs_device_set_name_strip(vqxs_var_name_strip_site);
            return vqxs_device_config_convert_cumulative(tree);
        };
        t.modbus_universal_registers = vqxs_device_config_convert_modbus_universal;
        t.modbus_slave_var_names = vqxs_mbs_config_convert;
        t.heliograph_var_name = [](cfg_node_t *tree) {
            return vqxs_heliograph_config_convert(tree, vqxs_var_name_strip_site);
        };
        return t;
    }();
    return &table;
}

} // namespace

void main::create_config(const vqxs_open_params_t &params) {
    vqxs_host_sink_t sink{};
    {
        std::lock_guard<std::mutex> g(g_sink_mutex);
        sink = exclusive_sink_;
    }
    vqxs_config_create_t args{};
    args.paths = params.paths;
    args.sink = sink.callback ? &sink : nullptr;
    args.watchdog = watchdog_.get();
    args.converters = server_engine_converters();
    config_ = std::make_unique<vqxs::config>(args);
}

// The open parameters' user: a user without a password (or the reverse) is not checked and
// gets no rights. Inside a client the engine keeps a session for its own caller.
void main::login_host_user(const vqxs_open_params_t &params, uint8_t *rights) {
    uint8_t user_rights = 0;
    if (params.user != nullptr && params.password != nullptr) {
        user_rights = check_login(params.user, params.password, nullptr);
        if (user_rights == 0) throw vqxs::error(SYS_LOG_ERROR, VQXS_E_LOGIN, 0, nullptr);
    }
    if (rights != nullptr) *rights = user_rights;

    if (!service_) {
        memset(&session_, 0, sizeof session_);
        snprintf(session_.user, sizeof session_.user, "%s",
                 params.user != nullptr ? params.user : "local");
        snprintf(session_.host, sizeof session_.host, "localhost");
        session_.login_time = sys_time_now();
        session_.rights = user_rights;
    }
}

void main::close_translator() noexcept {
    if (!translator_open_) return;
    vqxs_status_set_translator(nullptr);
    gettext_translator_close(&translator_);
    translator_open_ = false;
}

// A restart of mode 1: the endpoints again, from the configuration as it is now.
void main::restart_endpoints() {
    if (!access_) return;
    cfg_node_t *tree = vqxs_config_lock(config_.get());
    try {
        access_->start_endpoints(tree);
    } catch (...) {
        vqxs_config_unlock(config_.get());
        throw;
    }
    vqxs_config_unlock(config_.get());
}

void main::forget_current() noexcept {
    main *self = this;
    if (g_current.compare_exchange_strong(self, nullptr)) vqxs_watchdog_set_engine(nullptr);
}

void main::close_logs() noexcept {
    vqxs_status_set_logs(nullptr, nullptr);
    // The process-wide default logs point at this object's logs, which go with it.
    sys_log_set_default_first(nullptr);
    sys_log_set_default_second(nullptr);
    sys_log_close(&debug_log_);
    sys_log_close(&main_log_);
}

// "cache_fdb.dat" in the data directory of the configuration.
void main::open_main_db() {
    {
        const vqxs_config_settings_t *st = vqxs_config_lock_paths(config_.get());
        db_path_ = std::string(st->dir_data ? st->dir_data : "") + "/" + main_db_file;
        vqxs_config_unlock_paths(config_.get());
    }
    notify_host(nullptr, VQXS_EVENT_DB_OPEN, static_cast<uint32_t>(db_path_.size() + 1),
                db_path_.c_str());
    // The restore of a new cache tells the host its start and progress (217, 213).
    vqxs_db_recovery_hooks_t recovery{};
    recovery.host_event = [](void *, int event, uint32_t length, const void *data) {
        if (vqxs::main *server = vqxs::main::current())
            server->notify_host(nullptr, event, length, data);
    };
    vqxs_db_recovery_set_hooks(&recovery);
    // What the cache's maintenance thread asks of the running engine. The thread runs on
    // through restarts (the database stays open): what it reaches of the site it reaches under
    // a site hold (the alarm events hold it themselves; the alias is a kept copy).
    vqxs_db_maint_hooks_t maint{};
    maint.stopping = [](void *) { return vqxs_is_stopping(); };
    maint.uptime = [](void *) { return vqxs_get_uptime(); };
    maint.devices_running = [](void *) {
        vqxs::site_hold hold;
        vqxs::device_manager *dm = vqxs_get_device_manager();
        return dm != nullptr && dm->running();
    };
    maint.site_alias = [](void *) { return vqxs_get_site_alias(); };
    maint.general_event = [](void *, int32_t event, int32_t state) {
        return vqxs_alarm_general_event(event, nullptr, state, 0);
    };
    vqxs_db_maint_set_hooks(&maint);
    std::error_code ec;
    bool create = !std::filesystem::exists(db_path_, ec);
    vqxs_throw_if_error(
        vqxs_db_cache_open(vqxs_db_cache_main(), config_.get(), db_path_.c_str(), create));
    db_needs_update_ = vqxs_db_main()->update_pending ? 1 : 0;
}

// A restart for a database error: the damaged file is moved aside and a new one started.
void main::reopen_main_db() {
    int rc = vqxs_db_cache_rotate(config_.get(), db_path_.c_str());
    if (rc != 0)
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_DATA_FILE, rc, "cannot open cache file <%s>",
                          db_path_.c_str());
    vqxs_throw_if_error(
        vqxs_db_cache_open(vqxs_db_cache_main(), config_.get(), db_path_.c_str(), true));
    db_needs_update_ = vqxs_db_main()->update_pending ? 1 : 0;
}

// The previous run's end as the database remembers it, then this start: site events and the
// opened mark, written out at once so that a crash from here on is noticed by the next start.
void main::record_start(const vqxs_open_params_t *params) {
    vqxdb_t *database = vqxs_db_main();
    auto written = [this](int rc) {
        if (rc != 0) throw vqxs::error(vqxs_error_data_file_write(rc, db_path_.c_str()));
    };
    char *opened = nullptr;
    int rc = vqxdb_info_get(database, VQXDB_INFO_TABLE, VQXS_KEY_SERVER_OPENED, &opened);
    long was_open = info_number(opened);
    free(opened);
    if (rc != 0) {
        throw vqxs::error(vqxs_error_data_file_read(rc, db_path_.c_str()));
    }
    if (was_open > 0) {
        char *alive = nullptr;
        rc = vqxdb_info_get(database, VQXDB_INFO_TABLE, VQXS_KEY_LAST_ALIVE_TIME, &alive);
        long last_alive = info_number(alive);
        free(alive);
        if (rc != 0) {
            throw vqxs::error(vqxs_error_data_file_read(rc, db_path_.c_str()));
        }
        if (last_alive != 0) {
            written(vqxs_db_site_event(database, static_cast<uint32_t>(last_alive),
                                       VQXS_SITE_EVENT_LAST_ALIVE, false));
        } else {
            written(
                vqxs_db_site_event(database, sys_time_now(), VQXS_SITE_EVENT_IMPROPER_STOP, false));
        }
    }
    std::string text = short_format(VQXS_SITE_EVENT_START, short_version_.c_str());
    written(vqxs_db_site_event(database, sys_time_now(), text.c_str(), true));
    written(vqxs_db_info_set(database, VQXDB_INFO_TABLE, VQXS_KEY_SERVER_OPENED, "1", true));
    if (!service_) {
        written(vqxs_db_login_record(database, local_access_table, sys_time_now(), 0,
                                     params->user != nullptr ? params->user : "", "local", false));
    }
}

void main::record_stop() noexcept {
    vqxdb_t *database = vqxs_db_main();
    if (database->ops == nullptr) return;
    guarded("opened mark", [database] {
        vqxs_throw_if_error(
            vqxs_db_info_set(database, VQXDB_INFO_TABLE, VQXS_KEY_SERVER_OPENED, "0", false));
    });
    guarded("stop event", [database] {
        vqxs_throw_if_error(
            vqxs_db_site_event(database, sys_time_now(), VQXS_SITE_EVENT_STOP, false));
    });
}

vqxdb_t *main::db() const {
    return vqxs_db_main();
}

bool main::db_error() const {
    return vqxs_db_main()->broken != 0 || db_reopen_failed_.load();
}

int main::update_db() {
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    options.kind = VQXS_DB_UPDATE_KIND;
    options.checksum_default = 1;
    std::string location = "fdb:" + db_path_;
    vqxdb_t *database = vqxs_db_main();
    // No defer flag: this open runs the migrations. The handle stays open afterwards, so
    // that clients still see the update's final state until the host reopens the engine.
    int rc = vqxs_db_open_guarded(database, location.c_str(), &options, 0);
    if (rc != 0) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, rc,
                                  "cannot update data file version: %s", db_path_.c_str());
    }
    db_needs_update_ = 0;
    vqxs_log(SYS_LOG_NOTICE, "db version update done: %s", db_path_.c_str());
    return 0;
}

void main::write_alive_time(uint32_t now) {
    vqxdb_t *database = vqxs_db_main();
    if (database->ops == nullptr) return;
    char text[24];
    snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(now));
    // Buffered and written by the next flush (the variable manager's, the buffers' own by age,
    // the close's): the main thread feeds the watchdog and never waits for the database, whose
    // lock the maintenance holds through a backup's table copies (waiting there stopped the
    // feeding, and the watchdog's killer ended the engine).
    vqxs_db_info_set(database, VQXDB_INFO_TABLE, VQXS_KEY_LAST_ALIVE_TIME, text, false);
}

int main::call(const vqxs_host_sink_t *sink, vqxs_call_t *cp) {
    return vqxs_dispatch(*this, sink, cp);
}

// ---- the members ---------------------------------------------------------------------------
//
// The engine's members are the rows of one table, in the order of the open sequence. A row
// gives what each sequence does with its member; the sequences (open, update start, close,
// restart, below) are lists of steps over the rows, in their fixed order, and only walk them.
// A member a later module brings fills its row; the sequences already name it.

// The members, in the order of the table.
enum class main::member_id : uint8_t {
    configuration,
    configuration_backup,
    logs,
    translator,
    host_user,
    libusb_lock,
    ble,
    http_lock,
    channels,
    bus_locks,
    turn_records,
    site,
    access_points,
    relay_proxy,
    cloud,
    database_layer,
    main_database,
    start_record,
    variable_renaming,
    pg_export,
    odbc_export,
    dde_server,
    gprs_server,
    calibration_manager,
    general_events,
    heliograph,
    web_server,
    modbus_slave,
    remote_log,
    data_password,
    watchdog_threads,
    main_thread,
    site_thread,
    count
};

// What a hook is given besides the server object.
struct main::member_args {
    const vqxs_open_params_t *params = nullptr; // open: the host's open parameters
    uint8_t *rights = nullptr;                  // open: receives the host user's rights, or NULL
    const vqxs_restart_t *restart = nullptr;    // restart: the request
};

// One member: a hook for each thing a sequence may do with it, NULL where it does nothing.
// A hook throws its failure: it ends the open or the restart, while the close (and the
// restart's guarded stops) report it and go on. A row without any hook is a member this
// engine does not have yet: each step over it writes one trace line and passes it.
struct main::member {
    using hook = void (*)(main &, const member_args &);

    member_id id;
    const char *name;
    hook create = nullptr;        // make it (open, restart)
    hook start = nullptr;         // start it running (open, restart)
    hook stop = nullptr;          // stop what runs (close, restart)
    hook destroy = nullptr;       // release what was made (close, restart)
    hook update = nullptr;        // its part in the update start (open in update mode)
    hook restart_stop = nullptr;  // restart: its tear-down where that is not stop or destroy
    hook restart_start = nullptr; // restart: its rebuild where that is not create or start

    constexpr bool absent() const {
        return !create && !start && !stop && !destroy && !update && !restart_stop && !restart_start;
    }
};

// One step of a sequence: a member's hook, when its condition holds.
struct main::step {
    enum class when : uint8_t {
        always,
        user_given,     // open: the open parameters name a user
        mode_1,         // restart of mode 1 (the access points restart too)
        proxy_restarts, // restart without keep proxy
        reopen_db,      // restart with reopen database
        new_config,     // restart with a new configuration
    };

    member_id id;
    member::hook member::*hook;
    when condition = when::always;
    bool guarded = false; // a failure is reported and the walk goes on (as in the whole close)

    static constexpr step create(member_id id, when w = when::always) {
        return {id, &member::create, w};
    }
    static constexpr step start(member_id id, when w = when::always) {
        return {id, &member::start, w};
    }
    static constexpr step stop(member_id id, when w = when::always) {
        return {id, &member::stop, w};
    }
    static constexpr step stop_guarded(member_id id, when w = when::always) {
        return {id, &member::stop, w, true};
    }
    static constexpr step destroy(member_id id) { return {id, &member::destroy}; }
    static constexpr step update(member_id id) { return {id, &member::update}; }
    static constexpr step restart_stop(member_id id, when w = when::always) {
        return {id, &member::restart_stop, w};
    }
    static constexpr step restart_start(member_id id, when w = when::always) {
        return {id, &member::restart_start, w};
    }

    bool applies(const member_args &a) const {
        switch (condition) {
        case when::always:
            return true;
        case when::user_given:
            return a.params != nullptr && a.params->user != nullptr;
        case when::mode_1:
            return a.restart != nullptr && a.restart->mode == 1;
        case when::proxy_restarts:
            return a.restart != nullptr && !a.restart->keep_proxy;
        case when::reopen_db:
            return a.restart != nullptr && a.restart->reopen_db;
        case when::new_config:
            return a.restart != nullptr && a.restart->new_config != nullptr;
        }
        return false;
    }

    // What a trace or failure line adds to the member's name.
    const char *suffix() const {
        if (hook == &member::start) return " start";
        if (hook == &member::stop) return " stop";
        if (hook == &member::destroy) return " destroy";
        if (hook == &member::update) return " (update mode)";
        return "";
    }
};

const main::member &main::row(member_id id) {
    using M = member_id;
    using args = member_args;
    static constexpr member rows[] = {
        {.id = M::configuration,
         .name = "configuration",
         .create = [](main &m, const args &a) { m.create_config(*a.params); },
         .destroy =
             [](main &m, const args &) {
                 if (!m.config_) return;
                 guarded("configuration write", [&m] { vqxs_config_write_files(m.config_.get()); });
                 m.config_.reset();
             },
         .restart_start =
             [](main &m, const args &a) {
                 const vqxs_session_t *who = a.restart->session;
                 // Each change becomes a user event of the main database.
                 vqxs_config_event_sink_t events{};
                 vqxs_user_event_config_sink(&events, m.db());
                 vqxs_config_set_new(m.config_.get(), a.restart->new_config, &events,
                                     who != nullptr ? who->user : nullptr);
             }},
        {.id = M::configuration_backup, .name = "configuration backup"},
        {.id = M::logs,
         .name = "logs",
         .create =
             [](main &m, const args &) {
                 m.create_directories_and_logs(true);
                 vqxs_log(SYS_LOG_NOTICE, "start <%s>", m.banner_.c_str());
                 vqxs_log(SYS_LOG_NOTICE, "config file <%s>", vqxs_config_path(m.config_.get()));
                 // What the configuration's conversion left out, now that a log is open.
                 vqxs_config_log_notes(m.config_.get());
             },
         .destroy = [](main &m, const args &) { m.close_logs(); },
         .restart_start =
             [](main &m, const args &) {
                 m.create_directories_and_logs(false);
                 vqxs_log(SYS_LOG_NOTICE, "restart <%s>", m.banner_.c_str());
                 vqxs_log(SYS_LOG_NOTICE, "config file <%s>", vqxs_config_path(m.config_.get()));
             }},
        {.id = M::translator,
         .name = "message translator",
         .create = [](main &m, const args &) { m.create_translator(); },
         .destroy = [](main &m, const args &) { m.close_translator(); }},
        {.id = M::host_user,
         .name = "open parameters' user",
         .create = [](main &m, const args &a) { m.login_host_user(*a.params, a.rights); }},
        {.id = M::libusb_lock, .name = "libusb lock"},
        {.id = M::ble,
         .name = "BLE state",
         .create =
             [](main &, const args &) {
                 throw_sys(sys_ble_init(sys_ble_default()), "cannot initialise the BLE state");
             },
         .destroy = [](main &, const args &) { sys_ble_fini(sys_ble_default()); }},
        // One lock for the HTTP client's session set-up and the e-mail sender.
        {.id = M::http_lock,
         .name = "HTTP client lock",
         .create =
             [](main &, const args &) {
                 throw_sys(email_lock_init(), "cannot create the e-mail lock");
             },
         .destroy = [](main &, const args &) { email_lock_fini(); }},
        {.id = M::channels,
         .name = "channel layer",
         .create =
             [](main &, const args &) {
                 throw_sys(comm_device_library_init(), "cannot initialise the channel layer");
                 throw_sys(comm_register_standard_transports(),
                           "cannot register the channel transports");
                 throw_sys(vqxs_viv2udo_register(), "cannot register the channel transports");
                 throw_sys(vqxs_viv2udo_proxy_register(),
                           "cannot register the channel transports");
                 throw_sys(comm_device_register_transport(&comm_transport_proxy),
                           "cannot register the channel transports");
                 throw_sys(comm_device_register_transport(&comm_transport_device),
                           "cannot register the channel transports");
             },
         .destroy = [](main &, const args &) { comm_device_library_cleanup(); },
         .update =
             [](main &, const args &) {
                 // Only the transports clients need; "proxy:" joins them with the relay proxy
                 // link.
                 comm_device_library_cleanup();
                 throw_sys(comm_device_library_init(), "cannot initialise the channel layer");
                 const comm_transport_t *const transports[] = {
                     &comm_transport_serial, &comm_transport_inet, &comm_transport_pipe,
                     &comm_transport_shm, &comm_transport_udps};
                 for (const comm_transport_t *t : transports)
                     throw_sys(comm_device_register_transport(t),
                               "cannot register the channel transports");
             }},
        {.id = M::bus_locks,
         .name = "bus locks",
         .create = [](main &, const args &) { bus_locks_init(); },
         // Registered with the channel layer once the data layers are up.
         .start =
             [](main &, const args &) {
                 for (int i = 0; i < bus_lock_count; ++i)
                     comm_device_set_bus_mutex(&g_bus_locks[i], i);
             },
         .destroy = [](main &, const args &) { bus_locks_destroy(); }},
        {.id = M::turn_records,
         .name = "device turn records",
         // Device objects register again when they start.
         .create = [](main &, const args &) { vqxs_turns_reset(); },
         .destroy = [](main &, const args &) { vqxs_turns_reset(); },
         .restart_stop = [](main &, const args &) { vqxs_turns_reset(); }},
        {.id = M::site,
         .name = "site",
         .create = [](main &m,
                      const args &) { m.site_ = std::make_unique<vqxs::site>(m.config_.get()); },
         .start =
             [](main &m, const args &) {
                 m.site_->start(m.calibration_.get(), m.debug_log_.open != 0);
                 // General event 1 ("Alarm configuration error") with the configuration check.
                 uint8_t alarm_error = vqxs_site_check_config(m.config_.get());
                 vqxs_alarm_general_event(1, nullptr, alarm_error, 0);
             },
         .stop =
             [](main &m, const args &) {
                 if (m.site_) m.site_->stop();
             },
         // The site's unlink from the services waits until no engine thread that runs on
         // through a restart holds it.
         .destroy = [](main &m, const args &) { m.site_.reset(); }},
        {.id = M::access_points,
         .name = "access points",
         .create = [](main &m, const args &) { m.create_access_points(); },
         .start = [](main &m, const args &) { m.start_access_points(); },
         .stop =
             [](main &m, const args &) {
                 if (m.access_) m.access_->close_connections();
             },
         .destroy = [](main &m, const args &) { m.access_.reset(); },
         .restart_stop =
             [](main &m, const args &) {
                 if (m.access_) m.access_->stop_endpoints();
             },
         .restart_start = [](main &m, const args &) { m.restart_endpoints(); }},
        {.id = M::relay_proxy,
         .name = "relay proxy link",
         .create =
             [](main &m, const args &) {
                 m.proxy_ = std::make_unique<vqxs::proxy>(m.access_.get(), [](int event) {
                     if (vqxs::main *server = vqxs::main::current())
                         server->notify_host(nullptr, event);
                 });
             },
         .start =
             [](main &m, const args &) {
                 if (!m.proxy_ || !m.access_) return;
                 vqxs::config_hold hold(m.config_.get());
                 m.proxy_->start(hold.tree());
             },
         .stop =
             [](main &m, const args &) {
                 if (m.proxy_) m.proxy_->destroy();
             },
         .destroy = [](main &m, const args &) { m.proxy_.reset(); },
         .update =
             [](main &m, const args &) {
                 if (!m.proxy_ || !m.access_) return;
                 vqxs::config_hold hold(m.config_.get());
                 m.proxy_->start(hold.tree());
             }},
        {.id = M::cloud,
         .name = "cloud link",
         .create = [](main &, const args &) { vqxs_cloud_create(vqxs_odbc_engine()); },
         .start =
             [](main &m, const args &) {
                 vqxs_cloud_start(vqxs_cloud_engine(), m.config_.get(),
                                  vqxs_get_alarm_manager());
             },
         .stop = [](main &, const args &) { vqxs_cloud_destroy(vqxs_cloud_engine()); },
         .destroy = [](main &, const args &) { vqxs_cloud_free(); }},
        {.id = M::database_layer,
         .name = "database layer",
         .create =
             [](main &, const args &) {
                 throw_sys(vqxdb_global_init(), "cannot initialise the database layer");
             },
         .destroy = [](main &, const args &) { vqxdb_global_done(); }},
        {.id = M::main_database,
         .name = "main database",
         .create = [](main &m, const args &) { m.open_main_db(); },
         .destroy = [](main &, const args &) { vqxs_db_close(vqxs_db_main()); },
         .restart_stop =
             [](main &m, const args &) {
                 // Until a restart succeeds, the next main-thread step tries again.
                 m.db_reopen_failed_ = true;
                 vqxs_db_close(vqxs_db_main());
             },
         .restart_start = [](main &m, const args &) { m.reopen_main_db(); }},
        {.id = M::start_record,
         .name = "start record",
         .start = [](main &m, const args &a) { m.record_start(a.params); },
         .stop = [](main &m, const args &) { m.record_stop(); }},
        {.id = M::variable_renaming,
         .name = "site's renaming of stored variable names",
         .create =
             [](main &m, const args &) {
                 vqxs_config_lock(m.config_.get());
                 int rc;
                 try {
                     rc = vqxs_site_db_names_update(m.config_.get());
                 } catch (...) {
                     vqxs_config_unlock(m.config_.get());
                     throw;
                 }
                 vqxs_config_unlock(m.config_.get());
                 vqxs_throw_if_error(rc);
             }},
        {.id = M::pg_export,
         .name = "PostgreSQL export",
         .start =
             [](main &m, const args &) {
                 // A missing or failing export only sets the flag of general event 2 ("Error
                 // starting the PostgreSQL database"); the engine runs on without it.
                 uint8_t pg_error = 0;
                 vqxs_throw_if_error(vqxs_pgsql_start(m.config_.get(), &pg_error));
                 vqxs_alarm_general_event(VQXS_GENERAL_EVENT_PGSQL_START, nullptr, pg_error, 0);
             },
         .stop = [](main &, const args &) { vqxs_pgsql_stop(); }},
        {.id = M::odbc_export,
         .name = "ODBC export",
         .start =
             [](main &m, const args &) {
                 vqxs_odbc_t *odbc = vqxs_odbc_engine();
                 vqxs_odbc_init(odbc);
                 // A section without its data source only costs the export (logged by the
                 // start); the engine runs on without it.
                 int rc = vqxs_odbc_start(odbc, m.config_.get());
                 if (rc != VQXS_E_SQL) vqxs_throw_if_error(rc);
             },
         .stop = [](main &, const args &) { vqxs_odbc_stop(vqxs_odbc_engine()); }},
        {.id = M::dde_server,
         .name = "DDE server",
         .start = [](main &, const args &) { vqxs_throw_if_error(vqxs_dde_start()); },
         .stop = [](main &, const args &) { vqxs_throw_if_error(vqxs_dde_close()); }},
        {.id = M::gprs_server,
         .name = "GPRS server",
         .start = [](main &, const args &) { vqxs_gprs_init(); },
         .stop = [](main &, const args &) { vqxs_gprs_stop(); }},
        {.id = M::calibration_manager,
         .name = "calibration manager",
         .create =
             [](main &m, const args &) {
                 vqxs_calibration_hooks_t hooks{};
                 hooks.general_event = [](int32_t event, const vqxs_calibration_event_param_t *p,
                                          int32_t state) {
                     return vqxs_alarm_general_event(
                         event, reinterpret_cast<const vqxs_alarm_param_t *>(p), state, 0);
                 };
                 // The site's own list: the site outlives the manager.
                 hooks.warnings = [](void *ctx) -> vqxs_warnings_t * {
                     vqxs::site *site = static_cast<main *>(ctx)->site();
                     return site != nullptr ? site->warnings() : nullptr;
                 };
                 hooks.ctx = &m;
                 hooks.now = vqxs_time_now;
                 m.calibration_ =
                     std::make_unique<vqxs::calibration_manager>(m.config_.get(), hooks);
                 // Certificates a client stores are read again at once.
                 vqxs_cmd_cache_set_calibration_hook(
                     [](void *user) -> int {
                         try {
                             static_cast<vqxs::calibration_manager *>(user)->reload();
                             return 0;
                         } catch (...) {
                             return vqxs_exception_to_status();
                         }
                     },
                     m.calibration_.get());
             },
         .destroy =
             [](main &m, const args &) {
                 vqxs_cmd_cache_set_calibration_hook(nullptr, nullptr);
                 m.calibration_.reset();
             }},
        {.id = M::general_events, .name = "general events"},
        {.id = M::heliograph,
         .name = "heliograph",
         .create =
             [](main &m, const args &) {
                 vqxs_throw_if_error(vqxs_heliograph_init(m.config_.get(), vqxs_db_main()));
             }},
        {.id = M::web_server,
         .name = "web server",
         // A web server that cannot listen is reported and the engine runs without it.
         .create =
             [](main &m, const args &) {
                 vqxs_throw_if_error(vqxs_www2_create(vqxs_www2_object(), &m));
             },
         .destroy = [](main &, const args &) { vqxs_www2_destroy(vqxs_www2_object()); }},
        {.id = M::modbus_slave,
         .name = "Modbus/TCP slave",
         .start =
             [](main &m, const args &) {
                 // The site's table: the site starts before the slave and stops after it.
                 vqxs_throw_if_error(vqxs_mbs_start(m.config_.get(), vqxs_get_vars(m.site())));
             },
         .stop = [](main &, const args &) { vqxs_mbs_stop(); }},
        {.id = M::remote_log,
         .name = "remote-log receiver",
         // On unless switched off, on a port the system's own syslog daemon or another engine
         // may hold: a receiver that cannot listen is reported, and the engine runs without it.
         .start = [](main &m, const args &) { vqxs_rlog_start(m.config_.get()); },
         .stop = [](main &, const args &) { vqxs_rlog_stop(); }},
        {.id = M::data_password,
         .name = "data password record of the open's user",
         .create =
             [](main &m, const args &a) {
                 vqxs_throw_if_error(
                     vqxs_user_data_password_store(m.config_.get(), a.params->user));
             }},
        {.id = M::watchdog_threads,
         .name = "watchdog's thread table",
         .restart_stop = [](main &m, const args &) { m.watchdog_->drop_threads(); }},
        {.id = M::main_thread,
         .name = "main thread",
         .start =
             [](main &m, const args &) {
                 m.main_thread_ = std::make_unique<main_thread>(m);
                 m.main_thread_->start(&m);
             },
         .stop =
             [](main &m, const args &) {
                 if (m.main_thread_) m.main_thread_->stop();
                 m.main_thread_.reset();
             }},
        {.id = M::site_thread,
         .name = "site thread",
         .start =
             [](main &m, const args &) {
                 m.site_thread_ = std::make_unique<site_thread>(m);
                 m.site_thread_->start(&m);
             },
         .stop =
             [](main &m, const args &) {
                 if (m.site_thread_) m.site_thread_->stop();
                 m.site_thread_.reset();
             }},
    };
    static_assert(std::size(rows) == static_cast<size_t>(member_id::count));
    static_assert(
        [] {
            for (size_t i = 0; i < std::size(rows); ++i)
                if (static_cast<size_t>(rows[i].id) != i) return false;
            return true;
        }(),
        "the rows follow member_id");
    return rows[static_cast<size_t>(id)];
}

void main::walk(std::span<const step> steps, const member_args &args, bool guard_each) {
    for (const step &s : steps) {
        if (!s.applies(args)) {
            if (s.condition == step::when::mode_1) trace("client manager stays intact");
            continue;
        }
        const member &m = row(s.id);
        if (m.absent()) {
            trace("%s%s: not present, skipped", m.name, s.suffix());
            continue;
        }
        member::hook fn = m.*(s.hook);
        if (fn == nullptr) continue;
        if (guard_each || s.guarded) {
            try {
                fn(*this, args);
            } catch (...) {
                int code = vqxs_exception_to_status();
                vqxs_log(SYS_LOG_ERROR, "%s%s failed: 0x%08X", m.name, s.suffix(),
                         static_cast<unsigned>(code));
            }
        } else {
            fn(*this, args);
        }
    }
}

// ---- the sequences -------------------------------------------------------------------------

void main::open(const vqxs_host_sink_t *sink, const vqxs_open_params_t *params, uint8_t *rights) {
    if (params == nullptr || params->paths == nullptr) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_INTERNAL, 0, "vqxs_open: no open parameters");
    }
    main *expected = nullptr;
    if (!g_current.compare_exchange_strong(expected, this) && expected != this) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SERVER_EXISTS, 0, nullptr);
    }
    vqxs_watchdog_set_engine(watchdog_.get());
    std::unique_lock<std::shared_timed_mutex> hold(lock_);
    watchdog::action_guard entry(*watchdog_, VQXS_ACTION_ENGINE_OPEN_CLOSE);
    sys_error_set(0, 0, 0, nullptr);
    opened_ = true;
    set_exclusive_sink(sink);
    try {
        open_steps(params, rights);
    } catch (...) {
        set_exclusive_sink(nullptr);
        throw;
    }
}

void main::open_steps(const vqxs_open_params_t *params, uint8_t *rights) {
    // Whatever an earlier engine of this process left in the module state goes first.
    vqxs_db_reset(vqxs_db_main());
    vqxs_heliograph_reset();
    restart_callback_ = params->restart_callback;
    service_ = params->service ? 1 : 0;
    open_tick_sec_ = sys_tick_sec();
    site_start_tick_sec_ = open_tick_sec_;
    open_time_ = sys_time_now();
    fill_identity(*version(), read_system_name().c_str());

    using M = member_id;
    using S = step;
    const member_args args{params, rights, nullptr};
    // Up to the main database, whose version decides how the open goes on.
    // clang-format off
    static constexpr step make[] = {
        S::create(M::configuration),
        S::create(M::logs),
        S::create(M::translator),
        S::create(M::host_user),
        S::create(M::libusb_lock),
        S::create(M::ble),
        S::create(M::http_lock),
        S::create(M::channels),
        S::create(M::bus_locks),
        S::create(M::turn_records),
        S::create(M::site),
        S::create(M::access_points),
        S::create(M::relay_proxy),
        S::create(M::cloud),
        S::create(M::database_layer),
        S::create(M::main_database),
    };
    // clang-format on
    walk(make, args);
    if (db_needs_update_) {
        update_start(args);
        return;
    }
    // The data layers and the servers beside the access points.
    // clang-format off
    static constexpr step data[] = {
        S::start(M::start_record),
        S::create(M::variable_renaming),
        S::start(M::pg_export),
        S::start(M::odbc_export),
        S::start(M::bus_locks),
        S::start(M::dde_server),
        S::start(M::gprs_server),
        S::create(M::calibration_manager),
        S::start(M::site),
        S::create(M::general_events),
        S::create(M::heliograph),
        S::create(M::web_server),
        S::start(M::modbus_slave),
        S::start(M::remote_log),
        S::create(M::data_password, S::when::user_given),
    };
    // clang-format on
    walk(data, args);
    notify_host(nullptr, VQXS_EVENT_DATA_UP);
    // clang-format off
    static constexpr step serve[] = {
        S::start(M::access_points),
        S::start(M::relay_proxy),
        S::start(M::cloud),
        S::start(M::main_thread),
        S::start(M::site_thread),
    };
    // clang-format on
    walk(serve, args);

    notify_host(nullptr, VQXS_EVENT_START_DONE);
    vqxs_status_set_starting(false);
    set_exclusive_sink(nullptr);
    vqxs_log(SYS_LOG_INFO, "start done");
}

// The main database must be migrated before the engine can run: only the channels clients
// need, the access points (so that clients can follow the update) and the main thread, which
// runs the migration.
void main::update_start(const member_args &args) {
    using M = member_id;
    using S = step;
    vqxs_log(SYS_LOG_INFO, "vqxs update db version");
    static constexpr step data[] = {S::update(M::channels), S::update(M::relay_proxy)};
    walk(data, args);
    notify_host(nullptr, VQXS_EVENT_DATA_UP);
    static constexpr step serve[] = {S::start(M::access_points), S::start(M::main_thread)};
    walk(serve, args);

    notify_host(nullptr, VQXS_EVENT_START_DONE);
    set_exclusive_sink(nullptr);
    vqxs_status_set_starting(false);
}

void main::close(const vqxs_host_sink_t *sink) noexcept {
    if (!opened_) return;
    try {
        std::unique_lock<std::shared_timed_mutex> hold(lock_);
        std::unique_ptr<watchdog::action_guard> entry;
        std::unique_ptr<watchdog::killer_guard> killer;
        guarded("watchdog entry", [&] {
            entry =
                std::make_unique<watchdog::action_guard>(*watchdog_, VQXS_ACTION_ENGINE_OPEN_CLOSE);
            killer =
                std::make_unique<watchdog::killer_guard>(*watchdog_, VQXS_KILL_TIMEOUT_RESTART);
        });
        set_stopping(true);
        set_exclusive_sink(sink);
        vqxs_log(SYS_LOG_INFO, "shutdown start");

        using M = member_id;
        using S = step;
        const member_args args{};
        // Every step in its own guard: one failure does not keep the rest from stopping.
        // clang-format off
        static constexpr step stops[] = {
            S::stop(M::cloud),
            S::stop(M::access_points),
            S::stop(M::relay_proxy),
            S::stop(M::site_thread),
            S::stop(M::main_thread),
            S::destroy(M::web_server),
            S::stop(M::gprs_server),
            S::stop(M::remote_log),
            S::stop(M::modbus_slave),
            S::stop(M::dde_server),
            S::stop(M::site),
            S::destroy(M::calibration_manager),
        };
        // clang-format on
        walk(stops, args, true);
        // clang-format off
        static constexpr step releases[] = {
            S::destroy(M::channels),
            S::destroy(M::http_lock),
            S::destroy(M::ble),
            S::destroy(M::libusb_lock),
            S::stop(M::start_record),
            S::stop(M::pg_export),
            S::stop(M::odbc_export),
            S::destroy(M::main_database),
            S::destroy(M::database_layer),
            S::destroy(M::turn_records),
            S::destroy(M::bus_locks),
            S::destroy(M::cloud),
            S::destroy(M::relay_proxy),
            S::destroy(M::access_points),
            S::destroy(M::site),
            S::destroy(M::translator),
            S::destroy(M::configuration),
        };
        // clang-format on
        walk(releases, args, true);

        vqxs_log(SYS_LOG_NOTICE, "shutdown done");
        static constexpr step last[] = {S::destroy(M::logs)};
        walk(last, args, true);
        vqxs_status_set_starting(false);
        vqxs_status_set_early_sink(VQXS_EARLY_SINK_NONE, "", log_source());
        set_exclusive_sink(nullptr);
        forget_current();
        opened_ = false;
    } catch (...) {
        // The close never fails; whatever is left was reported by its step.
        opened_ = false;
        forget_current();
    }
}

void main::restart(const vqxs_restart_t &req) {
    if (!opened_ || !config_) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_INTERNAL, 0, "restart of an engine not open");
    }
    using M = member_id;
    using S = step;
    using W = step::when;
    const member_args args{nullptr, nullptr, &req};
    std::unique_ptr<watchdog::killer_guard> killer;
    try {
        killer = std::make_unique<watchdog::killer_guard>(*watchdog_, VQXS_KILL_TIMEOUT_RESTART);
        set_stopping(true);
        vqxs_log(SYS_LOG_NOTICE, "restart started, mode <%u>", req.mode);
        // clang-format off
        static constexpr step teardown[] = {
            S::restart_stop(M::access_points, W::mode_1),
            S::stop_guarded(M::cloud),
            S::stop_guarded(M::relay_proxy, W::proxy_restarts),
            S::stop_guarded(M::site_thread),
            S::destroy(M::web_server),
            S::stop(M::gprs_server),
            S::stop(M::remote_log),
            S::stop(M::modbus_slave),
            S::stop_guarded(M::site),
            S::destroy(M::calibration_manager),
            S::stop(M::pg_export),
            S::stop(M::odbc_export),
            S::restart_stop(M::main_database, W::reopen_db),
            S::restart_stop(M::turn_records),
            S::destroy(M::site),
            S::destroy(M::translator),
            S::restart_stop(M::watchdog_threads),
            S::destroy(M::logs),
        };
        // clang-format on
        walk(teardown, args);
        site_start_tick_sec_ = sys_tick_sec();

        // clang-format off
        static constexpr step new_configuration[] = {
            S::restart_start(M::configuration_backup, W::new_config),
            S::restart_start(M::configuration, W::new_config),
        };
        // clang-format on
        walk(new_configuration, args);

        set_stopping(false);
        // clang-format off
        static constexpr step rebuild[] = {
            S::restart_start(M::logs),
            S::create(M::translator),
            S::create(M::site),
            S::restart_start(M::main_database, W::reopen_db),
            S::start(M::pg_export),
            S::start(M::odbc_export),
            S::start(M::gprs_server),
            S::create(M::calibration_manager),
            S::start(M::site),
            S::create(M::general_events),
            S::create(M::heliograph),
            S::create(M::web_server),
            S::start(M::modbus_slave),
            S::start(M::remote_log),
            S::start(M::relay_proxy, W::proxy_restarts),
            S::restart_start(M::access_points, W::mode_1),
            S::start(M::cloud),
            S::start(M::site_thread),
        };
        // clang-format on
        walk(rebuild, args);
        // Only a whole restart mends a database error; a failure after the reopen leaves the
        // engine half up, and the main thread must try again.
        if (req.reopen_db) db_reopen_failed_ = false;
        vqxs_log(SYS_LOG_INFO, "restart done");
    } catch (...) {
        set_stopping(false);
        vqxs_log(SYS_LOG_INFO, "restart failed");
        throw;
    }
}

} // namespace vqxs

vqxdb_t *vqxs_get_db(void) {
    return vqxs::main::current() != nullptr ? vqxs_db_main() : nullptr;
}

uint8_t vqxs_get_db_needs_update(void) {
    vqxs::main *server = vqxs::main::current();
    return server != nullptr && server->db_needs_update() ? 1 : 0;
}
