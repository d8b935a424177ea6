/*
 * Keeps each controller's bus address in its member record and gives the groups one log in common.
 * An address is read when a device is added and again by refresh, which open_control_log runs
 * before it looks at the log. Failing address queries travel as exceptions, while call_member
 * turns them into status codes. The log has static storage and its own mutex, so it outlives any
 * single group and needs an explicit call to close it.
 */
#include "devices/zt62x_group.h"

#include <mutex>
#include <string>
#include <system_error>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "devices/device_manager.h"

namespace {

// The one control log of all controller groups, and the guard of its open and close.
std::mutex g_zt62x_control_log_mutex;
sys_log_t g_zt62x_control_log = [] {
    sys_log_t log;
    sys_log_init(&log);
    return log;
}();

const char k_zt62x_control_log_file[] = "ctl.log";

uint8_t zt62x_query_address(vqxs::device *device) {
    uint8_t address = 0;
    vqxs_throw_if_error(device->query(VQXS_QUERY_BUS_ADDRESS, &address));
    return address;
}

} // namespace

namespace vqxs {

zt62x_group::zt62x_group(vqxs::config *config, void *site, const char *name)
    : device_group(config, name), site_(site) {
    access_request_zero(&node_);
    int r = access_request_init(&node_);
    if (r != 0)
        throw std::system_error(r, sys::error_category(), "cannot create the access request");
}

zt62x_group::~zt62x_group() {
    // The qualified call bypasses this class's stop, so destruction sends no host event.
    device_group::stop();
    access_request_destroy(&node_);
}

const zt62x_group::zt62x_device_data *
zt62x_group::find_member_data(const vqxs::device *device) const {
    for (const member &m : members_)
        if (m.device == device) return data_of(m);
    return nullptr;
}

int zt62x_group::call_member(vqxs::device *device, const dev_driver_request_t &made) {
    vqxs_device_request_t request;
    vqxs_device_request_init(&request, device, 0, nullptr, nullptr);
    vqxs_device_request_set(&request, made);
    request.node = &node_;
    try {
        return device->query(VQXS_QUERY_CALL, &request);
    } catch (...) {
        return vqxs_exception_to_status();
    }
}

std::unique_ptr<device_group::device_data> zt62x_group::make_device_data() {
    return std::make_unique<zt62x_device_data>();
}

void zt62x_group::add_device(vqxs::device *device) {
    if (device == nullptr) return;
    device_group::add_device(device);
    uint8_t address = zt62x_query_address(device);
    for (const member &m : members_) {
        if (m.device == device) data_of(m)->address = address;
    }
}

void zt62x_group::refresh() {
    for (const member &m : members_)
        data_of(m)->address = zt62x_query_address(m.device);
}

bool zt62x_group::address_used_twice(uint8_t address) const {
    // The asking controller counts too, so one match is normal: with addresses 3, 5, 5 the answer
    // is false for 3 and true for 5.
    unsigned count = 0;
    for (const member &m : members_) {
        if (data_of(m)->address == address) ++count;
    }
    return count > 1;
}

sys_log_t *zt62x_group::control_log() {
    return &g_zt62x_control_log;
}

void zt62x_group::open_control_log() {
    // Runs even when the log is already open, and before the mutex is taken; a throw here leaves
    // the log as it was.
    refresh();
    std::lock_guard<std::mutex> hold(g_zt62x_control_log_mutex);
    if (g_zt62x_control_log.open) return;
    if (config_ == nullptr) return;
    std::string path;
    {
        const vqxs_config_settings_t *settings = vqxs_config_lock_paths(config_);
        path = settings->dir_log != nullptr ? settings->dir_log : "";
        vqxs_config_unlock_paths(config_);
    }
    // "/var/log" and "/var/log/" both give "/var/log/ctl.log"; an empty directory gives "ctl.log",
    // relative to the working directory.
    if (!path.empty() && path.back() != '/') path += '/';
    path += k_zt62x_control_log_file;
    // A failed open leaves the log closed: the loops run all the same and their lines are
    // lost until a later open succeeds.
    if (sys_log_open(&g_zt62x_control_log, path.c_str(), "cloop") != 0) return;
    sys_log_set_level(&g_zt62x_control_log, control_log_level);
}

void zt62x_group::close_control_log() {
    std::lock_guard<std::mutex> hold(g_zt62x_control_log_mutex);
    if (g_zt62x_control_log.open) sys_log_close(&g_zt62x_control_log);
}

void zt62x_group::start() {
    start_delay = start_delay_ms;
    device_group::start();
}

void zt62x_group::stop() {
    // An empty group skips the base stop as well as the event.
    if (members_.empty()) return;
    device_group_notify_host(site_, VQXS_EVENT_GROUP_STOP, 0, nullptr);
    device_group::stop();
}

zt62x_address_pool::zt62x_address_pool(vqxs::config *config, void *site)
    : zt62x_group(config, site, "zt62x_address_pool") {}

void zt62x_address_check::check(vqxs::device_manager *manager, uint8_t address) {
    if (checked_ != 0) return;
    // Set before the manager is tested, so a call with a null manager uses up the one check and
    // conflict_ stays 0.
    checked_ = 1;
    if (manager == nullptr || !vqxs_device_manager_zt62x_address_used(manager, address)) return;
    conflict_ = 1;
    vqxs_log(SYS_LOG_ERROR, "  address %02u is already used", static_cast<unsigned>(address));
}

} // namespace vqxs
