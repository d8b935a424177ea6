// The server object vqxs::main: one per vqxs_open. It owns every part of a running engine and
// runs the open, close and restart sequences in a fixed order, so that each part finds the
// parts it needs already up and is stopped before them. It also holds the identity strings,
// the in-process caller's session, the host sink of the sequence that runs exclusively and the
// process-wide pointer to the one open server.
//
// The parts are the engine's members: the rows of one table in server.cpp, in the order of
// the open sequence, each with the hooks the sequences call (create, start, stop, destroy, its
// part in update mode, its own restart steps). The sequences are fixed lists of steps over the
// rows and only walk them. Members that later parts of the engine add (site, relay proxy link,
// calibration manager, cloud link, export databases, side servers) are rows without hooks
// until then: the sequences trace each step over them as skipped and go on. The main
// measurement database is the data cache's process-wide handle (devices/db_cache.h); the
// server opens it at start and on a restart that reopens it, records the engine's start and
// stop in it, and closes it at stop. A main database whose schema is older starts the engine
// in update mode: only the access points and the main thread run, and the main thread
// migrates the database.
//
// Locks, outermost first: the server lock (reader-writer; open, close, restart and command 12
// hold it exclusively, every other command tries it shared and is refused busy), then the
// configuration mutex, then the locks of the members (client set, watchdog, logs). The
// exclusive host sink is written only while the server lock is held exclusively.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string>

#include "base/vqxs.h"
#include "common/log.h"
#include "common/translate.h"
#include "core/clients.h"

// Debug trace category "main" of the server object, the dispatcher and the worker threads.
extern sys_debug_category_t vqxs_debug_main;

struct vqxdb_t;

// Keys of the main database's "info" table and the engine's site events.
#define VQXS_KEY_SERVER_OPENED "VQXS_SERVER_OPENED"
#define VQXS_KEY_LAST_ALIVE_TIME "LAST_ALIVE_TIME"
#define VQXS_SITE_EVENT_START "start serwera VQX %s"
#define VQXS_SITE_EVENT_STOP "zatrzymanie serwera"
#define VQXS_SITE_EVENT_LAST_ALIVE "ostatnie zarejestrowane poprawne działanie serwera vqx"
#define VQXS_SITE_EVENT_IMPROPER_STOP "wykryto niepoprawne zatrzymanie serwera vqx"
// Open options kind of the version-update open of the main database.
#define VQXS_DB_UPDATE_KIND 6

namespace vqxs {

class config;
class watchdog;
class access_points;
class site;
class calibration_manager;
class proxy;

class main {
  public:
    // The two worker threads of the engine (main and site thread), defined with their steps.
    class main_thread;
    class site_thread;

    main();
    ~main();
    main(const main &) = delete;
    main &operator=(const main &) = delete;

    // The open sequence; throws on failure (vqxs_open then closes the partial object).
    // *rights (may be NULL) receives the rights of the parameters' user.
    void open(const vqxs_host_sink_t *sink, const vqxs_open_params_t *params, uint8_t *rights);
    // The close sequence; never throws. Safe on a partly opened or already closed object.
    void close(const vqxs_host_sink_t *sink) noexcept;
    // The command dispatcher; answers 0 or a status, throws vqxs::error for the failures that
    // are recorded as the thread's last error.
    int call(const vqxs_host_sink_t *sink, vqxs_call_t *cp);
    // In-place restart; the caller holds the server lock exclusively. Throws on failure after
    // logging "restart failed".
    void restart(const vqxs_restart_t &req);

    void set_stopping(bool stopping);
    bool stopping() const { return stopping_ != 0; }
    // Sends a host event through sink, or through the exclusive sink when sink is NULL; 0 when
    // there is none.
    int notify_host(const vqxs_host_sink_t *sink, int event, uint32_t length = 0,
                    const void *data = nullptr);
    void call_restart_callback();
    // The sink host events without a sink of their own go to while the server lock is held
    // exclusively; NULL clears it. The sink is copied.
    void set_exclusive_sink(const vqxs_host_sink_t *sink);
    // Whether the site's device manager runs (commands on variables need it).
    bool devices_running() const;
    // Records a login attempt or a logout of a connection (access-event callback).
    void remote_access_event(const vqxs_client_t *connection);
    // The rights of a user with this password (digest text); 0 for a wrong login, answered
    // after the delay of wrong passwords. peer: NULL for the in-process host, else the
    // connection's peer address (the default administrator needs a loopback one).
    uint8_t check_login(const char *user, const char *password, const char *peer);

    // The server lock. Workers that restart use the timed form so that they can notice that
    // the close sequence (which holds the lock while it stops them) wants them to end.
    void lock_exclusive() { lock_.lock(); }
    bool try_lock_exclusive_for(uint32_t ms);
    void unlock_exclusive() { lock_.unlock(); }
    bool try_lock_shared() { return lock_.try_lock_shared(); }
    void unlock_shared() { lock_.unlock_shared(); }

    // Parts of the engine; NULL while absent (before open, after close).
    vqxs::config *cfg() const { return config_.get(); }
    vqxs::watchdog *wdog() const { return watchdog_.get(); }
    const gettext_translator_t *translator() const { return &translator_; }
    vqxs_clients_t *clients() { return &clients_; }
    vqxs::access_points *access() const { return access_.get(); }
    vqxs::proxy *relay_proxy() const { return proxy_.get(); }
    vqxs::site *site() const { return site_.get(); }
    vqxs::calibration_manager *calibration() const { return calibration_.get(); }
    sys_log_t *main_log() { return &main_log_; }
    sys_log_t *debug_log() { return &debug_log_; }

    const vqxs_session_t &session() const { return session_; }
    bool service() const { return service_ != 0; }
    const char *log_source() const { return service_ ? "vqxd" : "vqxs"; }
    uint64_t open_tick_sec() const { return open_tick_sec_; }
    uint32_t open_time() const { return open_time_; }
    uint64_t site_start_tick_sec() const { return site_start_tick_sec_; }
    const std::string &db_path() const { return db_path_; }
    bool db_needs_update() const { return db_needs_update_ != 0; }
    // The main measurement database (open while the engine runs, closed in update mode).
    vqxdb_t *db() const;
    // True when the main database reported a failure that a restart with a reopened database
    // must mend: the handle is marked broken, or the last such restart failed.
    bool db_error() const;
    // The main thread's update step: opens the main database with the version-update options
    // so that the migrations run. 0 when the database is at the current version afterwards,
    // else the database layer's code (reported).
    int update_db();
    // Records that the engine is alive ("LAST_ALIVE_TIME" = now); nothing while the database
    // is not open.
    void write_alive_time(uint32_t now);

    // The server-messages flag: it selects the state of the site thread's messages warning;
    // it starts clear and command 23 clears it.
    void set_server_messages(bool on) { server_messages_ = on; }
    bool server_messages() const { return server_messages_; }

    const std::string &system_name() const { return system_name_; }
    const std::string &hardware() const { return hardware_; }
    const std::string &banner() const { return banner_; }
    const std::string &short_version() const { return short_version_; }
    const std::string &full_version() const { return full_version_; }

    // Fills the five identity strings from a version record and the system name.
    void fill_identity(const vqxs_version_t &v, const char *system_name);

    // The one open server of the process, or NULL.
    static main *current();
    // The engine's static version record.
    static const vqxs_version_t *version();

  private:
    // The members and the steps of the sequences over them (server.cpp).
    enum class member_id : uint8_t;
    struct member_args;
    struct member;
    struct step;
    static const member &row(member_id id);
    // Runs the steps in order; guard_each: every step reports its failure and the walk goes on.
    void walk(std::span<const step> steps, const member_args &args, bool guard_each = false);

    void open_steps(const vqxs_open_params_t *params, uint8_t *rights);
    void update_start(const member_args &args);
    void forget_current() noexcept;
    // What the members' hooks do.
    void create_config(const vqxs_open_params_t &params);
    void create_directories_and_logs(bool opening);
    void close_logs() noexcept;
    void create_translator();
    void close_translator() noexcept;
    void login_host_user(const vqxs_open_params_t &params, uint8_t *rights);
    void create_access_points();
    void start_access_points();
    void restart_endpoints();
    void open_main_db();
    void reopen_main_db();
    void record_start(const vqxs_open_params_t *params);
    void record_stop() noexcept;

    std::shared_timed_mutex lock_;
    std::unique_ptr<vqxs::watchdog> watchdog_;
    std::unique_ptr<vqxs::config> config_;
    // After the configuration, which it uses to the end.
    std::unique_ptr<vqxs::site> site_;
    // Made after the main database is open, ended before the site is.
    std::unique_ptr<vqxs::calibration_manager> calibration_;
    gettext_translator_t translator_;
    bool translator_open_ = false;
    vqxs_clients_t clients_;
    // After the client list: its connections are listed there and must end before it goes.
    std::unique_ptr<vqxs::access_points> access_;
    // After the access points: its proxied connections run on them.
    std::unique_ptr<vqxs::proxy> proxy_;
    vqxs_session_t session_{};
    vqxs_host_sink_t exclusive_sink_{};
    bool has_exclusive_sink_ = false;
    uint8_t service_ = 0;
    uint64_t open_tick_sec_ = 0;
    uint64_t site_start_tick_sec_ = 0;
    uint32_t open_time_ = 0;
    std::unique_ptr<main_thread> main_thread_;
    std::unique_ptr<site_thread> site_thread_;
    std::atomic<uint8_t> stopping_{0};
    void (*restart_callback_)(void) = nullptr;
    std::string db_path_;
    std::atomic<uint8_t> db_needs_update_{0};
    // A restart that was to reopen the main database failed (at any step): the next one tries
    // again.
    std::atomic<bool> db_reopen_failed_{false};
    std::atomic<bool> server_messages_{false};
    std::string system_name_;
    std::string hardware_;
    std::string banner_;
    std::string short_version_;
    std::string full_version_;
    sys_log_t main_log_;
    sys_log_t debug_log_;
    bool opened_ = false;
};

} // namespace vqxs

// Accessors of the one open server: the main measurement database (NULL without an open
// server) and its needs-update flag.
vqxdb_t *vqxs_get_db(void);
uint8_t vqxs_get_db_needs_update(void);
