// The site: the client library's object for one configured server. It owns the channel, the
// copy of the server's configuration, the device entries of that configuration and the poll
// thread that keeps the site's data current, and tells its owner through two virtual
// operations when data changed and when the connection ended (the window layer derives from
// it and turns them into its own messages).
//
// Kinds by path: 0 in process (empty or "local_internal:"), 1 the local service ("local:",
// port 28000, no cache file), 2 remote (anything else, a cache file per site and user).
//
// The site's data exchange (site data, variables, cache index and the cache database) is a
// pluggable vqxc::site_exchange; the site calls it from start, stop, disconnect and the poll.
// vqxc::raw_exchange, the default, sends commands 9 and 10 and keeps their answers whole.
//
// Threads: the owner's thread runs connect, start, stop, disconnect and commands; the poll
// thread runs the steps and the two virtual operations. The poll is steppable: poll_step()
// runs one pass and returns the wait until the next, so tests and benchmarks drive it without
// the thread and without sleeping.
//
// Locks: the site lock (std::mutex) around OnSiteChanged and the owner's readers of site data;
// the wake mutex for the wake event and flags; the channel's own locks below both.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/vqxs.h"
#include "client/client_log.h"
#include "client/server_channel.h"
#include "common/cfg.h"

#define VQXC_SITE_IN_PROCESS 0
#define VQXC_SITE_LOCAL_SERVICE 1
#define VQXC_SITE_REMOTE 2

// Progress codes of the site.
#define VQXC_REPORT_CONNECT 1000
#define VQXC_REPORT_CONFIG_WRITE 1012
#define VQXC_REPORT_SITE_DATA 1013
#define VQXC_REPORT_VARIABLES 1014
#define VQXC_REPORT_CACHE_INDEX 1015
#define VQXC_REPORT_STOP 1016
#define VQXC_REPORT_DISCONNECTED 1019
#define VQXC_REPORT_STARTED 1021

// OnSiteChanged flags.
#define VQXC_CHANGED_SITE_DATA 0x01
#define VQXC_CHANGED_VARIABLES 0x02

#define VQXC_POLL_INTERVAL_MS 1000
// How long the channel stays quiet about failures after the edit lease was last seen taken.
#define VQXC_LEASE_QUIET_SEC 60

namespace vqxc {

class site;

// A device section of the server's configuration.
struct site_device_entry {
    uint16_t id = 0;
    std::string key; // the section's name below "device"
    std::string name, type, path;
};

// The site's data exchange. Every operation returns 0 or a client code (last_error.h).
class site_exchange {
  public:
    virtual ~site_exchange() = default;
    // Open and close the local cache database (cache_path: "fake:", "fdb:..." or empty).
    virtual int cache_open(site &s) = 0;
    virtual void cache_close(site &s) = 0;
    // Command 9 and its decoding.
    virtual int get_data(site &s, const vqxs_host_sink_t *host) = 0;
    // Command 10 (force: ask everything, as after a start).
    virtual int get_variables(site &s, const vqxs_host_sink_t *host, bool force) = 0;
    // Command 14 (force: ask even without the server's announcement).
    virtual int get_cache_index(site &s, const vqxs_host_sink_t *host, bool force) = 0;
    // Re-creates the cache database when the database layer asked for it.
    virtual int cache_recreate_if_asked(site &s) = 0;
    // What the last site data said.
    virtual bool full_data() const = 0;
    virtual bool cache_announced() const = 0;
    virtual bool lease_taken() const = 0;
    // Stop: clears the site data and tables. Disconnect: resets counters and cache state.
    virtual void clear(site &s) = 0;
    virtual void reset(site &s) = 0;
};

// The default exchange: the answers of commands 9 and 10 kept whole (for the command-line
// tool, tests and the benchmark); no cache database.
class raw_exchange : public site_exchange {
  public:
    int cache_open(site &) override { return 0; }
    void cache_close(site &) override {}
    int get_data(site &s, const vqxs_host_sink_t *host) override;
    int get_variables(site &s, const vqxs_host_sink_t *host, bool force) override;
    int get_cache_index(site &, const vqxs_host_sink_t *, bool) override { return 0; }
    int cache_recreate_if_asked(site &) override { return 0; }
    bool full_data() const override { return state_ == 255; }
    bool cache_announced() const override { return false; }
    bool lease_taken() const override { return lease_ == 1; }
    void clear(site &) override;
    void reset(site &) override { clear_all(); }

    // Copies of the last answers, under the exchange's lock.
    std::vector<uint8_t> site_data() const;
    std::vector<uint8_t> variables() const;
    uint32_t variables_revision() const;
    // Answers of command 10 whose bytes differed from the one before (for change tests).
    uint64_t variable_changes() const;
    uint64_t site_data_changes() const;
    uint8_t state() const { return state_; }

  private:
    void clear_all();
    mutable std::mutex mutex_;
    std::vector<uint8_t> data_, vars_;
    uint32_t revision_ = 0;
    uint64_t var_changes_ = 0, data_changes_ = 0;
    std::atomic<uint8_t> state_{0};
    std::atomic<uint8_t> lease_{0};
};

class site {
  public:
    site();
    // A derived class must stop the site (vqxc_site_disconnect) in its own destructor: the
    // base destructor still ends a running poll thread, but without calling the derived
    // operations.
    virtual ~site();
    site(const site &) = delete;
    site &operator=(const site &) = delete;

    // Data changed (VQXC_CHANGED_*); runs on the poll thread under the site lock. Non-zero
    // stops the poll thread with VQXC_E_DATA_CHANGED.
    virtual int OnSiteChanged(int flags) = 0;
    // The poll thread ended with result (0 after an ordinary stop) and its last error.
    virtual void OnConnectionLost(int result, int system_code, const char *text) = 0;

    // Creation. dirs: the client's 15 directory paths (VQXS_PATH_* order; may be NULL).
    int vqxc_site_create(bool log_flag, const char *site_name, const char *path,
                         const char *const *dirs, const char *program_dir, bool client_log);
    int vqxc_site_release();
    int vqxc_site_connect_local(const vqxs_host_sink_t *host, const vqxs_open_params_t *params);
    int vqxc_site_connect_remote(const vqxs_host_sink_t *host, const char *login,
                                 const char *password);
    int vqxc_site_start(const vqxs_host_sink_t *host);
    int vqxc_site_stop(const vqxs_host_sink_t *host, bool end_session);
    int vqxc_site_disconnect(const vqxs_host_sink_t *host);
    int vqxc_site_set_config(const vqxs_host_sink_t *host, const cfg_node_t *config, bool restart);

    // One pass of the poll (steps 1 to 5): 0 or the failure that ends the poll; *wait_ms the
    // time until the next pass. Runs on the poll thread, or on the test's thread when the
    // thread is not started.
    int poll_step(int64_t *wait_ms);
    // Makes both steps due at the next poll_step (benchmarks and tests that drive the steps).
    void poll_due_now();
    // Asks the poll thread to read the variables at once (the variables-writing command).
    void refresh_now();
    // Starts the poll thread (start does it; tests that drive poll_step do not).
    void set_poll_thread_enabled(bool on) { poll_thread_enabled_ = on; }

    // The data exchange (the site owns it; default raw_exchange). Not while started.
    void set_exchange(std::unique_ptr<site_exchange> exchange);
    site_exchange &exchange() { return *exchange_; }

    // Accessors.
    int kind() const { return kind_; }
    const std::string &path() const { return path_; }
    const std::string &name() const { return name_; }
    const std::string &alias() const { return alias_; }
    const std::string &cache_path() const { return cache_path_; }
    const std::string &cache_dir() const { return cache_dir_; }
    const std::string &keys_dir() const { return keys_dir_; }
    uint8_t rights() const { return channel_.rights; }
    bool local_server() const { return local_server_ != 0; }
    bool connected() const { return channel_.open.load() != 0; }
    bool thread_running() const { return thread_running_ != 0; }
    int32_t connection_time() const { return connection_time_; }
    vqxs_version_t server_version() const { return version_; }
    uint32_t config_revision() const { return config_revision_.load(); }
    const cfg_node_t *server_config() const { return &config_; }
    const std::map<uint16_t, site_device_entry> &devices() const { return devices_; }
    vqxc_server_t *channel() { return &channel_; }
    std::mutex &site_lock() { return site_lock_; }
    void set_config_revision(uint32_t r) { config_revision_.store(r); }
    // The poll intervals (ms); tests shorten them with the fake clock instead.
    int64_t interval1_ms() const { return interval1_ms_; }
    int64_t interval2_ms() const { return interval2_ms_; }

  private:
    int read_server_config(const vqxs_host_sink_t *host);
    int build_devices();
    void poll_thread_function();
    void wake();
    void copy_version();
    // A start that failed: the site disconnected, the start's failure kept as the answer.
    int disconnect_after(const vqxs_host_sink_t *host, int rc);
    vqxc_log_t *client_log_ptr();

    cfg_node_t config_{};
    bool config_ready_ = false;
    int kind_ = VQXC_SITE_REMOTE;
    std::string path_, name_, alias_, cache_path_, cache_dir_, keys_dir_;
    vqxc_log_t log_{};
    bool log_open_ = false;
    vqxc_server_t channel_{};
    uint8_t in_process_ = 0;
    std::atomic<uint8_t> thread_running_{0};
    int32_t connection_time_ = -1;
    uint8_t local_server_ = 0;
    // Set by the poll thread from the server's answers, read by the user-interface thread.
    std::atomic<uint32_t> config_revision_{0};
    vqxs_version_t version_{};
    std::map<uint16_t, site_device_entry> devices_;
    std::unique_ptr<site_exchange> exchange_;

    int64_t interval1_ms_ = VQXC_POLL_INTERVAL_MS, interval2_ms_ = VQXC_POLL_INTERVAL_MS;
    int64_t last1_ms_ = 0, last2_ms_ = 0;
    uint32_t lease_seen_sec_ = 0;
    std::thread poll_thread_;
    bool poll_thread_enabled_ = true;
    std::mutex wake_mutex_;
    std::condition_variable wake_cv_;
    bool wake_set_ = false; // auto-reset event
    std::atomic<uint8_t> stop_flag_{0}, refresh_flag_{0};
    // Set by the base destructor: the derived part is gone, its operations must not run.
    std::atomic<bool> destroying_{false};
    std::mutex site_lock_;
};

// The kind of a site path (table above).
int vqxc_site_kind(const char *path);

} // namespace vqxc
