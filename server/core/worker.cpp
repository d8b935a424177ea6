#include "core/worker.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <strings.h>

#include "base/status.h"
#include "base/watchdog.h"
#include "common/sys/time.h"
#include "core/clients.h"
#include "core/site.h"
#include "devices/calibration.h"
#include "web/www2.h"

sys_debug_category_t vqxs_debug_main;

namespace {

// Registered at load, before any server object allocates the switch table.
[[maybe_unused]] const int g_main_category = sys_debug_trace_register(&vqxs_debug_main, "main");

// Lines of the threads' own start and end go under the unnamed category.
constexpr int UNNAMED_CATEGORY = 0;

// How long one try for the server lock waits before the thread looks whether the engine is
// stopping.
constexpr uint32_t LOCK_TRY_MS = 1000;

class server_adapter : public vqxs::worker_services {
  public:
    explicit server_adapter(vqxs::main &server) : server_(server) {}
    vqxs::watchdog *wdog() override { return server_.wdog(); }
    vqxs_clients_t *clients() override { return server_.clients(); }
    bool stopping() override { return server_.stopping(); }
    bool try_lock_exclusive_for(uint32_t ms) override { return server_.try_lock_exclusive_for(ms); }
    void unlock_exclusive() override { server_.unlock_exclusive(); }
    void restart(const vqxs_restart_t &req) override { server_.restart(req); }
    void call_restart_callback() override { server_.call_restart_callback(); }
    bool db_needs_update() override { return server_.db_needs_update(); }
    int update_db() override { return server_.update_db(); }
    bool db_error() override { return server_.db_error(); }
    void write_alive_time(uint32_t now) override { server_.write_alive_time(now); }
    void site_minute_check() override {
        if (server_.site() == nullptr) return;
        vqxs_site_check_disk(server_.cfg());
        vqxs_site_device_checks(server_.site(), true);
    }
    void site_ten_second_check() override {
        if (server_.site() == nullptr) return;
        // The messages warning follows the flag command 23 clears.
        int rc = vqxs_warnings_add(server_.site()->warnings(),
                                   server_.server_messages() ? VQXS_WARNING_ERROR
                                                             : VQXS_WARNING_ABSENT,
                                   VQXS_WARNING_CAT_MESSAGES, VQXS_WARNING_NEW_MESSAGES, 0, 0);
        if (rc != 0) return;
        vqxs_site_device_checks(server_.site(), false);
    }
    void calibration_refresh() override {
        if (server_.calibration() != nullptr) server_.calibration()->refresh();
    }

  private:
    vqxs::main &server_;
};

// "YYYY-MM-DD HH:MM:SS" (UTC) of a 32-bit time.
std::string calendar_text(uint32_t t) {
    struct tm tm {};
    char buf[32];
    if (sys_gmtime(&tm, &t) != 0 || strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm) == 0)
        snprintf(buf, sizeof buf, "%u", t);
    return buf;
}

} // namespace

namespace vqxs {

// ---- main thread -------------------------------------------------------------------------

main::main_thread::main_thread(vqxs::main &server)
    : adapter_(std::make_unique<server_adapter>(server)), services_(*adapter_) {}

main::main_thread::main_thread(worker_services &services) : services_(services) {}

main::main_thread::~main_thread() {
    try {
        stop();
    } catch (...) {
    }
}

bool main::main_thread::init() {
    sys_thread_set_name("vqxs::main_thread");
    vqxs_set_thread_language();
    SYS_LOG_TRACE(UNNAMED_CATEGORY, "main_thread", "enter");
    return true;
}

void main::main_thread::done() {
    SYS_LOG_TRACE(UNNAMED_CATEGORY, "main_thread", "exit");
}

uint64_t main::main_thread::step(int64_t) {
    return run_step();
}

bool main::main_thread::restart_locked(const vqxs_restart_t &req) {
    while (!services_.try_lock_exclusive_for(LOCK_TRY_MS)) {
        if (services_.stopping()) return false;
    }
    try {
        services_.restart(req);
    } catch (...) {
        services_.unlock_exclusive();
        throw;
    }
    services_.unlock_exclusive();
    return true;
}

uint64_t main::main_thread::run_step() {
    vqxs::watchdog *wd = services_.wdog();
    if (wd != nullptr) wd->feed();

    if (services_.db_needs_update()) {
        if (update_failed_) return period_ms;
        int rc;
        {
            // A migration of a large file may take hours; the killer must not end it.
            std::unique_ptr<watchdog::killer_guard> guard;
            if (wd != nullptr)
                guard = std::make_unique<watchdog::killer_guard>(*wd, VQXS_KILL_TIMEOUT_DB_UPDATE);
            rc = services_.update_db();
        }
        if (rc != 0) {
            // Reopening the engine would only fail the same way; it stays in update mode,
            // where clients can still connect and read the failure in the log.
            update_failed_ = true;
            return period_ms;
        }
        uint64_t delay = stop_step();
        services_.call_restart_callback();
        return delay;
    }

    if (services_.db_error()) {
        SYS_LOG_TRACE(vqxs_debug_main.number, "main", "db_error");
        vqxs_restart_t req{};
        req.mode = 1;
        req.reopen_db = 1;
        try {
            restart_locked(req);
        } catch (...) {
            // The restart logged "restart failed"; the error stays set and the next step
            // tries again.
            vqxs_exception_to_status();
            return period_ms;
        }
    }

    uint64_t now_sec = sys_tick_sec();
    if (now_sec - last_minute_check_sec_ > minute_check_sec) {
        last_minute_check_sec_ = now_sec;
        if (first_step_done_ && wd != nullptr && !wd->check_threads()) {
            vqxs_log(SYS_LOG_NOTICE, "vqxs_main_thread(): restart site by threads watchdog");
            vqxs_restart_t req{};
            req.mode = 1;
            try {
                restart_locked(req);
            } catch (...) {
                // The restart logged "restart failed"; the next minute check tries again.
                vqxs_exception_to_status();
                return period_ms;
            }
        }
        services_.write_alive_time(sys_time_now());
    }
    first_step_done_ = true;
    return period_ms;
}

// ---- site thread -------------------------------------------------------------------------

main::site_thread::site_thread(vqxs::main &server)
    : adapter_(std::make_unique<server_adapter>(server)), services_(*adapter_) {}

main::site_thread::site_thread(worker_services &services) : services_(services) {}

main::site_thread::~site_thread() {
    try {
        stop();
    } catch (...) {
    }
}

bool main::site_thread::init() {
    sys_thread_set_name("vqxs::site_thread");
    vqxs_set_thread_language();
    SYS_LOG_TRACE(UNNAMED_CATEGORY, "site_thread", "enter");
    return true;
}

void main::site_thread::done() {
    SYS_LOG_TRACE(UNNAMED_CATEGORY, "site_thread", "exit");
}

uint64_t main::site_thread::step(int64_t) {
    return run_step();
}

void main::site_thread::check_clock(uint64_t now_sec) {
    // The site's time source replaces the system clock here once the site exists.
    uint32_t now_time = sys_time_now();
    if (previous_tick_sec_ != 0 || previous_time_ != 0) {
        int64_t expected = static_cast<int64_t>(previous_time_) +
                           static_cast<int64_t>(now_sec - previous_tick_sec_);
        int64_t difference = static_cast<int64_t>(now_time) - expected;
        if (difference > clock_tolerance_sec || difference < -clock_tolerance_sec) {
            // The alarm manager receives general event 35 with the difference here; when the
            // clock went back, the data cache drops the records dated in the future and the
            // device manager is told the new time.
            vqxs_log(SYS_LOG_ERROR, "db: system clock error - previous time: %s, new time: %s",
                     calendar_text(previous_time_).c_str(), calendar_text(now_time).c_str());
        }
    }
    previous_tick_sec_ = now_sec;
    previous_time_ = now_time;
}

uint64_t main::site_thread::run_step() {
    uint64_t now_sec = sys_tick_sec();
    check_clock(now_sec);

    // The site fills the 10-second group here (the server-messages warning, the warning of
    // devices without communication and the device manager's two device checks), the
    // 60-second device manager checks beside the free-disk-space check and the web server's
    // removal of old chart images every 60 s.

    vqxs_clients_t *clients = services_.clients();
    if (clients != nullptr) vqxs_lease_expire(clients, now_sec);

    if (now_sec - last_minute_check_sec_ > minute_check_sec) {
        last_minute_check_sec_ = now_sec;
        try {
            services_.site_minute_check();
        } catch (...) {
            vqxs_exception_to_status();
        }
        vqxs_www2_clean_temp(vqxs_www2_object());
    }

    if (now_sec - last_calibration_refresh_sec_ > calibration_refresh_sec) {
        last_calibration_refresh_sec_ = now_sec;
        try {
            services_.calibration_refresh();
        } catch (...) {
            vqxs_exception_to_status();
        }
    }

    if (now_sec - last_watchdog_check_sec_ > watchdog_check_sec) {
        last_watchdog_check_sec_ = now_sec;
        vqxs::watchdog *wd = services_.wdog();
        try {
            if (wd != nullptr) wd->check_actions();
        } catch (...) {
            vqxs_exception_to_status();
        }
        try {
            services_.site_ten_second_check();
        } catch (...) {
            vqxs_exception_to_status();
        }
    }
    return period_ms;
}

} // namespace vqxs

// ---- log set-up --------------------------------------------------------------------------

namespace {

struct level_word {
    const char *word;
    int level;
};

constexpr level_word LEVEL_WORDS[] = {
    {"off", -1},
    {"error", SYS_LOG_ERROR},
    {"warning", SYS_LOG_WARNING},
    {"notice", SYS_LOG_NOTICE},
    {"info", SYS_LOG_INFO},
    {"debug", SYS_LOG_DEBUG},
};

bool has_value(const char *v) {
    return v != nullptr && v[0] != '\0';
}

// A size in units from the configuration; false when the value is absent, empty or not a
// number.
bool read_size(const cfg_node_t *tree, const cfg_node_t *section, const char *key, uint64_t unit,
               uint64_t *bytes) {
    const char *v = cfg_get_value(tree, section, key);
    if (!has_value(v) || v[0] < '0' || v[0] > '9') return false;
    char *end = nullptr;
    unsigned long long n = strtoull(v, &end, 10);
    // Saturate rather than wrap: a huge limit means "practically none".
    *bytes = n > UINT64_MAX / unit ? UINT64_MAX : n * unit;
    return true;
}

std::string in_dir(const char *dir, const char *name) {
    if (!has_value(dir)) return name;
    return (std::filesystem::path(dir) / name).string();
}

void announce(const vqxs_log_setup_t *setup, const std::string &path) {
    if (setup->opened) setup->opened(path.c_str());
}

} // namespace

// A configured log file name that stays a file of the log folder: no separator, no leading dot
// ("." and ".." included), no control character.
static bool worker_log_name_inside(const char *name) {
    if (name[0] == '.') return false;
    for (const char *p = name; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

static void worker_log_open_failed(int rc, const std::string &path) {
    vqxs_error_set_sys(SYS_LOG_CRITICAL, VQXS_E_LOG_FILE, rc, "cannot open log file: %s",
                       path.c_str());
}

int vqxs_logs_setup(const vqxs_log_setup_t *setup) {
    if (setup == nullptr || setup->main_log == nullptr || setup->debug_log == nullptr)
        return vqxs_error_set(SYS_LOG_CRITICAL, VQXS_E_INTERNAL, "log set-up without logs");
    const cfg_node_t *tree = setup->config;
    const cfg_node_t *section = tree != nullptr ? cfg_find_node(tree, nullptr, "log") : nullptr;
    auto value = [&](const char *key) -> const char * {
        return section != nullptr ? cfg_get_value(tree, section, key) : nullptr;
    };

    int level = SYS_LOG_NOTICE;
    std::string out = VQXS_LOG_MAIN_FILE;
    bool to_debugger = false;
    const char *configured = value("out");
    if (has_value(configured)) {
        // Any path is refused in favour of the default file in the log directory: the log
        // goes nowhere else, whatever a configuration edit asks for.
        if (strcmp(configured, "@debug") == 0)
            to_debugger = true;
        else if (strcmp(configured, "@off") != 0 && strcmp(configured, "@stderr") != 0 &&
                 strcmp(configured, "@syslog") != 0) {
            if (worker_log_name_inside(configured))
                out = configured;
            else
                vqxs_error_set(SYS_LOG_WARNING, VQXS_E_CONFIG_INVALID,
                               "log file name refused, the default file is used");
        }
    }

    const char *level_text = value("level");
    if (has_value(level_text)) {
        bool known = false;
        for (const auto &w : LEVEL_WORDS) {
            if (strcasecmp(level_text, w.word) == 0) {
                level = w.level;
                known = true;
                break;
            }
        }
        if (!known)
            vqxs_error_set(SYS_LOG_WARNING, VQXS_E_CONFIG_INVALID, "unknown log level: %s",
                           level_text);
    }

    if (!to_debugger) {
        if (out[0] == '@')
            return vqxs_error_set(SYS_LOG_CRITICAL, VQXS_E_LOG_FILE, "unknown log output: %s",
                                  out.c_str());
        std::string path = in_dir(setup->log_dir, out.c_str());
        announce(setup, path);
        int r = sys_log_open(setup->main_log, path.c_str(), setup->source_name);
        if (r != 0) {
            worker_log_open_failed(r, path);
        } else {
            sys_log_set_level(setup->main_log, level < SYS_LOG_INFO ? level : SYS_LOG_INFO);
            uint64_t limit = VQXS_LOG_MAIN_LIMIT;
            if (!read_size(tree, section, "limit_mb", 1048576, &limit))
                read_size(tree, section, "limit", 1024, &limit);
            sys_log_set_limit(setup->main_log, 0, limit);
        }
    }

    if (level == SYS_LOG_DEBUG || to_debugger) {
        std::string path =
            to_debugger ? std::string(":win32ods") : in_dir(setup->log_dir, VQXS_LOG_DEBUG_FILE);
        announce(setup, path);
        int r = sys_log_open(setup->debug_log, path.c_str(), setup->source_name);
        if (r != 0) {
            worker_log_open_failed(r, path);
        } else {
            sys_log_set_level(setup->debug_log, level);
            sys_log_set_limit(setup->debug_log, 0, VQXS_LOG_DEBUG_LIMIT);
        }
    }

    sys_log_t *main_log = setup->main_log->open ? setup->main_log : nullptr;
    sys_log_t *debug_log = setup->debug_log->open ? setup->debug_log : nullptr;
    sys_log_set_default_first(main_log);
    sys_log_set_default_second(debug_log);
    vqxs_status_set_logs(main_log, debug_log);
    sys_debug_trace_enable_list(value("debug"));
    return 0;
}
