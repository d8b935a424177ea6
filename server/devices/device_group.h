// Device groups and the poll loop.
//
// A device group owns one worker thread and a list of member devices; the thread runs the
// group's step again and again and waits for the delay the step returns, until the group is
// stopped. vqxs::device_comm_group is the group of all devices that share one communication
// path: it owns the path's channel, the path's access queue (every driver request of its
// members passes it) and one poll record; its step (re)opens the channel when needed, polls
// every member whose time has come, in natural name order, and returns the time until the
// next member is due.
//
// Ownership: the device manager creates the groups, fills them, starts them and stops them.
// A group owns its thread, its stop event, the members' per-member data, its channel, its
// access queue and its own access request; it does not own the member devices.
//
// Waits: the thread waits only on the stop event, and every wait is bounded (at most the
// delay a step returns, which is bounded by the members' intervals or the retry delays), so
// stop and shutdown wake it at once. A channel whose path cannot be opened is retried by its
// own group's thread: it never blocks the other groups. After 30 s of failed rounds in a row
// (opens that fail, or channels that fail at their poll) at the path's own delay, each wait
// doubles, up to a minute; a poll the channel carries makes the retries quick again. A failure is logged once until the
// path opens, however the open's result flaps; the open, close and failure lines pass a
// per-path limit of 30 a minute.
//
// Locks: a comm group's mutex (guards `closed` and the channel's open and close against
// shutdown) is taken before a device's lock, which is innermost. A member's next_poll and
// poll_after_call are read and written under the device lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "common/comm/comm.h"
#include "common/fifo.h"
#include "common/sys/sync.h"
#include "devices/device.h"

namespace vqxs {

class config;

// What the groups need of the running engine, which this layer cannot call itself; the
// engine hands it down (the site, when it builds the device manager). Every entry may be
// NULL: without site_uptime the site counts as up for long, without notify_host nothing is
// told to the host.
typedef struct device_group_host_t {
    // Seconds since the site was last (re)started.
    uint32_t (*site_uptime)(void);
    // A host event (205 group created, 206 group closed) with its data (the path, with its
    // terminating zero); site is the engine context the device manager was given.
    void (*notify_host)(void *site, int event, uint32_t length, const void *data);
} device_group_host_t;

// Installs the engine's entries (copied); NULL removes them.
void device_group_set_host(const device_group_host_t *host);
// Tells the host an event through the installed entry (nothing without one).
void device_group_notify_host(void *site, int event, uint32_t length, const void *data);

class device_group {
  public:
    // Per-member record made by make_device_data and destroyed with the member.
    struct device_data {
        virtual ~device_data() = default;
    };
    struct member {
        vqxs::device *device;
        std::unique_ptr<device_data> data;
    };

    // The thread's result and the status handed to thread_exit.
    static constexpr int exit_status = 0x30000020;

    device_group(vqxs::config *config, const char *name);
    virtual ~device_group();
    device_group(const device_group &) = delete;
    device_group &operator=(const device_group &) = delete;

    // Inserts the member before the first member whose name is greater in natural order
    // (equal names go after the existing ones).
    virtual void add_device(vqxs::device *device);
    // Unlinks the member and destroys its data; false when it is not a member.
    bool remove_device(vqxs::device *device);
    // Starts the worker thread when the group has at least one member.
    void start();
    // Sets the stop event and joins the thread (when the group has members).
    void stop();
    // Tells the thread to end after the step it is in (if any) and returns at once; stop or
    // close waits for it later. A stop tells every group first, so that no thread keeps
    // polling while the others are stopped and waited for one after another.
    void request_stop();

    const std::string &name() const { return name_; }
    const std::list<member> &members() const { return members_; }
    bool is_stopping() const { return stopping_.load() != 0; }

    // The thread entry (argument: the group).
    static int thread_function(void *group);

    // Whether the thread's start delay is over after waited_ms: the delay has passed, or every
    // member communicates (status 0). Checked once a second while the thread waits.
    bool start_wait_over(uint64_t waited_ms) const;

    // One step as the thread runs it; public for the tests, which drive it on the fake clock.
    uint64_t step(uint64_t elapsed_ms) { return thread_step(elapsed_ms); }

  protected:
    virtual std::unique_ptr<device_data> make_device_data();
    virtual bool thread_start() { return true; }
    virtual void thread_exit(int status) { (void)status; }
    // elapsed_ms: milliseconds since the previous step began; returns the wait in ms.
    virtual uint64_t thread_step(uint64_t elapsed_ms);

    // Waits up to ms on the stop event; true when it is set. A failing wait throws.
    bool wait_stop(uint32_t ms);
    void set_stopping() { stopping_.store(1); }
    void signal_stop();

    uint64_t start_delay = 0; // ms the thread waits for all members to reach status 0
    vqxs::config *config_;
    std::string name_;
    std::list<member> members_;

  private:
    void run();
    bool wait_start();

    std::atomic<uint8_t> stopping_{0};
    sys::thread thread_;
    sys_event_t stop_event_; // manual reset: once set, every later wait sees it
};

class device_comm_group : public device_group {
  public:
    // Path status numbers (copied into the members' statuses while the path is not open).
    static constexpr uint32_t path_open = 0;
    static constexpr uint32_t path_invalid = 1;
    static constexpr uint32_t path_usb_absent = 2;
    static constexpr uint32_t path_not_found = 3;
    static constexpr uint32_t path_access_denied = 4;
    static constexpr uint32_t path_opening = 5;
    static constexpr uint32_t path_cannot_open = 6;
    static constexpr uint32_t path_tunnel = 13;
    static constexpr uint32_t path_building = 21;

    // Throws 0x30000009 "Unknown device path: %s" when no transport has the path's prefix,
    // a system error for any other failure.
    device_comm_group(vqxs::config *config, const char *path, bool own_comm, void *site);
    ~device_comm_group() override;

    // Also points the device's access queue at the group's queue.
    void add_device(vqxs::device *device) override;

    // The three calls of a stop, each made for every group before the next one (after
    // request_stop for every group).
    void stop_devices();
    void shutdown();
    void close();

    const std::string &path() const { return path_; }
    comm_device_t *comm() { return &comm_; }
    access_queue_t *access_queue() { return &access_queue_; }
    uint32_t path_status() const { return path_status_.load(); }
    bool own_comm() const { return own_comm_; }
    bool closed() const { return closed_.load(); }
    // The flag the members' attach record points at.
    const std::atomic<bool> *closing_flag() const { return &closed_; }
    access_request_t *access_node() { return &access_node_; }

    // Prepares the poll record as the thread does at its start (the tests call it before
    // driving the steps themselves).
    void prepare() { thread_start(); }

  protected:
    bool thread_start() override;
    void thread_exit(int status) override;
    uint64_t thread_step(uint64_t elapsed_ms) override;

  private:
    void open_channel();
    void set_path_status(uint32_t status);
    void report_path_status();
    uint32_t retry_delay_ms() const;
    // The wait before the next attempt of base ms, lengthened by the failed rounds in a row.
    uint32_t backed_off_ms(uint32_t base) const;

    std::atomic<bool> closed_{false};
    access_queue_t access_queue_;
    access_request_t access_node_;
    std::string path_;
    comm_device_t comm_;
    sys_mutex_t mutex_;
    std::atomic<uint32_t> path_status_{path_building};
    bool own_comm_;
    void *site_;
    vqxs_device_poll_t poll_;
    uint8_t reopen_ = 1;
    uint8_t status_reported_ = 0;
    uint32_t reported_status_ = 0;
    // The channel was closed for a reopen: the open waits for the next step, so the pause
    // after a close is a wait on the stop event, not a sleep.
    uint8_t reopen_pause_ = 0;
    // Rounds in a row that ended with the channel not open or failing (reset by a poll the
    // channel carried), and the failure status last written to the log since the channel was
    // last open (path_open: none): a path that never opens is tried less and less often and
    // reported once, even when its open fails between "opening" and a failure.
    uint32_t failed_rounds_ = 0;
    uint32_t failure_logged_ = path_open;
    bool watchdog_thread_ = false;
};

} // namespace vqxs
