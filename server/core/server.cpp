#include "core/server.h"

#include <sys/utsname.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "common/comm/ble.h"
#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "common/cfg.h"
#include "core/access.h"
#include "core/config.h"
#include "core/dispatch.h"
#include "core/status.h"
#include "core/watchdog.h"
#include "core/worker.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"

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

// A step of a sequence whose member does not exist in this engine yet.
void skipped(const char *what) {
    trace("%s: not present, skipped", what);
}

// Runs one stop of the close or restart sequence; its failure is reported and the sequence
// goes on.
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

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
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
        banner_ = format("VQX server V%u.%u.%u P%u.%u beta %u", v.major, v.minor, v.patch,
                         VQXS_PROTOCOL_MAJOR, VQXS_PROTOCOL_MINOR, v.beta);
        full_version_ = format("%u.%u.%u-b%u", v.major, v.minor, v.patch, v.beta);
    } else {
        banner_ = format("VQX server V%u.%u.%u P%u.%u", v.major, v.minor, v.patch,
                         VQXS_PROTOCOL_MAJOR, VQXS_PROTOCOL_MINOR);
        full_version_ = format("%u.%u.%u", v.major, v.minor, v.patch);
    }
    if (v.patch != 0) {
        short_version_ = full_version_;
    } else if (v.beta != 0) {
        short_version_ = format("%u.%u-b%u", v.major, v.minor, v.beta);
    } else {
        short_version_ = format("%u.%u", v.major, v.minor);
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
    // The site and its device manager are not part of this engine yet.
    return false;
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

uint8_t main::check_login(const char *user, const char *password) {
    (void)password;
    // Accounts and their rights come with the user store, which this engine does not have yet;
    // a login it cannot check must never be granted.
    vqxs_log(SYS_LOG_ERROR, "login of user '%s' refused: no user store in this engine", user);
    return 0;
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
    // The device list of "list" comes with the site's device manager.
    access_ = std::make_unique<access_points>(site_name, &clients_, id);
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

void main::close_logs() noexcept {
    vqxs_status_set_logs(nullptr, nullptr);
    // The process-wide default logs point at this object's logs, which go with it.
    sys_log_set_default_first(nullptr);
    sys_log_set_default_second(nullptr);
    sys_log_close(&debug_log_);
    sys_log_close(&main_log_);
}

void main::open(const vqxs_host_sink_t *sink, const vqxs_open_params_t *params, uint8_t *rights) {
    if (params == nullptr || params->paths == nullptr) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_INTERNAL, 0, "vqxs_open: no open parameters");
    }
    main *expected = nullptr;
    if (!g_current.compare_exchange_strong(expected, this) && expected != this) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SERVER_EXISTS, 0, nullptr);
    }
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
    restart_callback_ = params->restart_callback;
    service_ = params->service ? 1 : 0;
    open_tick_sec_ = sys_tick_sec();
    site_start_tick_sec_ = open_tick_sec_;
    open_time_ = sys_time_now();
    fill_identity(*version(), read_system_name().c_str());

    vqxs_host_sink_t sink{};
    {
        std::lock_guard<std::mutex> g(g_sink_mutex);
        sink = exclusive_sink_;
    }
    vqxs_config_create_t args{};
    args.paths = params->paths;
    args.sink = sink.callback ? &sink : nullptr;
    args.watchdog = watchdog_.get();
    config_ = std::make_unique<vqxs::config>(args);

    create_directories_and_logs(true);
    vqxs_log(SYS_LOG_NOTICE, "start <%s>", banner_.c_str());
    vqxs_log(SYS_LOG_NOTICE, "config file <%s>", vqxs_config_path(config_.get()));
    create_translator();

    // A user without a password (or the reverse) is not checked and gets no rights.
    uint8_t user_rights = 0;
    if (params->user != nullptr && params->password != nullptr) {
        user_rights = check_login(params->user, params->password);
        if (user_rights == 0) throw vqxs::error(SYS_LOG_ERROR, VQXS_E_LOGIN, 0, nullptr);
    }
    if (rights != nullptr) *rights = user_rights;

    if (!service_) {
        memset(&session_, 0, sizeof session_);
        snprintf(session_.user, sizeof session_.user, "%s",
                 params->user != nullptr ? params->user : "local");
        snprintf(session_.host, sizeof session_.host, "localhost");
        session_.login_time = sys_time_now();
        session_.rights = user_rights;
    }

    skipped("libusb lock");
    throw_sys(sys_ble_init(sys_ble_default()), "cannot initialise the BLE state");
    skipped("HTTP client lock");

    throw_sys(comm_device_library_init(), "cannot initialise the channel layer");
    throw_sys(comm_register_standard_transports(), "cannot register the channel transports");

    bus_locks_init();
    skipped("device turn records");

    skipped("site");
    create_access_points();
    skipped("relay proxy link");
    skipped("cloud link");

    throw_sys(vqxdb_global_init(), "cannot initialise the database layer");
    {
        const vqxs_config_settings_t *st = vqxs_config_lock_paths(config_.get());
        db_path_ = std::string(st->dir_data ? st->dir_data : "") + "/" + main_db_file;
        vqxs_config_unlock_paths(config_.get());
    }
    open_main_db();
    if (db_needs_update_) {
        update_start();
        return;
    }
    record_start(params);
    skipped("site's renaming of stored variable names");

    skipped("PostgreSQL export");
    skipped("ODBC export");
    for (int i = 0; i < bus_lock_count; ++i)
        comm_device_set_bus_mutex(&g_bus_locks[i], i);
    skipped("DDE server");
    skipped("GPRS server");
    skipped("calibration manager");
    skipped("heliograph, web server, Modbus/TCP slave, remote-log receiver");
    if (params->user != nullptr) skipped("data password record of the open's user");

    notify_host(nullptr, VQXS_EVENT_DATA_UP);
    start_access_points();

    main_thread_ = std::make_unique<main_thread>(*this);
    main_thread_->start(this);
    site_thread_ = std::make_unique<site_thread>(*this);
    site_thread_->start(this);

    notify_host(nullptr, VQXS_EVENT_START_DONE);
    vqxs_status_set_starting(false);
    set_exclusive_sink(nullptr);
    vqxs_log(SYS_LOG_INFO, "start done");
}

void main::open_main_db() {
    notify_host(nullptr, VQXS_EVENT_DB_OPEN, static_cast<uint32_t>(db_path_.size() + 1),
                db_path_.c_str());
    std::error_code ec;
    bool create = !std::filesystem::exists(db_path_, ec);
    vqxs_throw_if_error(
        vqxs_db_cache_open(vqxs_db_main(), config_.get(), db_path_.c_str(), create));
    db_needs_update_ = vqxs_db_main()->update_pending ? 1 : 0;
}

// The previous run's end as the database remembers it, then this start: site events and the
// opened mark, written out at once so that a crash from here on is noticed by the next start.
void main::record_start(const vqxs_open_params_t *params) {
    vqxdb_t *database = vqxs_db_main();
    auto written = [this](int rc) {
        if (rc != 0)
            throw vqxs::error(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                              "cannot write data file: %s", db_path_.c_str());
    };
    char *opened = nullptr;
    int rc = vqxdb_info_get(database, VQXDB_INFO_TABLE, VQXS_KEY_SERVER_OPENED, &opened);
    long was_open = info_number(opened);
    free(opened);
    if (rc != 0) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_READ_DATA_FILE, rc, "cannot read data file: %s",
                          db_path_.c_str());
    }
    if (was_open > 0) {
        char *alive = nullptr;
        rc = vqxdb_info_get(database, VQXDB_INFO_TABLE, VQXS_KEY_LAST_ALIVE_TIME, &alive);
        long last_alive = info_number(alive);
        free(alive);
        if (rc != 0) {
            throw vqxs::error(SYS_LOG_ERROR, VQXS_E_READ_DATA_FILE, rc, "cannot read data file: %s",
                              db_path_.c_str());
        }
        if (last_alive != 0) {
            written(vqxs_db_site_event(database, static_cast<uint32_t>(last_alive),
                                       VQXS_SITE_EVENT_LAST_ALIVE, false));
        } else {
            written(
                vqxs_db_site_event(database, sys_time_now(), VQXS_SITE_EVENT_IMPROPER_STOP, false));
        }
    }
    std::string text = format(VQXS_SITE_EVENT_START, short_version_.c_str());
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

// The main database must be migrated before the engine can run: only the channels clients
// need, the access points (so that clients can follow the update) and the main thread, which
// runs the migration.
void main::update_start() {
    vqxs_log(SYS_LOG_INFO, "vqxs update db version");
    comm_device_library_cleanup();
    throw_sys(comm_device_library_init(), "cannot initialise the channel layer");
    // "proxy:" joins these with the relay proxy transport.
    const comm_transport_t *const rows[] = {&comm_transport_serial, &comm_transport_inet,
                                            &comm_transport_pipe, &comm_transport_shm,
                                            &comm_transport_udps};
    for (const comm_transport_t *row : rows)
        throw_sys(comm_device_register_transport(row), "cannot register the channel transports");

    notify_host(nullptr, VQXS_EVENT_DATA_UP);
    start_access_points();
    main_thread_ = std::make_unique<main_thread>(*this);
    main_thread_->start(this);

    notify_host(nullptr, VQXS_EVENT_START_DONE);
    set_exclusive_sink(nullptr);
    vqxs_status_set_starting(false);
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
    vqxs_db_info_set(database, VQXDB_INFO_TABLE, VQXS_KEY_LAST_ALIVE_TIME, text, true);
}

void main::stop_threads() noexcept {
    guarded("site thread stop", [this] {
        if (site_thread_) site_thread_->stop();
        site_thread_.reset();
    });
    guarded("main thread stop", [this] {
        if (main_thread_) main_thread_->stop();
        main_thread_.reset();
    });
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

        skipped("cloud link stop");
        guarded("access points stop", [this] {
            if (access_) access_->close_connections();
        });
        skipped("relay proxy link stop");
        stop_threads();

        skipped("web server, GPRS server, remote-log receiver, Modbus/TCP slave, DDE server");
        skipped("site stop, calibration manager");

        guarded("channel layer clean-up", [] { comm_device_library_cleanup(); });
        guarded("BLE clean-up", [] { sys_ble_fini(sys_ble_default()); });

        record_stop();
        skipped("PostgreSQL export close, ODBC export stop");
        guarded("main database close", [] { vqxs_db_close(vqxs_db_main()); });
        vqxdb_global_done();
        bus_locks_destroy();

        guarded("access points destroy", [this] { access_.reset(); });

        if (translator_open_) {
            vqxs_status_set_translator(nullptr);
            gettext_translator_close(&translator_);
            translator_open_ = false;
        }
        if (config_) {
            guarded("configuration write", [this] { vqxs_config_write_files(config_.get()); });
            config_.reset();
        }

        vqxs_log(SYS_LOG_NOTICE, "shutdown done");
        close_logs();
        vqxs_status_set_starting(false);
        vqxs_status_set_early_sink(VQXS_EARLY_SINK_NONE, "", log_source());
        set_exclusive_sink(nullptr);
        main *self = this;
        g_current.compare_exchange_strong(self, nullptr);
        opened_ = false;
    } catch (...) {
        // The close never fails; whatever is left was reported by its step.
        opened_ = false;
        main *self = this;
        g_current.compare_exchange_strong(self, nullptr);
    }
}

int main::call(const vqxs_host_sink_t *sink, vqxs_call_t *cp) {
    return vqxs_dispatch(*this, sink, cp);
}

void main::restart(const vqxs_restart_t &req) {
    if (!opened_ || !config_) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_INTERNAL, 0, "restart of an engine not open");
    }
    std::unique_ptr<watchdog::killer_guard> killer;
    try {
        killer = std::make_unique<watchdog::killer_guard>(*watchdog_, VQXS_KILL_TIMEOUT_RESTART);
        set_stopping(true);
        vqxs_log(SYS_LOG_NOTICE, "restart started, mode <%u>", req.mode);
        if (req.mode == 1) {
            if (access_) access_->stop_endpoints();
        } else {
            trace("client manager stays intact");
        }
        skipped("cloud link stop");
        if (!req.keep_proxy) skipped("relay proxy link stop");
        guarded("site thread stop", [this] {
            if (site_thread_) site_thread_->stop();
            site_thread_.reset();
        });
        skipped("web server, GPRS server, remote-log receiver, Modbus/TCP slave");
        skipped("site stop, calibration manager, exports");
        if (req.reopen_db) {
            // Until this restart succeeds, the next main-thread step retries it.
            db_reopen_failed_ = true;
            vqxs_db_close(vqxs_db_main());
        }

        skipped("device turn records, site");
        if (translator_open_) {
            vqxs_status_set_translator(nullptr);
            gettext_translator_close(&translator_);
            translator_open_ = false;
        }
        watchdog_->drop_threads();
        close_logs();
        site_start_tick_sec_ = sys_tick_sec();

        if (req.new_config != nullptr) {
            skipped("configuration backup");
            vqxs_config_set_new(config_.get(), req.new_config, nullptr,
                                req.session ? req.session->user : nullptr);
        }

        set_stopping(false);
        create_directories_and_logs(false);
        vqxs_log(SYS_LOG_NOTICE, "restart <%s>", banner_.c_str());
        vqxs_log(SYS_LOG_NOTICE, "config file <%s>", vqxs_config_path(config_.get()));
        create_translator();
        skipped("site");
        if (req.reopen_db) {
            // The database failed: move the file aside and start a new one.
            int rc = vqxs_db_cache_rotate(config_.get(), db_path_.c_str());
            if (rc != 0)
                throw vqxs::error(SYS_LOG_ERROR, VQXS_E_DATA_FILE, rc,
                                  "cannot open cache file <%s>", db_path_.c_str());
            vqxs_throw_if_error(
                vqxs_db_cache_open(vqxs_db_main(), config_.get(), db_path_.c_str(), true));
            db_needs_update_ = vqxs_db_main()->update_pending ? 1 : 0;
        }
        skipped("exports, GPRS server, calibration manager, site start, side servers");
        if (!req.keep_proxy) skipped("relay proxy link start");
        if (req.mode == 1) {
            if (access_) {
                cfg_node_t *tree = vqxs_config_lock(config_.get());
                try {
                    access_->start_endpoints(tree);
                } catch (...) {
                    vqxs_config_unlock(config_.get());
                    throw;
                }
                vqxs_config_unlock(config_.get());
            }
        } else {
            trace("client manager stays intact");
        }
        skipped("cloud link start");
        site_thread_ = std::make_unique<site_thread>(*this);
        site_thread_->start(this);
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
