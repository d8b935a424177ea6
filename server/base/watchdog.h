// The engine's watchdog: action entries that mark long operations (an entry older than
// 120 s becomes a category 6 warning), registered threads that report regularly (a silent
// one makes the main thread restart the engine), and the killer thread that aborts the
// whole process when the main thread stops feeding it for longer than its time-out.
//
// The server object owns one watchdog, created first and destroyed last; the killer runs
// from construction to destruction, across restarts. The warnings list the overdue entries
// are reported to belongs to the site, which hands it in with set_warnings at its start and
// takes it back (nullptr) before its stop.
//
// Locks: every device thread adds and removes an action entry around each query and reports
// itself once per step, so these are short and never walk all entries: the action lock
// guards the action map, its free ids (lowest first, so an id is reused before a new one is
// made) and the warnings pointer; the thread lock guards the thread map. They are plain
// (not first-come first-served) locks held for a map operation each, so ten thousand
// polling threads do not form one queue that every caller, the stopping main thread among
// them, must wait through. The two are never held together; the warnings list's own mutex is
// taken inside the action lock. The killer's time-out and last feed time are atomics read by
// the killer without any lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "common/sync_thread.h"
#include "common/sys/sync.h"

struct vqxs_warnings_t;

// Warning category of overdue action entries; the kind is the action code.
#define VQXS_WATCHDOG_WARNING_CATEGORY 6

// Action codes: what an action entry guards (also the kind of its warning).
#define VQXS_ACTION_CACHE_OPEN 0
#define VQXS_ACTION_CACHE_MAINTENANCE 2
#define VQXS_ACTION_DATA_ARCHIVE 3
#define VQXS_ACTION_DATA_PURGE 4
#define VQXS_ACTION_CACHE_BACKUP 5
#define VQXS_ACTION_ALARM_OUTPUT 6
#define VQXS_ACTION_ALARM_OPEN 7
#define VQXS_ACTION_ALARM_CLOSE 8
#define VQXS_ACTION_ALARM_CHECK 10
#define VQXS_ACTION_ALARM_OUTPUT_2 11
#define VQXS_ACTION_ALARM_POOL_DESTROY 12
#define VQXS_ACTION_ALARM_POOL_STOP 13
#define VQXS_ACTION_ALARM_OUTPUT_3 14
#define VQXS_ACTION_FILE_IO 15
#define VQXS_ACTION_CACHE_TABLES 16
#define VQXS_ACTION_DATA_RESTORE 17
#define VQXS_ACTION_DEVICE_CREATE 18
#define VQXS_ACTION_DEVICE_DESTROY 19
#define VQXS_ACTION_DEVICE_QUERY 20
#define VQXS_ACTION_DEVICE_FLUSH 21
#define VQXS_ACTION_ENGINE_OPEN_CLOSE 22
#define VQXS_ACTION_DEVICE_COMMAND 24
#define VQXS_ACTION_DIAG_ARCHIVE 25
#define VQXS_ACTION_CACHE_COPY 26
#define VQXS_ACTION_CONFIG_CONVERT 28
#define VQXS_ACTION_ARCHIVE_BACKUP 29
#define VQXS_ACTION_USER_SECTION_CHECK 30
#define VQXS_ACTION_FILE_DELETE 32

// Kill time-outs in ms: the default, around a restart or the close, around a database
// version migration.
#define VQXS_KILL_TIMEOUT_DEFAULT 3600000u
#define VQXS_KILL_TIMEOUT_RESTART 300000u
#define VQXS_KILL_TIMEOUT_DB_UPDATE 36000000u

namespace vqxs {

class watchdog {
  public:
    // An action entry older than this many seconds is overdue.
    static constexpr int64_t action_warn_sec = 120;
    // Time-out of a registered thread, and the least one a report may set (seconds).
    static constexpr int64_t thread_timeout_sec = 1200;
    // Grace added to a thread's time-out before it counts as hung (seconds).
    static constexpr int64_t thread_grace_sec = 600;
    static constexpr uint32_t killer_period_default_ms = 60000;

    // The killer thread. It checks once per period (the first check one period after the
    // start, as the watchdog feeds it when created).
    class killer : public vqx::sync_thread {
      public:
        explicit killer(uint32_t period_ms);
        ~killer() override;

        void feed();
        uint64_t timeout_ms() const { return timeout_ms_.load(); }
        void set_timeout_ms(uint64_t ms) { timeout_ms_.store(ms); }
        // True when the time since the last feed reached the time-out.
        bool expired() const;

      protected:
        bool init() override;
        uint64_t step(int64_t elapsed_ms) override;

      private:
        std::atomic<uint64_t> timeout_ms_{VQXS_KILL_TIMEOUT_DEFAULT};
        std::atomic<uint64_t> last_feed_ms_{0};
        uint32_t period_ms_;
        bool first_step_ = true;
    };

    // Raises the kill time-out for its scope and restores the previous value on exit.
    class killer_guard {
      public:
        killer_guard(watchdog &wd, uint64_t timeout_ms);
        ~killer_guard();
        killer_guard(const killer_guard &) = delete;
        killer_guard &operator=(const killer_guard &) = delete;

      private:
        watchdog &wd_;
        uint64_t previous_;
    };

    // Holds an action entry for its scope; removal failures on exit are swallowed.
    class action_guard {
      public:
        action_guard(watchdog &wd, int32_t code, uint16_t id = 0, uint16_t sub_id = 0,
                     const char *text = nullptr);
        ~action_guard();
        action_guard(const action_guard &) = delete;
        action_guard &operator=(const action_guard &) = delete;
        uint32_t entry_id() const { return entry_id_; }

      private:
        watchdog &wd_;
        uint32_t entry_id_;
    };

    struct action_entry {
        int32_t code = 0;
        uint16_t id = 0;
        uint16_t sub_id = 0;
        std::string text;
        uint64_t start_ns = 0; // monotonic
        bool in_use = false;
        bool warned = false;
    };

    struct thread_entry {
        std::string name;
        uint64_t last_report_ns = 0; // monotonic
        int64_t timeout_sec = thread_timeout_sec;
        uint8_t persistent = 0;
    };

    // Starts the killer and feeds it once; throws std::system_error when the thread cannot
    // be made. killer_period_ms is the killer's check period.
    explicit watchdog(uint32_t killer_period_ms = killer_period_default_ms);
    ~watchdog();
    watchdog(const watchdog &) = delete;
    watchdog &operator=(const watchdog &) = delete;

    // The list overdue actions are reported to; nullptr stops the reports.
    void set_warnings(vqxs_warnings_t *warnings);

    // Returns the entry id; text may be nullptr.
    uint32_t add(int32_t code, uint16_t id, uint16_t sub_id, const char *text);
    // std::invalid_argument for an id that was never made or is not in use.
    void remove(uint32_t entry_id);
    // Registers the calling thread (or refreshes its entry); name may be nullptr.
    void add_thread(const char *name, bool persistent);
    // Report of the calling thread; a time-out below thread_timeout_sec is raised to it.
    // std::invalid_argument when the thread is not registered.
    void update_thread(int64_t timeout_sec);
    // std::invalid_argument when the calling thread is not registered.
    void remove_thread();
    // Removes every non-persistent thread entry.
    void drop_threads();
    // Turns overdue action entries into warnings (each once).
    void check_actions();
    // False (after an error report) when a registered thread missed its time-out.
    bool check_threads();
    void feed() { killer_.feed(); }

    uint64_t kill_timeout_ms() const { return killer_.timeout_ms(); }
    void set_kill_timeout_ms(uint64_t ms) { killer_.set_timeout_ms(ms); }
    bool kill_due() const { return killer_.expired(); }

    // Copies for inspection (tests, diagnostics).
    std::map<uint32_t, action_entry> actions() const;
    std::map<uint32_t, thread_entry> threads() const;

  private:
    killer killer_;
    mutable std::mutex action_lock_;
    std::map<uint32_t, action_entry> actions_;
    std::set<uint32_t> free_ids_; // entries of actions_ not in use
    uint32_t next_id_ = 0;
    vqxs_warnings_t *warnings_ = nullptr;
    mutable std::mutex thread_lock_;
    std::map<uint32_t, thread_entry> threads_;
};

} // namespace vqxs

// The watchdog of the open engine, for the modules below the server object that mark their
// long operations in it (the data cache, the device framework); NULL while no engine is open.
// The server object sets it for as long as it is the open server.
vqxs::watchdog *vqxs_watchdog_engine(void);
void vqxs_watchdog_set_engine(vqxs::watchdog *wd);

// Plain-function forms: 0, or the status of the exception (0x30000002 for a bad id or an
// unregistered thread, 0x30000003 for a lock failure).
int vqxs_watchdog_add(vqxs::watchdog *wd, int32_t code, uint16_t id, uint16_t sub_id,
                      const char *text, uint32_t *entry_id);
int vqxs_watchdog_remove(vqxs::watchdog *wd, uint32_t entry_id);
int vqxs_watchdog_add_thread(vqxs::watchdog *wd, const char *name);
int vqxs_watchdog_add_persistent_thread(vqxs::watchdog *wd, const char *name);
int vqxs_watchdog_update_thread(vqxs::watchdog *wd, int64_t timeout_sec);
int vqxs_watchdog_remove_thread(vqxs::watchdog *wd);
