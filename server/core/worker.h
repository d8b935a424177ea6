// The server object's two worker threads and the set-up of the engine's two logs.
//
// The main thread (vqxs::main::main_thread) feeds the watchdog's killer every second, migrates
// the main measurement database when the engine was opened in update mode (then asks the host
// to reopen the engine), restarts the engine in place with a reopened database after a
// database error and when a registered thread stops reporting, and records once a minute in
// the database that the engine is alive; the site thread
// (vqxs::main::site_thread) runs the site's periodic housekeeping: the clock check, the
// edit-lease expiry, the calibration manager's hourly check and the watchdog's overdue
// actions. Both step once per 1000 ms. The server object owns both threads (it constructs,
// starts, stops and destroys them); a thread reaches its server only through worker_services,
// so its steps can run without a whole engine.
// Members of the engine that do not exist yet (the site with its warnings list, device manager and
// time source, the web server) are skipped by the steps that would use
// them.
//
// The log set-up opens the main log and the debug log from the configuration section "log"
// and makes them the default logs and the logs of the error reporter.
//
// Locks: a thread takes the server lock exclusively only around a restart, with timed tries
// so that a close (which holds the lock while it stops the threads) is never waited for.
// Everything else the steps call takes its own lock. The log set-up runs under the server lock
// and the configuration mutex, both held by its caller; it takes only the logs' own mutexes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sync_thread.h"
#include "core/server.h"

// Debug trace category "main" of the server object's own lines.
extern sys_debug_category_t vqxs_debug_main;

namespace vqxs {

class watchdog;

// What the worker threads use of their server object. Threads made from a vqxs::main use an
// adapter that forwards to it.
class worker_services {
  public:
    virtual ~worker_services() = default;
    // NULL while absent.
    virtual vqxs::watchdog *wdog() = 0;
    virtual vqxs_clients_t *clients() = 0;
    virtual bool stopping() = 0;
    // The server lock, exclusively.
    virtual bool try_lock_exclusive_for(uint32_t ms) = 0;
    virtual void unlock_exclusive() = 0;
    // The caller holds the server lock exclusively; throws when the restart fails.
    virtual void restart(const vqxs_restart_t &req) = 0;
    virtual void call_restart_callback() = 0;
    // The main database. The defaults are those of an engine without one.
    virtual bool db_needs_update() { return false; }
    // Runs the version update; 0 when it is done, else the reported failure's code.
    virtual int update_db() { return 0; }
    // The database failed and a restart must reopen it.
    virtual bool db_error() { return false; }
    // "LAST_ALIVE_TIME" := now.
    virtual void write_alive_time(uint32_t now) { (void)now; }
    // The site's checks of the 60-second group (free disk space, devices); may throw.
    virtual void site_minute_check() {}
    // The site's checks of the 10-second group (devices); may throw.
    virtual void site_ten_second_check() {}
    // The calibration manager's periodic check; may throw.
    virtual void calibration_refresh() {}
};

class main::main_thread : public vqx::sync_thread {
  public:
    static constexpr uint32_t period_ms = 1000;
    // Seconds between two checks of the registered threads.
    static constexpr uint64_t minute_check_sec = 59;

    explicit main_thread(vqxs::main &server);
    explicit main_thread(worker_services &services);
    ~main_thread() override;

    // One step's work; returns the wait before the next step.
    uint64_t run_step();
    bool first_step_done() const { return first_step_done_; }
    // The version update ran and failed: the thread then only feeds the watchdog, and the
    // engine stays in update mode until the host closes it.
    bool update_failed() const { return update_failed_; }

  protected:
    bool init() override;
    void done() override;
    uint64_t step(int64_t elapsed_ms) override;

  private:
    // Takes the server lock, restarts, releases it. False when the engine began to stop while
    // waiting for the lock (the close or the running restart makes this one needless).
    bool restart_locked(const vqxs_restart_t &req);

    std::unique_ptr<worker_services> adapter_;
    worker_services &services_;
    bool first_step_done_ = false;
    bool update_failed_ = false;
    uint64_t last_minute_check_sec_ = 0;
};

class main::site_thread : public vqx::sync_thread {
  public:
    static constexpr uint32_t period_ms = 1000;
    // Largest difference in seconds between the wall clock and the monotonic clock's account
    // of it that is not a clock error.
    static constexpr int64_t clock_tolerance_sec = 60;
    // Watchdog action check interval: more than this many seconds.
    static constexpr uint64_t watchdog_check_sec = 10;
    // The 60-second group: more than this many seconds.
    static constexpr uint64_t minute_check_sec = 60;
    // The calibration manager's check: more than this many seconds.
    static constexpr uint64_t calibration_refresh_sec = 3600;

    explicit site_thread(vqxs::main &server);
    explicit site_thread(worker_services &services);
    ~site_thread() override;

    uint64_t run_step();

  protected:
    bool init() override;
    void done() override;
    uint64_t step(int64_t elapsed_ms) override;

  private:
    void check_clock(uint64_t now_sec);

    std::unique_ptr<worker_services> adapter_;
    worker_services &services_;
    uint64_t previous_tick_sec_ = 0;
    uint32_t previous_time_ = 0;
    uint64_t last_watchdog_check_sec_ = 0;
    uint64_t last_minute_check_sec_ = 0;
    uint64_t last_calibration_refresh_sec_ = 0;
};

} // namespace vqxs

// Inputs of the log set-up.
struct vqxs_log_setup_t {
    sys_log_t *main_log;  // closed (or never opened) on entry
    sys_log_t *debug_log; // closed (or never opened) on entry
    // The configuration tree; the caller holds the configuration mutex.
    const cfg_node_t *config;
    const char *log_dir;
    const char *source_name; // "vqxd" in service mode, "vqxs" otherwise
    // Host event 202 with each log path, before the log is opened; may be empty.
    std::function<void(const char *path)> opened;
};

// Default output and size limits of the logs.
#define VQXS_LOG_MAIN_FILE "vqxs.log"
#define VQXS_LOG_DEBUG_FILE "vqxs_debug.log"
#define VQXS_LOG_MAIN_LIMIT 52428800ull
#define VQXS_LOG_DEBUG_LIMIT 419430400ull

// Opens the logs from the section "log"; a log that cannot be opened and an unknown level are
// reported and passed over. Returns 0, or 0x3000000a (reported) for an output beginning with
// '@' that is not a known one, which must end the open or the restart.
int vqxs_logs_setup(const vqxs_log_setup_t *setup);
