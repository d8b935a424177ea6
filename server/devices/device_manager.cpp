/*
 * Builds the configured devices, joins each to the comm group of its channel path and to the
 * climate collectives that take its type, and runs them until teardown. Control goes through load,
 * start, stop and clear; the destructor repeats the last two. The device list owns the devices,
 * while groups, collectives and views hold plain pointers, so a device leaves those before it is
 * destroyed. Once loaded, the poll records follow the order of the device list, and the update and
 * serialize steps depend on that. The periodic checks turn device states into host events and
 * warnings. The functions at the end give callers outside the class lookups and a USB serial list.
 */
#include "devices/device_manager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <stdexcept>
#include <string>

#include "base/config.h"
#include "base/status.h"
#include "base/warnings.h"
#include "common/comm/comm.h"
#include "common/comm/usb.h"
#include "common/convert.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "devices/col_floor_hum.h"
#include "devices/col_gas_measurement.h"
#include "devices/col_heat_pump.h"
#include "devices/col_water.h"
#include "devices/device_path.h"
#include "devices/registry.h"

namespace {

sys_debug_category_t g_manager_debug;
// The constant exists only so that the registration runs during static initialisation; it fills in
// the category number that MANAGER_TRACE passes on.
[[maybe_unused]] const int g_manager_category =
    sys_debug_trace_register(&g_manager_debug, "device_manager");

#define MANAGER_TRACE(...) SYS_LOG_TRACE(g_manager_debug.number, "device_manager", __VA_ARGS__)

// Site events reported to the host.
constexpr int manager_event_device_destroyed = 210;
// Warning of the server category: no device is configured.
constexpr int16_t manager_warning_no_device = VQXS_DEVICE_WARNING_NO_DEVICE;
// From this many comm groups (one thread each, parked in timed waits between polls) the
// process's futex waits go to the system's table: the small table a process has of its own
// would chain the parked threads together.
constexpr size_t manager_many_groups = 64;
// Default listening port of a ZT647GPRS device on a "gprs_viv2udo:" path.
constexpr int manager_zt647_port = 24100;

bool manager_empty(const char *s) {
    return s == nullptr || s[0] == '\0';
}

std::string manager_format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string manager_format(const char *fmt, ...) {
    // Formats twice: the first call only measures, the second writes. The measuring call uses up
    // its argument list, hence the copy. With "%s/%d", "gprs_zt647:" and 24100 it measures 17
    // characters; the second call then gets room for 18, and its terminating zero lands on the
    // string's own. A negative or zero length gives an empty string.
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0u, '\0');
    if (n > 0) vsnprintf(out.data(), out.size() + 1, fmt, ap);
    va_end(ap);
    return out;
}

// The channel path of a device's configuration: "path", or "serial:" and "port" written back
// as "path". Throws when both are missing.
std::string manager_device_path(cfg_node_t *tree, cfg_node_t *node) {
    // An explicit "path" wins and "port" is then not looked at.
    const char *path = cfg_get_value(tree, node, "path");
    if (path != nullptr) return path;
    const char *port = cfg_get_value(tree, node, "port");
    if (port == nullptr) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID, 0,
                          "device entry without path </%s/%s>", "device",
                          cfg_node_name(tree, node));
    }
    // A port "COM3" becomes "serial:COM3". Since the result is written to the tree, the second
    // pass of load finds a "path" at once, and so does code that reads the tree later, such as the
    // driver's configuration query.
    std::string built = manager_format("serial:%s", port);
    int rc = cfg_set_string(tree, node, "path", built.c_str());
    if (rc != 0) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot write path of </%s/%s>",
                          "device", cfg_node_name(tree, node));
    }
    return built;
}

// The GPRS forms of a "gprs_viv2udo:" path.
std::string manager_gprs_path(cfg_node_t *tree, cfg_node_t *node, const char *type) {
    // With port 5000 this type gives "gprs_zt647:/5000", and without a port "gprs_zt647:/24100".
    // The proxy settings are not read for it.
    if (strcmp(type, "ZT647GPRS") == 0) {
        const char *port = cfg_get_value(tree, node, "gprs_direct_port");
        if (port != nullptr) return manager_format("%s/%s", "gprs_zt647:", port);
        return manager_format("%s/%d", "gprs_zt647:", manager_zt647_port);
    }
    const char *enable = cfg_get_value(tree, node, "gprs_proxy_enable");
    // The proxy form needs a value above 0; a missing value, 0 or a negative number falls through
    // to the direct form below.
    if (enable != nullptr && cfg_get_int(tree, node, "gprs_proxy_enable", 0) > 0) {
        const char *address = cfg_get_value(tree, node, "gprs_proxy_address");
        const char *port = cfg_get_value(tree, node, "gprs_proxy_port");
        // Missing values are replaced by empty text because a NULL must not be passed to %s.
        return manager_format("%s%s/%s", "gprs_viv2udo_proxy:", address ? address : "",
                              port ? port : "");
    }
    const char *port = cfg_get_value(tree, node, "gprs_direct_port");
    return manager_format("%s%s/%s", "gprs_viv2udo:", "tcp/", port ? port : "");
}

// A device's status, read under its lock.
uint32_t manager_status(vqxs::device *d) {
    vqxs_device_lock(d);
    uint32_t status = d->status;
    vqxs_device_unlock(d);
    return status;
}

// Types whose drivers make their own connections: their groups never open the channel.
bool manager_own_comm(const char *type, const char *path) {
    // The path tested here is the one after the GPRS rewrite, so a ZT647GPRS device is recognised
    // by its "gprs_zt647:" prefix although its configuration says "gprs_viv2udo:".
    return strcmp(type, "ZT145") == 0 || strcmp(type, "MEMMERT") == 0 ||
           strcmp(type, "BACNET") == 0 || string_starts_with(path, "gprs_zt647:");
}

} // namespace

namespace vqxs {

namespace {

// The climate collectives and the controller types each one takes as members.
struct manager_collective_row {
    const char *name;
    const char *types[8]; // NULL-terminated
};
// Row i describes collectives_[i]: add_to_collectives uses one index for both. A row added,
// removed or moved here needs the same change in the constructor and in the two index constants
// below, or devices end up in the wrong collective.
const manager_collective_row k_manager_collectives[] = {
    {"zt62x_address_pool", {"ZT620A", "ZT620B", "ZT620C", "ZT622", "ZT622S", "ZT624", "ZT626"}},
    {"col_gas_measurement", {"ZT620A", "ZT620B", "ZT620C", "ZT622", "ZT622S", "ZT624", "ZT626"}},
    {"col_heat_pump", {"ZT622"}},
    {"col_floor_hum", {"ZT622", "ZT622S"}},
    {"col_water", {"ZT622"}},
};
// start and stop skip this index, because the pool has no loop to run or end.
constexpr size_t manager_collective_pool = 0;
constexpr size_t manager_collective_water = 4;

bool manager_collective_takes(const manager_collective_row &row, const char *type) {
    if (type == nullptr) return false;
    // Unused places of the array are zero-filled, so the first NULL ends the row; a row with all
    // eight places used would end with the array instead.
    for (const char *t : row.types) {
        if (t == nullptr) break;
        if (strcmp(t, type) == 0) return true;
    }
    return false;
}

} // namespace

device_manager::device_manager(vqxs::config *config, void *site) : config_(config), site_(site) {
    // The climate collectives, in this order; the address pool first (its index is
    // manager_collective_pool).
    collectives_.push_back(std::make_unique<vqxs::zt62x_address_pool>(config_, site_));
    collectives_.push_back(std::make_unique<vqxs::col_gas_measurement>(config_, site_));
    collectives_.push_back(std::make_unique<vqxs::col_heat_pump>(config_, site_));
    collectives_.push_back(std::make_unique<vqxs::col_floor_hum>(config_, site_));
    // The lookup handed to the watering manager prefers the type: with a type given, the id is
    // ignored. It captures this, which holds because the manager owns the collective and so
    // outlives it.
    auto water = std::make_unique<vqxs::col_water::manager>(
        config_, site_, [this](uint32_t id, const char *type) {
            return type != nullptr ? find_device_by_type(type) : find_device(id);
        });
    // The plain pointer is taken before the move below empties the local owner. The object itself
    // does not move, so the pointer stays valid as long as collectives_ keeps it.
    watering_ = water.get();
    collectives_.push_back(std::move(water));
    vqxs_device_path_use_manager(this);
}

device_manager::~device_manager() {
    // The order matters: path lookups lose this manager first, then stop ends the threads, and
    // only then does clear take away the devices those threads use.
    vqxs_device_path_forget_manager(this);
    stop();
    clear();
}

void device_manager::notify(int event, const char *text) const {
    if (notify_ == nullptr) return;
    // The length counts the terminating zero, so "ZT622" is sent as 6 bytes.
    notify_(notify_ctx_, event, static_cast<uint32_t>(strlen(text) + 1), text);
}

void device_manager::load(vqxs::config *config, const vqxs_device_manager_attach_t &attach) {
    // A NULL configuration keeps the one given to the constructor.
    if (config != nullptr) config_ = config;
    vqxs::config_hold hold(config_);
    cfg_node_t *tree = hold.tree();
    // The first pass creates the devices with a channel of their own, the second those whose path
    // starts with VQXS_DEVICE_PATH_THROUGH. When the second begins, every device of the first
    // already exists and can be found, wherever it stands in the configuration.
    for (int pass = 0; pass < 2; ++pass) {
        cfg_iter_t it;
        // Without device entries both passes would be empty. The manager is then simply left
        // without devices, and start raises the warning for it.
        if (!cfg_children_begin(tree, "device", &it)) break;
        while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it)))
            create_device(tree, node, pass, attach);
    }
    // One record per device, in list order. update_device_poll_data pairs the two by position and
    // refuses to run when the counts differ.
    poll_data_.assign(devices_.size(), vqxs_device_poll_data_t{});
    for (vqxs_device_poll_data_t &entry : poll_data_)
        pbuf_init(&entry.data);
    device_views_.clear();
    device_views_.reserve(devices_.size());
    for (const auto &d : devices_)
        device_views_.push_back(d.get());
    MANAGER_TRACE("OK");
    // The collectives are called below without the configuration hold.
    hold.release();
    // Every collective refreshes its members' bus addresses; the first opens the control log.
    for (const auto &c : collectives_)
        c->open_control_log();
}

void device_manager::create_device(cfg_node_t *tree, cfg_node_t *node, int pass,
                                   const vqxs_device_manager_attach_t &attach) {
    std::string path = manager_device_path(tree, node);
    int node_pass = string_starts_with(path.c_str(), VQXS_DEVICE_PATH_THROUGH) ? 1 : 0;
    // An entry of the other pass is left before its other fields are checked, so an incomplete
    // entry is reported only in the pass that would create it.
    if (node_pass != pass) return;

    const char *type = cfg_get_value(tree, node, "type");
    const char *name = cfg_get_value(tree, node, "name");
    int id = cfg_get_int(tree, node, "id", 0);
    // cfg_get_int returns 0 for a missing id, so 0 cannot be used as a device number.
    if (manager_empty(type) || manager_empty(name) || id == 0) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID, 0,
                          "device entry without name/type/id </%s/%s>", "device",
                          cfg_node_name(tree, node));
    }
    // The rewrite comes after the pass is decided and before the group is looked up, so groups are
    // keyed by the rewritten path. The configuration tree keeps the original text.
    if (string_starts_with(path.c_str(), "gprs_viv2udo:"))
        path = manager_gprs_path(tree, node, type);
    char shown[512]; // a password inside a path never reaches the log
    comm_path_for_log(path.c_str(), shown, sizeof shown);
    vqxs_log(SYS_LOG_NOTICE, "device <%u> type <%s> name <%s> path <%s>",
             static_cast<uint32_t>(id), type, name, shown);

    vqxs_device_query_t query = nullptr;
    int rc = vqxs_device_class_resolve(type, &query);
    if (rc != 0) throw vqxs::error(rc);
    auto made = std::make_unique<vqxs::device>(query, static_cast<uint32_t>(id), config_, tree,
                                               node, name, type);
    vqxs::device *device = made.get();
    // Attaching happens twice: the group can be found only once the device object exists, so the
    // first record carries just the configuration and calibration, and the second adds the manager
    // and what the group owns.
    vqxs_device_attach_t first{};
    first.config = attach.config;
    first.calibration = attach.calibration;
    device->attach(&first);
    // The list takes ownership before the group gets its plain pointer. From here on remove_device
    // can undo every later step.
    devices_.push_back(std::move(made));
    try {
        vqxs::device_comm_group *group = get_group_for_path(device, path.c_str());
        vqxs_device_attach_t second{};
        second.config = attach.config;
        second.manager = this;
        second.group = group;
        second.calibration = attach.calibration;
        second.comm = group->comm();
        second.queue = group->access_queue();
        second.node = group->access_node();
        second.closing = group->closing_flag();
        device->attach(&second);
        std::string section = manager_format("device/%s", cfg_node_name(tree, node));
        // The request borrows its pointers, among them the text of the local section string, so
        // they hold only for the duration of this query.
        vqxs_device_config_t request{type, tree, section.c_str(), group->comm(),
                                     group->path().c_str()};
        rc = device->query(VQXS_QUERY_CONFIG, &request);
        // A class that does not support the configuration query is accepted; any other error ends
        // the creation of the device.
        if (rc != 0 && rc != VQXS_E_NOT_SUPPORTED) throw vqxs::error(rc);
        device->open_driver(nullptr);
        add_to_collectives(device);
    } catch (...) {
        // Takes the half-built device out of its group and the collectives and destroys it, so the
        // pointer is dead afterwards. remove_device is noexcept, so the rethrow passes on the
        // original exception. Devices created earlier stay.
        remove_device(device);
        throw;
    }
}

vqxs::device_comm_group *device_manager::get_group_for_path(vqxs::device *device,
                                                            const char *path) {
    vqxs::device_comm_group *group = nullptr;
    // Devices on these paths never share a group: two entries with the same "usb:" path get two
    // groups, each with its own channel and worker thread.
    bool own_path = string_starts_with(path, "demo:") || string_starts_with(path, "usb:") ||
                    string_starts_with(path, "inet:");
    if (!own_path) {
        for (const auto &g : groups_) {
            // The whole text must match. Two spellings of one port would make two groups.
            if (g->path() == path) {
                group = g.get();
                break;
            }
        }
    }
    if (group == nullptr) {
        // Decided once, from the device that creates the group; later devices on the same path
        // take the group as it is.
        bool own_comm = manager_own_comm(device->type, path);
        groups_.push_back(std::make_unique<vqxs::device_comm_group>(config_, path, own_comm, site_));
        group = groups_.back().get();
    }
    MANAGER_TRACE("attaching device #%u to group @ %s", device->id, path);
    try {
        group->add_device(device);
    } catch (...) {
        // A group just made for this device is dropped again, while a shared one that has other
        // members stays.
        drop_group_if_empty(group);
        throw;
    }
    return group;
}

void device_manager::add_to_collectives(vqxs::device *device) {
    for (size_t i = 0; i < collectives_.size(); ++i) {
        // A device can join several collectives: a ZT622 joins all five, a ZT622S the pool, gas
        // measurement and floor humidity, and a ZT624 only the pool and gas measurement.
        if (manager_collective_takes(k_manager_collectives[i], device->type))
            collectives_[i]->add_device(device);
    }
    // The watering manager's members get its callbacks.
    if (manager_collective_takes(k_manager_collectives[manager_collective_water], device->type)) {
        // The cast is needed because the query argument is a plain pointer without const.
        vqxs_throw_if_error(device->query(
            VQXS_QUERY_WATER_LINK, const_cast<vqxs_col_water_callbacks_t *>(watering_->callbacks())));
    }
}

// Every collective is asked, whatever the device's type, so its remove_device has to accept a
// device that is not a member.
void device_manager::remove_from_collectives(vqxs::device *device) noexcept {
    for (const auto &c : collectives_)
        c->remove_device(device);
}

void device_manager::drop_group_if_empty(vqxs::device_comm_group *group) noexcept {
    if (group == nullptr || !group->members().empty()) return;
    // This destroys the group, so the caller's pointer is dead afterwards. The lambda captures the
    // pointer by value and compares addresses only.
    groups_.remove_if([group](const auto &g) { return g.get() == group; });
}

void device_manager::remove_device(vqxs::device *device) noexcept {
    for (const auto &g : groups_) {
        if (g->remove_device(device)) {
            drop_group_if_empty(g.get());
            // The loop must end here: the call above may have erased the very list element the
            // loop stands on. Nothing is missed, since a device belongs to one group.
            break;
        }
    }
    remove_from_collectives(device);
    // Comes last because it destroys the device, which the group and the collectives must no
    // longer point at.
    devices_.remove_if([device](const auto &d) { return d.get() == device; });
}

void device_manager::start() {
    // Done before the first group thread starts. The result is dropped, so start goes on either
    // way; 63 groups do not trigger it, 64 do.
    if (groups_.size() >= manager_many_groups) (void)sys_thread_use_system_futex_table();
    for (const auto &g : groups_)
        g->start();
    // The address pool has no loop: it is never started.
    for (size_t i = 0; i < collectives_.size(); ++i)
        if (i != manager_collective_pool) collectives_[i]->start();
    if (vqxs_warnings_t *w = warnings_) {
        if (!devices_.empty()) {
            vqxs_warnings_remove(w, VQXS_WARNING_CAT_DEVICES, manager_warning_no_device, 0, 0);
        } else {
            vqxs_warnings_add(w, VQXS_WARNING_ERROR, VQXS_WARNING_CAT_DEVICES,
                              manager_warning_no_device, 0, 0);
        }
    }
    // stop reads this flag to decide whether the collectives' loops have to be ended.
    running_ = true;
}

void device_manager::stop() noexcept {
    // stop can run more than once, for example by hand and again from the destructor. The flag
    // limits the collectives' stop to the first run after a start, but the group calls below are
    // repeated each time and must bear that.
    bool was_running = running_;
    running_ = false;
    MANAGER_TRACE("enter");
    // The collectives' loops end first: their orders go through the comm groups' queues.
    for (size_t i = 0; i < collectives_.size(); ++i) {
        if (i == manager_collective_pool || !was_running) continue;
        // Each call has its own try block, so a failure in one collective or group does not keep
        // the others from being stopped, and nothing escapes this noexcept function.
        try {
            collectives_[i]->stop();
        } catch (...) {
            vqxs_exception_to_status();
        }
    }
    // Every thread is told first: the comm stops below then run while no thread starts
    // another poll, and the threads end side by side instead of one after another.
    for (const auto &g : groups_) {
        try {
            g->request_stop();
        } catch (...) {
            vqxs_exception_to_status();
        }
    }
    for (const auto &g : groups_) {
        MANAGER_TRACE("group %s comm stop", g->path().c_str());
        try {
            g->stop_devices();
        } catch (...) {
            vqxs_exception_to_status();
        }
    }
    for (const auto &g : groups_) {
        MANAGER_TRACE("group %s comm shutdown", g->path().c_str());
        try {
            g->shutdown();
        } catch (...) {
            vqxs_exception_to_status();
        }
    }
    for (const auto &g : groups_) {
        MANAGER_TRACE("group %s comm close", g->path().c_str());
        try {
            g->close();
        } catch (...) {
            vqxs_exception_to_status();
        }
    }
    MANAGER_TRACE("OK");
}

void device_manager::clear() noexcept {
    MANAGER_TRACE("start");
    vqxs::zt62x_group::close_control_log();
    // The collectives let go of the devices before any driver is closed.
    for (const auto &d : devices_)
        remove_from_collectives(d.get());
    // Teardown runs backwards through the groups and, inside each, through its members.
    for (auto g = groups_.rbegin(); g != groups_.rend(); ++g) {
        MANAGER_TRACE("group %s", (*g)->path().c_str());
        // Works on a copy of the member pointers, because remove_device below changes the group's
        // own list.
        std::vector<vqxs::device *> members;
        for (const auto &m : (*g)->members())
            members.push_back(m.device);
        for (auto m = members.rbegin(); m != members.rend(); ++m) {
            vqxs::device *device = *m;
            MANAGER_TRACE("destroy device %s", device->name);
            // The host is told while the device still exists, as the name is read from it.
            notify(manager_event_device_destroyed, device->name);
            try {
                device->close_driver();
            } catch (...) {
                vqxs_exception_to_status();
            }
            // A separate try block, so the stop query is still made when closing the driver has
            // thrown.
            try {
                device->query(VQXS_QUERY_STOP, nullptr);
            } catch (...) {
                vqxs_exception_to_status();
            }
        }
        MANAGER_TRACE("group %s reset 0", (*g)->path().c_str());
        for (vqxs::device *device : members)
            (*g)->remove_device(device);
    }
    groups_.clear();
    for (auto d = devices_.rbegin(); d != devices_.rend(); ++d)
        MANAGER_TRACE("device %s reset", (*d)->name);
    // Popping from the back destroys the devices in reverse order of creation, so those of load's
    // second pass go before those of the first.
    while (!devices_.empty())
        devices_.pop_back();
    device_views_.clear();
    // Clearing the vector alone would not release the buffers; this is the counterpart of
    // pbuf_init in load.
    for (vqxs_device_poll_data_t &entry : poll_data_)
        pbuf_free(&entry.data);
    poll_data_.clear();
    MANAGER_TRACE("end");
}

// Returns a borrowed pointer, valid until the device is removed or the manager cleared; the list
// is walked without a lock.
vqxs::device *device_manager::find_device(uint32_t id) const {
    for (const auto &d : devices_) {
        if (d->id == id) return d.get();
    }
    return nullptr;
}

vqxs::device *device_manager::find_device_by_name(const char *name) const {
    if (name == nullptr) return nullptr;
    for (const auto &d : devices_) {
        // The comparison is case-sensitive, and among equal names the device created first wins.
        if (strcmp(d->name, name) == 0) return d.get();
    }
    return nullptr;
}

vqxs::device *device_manager::find_device_by_type(const char *type) const {
    if (type == nullptr) return nullptr;
    for (const auto &d : devices_) {
        // With several devices of the type, the first in creation order is returned, so one from
        // load's first pass comes before any from the second.
        if (strcmp(d->type, type) == 0) return d.get();
    }
    return nullptr;
}

uint32_t device_manager::count_devices_of_type(const char *type) const {
    uint32_t n = 0;
    if (type == nullptr) return 0;
    for (const auto &d : devices_) {
        if (strcmp(d->type, type) == 0) ++n;
    }
    return n;
}

void device_manager::list_devices(pbuf_t *out) const {
    // The text is collected here and handed over in one piece, so a failure while formatting
    // leaves the output buffer as it was. A line looks like "3;0;Lab;ZT622;serial:COM3": id,
    // status, name, type and path, the path being empty for a device without a group.
    std::string text;
    for (const auto &d : devices_) {
        const vqxs::device_comm_group *group = d->attached().group;
        // A password inside a path is never shown.
        char shown[512];
        comm_path_for_log(group != nullptr ? group->path().c_str() : "", shown, sizeof shown);
        text += manager_format("%u;%u;%s;%s;%s\n", d->id, manager_status(d.get()), d->name,
                               d->type, shown);
    }
    if (pbuf_assign(out, text.data(), static_cast<uint32_t>(text.size())) != 0)
        throw std::bad_alloc();
}

void device_manager::command_device(const vqxs_device_manager_command_t &request) {
    vqxs::device *device = find_device(request.device);
    if (device == nullptr) {
        throw vqxs::error(SYS_LOG_WARNING, VQXS_E_QUERY, 0, "invalid device number: %u",
                          request.device);
    }
    vqxs_device_command_t command{};
    vqxs::device_comm_group *group = device->attached().group;
    // The command gets the queue of the device's own path, the one that the driver requests of all
    // members pass, so it takes its turn with the polls.
    command.queue = group != nullptr ? group->access_queue() : nullptr;
    command.node = nullptr;
    command.callback = request.callback;
    command.user = request.callback_user;
    command.priority = 100;
    command.code = request.code;
    command.input = request.input;
    command.output = request.output;
    command.rights = request.rights;
    // The driver gets empty text instead of NULL when no user is given.
    command.user_name = request.user != nullptr ? request.user : "";
    int rc = device->query(VQXS_QUERY_COMMAND, &command);
    if (rc != 0) throw vqxs::error(rc);
}

void device_manager::update_device_poll_data() {
    // The records are matched to the devices by position alone, so unequal counts would give a
    // device another one's record or run past the end.
    if (devices_.size() != poll_data_.size()) {
        throw std::out_of_range("vqxs::device_manager::update_device_poll_data count mismatch");
    }
    size_t i = 0;
    for (const auto &d : devices_) {
        const vqxs::device_comm_group *group = d->attached().group;
        // The path status goes along with the device's own data; without a group, 0 is passed,
        // which is the number for an open path.
        d->get_poll_data(&poll_data_[i++], group != nullptr ? group->path_status() : 0);
    }
}

void device_manager::serialize_poll_data(pbuf_t *out) const {
    // Each record is four 32-bit numbers followed by the data bytes, if there are any. The values
    // are those of the last update_device_poll_data. After the first failed write the rest of the
    // record is skipped and the error is thrown; records written before it stay in the buffer.
    for (const vqxs_device_poll_data_t &entry : poll_data_) {
        int rc = pbuf_put_u32(out, entry.id);
        if (rc == 0) rc = pbuf_put_u32(out, entry.data_version);
        if (rc == 0) rc = pbuf_put_u32(out, entry.status);
        if (rc == 0) rc = pbuf_put_u32(out, entry.flags);
        if (rc == 0 && entry.data.length != 0)
            rc = pbuf_put_bytes(out, entry.data.data, entry.data.length);
        if (rc != 0)
            throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot write the poll data");
    }
}

bool device_manager::set_client_flags(uint32_t id, uint32_t bits) {
    vqxs::device *device = find_device(id);
    if (device == nullptr) return false;
    device->request_client_flags(bits);
    return true;
}

void device_manager::update_vars(vqxs_vars_t *vars) {
    for (const auto &d : devices_) {
        int rc = d->update_vars(vars);
        // Devices that do not support the query are passed over; another error ends the walk, and
        // the devices after it are not updated.
        if (rc != 0 && rc != VQXS_E_NOT_SUPPORTED) throw vqxs::error(rc);
    }
}

void device_manager::raise_last_log_time(uint32_t t) {
    for (const auto &d : devices_)
        d->raise_last_log_time(t);
}

bool device_manager::any_comm_error() const {
    for (const auto &d : devices_) {
        // Devices are locked one at a time, so the answer combines states read one after another,
        // not a picture of a single instant.
        uint32_t status = manager_status(d.get());
        if (status != 0 && status != 7) return true;
    }
    return false;
}

int device_manager::general_event(int32_t event, uint32_t device, uint32_t param, bool active,
                                  bool reset_all) const {
    // Without a receiver, events are dropped and count as delivered.
    if (general_event_ == nullptr) return 0;
    // A reset covers the event for all devices: no record is passed, and the device and param
    // arguments are ignored.
    if (reset_all) return general_event_(event, nullptr, active ? 1 : 0, 1);
    vqxs_device_event_param_t record{static_cast<uint16_t>(device),
                                     static_cast<uint16_t>(param)};
    return general_event_(event, &record, active ? 1 : 0, 0);
}

// state: 1 (the condition is gone) or 3 (error) sets the warning's state, 0 removes it.
void device_manager::warning(int16_t kind, int state) const {
    if (warnings_ == nullptr) return;
    if (state == 0) {
        vqxs_warnings_remove(warnings_, VQXS_WARNING_CAT_DEVICES, kind, 0, 0);
    } else {
        vqxs_warnings_add(warnings_, static_cast<uint8_t>(state), VQXS_WARNING_CAT_DEVICES, kind,
                          0, 0);
    }
}

int device_manager::check_firmware() {
    bool flagged = false;
    for (const auto &d : devices_) {
        vqxs_device_lock(d.get());
        // Both fields are read under one lock so that they belong together. A device whose status
        // is not OK counts as not bad. The event is sent after unlocking, so the receiver does not
        // run under the device lock.
        bool bad = d->status == VQXS_DEVICE_STATUS_OK && d->firmware_ok == 0;
        vqxs_device_unlock(d.get());
        general_event(VQXS_DEVICE_EVENT_FIRMWARE, d->id, 0, bad, false);
        flagged = flagged || bad;
    }
    // If device 3 has bad firmware and device 4 does not, 3 is sent as active, 4 as inactive, and
    // the warning gets state 3. Only when no device is bad is the event reset for all, with state
    // 1, or 0 when there are no devices.
    if (flagged) {
        warning(VQXS_DEVICE_WARNING_FIRMWARE, 3);
        return 0;
    }
    general_event(VQXS_DEVICE_EVENT_FIRMWARE, 0, 0, false, true);
    warning(VQXS_DEVICE_WARNING_FIRMWARE, devices_.empty() ? 0 : 1);
    return 0;
}

int device_manager::update_problem_events() {
    struct kind {
        uint32_t bit;
        int32_t event;
        int16_t warning;
        // Gathered over all devices in the first loop and read in the second, which settles the
        // warning of each kind.
        bool any;
    } kinds[] = {{VQXS_DEVICE_PROBLEM_CONFIG, VQXS_DEVICE_EVENT_CONFIG, VQXS_DEVICE_WARNING_CONFIG,
                  false},
                 {VQXS_DEVICE_PROBLEM_FAULTY, VQXS_DEVICE_EVENT_FAULTY, VQXS_DEVICE_WARNING_FAULTY,
                  false}};
    for (const auto &d : devices_) {
        vqxs_device_lock(d.get());
        uint32_t status = d->status, flags = d->problem_flags;
        vqxs_device_unlock(d.get());
        for (kind &k : kinds) {
            // A problem flag counts only while the device communicates; flags left from before a
            // lost connection raise nothing.
            bool active = (flags & k.bit) != 0 && status == VQXS_DEVICE_STATUS_OK;
            if (active) {
                general_event(k.event, d->id, 0, true, false);
                k.any = true;
            }
        }
    }
    for (const kind &k : kinds) {
        // The kinds are settled apart: with one device misconfigured and none faulty, the
        // configuration warning gets state 3, while the faulty event is reset for all and its
        // warning gets state 1.
        if (!k.any) general_event(k.event, 0, 0, false, true);
        warning(k.warning, devices_.empty() ? 0 : (k.any ? 3 : 1));
    }
    return 0;
}

int device_manager::update_general_alarms() {
    uint32_t now = static_cast<uint32_t>(sys_tick_sec());
    for (const auto &d : devices_) {
        vqxs_device_lock(d.get());
        uint32_t status = d->status;
        vqxs_device_unlock(d.get());
        // The alarms of a device that does not communicate stay in its list untouched until its
        // status is OK again.
        if (status != VQXS_DEVICE_STATUS_OK) continue;
        if (sys_mutex_lock(&d->general_alarm_mutex) != 0) {
            return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM,
                                  "cannot lock device alarm general access");
        }
        list_node_t *node = list_first(&d->general_alarms);
        while (node != nullptr) {
            // The next node is fetched first, because the current one may be removed before the
            // loop moves on.
            list_node_t *next = list_node_next(&d->general_alarms, node);
            auto *entry = static_cast<vqxs_device_general_alarm_t *>(
                list_node_data(&d->general_alarms, node));
            bool active = entry->active != 0 &&
                          now - entry->first_time > VQXS_DEVICE_GENERAL_ALARM_DELAY;
            // Entries with another event number send nothing, but are still removed once inactive.
            if (entry->event == 0 || entry->event == 1) {
                general_event(entry->event == 0 ? VQXS_DEVICE_EVENT_ALARM_CAL
                                                : VQXS_DEVICE_EVENT_ALARM_MEAS,
                              d->id, entry->param, active, false);
            }
            // Removed only after its event went out, so the host hears that the alarm has ended
            // before the entry is gone.
            if (entry->active == 0) list_remove_node(&d->general_alarms, node);
            node = next;
        }
        if (sys_mutex_unlock(&d->general_alarm_mutex) != 0) {
            return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM,
                                  "cannot unlock device alarm general access");
        }
    }
    return 0;
}

int device_manager::check_clock_sync() {
    uint32_t now = static_cast<uint32_t>(sys_tick_sec());
    const vqxs::device *too_often = nullptr;
    for (const auto &d : devices_) {
        if (sys_mutex_lock(&d->clock_sync_mutex) != 0)
            return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM, "cannot lock sync clock access");
        while (auto *first = static_cast<vqxs_device_clock_sync_t *>(
                   list_first_data(&d->clock_sync))) {
            // Stopping at the first entry inside the window relies on the list being in time
            // order, oldest first.
            if (now - first->time <= VQXS_DEVICE_CLOCK_SYNC_WINDOW) break;
            list_remove_first(&d->clock_sync);
        }
        std::map<uint32_t, uint32_t> per_source; // source -> entries
        list_node_t *it = list_first(&d->clock_sync);
        while (auto *e = static_cast<vqxs_device_clock_sync_t *>(list_next(&d->clock_sync, &it))) {
            // Counted per source: three entries from source 5 and two from source 9 are compared
            // with the limit as 3 and 2, not as 5. If several devices reach the limit, the last
            // one in the list is reported.
            if (++per_source[e->source] >= VQXS_DEVICE_CLOCK_SYNC_LIMIT) too_often = d.get();
        }
        sys_mutex_unlock(&d->clock_sync_mutex);
    }
    general_event(VQXS_DEVICE_EVENT_CLOCK_SYNC, too_often != nullptr ? too_often->id : 0, 0,
                  too_often != nullptr, false);
    return 0;
}

} // namespace vqxs

bool vqxs_device_manager_zt62x_address_used(vqxs::device_manager *manager, uint8_t address) {
    if (manager == nullptr || manager->collectives().empty()) return false;
    // The constructor puts the address pool first, and this call relies on that position.
    return manager->collectives().front()->address_used_twice(address);
}

vqxs_device_t *vqxs_device_find(vqxs::device_manager *manager, uint32_t id) {
    return manager != nullptr ? manager->find_device(id) : nullptr;
}

vqxs_device_t *vqxs_device_find_by_name(vqxs::device_manager *manager, const char *name) {
    return manager != nullptr ? manager->find_device_by_name(name) : nullptr;
}

vqxs_device_t *vqxs_device_find_by_type(vqxs::device_manager *manager, const char *type) {
    return manager != nullptr ? manager->find_device_by_type(type) : nullptr;
}

const std::vector<vqxs_device_t *> *vqxs_device_manager_devices(vqxs::device_manager *manager) {
    // The vector belongs to the manager, so the pointer must not outlive it.
    return manager != nullptr ? &manager->devices() : nullptr;
}

// ---- the USB list ---------------------------------------------------------------------------

namespace {

// Carries one USB device through the walk over the device classes and brings back whether a class
// accepted it.
struct manager_usb_match {
    const sys_usb_device_t *usb;
    const char *type;
    bool accepted = false;
};

// Returning true goes on to the next class; false ends the walk, since one accepting class is
// enough.
bool manager_usb_visit(const vqxs_device_class_t *row, void *ctx) {
    auto *m = static_cast<manager_usb_match *>(ctx);
    if (row->query == nullptr) return true;
    if (m->type != nullptr && m->type[0] != '\0') {
        vqxs_device_match_t match{m->type};
        // Here 0 means that the class does not match the wanted type, the reverse of the
        // descriptor query below, where 0 is success. With no type or an empty one, every class is
        // tried.
        if (row->query(nullptr, VQXS_QUERY_MATCH, &match) == 0) return true;
    }
    vqxs_device_class_info_t info{};
    if (row->query(nullptr, VQXS_QUERY_DESCRIPTOR, &info) != 0) return true;
    // Classes without a driver or without a USB test cannot claim a USB device and are passed
    // over.
    if (info.driver == nullptr || info.driver->usb_match == nullptr) return true;
    if (!info.driver->usb_match(m->usb)) return true;
    m->accepted = true;
    return false;
}

} // namespace

int vqxs_usb_device_list_from(const list_t *usb, uint32_t mode, const char *type, char **text) {
    if (text == nullptr) return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "USB list: no output");
    *text = nullptr;
    // Other modes are not an error: the result is 0 and the text stays NULL.
    if (mode != 0 && mode != 2) return 0;
    std::string lines;
    try {
        for (list_node_t *n = list_first(usb); n != nullptr; n = list_node_next(usb, n)) {
            const auto *dev = static_cast<const sys_usb_device_t *>(list_node_data(usb, n));
            manager_usb_match match{dev, type};
            vqxs_device_class_each(manager_usb_visit, &match);
            if (match.accepted) lines.append(dev->serial_number).append("\n");
        }
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    }
    // No match also gives 0 with a NULL text, so the caller has to check the pointer as well as
    // the result.
    if (lines.empty()) return 0;
    // Allocated with malloc because ownership passes to the caller, who releases it with free. The
    // extra byte holds the terminating zero.
    char *out = static_cast<char *>(malloc(lines.size() + 1));
    if (out == nullptr) return vqxs_error_no_memory();
    memcpy(out, lines.c_str(), lines.size() + 1);
    *text = out;
    return 0;
}

int vqxs_usb_device_list(uint32_t mode, const char *type, char **text) {
    if (text != nullptr) *text = nullptr;
    // Tested before the system's USB list is built, so a mode that yields nothing does not cost an
    // enumeration.
    if (mode != 0 && mode != 2) return 0;
    list_t usb;
    int rc = sys_usb_list_create(&usb);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "unable to list USB devices");
    // The result is kept until the USB list is destroyed, so the list is released on failure too.
    rc = vqxs_usb_device_list_from(&usb, mode, type, text);
    sys_usb_list_destroy(&usb);
    return rc;
}
