// The device manager, vqxs::device_manager: the site's owner of all devices. It is a member of
// the site, built with it, loaded from the configuration section "device" at site start,
// started after loading and stopped and cleared at site stop or restart. It creates each device
// from its configuration node through the class registry, puts it into the comm group of its
// channel path and answers the server's questions about devices: lookups by number, name and
// type, the device list of client command 7 and of the text command "list", client commands
// on a device (command 8), the poll snapshots of command 9 and the variables.
//
// Ownership: the manager owns its devices and its comm groups (creation order). The views list
// hands out the flat views of the devices; they live until clear.
//
// Locks: load, start, stop and clear run on the thread that opens, restarts or closes the site,
// with the server lock held exclusively, so no client command runs meanwhile. Commands 7, 8 and
// 9 run under the shared server lock and read the lists without a lock of their own (the lists
// do not change while the site runs); per-device data is read under each device's lock. load
// holds the configuration mutex for its whole run.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "common/cfg.h"
#include "common/list.h"
#include "common/pbuf.h"
#include "devices/device.h"
#include "devices/device_group.h"
#include "devices/zt62x_group.h"

struct vqxs_warnings_t;

namespace vqxs {
class calibration_manager;
} // namespace vqxs

// What every device is attached with at load: the configuration store and the calibration
// manager.
struct vqxs_device_manager_attach_t {
    vqxs::config *config;
    vqxs::calibration_manager *calibration;
};

// A client command on a device (command 8).
struct vqxs_device_manager_command_t {
    int32_t code;           // the device function number
    uint32_t device;        // the device number
    pbuf_t *input;          // the client's parameters
    pbuf_t *output;         // the answer
    const char *user;       // the caller's login; NULL or empty when none
    uint8_t rights;         // the caller's rights bits (from its session)
    dev_progress_callback_t callback; // progress; may be NULL
    void *callback_user;
};

// Host events the manager and its groups report (205 group created, 206 group closed, 210
// device destroyed); the site hands the engine's host notifier down.
typedef void (*vqxs_device_manager_notify_fn)(void *ctx, int event, uint32_t length,
                                              const void *data);

// A general event of the site-thread checks: (event, record {device number, parameter} or
// NULL, active, reset all) → code. With no record and reset all 1 the event ends for every
// device. The site hands the alarm manager's entry down.
struct vqxs_device_event_param_t {
    uint16_t device;
    uint16_t param;
};
typedef int (*vqxs_device_manager_general_event_fn)(int32_t event,
                                                    const vqxs_device_event_param_t *param,
                                                    int32_t active, int32_t reset_all);

// General events and warnings (server category 4) of the site-thread checks.
#define VQXS_DEVICE_EVENT_CLOCK_SYNC 3     // a device synchronises its clock too often
#define VQXS_DEVICE_EVENT_ALARM_CAL 5      // device-side general alarm 0 (calibration)
#define VQXS_DEVICE_EVENT_ALARM_MEAS 6     // device-side general alarm 1 (measurement)
#define VQXS_DEVICE_EVENT_FIRMWARE 38      // firmware the class does not accept
#define VQXS_DEVICE_EVENT_CONFIG 41        // problem flag 4: configuration error
#define VQXS_DEVICE_EVENT_FAULTY 42        // problem flag 8: not working properly
#define VQXS_DEVICE_WARNING_COMM 8         // lost communication with devices
#define VQXS_DEVICE_WARNING_FIRMWARE 10
#define VQXS_DEVICE_WARNING_NO_DEVICE 14
#define VQXS_DEVICE_WARNING_CONFIG 20
#define VQXS_DEVICE_WARNING_FAULTY 21
// A device-side general alarm raises its event once it has been active this long (s).
#define VQXS_DEVICE_GENERAL_ALARM_DELAY 300
// Clock synchronisations kept in a device's history (s), and the count that is too many.
#define VQXS_DEVICE_CLOCK_SYNC_WINDOW 7200
#define VQXS_DEVICE_CLOCK_SYNC_LIMIT 5

// Paths of devices reached through another device's driver: created in the second pass.
#define VQXS_DEVICE_PATH_THROUGH "device:"

namespace vqxs {

namespace col_water {
class manager;
}

class device_manager {
  public:
    // Builds the empty manager; site is the engine context handed to every group and poll.
    device_manager(vqxs::config *config, void *site);
    ~device_manager();
    device_manager(const device_manager &) = delete;
    device_manager &operator=(const device_manager &) = delete;

    // Creates every device of the "device" section in two passes (devices on "device:" paths
    // in the second); throws the first failure (devices created before it stay until clear).
    void load(vqxs::config *config, const vqxs_device_manager_attach_t &attach);
    // One device of the node for this pass (0 or 1); nodes of the other pass are skipped.
    // The caller holds the configuration mutex (tree is the locked tree).
    void create_device(cfg_node_t *tree, cfg_node_t *node, int pass,
                       const vqxs_device_manager_attach_t &attach);
    // The comm group of the path ("demo:", "usb:" and "inet:" paths get one each).
    vqxs::device_comm_group *get_group_for_path(vqxs::device *device, const char *path);
    // Adds the device to every climate collective its type belongs to (a failing bus address
    // query is thrown).
    void add_to_collectives(vqxs::device *device);
    // The climate collectives in creation order: the address pool, gas exchange, heat pump,
    // floor pre-humidification, watering.
    const std::vector<std::unique_ptr<vqxs::zt62x_group>> &collectives() const {
        return collectives_;
    }
    // The site's watering manager (one of the collectives).
    vqxs::col_water::manager *watering() const { return watering_; }

    void start();
    // Device-side errors are dropped so that every device is released.
    void stop() noexcept;
    void clear() noexcept;
    bool running() const { return running_; }

    vqxs::device *find_device(uint32_t id) const;
    vqxs::device *find_device_by_name(const char *name) const;
    vqxs::device *find_device_by_type(const char *type) const;
    // Devices of the type (variants included: the type keyword itself, compared exactly).
    uint32_t count_devices_of_type(const char *type) const;
    const std::vector<vqxs_device_t *> &devices() const { return device_views_; }
    size_t device_count() const { return devices_.size(); }
    const std::list<std::unique_ptr<vqxs::device_comm_group>> &groups() const { return groups_; }

    // Command 7 and "list": one line "%u;%u;%s;%s;%s\n" (number, status, name, type, group
    // path with any password masked) per device; replaces the buffer's content.
    void list_devices(pbuf_t *out) const;
    // Command 8: throws 0x3000000b "invalid device number: %u" and the device's failures.
    void command_device(const vqxs_device_manager_command_t &request);
    // Command 9: the snapshot of every device, then its serialization. Several clients poll at
    // once: the caller holds poll_mutex() from the update to the end of the serialization.
    void update_device_poll_data();
    void serialize_poll_data(pbuf_t *out) const;
    uint32_t poll_count() const { return static_cast<uint32_t>(poll_data_.size()); }
    std::mutex &poll_mutex() { return poll_mutex_; }
    // Command 9's request bits of one device; false when there is no such device.
    bool set_client_flags(uint32_t id, uint32_t bits);

    // The variables thread's publish pass: every device's VQXS_QUERY_VARS; an error other than
    // 0x30000025 is thrown.
    void update_vars(vqxs_vars_t *vars);
    // After the system clock was set back.
    void raise_last_log_time(uint32_t t);
    // True when any device has a status other than 0 and 7.
    bool any_comm_error() const;
    // The site thread's checks: every 10 s any_comm_error, update_problem_events and
    // check_firmware, every 60 s check_clock_sync and update_general_alarms. Each answers 0 or
    // the code of a failing lock (recorded; it ends that check).
    int check_firmware();
    int update_problem_events();
    int update_general_alarms();
    int check_clock_sync();
    void set_general_event(vqxs_device_manager_general_event_fn fn) { general_event_ = fn; }

    // The site's warnings list for the "no device configured" warning (NULL: none).
    void set_warnings(vqxs_warnings_t *warnings) { warnings_ = warnings; }
    void set_notify(vqxs_device_manager_notify_fn fn, void *ctx) {
        notify_ = fn;
        notify_ctx_ = ctx;
    }
    void notify(int event, const char *text) const;

  private:
    void remove_device(vqxs::device *device) noexcept;
    void drop_group_if_empty(vqxs::device_comm_group *group) noexcept;
    void remove_from_collectives(vqxs::device *device) noexcept;

    bool running_ = false;
    vqxs::config *config_;
    std::vector<vqxs_device_t *> device_views_;
    std::list<std::unique_ptr<vqxs::device>> devices_;
    std::list<std::unique_ptr<vqxs::device_comm_group>> groups_;
    std::vector<std::unique_ptr<vqxs::zt62x_group>> collectives_;
    vqxs::col_water::manager *watering_ = nullptr;
    std::vector<vqxs_device_poll_data_t> poll_data_;
    std::mutex poll_mutex_;
    void *site_;
    int general_event(int32_t event, uint32_t device, uint32_t param, bool active,
                      bool reset_all) const;
    void warning(int16_t kind, int state) const;

    vqxs_warnings_t *warnings_ = nullptr;
    vqxs_device_manager_general_event_fn general_event_ = nullptr;
    vqxs_device_manager_notify_fn notify_ = nullptr;
    void *notify_ctx_ = nullptr;
};

} // namespace vqxs

// Flat lookups; NULL manager or key answers NULL.
vqxs_device_t *vqxs_device_find(vqxs::device_manager *manager, uint32_t id);
vqxs_device_t *vqxs_device_find_by_name(vqxs::device_manager *manager, const char *name);
vqxs_device_t *vqxs_device_find_by_type(vqxs::device_manager *manager, const char *type);
const std::vector<vqxs_device_t *> *vqxs_device_manager_devices(vqxs::device_manager *manager);
// True when the bus address occurs more than once among the controllers of the manager's
// address pool; false for a NULL manager.
bool vqxs_device_manager_zt62x_address_used(vqxs::device_manager *manager, uint8_t address);

// The USB list of client command 17: the serial numbers (one per line, each ended with "\n") of
// the USB devices present that a class of the registry serves (the first class, in registry
// order, whose driver's usb_match accepts the device; only classes serving `type` when it is
// given). Only modes 0 and 2 list; other modes answer 0 and no text. *text is allocated here
// (malloc) and freed by the caller; NULL when nothing was found. 0, 0x30000003 "unable to
// list USB devices", 0x30000004.
int vqxs_usb_device_list(uint32_t mode, const char *type, char **text);
// The same over a given device list (sys_usb_device_t items), for tests.
int vqxs_usb_device_list_from(const list_t *usb, uint32_t mode, const char *type, char **text);
