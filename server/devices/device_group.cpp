#include "devices/device_group.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "base/status.h"
#include "base/watchdog.h"
#include "common/comm/comm.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/peer_log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "devices/device_status.h"

namespace {

const char k_group_log_name[] = "device_manager";
sys_debug_category_t g_group_trace_category;
const int g_group_trace = sys_debug_trace_register(&g_group_trace_category, k_group_log_name);
#define GROUP_TRACE(...) SYS_LOG_TRACE(g_group_trace, k_group_log_name, __VA_ARGS__)

// The lines about opening and closing paths, limited per path: a path whose open keeps
// failing in changing ways (or opening for a moment between failures) would write a line at
// every retry.
sys::peer_log g_group_open_log{SYS_PEER_LOG_LINES, SYS_PEER_LOG_PERIOD_MS, SYS_PEER_LOG_TABLE,
                               "comm device", "open failure", vqxs_log};

// Engine entries handed down by the site; written while no group runs.
vqxs::device_group_host_t g_group_host = {};

// Poll results that belong to the device alone: the channel is fine, only the device is
// rescheduled.
const int k_group_device_results[] = {0,
                                      VQXS_E_ACCESS_DENIED,
                                      VQXS_E_DEVICE_TIMEOUT,
                                      VQXS_E_DEVICE_DATA,
                                      VQXS_E_DEVICE_FAILURE,
                                      VQXS_E_RETRY,
                                      VQXS_E_INVALID_DEVICE,
                                      VQXS_E_DEVICE_EXCEPTION};

constexpr int k_group_status_close = 0x30000020;
constexpr uint32_t k_group_start_wait_ms = 1000;
constexpr uint32_t k_group_reopen_pause_ms = 1000;
constexpr uint32_t k_group_startup_grace_sec = 30;
// Failed rounds in a row are retried at the path's own delay for this long (at least one
// round); after that each round doubles the wait, up to the longest.
constexpr uint32_t k_group_quick_retry_ms = 30000;
constexpr uint32_t k_group_retry_max_ms = 60000;

[[noreturn]] void group_throw_system(int code, const char *what) {
    throw std::system_error(code, sys::error_category(), what);
}

bool group_starts_with(const std::string &text, const char *prefix) {
    return text.compare(0, strlen(prefix), prefix) == 0;
}

uint64_t group_now_ns() {
    return vqxs_device_now_ns();
}

uint32_t group_site_uptime() {
    return g_group_host.site_uptime != nullptr ? g_group_host.site_uptime() : UINT32_MAX;
}

void group_notify_host(void *site, int event, const std::string &path) {
    if (g_group_host.notify_host != nullptr)
        g_group_host.notify_host(site, event, static_cast<uint32_t>(path.size() + 1), path.c_str());
}

vqxs_device_t *group_view(vqxs::device *device) {
    return device->view();
}

} // namespace

namespace vqxs {

void device_group_set_host(const device_group_host_t *host) {
    g_group_host = host != nullptr ? *host : device_group_host_t{};
}

void device_group_notify_host(void *site, int event, uint32_t length, const void *data) {
    if (g_group_host.notify_host != nullptr) g_group_host.notify_host(site, event, length, data);
}

// ---- device_group ---------------------------------------------------------------------------

device_group::device_group(vqxs::config *config, const char *name)
    : config_(config), name_(name != nullptr ? name : "") {
    sys_event_init(&stop_event_);
    int r = sys_event_create(&stop_event_, 1, 0, nullptr);
    if (r != 0) group_throw_system(r, "cannot create the group's stop event");
}

device_group::~device_group() {
    try {
        stop();
    } catch (...) {
        // A destructor cannot report; the thread object is closed below either way.
    }
    thread_.close();
    sys_event_destroy(&stop_event_);
    members_.clear();
}

std::unique_ptr<device_group::device_data> device_group::make_device_data() {
    return std::make_unique<device_data>();
}

void device_group::add_device(vqxs::device *device) {
    if (device == nullptr) return;
    member m{device, make_device_data()};
    auto at = members_.begin();
    while (at != members_.end() &&
           string_compare_natural(at->device->name, device->name, nullptr) <= 0)
        ++at;
    members_.insert(at, std::move(m));
}

bool device_group::remove_device(vqxs::device *device) {
    for (auto it = members_.begin(); it != members_.end(); ++it) {
        if (it->device == device) {
            members_.erase(it);
            return true;
        }
    }
    return false;
}

void device_group::start() {
    if (members_.empty() || thread_.joinable()) return;
    stopping_.store(0);
    int r = sys_event_reset(&stop_event_);
    if (r != 0) group_throw_system(r, "cannot reset the group's stop event");
    thread_.start(&device_group::thread_function, this);
}

void device_group::signal_stop() {
    int r = sys_event_set(&stop_event_);
    if (r != 0) group_throw_system(r, "cannot signal the group's stop event");
}

void device_group::request_stop() {
    if (!thread_.joinable()) return;
    set_stopping();
    signal_stop();
}

void device_group::stop() {
    if (members_.empty() && !thread_.joinable()) return;
    signal_stop();
    if (thread_.joinable()) thread_.join();
}

bool device_group::wait_stop(uint32_t ms) {
    int signalled = 0;
    int r = sys_event_wait_with_timeout(&stop_event_, ms, &signalled);
    if (r != 0) group_throw_system(r, "wait on the group's stop event failed");
    return signalled != 0;
}

uint64_t device_group::thread_step(uint64_t) {
    set_stopping();
    return 0;
}

int device_group::thread_function(void *arg) {
    auto *group = static_cast<device_group *>(arg);
    sys_thread_set_name("device_group::thread_function: %s", group->name_.c_str());
    vqxs_set_thread_language();
    try {
        group->run();
    } catch (...) {
        vqxs_exception_to_status();
    }
    try {
        group->thread_exit(exit_status);
    } catch (...) {
        vqxs_exception_to_status();
    }
    return exit_status;
}

bool device_group::start_wait_over(uint64_t waited_ms) const {
    if (waited_ms >= start_delay) return true;
    for (const member &m : members_) {
        vqxs_device_t *view = group_view(m.device);
        vqxs_device_lock(view);
        uint32_t status = view->status;
        vqxs_device_unlock(view);
        if (status != 0) return false;
    }
    return true; // every member communicates: no reason to wait longer
}

bool device_group::wait_start() {
    if (start_delay == 0) return true;
    uint64_t begin = sys_tick_ms();
    // Bounded: each round waits at most a second and start_delay ends the rounds.
    for (;;) {
        if (start_wait_over(sys_tick_ms() - begin)) return true;
        if (is_stopping()) return false;
        if (wait_stop(k_group_start_wait_ms)) return false;
    }
}

void device_group::run() {
    if (!wait_start()) return;
    if (!thread_start()) return;
    uint64_t previous = sys_tick_ms();
    uint64_t wait = 0;
    for (;;) {
        if (!is_stopping()) {
            uint32_t ms = wait >= SYS_INFINITE ? SYS_INFINITE - 1 : static_cast<uint32_t>(wait);
            if (wait_stop(ms)) return;
        }
        uint64_t now = sys_tick_ms();
        uint64_t elapsed = now - previous;
        previous = now;
        wait = thread_step(elapsed);
        if (is_stopping()) return;
    }
}

// ---- device_comm_group ----------------------------------------------------------------------

device_comm_group::device_comm_group(vqxs::config *config, const char *path, bool own_comm,
                                     void *site)
    : device_group(config, "device_comm_group"), path_(path != nullptr ? path : ""),
      own_comm_(own_comm), site_(site) {
    sys_mutex_clear(&mutex_);
    access_queue_zero(&access_queue_);
    access_request_zero(&access_node_);
    comm_device_init(&comm_);
    std::memset(&poll_, 0, sizeof poll_);
    int r = sys_mutex_init(&mutex_);
    if (r != 0) group_throw_system(r, "cannot create the group's mutex");
    try {
        GROUP_TRACE("path %s", path_.c_str());
        group_notify_host(site_, 205, path_);
        path_status_.store(path_opening);
        if (!own_comm_) {
            r = comm_device_create(&comm_, path_.c_str());
            if (r == COMM_E_NO_TRANSPORT)
                throw vqxs::error(4, VQXS_E_CONFIG_INVALID, r, "Unknown device path: %s",
                                  path_.c_str());
            if (r != 0) group_throw_system(r, "cannot create the group's channel");
        }
        r = access_queue_init(&access_queue_);
        if (r != 0) group_throw_system(r, "cannot create the group's access queue");
        r = access_request_init(&access_node_);
        if (r != 0) group_throw_system(r, "cannot create the group's access request");
        GROUP_TRACE("OK");
    } catch (...) {
        access_request_destroy(&access_node_);
        access_queue_destroy(&access_queue_);
        comm_device_destroy(&comm_);
        sys_mutex_destroy(&mutex_);
        throw;
    }
}

device_comm_group::~device_comm_group() {
    // The thread uses the channel and the queue: it ends before they go.
    try {
        signal_stop();
        stop();
    } catch (...) {
    }
    GROUP_TRACE("path %s", path_.c_str());
    access_request_destroy(&access_node_);
    access_queue_destroy(&access_queue_);
    comm_device_destroy(&comm_);
    GROUP_TRACE("path %s: OK", path_.c_str());
    sys_mutex_destroy(&mutex_);
}

void device_comm_group::add_device(vqxs::device *device) {
    if (device == nullptr) return;
    device_group::add_device(device);
    group_view(device)->access_queue = &access_queue_;
}

bool device_comm_group::thread_start() {
    sys_thread_set_name("vqxs::device_comm_group: %s", path_.c_str());
    vqxs_set_thread_language();
    std::memset(&poll_, 0, sizeof poll_);
    poll_.queue = &access_queue_;
    poll_.node = &access_node_;
    poll_.interval_ms = 1000;
    poll_.poll_after_call = 0;
    poll_.comm = &comm_;
    poll_.request.queue = &access_queue_;
    poll_.request.node = &access_node_;
    poll_.request.priority = 100;
    poll_.site = site_;
    reopen_ = 1;
    reopen_pause_ = 0;
    status_reported_ = 0;
    reported_status_ = 0;
    vqxs::watchdog *wd = vqxs_watchdog_engine();
    if (wd != nullptr) {
        std::string watched = "Grupa: " + path_;
        watchdog_thread_ = vqxs_watchdog_add_thread(wd, watched.c_str()) == 0;
    }
    return true;
}

void device_comm_group::thread_exit(int status) {
    // The thread's ordinary end is a stop, not a failure: the line says so instead of the
    // status number, and stays below the notices.
    if (status == exit_status)
        vqxs_log(SYS_LOG_INFO, "group exit: <%s> stopped", path_.c_str());
    else
        vqxs_log(SYS_LOG_NOTICE, "group exit: <%s> status <%u>", path_.c_str(),
                 static_cast<unsigned>(status));
    vqxs::watchdog *wd = vqxs_watchdog_engine();
    if (watchdog_thread_ && wd != nullptr) vqxs_watchdog_remove_thread(wd);
    watchdog_thread_ = false;
}

void device_comm_group::set_path_status(uint32_t status) {
    path_status_.store(status);
}

uint32_t device_comm_group::retry_delay_ms() const {
    if (group_starts_with(path_, "usb:")) return 5000;
    if (group_starts_with(path_, "gprs_viv2udo:") ||
        group_starts_with(path_, "gprs_viv2udo_proxy:") || group_starts_with(path_, "incoming:") ||
        group_starts_with(path_, "udps:"))
        return 10000;
    return 1000;
}

uint32_t device_comm_group::backed_off_ms(uint32_t base) const {
    if (base == 0 || base >= k_group_retry_max_ms) return base;
    const uint32_t quick = std::max<uint32_t>(1, k_group_quick_retry_ms / base);
    uint64_t wait = base;
    for (uint32_t i = quick; i < failed_rounds_ && wait < k_group_retry_max_ms; ++i)
        wait *= 2;
    return wait < k_group_retry_max_ms ? static_cast<uint32_t>(wait) : k_group_retry_max_ms;
}

void device_comm_group::open_channel() {
    if (!own_comm_) {
        int r = comm_device_open(&comm_, path_.c_str(), 0);
        if (r != 0) {
            ++failed_rounds_;
            uint32_t old = path_status_.load();
            uint32_t next = old;
            const char *text = nullptr;
            int level = 4;
            switch (r) {
            case 1237:
                next = path_opening;
                break;
            case 2:
                if (group_starts_with(path_, "usb:")) {
                    next = path_usb_absent;
                    text = "device not connected <%s>";
                    level = 5;
                } else {
                    next = path_not_found;
                    text = "comm device not found <%s>";
                }
                break;
            case 67:
                next = path_invalid;
                text = "comm device path invalid <%s>";
                break;
            case 5:
                next = path_access_denied;
                text = "comm device access denied <%s>";
                break;
            case COMM_E_NOT_READY:
                next = path_tunnel;
                text = "comm device tunnel not ready <%s>";
                level = 5;
                break;
            default:
                // Early in the site's life a path still opening stays silent.
                if (old == path_opening && group_site_uptime() < k_group_startup_grace_sec) return;
                if (failure_logged_ != path_cannot_open && failure_logged_ != path_tunnel) {
                    failure_logged_ = path_cannot_open;
                    if (g_group_open_log.admit(path_.c_str()))
                        vqxs_error_set_sys(4, VQXS_E_DEVICE_CONNECTION, r,
                                           "cannot open device connection: %s", path_.c_str());
                    else
                        sys_error_set(VQXS_E_DEVICE_CONNECTION, SYS_ERROR_KIND_SYSTEM, r,
                                      "cannot open device connection: %s", path_.c_str());
                }
                next = path_cannot_open;
                break;
            }
            if (text != nullptr && next != failure_logged_) {
                failure_logged_ = next;
                if (g_group_open_log.admit(path_.c_str())) vqxs_log(level, text, path_.c_str());
            }
            set_path_status(next);
            return;
        }
    }
    // Straight to "establishing communication", without an event: the first poll tells.
    for (member &m : members_) {
        vqxs_device_t *view = group_view(m.device);
        vqxs_device_lock(view);
        view->status = VQXS_DEVICE_STATUS_ESTABLISHING;
        vqxs_device_unlock(view);
    }
    set_path_status(path_open);
    failure_logged_ = path_open;
    if (g_group_open_log.admit(path_.c_str())) vqxs_log(5, "comm device open <%s>", path_.c_str());
}

void device_comm_group::report_path_status() {
    uint32_t status = path_status_.load();
    if (status_reported_ && reported_status_ == status) return;
    for (member &m : members_)
        vqxs_device_set_status(group_view(m.device), status, nullptr);
    status_reported_ = 1;
    reported_status_ = status;
}

uint64_t device_comm_group::thread_step(uint64_t elapsed_ms) {
    vqxs::watchdog *wd = vqxs_watchdog_engine();
    if (watchdog_thread_ && wd != nullptr)
        vqxs_watchdog_update_thread(wd, static_cast<int64_t>(elapsed_ms / 1000));

    if (reopen_) {
        sys::mutex_guard guard(&mutex_);
        if (!guard.held()) group_throw_system(guard.result(), "cannot lock the group's mutex");
        if (closed_.load()) {
            GROUP_TRACE("path %s - is closed", path_.c_str());
            set_stopping();
            return 0;
        }
        if (!own_comm_ && comm_.open) {
            // Close the channel in trouble; the open follows after a pause that stop ends.
            comm_device_abort(&comm_);
            comm_device_close(&comm_);
            if (g_group_open_log.admit(path_.c_str()))
                vqxs_log(5, "comm device closed <%s>", path_.c_str());
            reopen_pause_ = 1;
            return backed_off_ms(k_group_reopen_pause_ms);
        }
        reopen_pause_ = 0;
        open_channel();
        guard.release();
        if (path_status_.load() != path_open) {
            report_path_status();
            return backed_off_ms(retry_delay_ms());
        }
        reopen_ = 0;
    }
    status_reported_ = 0;
    reported_status_ = path_status_.load();

    uint64_t earliest = UINT64_MAX;
    for (member &m : members_) {
        // A stop asked for: the members not polled yet wait for the next start.
        if (is_stopping()) return 0;
        if (!comm_.open && !own_comm_) {
            GROUP_TRACE("path %s - not open, not own comm", path_.c_str());
            set_stopping();
            return 0;
        }
        vqxs::device *device = m.device;
        vqxs_device_t *view = group_view(device);
        vqxs_device_lock(view);
        uint64_t next_poll = device->next_poll;
        vqxs_device_unlock(view);
        uint64_t now = group_now_ns();
        if (next_poll <= now) {
            poll_.interval_ms = 1000;
            poll_.poll_after_call = 0;
            int r = vqxs_device_query(view, VQXS_QUERY_POLL, &poll_);
            if (r == k_group_status_close && !group_starts_with(path_, "usb:")) {
                GROUP_TRACE("path %s - VQXS_STATUS_CLOSE", path_.c_str());
                set_stopping();
                return 0;
            }
            bool own_result = false;
            for (int accepted : k_group_device_results)
                own_result = own_result || r == accepted;
            if (!own_result) {
                // The channel failed: the round counts as failed, and the reopen comes after
                // the close's pause.
                ++failed_rounds_;
                reopen_ = 1;
                return 1000;
            }
            failed_rounds_ = 0;
            vqxs_device_lock(view);
            device->next_poll = now + static_cast<uint64_t>(poll_.interval_ms) * 1000000ull;
            device->poll_after_call = poll_.poll_after_call;
            next_poll = device->next_poll;
            vqxs_device_unlock(view);
        }
        if (next_poll < earliest) earliest = next_poll;
    }
    if (earliest == UINT64_MAX) return 0;
    uint64_t now = group_now_ns();
    if (earliest <= now) return 0;
    return (earliest - now) / 1000000ull;
}

void device_comm_group::stop_devices() {
    GROUP_TRACE("path %s", path_.c_str());
    for (member &m : members_) {
        GROUP_TRACE("device %s comm stop", m.device->name);
        vqxs_device_query(group_view(m.device), VQXS_QUERY_COMM_STOP, nullptr);
    }
    GROUP_TRACE("OK");
}

void device_comm_group::shutdown() {
    sys::mutex_guard guard(&mutex_);
    if (!guard.held()) group_throw_system(guard.result(), "cannot lock the group's mutex");
    closed_.store(true);
    signal_stop();
    if (!own_comm_) comm_device_abort(&comm_);
}

void device_comm_group::close() {
    GROUP_TRACE("path %s", path_.c_str());
    group_notify_host(site_, 206, path_);
    vqxs_log(5, "device group close <%s>", path_.c_str());
    stop();
    if (!own_comm_ && comm_.open) comm_device_close(&comm_);
    GROUP_TRACE("path %s: OK", path_.c_str());
}

} // namespace vqxs
