// The site, vqxs::site: the running installation inside one engine. It owns the user list, the
// warnings, the variables table with its manager and the active alarms, knows the site's name
// and alias, and gives the site's services: the configuration check, the per-second refresh of
// the variables, the free-disk-space check, the device-type counts, the external orders of the
// cloud link, the manual termination of active alarms, the one-time database name migration
// and the factory of climate-controller device objects. Its client commands (9, 10, 30, 31,
// 34) are in commands/cmd_site.*.
//
// The device manager is a member too: built with the site, loaded and started by the start,
// stopped first and cleared last by the stop. The alarm manager is made with the site and holds
// the alarm actions the operators' output tests reach; its evaluation is not part of this
// build: the site logs once at its creation that it is skipped; until it comes the site data
// carries an empty alarm-configuration part, and what would go to it (variable threshold ends,
// notes on alarm actions, evaluation passes) is logged instead.
//
// Ownership: the server object creates the site at open and at every restart (create, start),
// and stops and destroys it (stop, destroy). The site registers its parts with the engine
// services (vqxs_services_set_site) while it exists.
//
// Locks: create, start, stop and destroy run under the exclusive server lock. The parts' own
// locks (active alarms, warnings, variables table, user list) are taken one at a time; the
// configuration mutex is taken alone or inside the variables-table lock (variable creation).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "alarms/active.h"
#include "alarms/alarm_manager.h"
#include "base/warnings.h"
#include "common/cfg.h"
#include "common/pbuf.h"
#include "core/users.h"
#include "core/var_manager.h"
#include "core/vars.h"
#include "devices/device_manager.h"

namespace vqxs {
class config;
class calibration_manager;
class device;
} // namespace vqxs
struct vqxs_alarm_param_t;

// Default site name when "site"/"name" is missing or empty.
#define VQXS_SITE_NAME_DEFAULT "0000"
// Available bytes below which a directory's volume is short of space (2 GiB).
#define VQXS_SITE_DISK_LOW 2147483648ull
// General event of the free-disk-space check.
#define VQXS_GENERAL_EVENT_DISK 34
// Key of the main database's "info" table that marks the one-time name migration done.
#define VQXS_KEY_ZT622_DB_NAMES_UPDATED "ZT622_DB_NAMES_UPDATED"

namespace vqxs {

class site {
  public:
    // Create: throws vqxs::error or std::system_error; what was built is destroyed again.
    explicit site(vqxs::config *cfg);
    // Destroy.
    ~site();
    site(const site &) = delete;
    site &operator=(const site &) = delete;

    // Start (throws; a failure leaves the site stopped) and stop (never fails).
    void start(vqxs::calibration_manager *calibration, bool debug);
    void stop() noexcept;
    bool running() const { return running_; }

    vqxs::config *config() const { return config_; }
    const std::string &name() const { return name_; }
    const std::string &alias() const { return alias_; }
    vqxs_users_t *users() { return &users_; }
    vqxs_warnings_t *warnings() { return &warnings_; }
    vqxs_vars_t *vars() { return &vars_; }
    vqxs_alarm_active_list_t *active_alarms() { return &active_; }
    vqxs_var_manager_t *var_manager() { return &var_manager_; }
    vqxs::device_manager *device_manager() const { return devices_.get(); }
    vqxs::alarm_manager *alarm_manager() const { return alarms_.get(); }

  private:
    void read_identity();
    void link_services(bool on) noexcept;

    vqxs::config *config_;
    std::string name_;
    std::string alias_;
    vqxs_users_t users_;
    vqxs_warnings_t warnings_{};
    vqxs_vars_t vars_;
    vqxs_alarm_active_list_t active_{};
    std::unique_ptr<vqxs::device_manager> devices_;
    std::unique_ptr<vqxs::alarm_manager> alarms_;
    vqxs_var_manager_t var_manager_{};
    bool vars_ready_ = false;
    bool warnings_started_ = false;
    bool var_manager_started_ = false;
    bool devices_loaded_ = false;
    bool running_ = false;
};

} // namespace vqxs

// The configuration check of open and restart: the alarm part (the outputs' devices resolved,
// every alarm action checked, the alarm warnings raised), then under a watchdog action entry:
// ordinary accounts ("rights" beginning with "r", "s" or "w") and the "id" of every "user"
// section (its section name when missing or empty); raises warning 7/15
// on the current site (state 1 when an ordinary account exists, 4 when not). Returns the
// alarm check's flag (1 when an alarm action is invalid). Throws vqxs::error on failure.
uint8_t vqxs_site_check_config(vqxs::config *cfg);

// The per-second refresh of the variables (the variable manager's pass). Status.
int vqxs_site_refresh_vars(vqxs::site *site);

// The manual termination of one active alarm by an operator (commands 34, external orders).
// An alarm that is missing or no longer running is left alone and answers 0.
int vqxs_site_alarm_terminate(vqxs::site *site, uint32_t number, const char *comment,
                              const char *user);

// An order of the cloud link's order table.
struct vqxs_site_order_t {
    const char *command; // "ALARM-ACTIVE-DEFERMENT", "ALARM-ACTIVE-REMOVE", "ALARM-ACTIVE-ABORT"
    uint32_t param1;     // the active alarm's number
    uint32_t param2;     // seconds (deferment)
    const char *text1;   // the comment
    const char *text2;
    const char *user; // the user the order runs under
};
// Runs an order: only under a user of the site's list who holds the operate right
// (0x3000000e otherwise); an unknown command answers 0x30000025. After a successful order the
// alarm state files are rewritten. Status.
int vqxs_site_external_order(vqxs::site *site, const vqxs_site_order_t *order);

// Device-type counts of command 57: "K480", "ZT620A", "ZT622", "VQA",
// "VOYAGE-LOGGER-B", "CARGO-LOGGER", "MEMMERT", "MODBUS", "HERACELL240".
#define VQXS_SITE_DEVICE_TYPES 9
struct vqxs_site_device_counts_t {
    uint32_t counts[VQXS_SITE_DEVICE_TYPES];
};
void vqxs_site_device_counts(vqxs::site *site, vqxs_site_device_counts_t *out);

// The free-disk-space check of the data and the archive directory (site thread, once a
// minute): a volume with less than 2 GiB available is logged; general event 34 is reported
// with state 1 when either was short, 0 otherwise. 0, or 0x20000004 when the system cannot
// tell the space of a directory.
int vqxs_site_check_disk(vqxs::config *cfg);
// What the check asks of the system and whom it reports to; tests put their own in. A NULL
// entry (or hooks) stands for sys_disk_free and vqxs_alarm_general_event.
struct vqxs_site_disk_hooks_t {
    int (*query)(const char *dir, uint64_t *available, uint64_t *total, uint64_t *free_bytes);
    int (*general_event)(int32_t event, const vqxs_alarm_param_t *param, int32_t state,
                         int32_t extra);
};
void vqxs_site_set_disk_hooks(const vqxs_site_disk_hooks_t *hooks);

// The one-time migration of the climate controllers' stored variable names (open, under the
// configuration mutex). Status; a failure ends the open.
int vqxs_site_db_names_update(vqxs::config *cfg);

// The device object factory, asked first by the device manager's device creation: the climate
// controllers' objects (not in this build); none for every type now.
vqxs::device *vqxs_site_create_device(const char *type, const char *name, uint32_t number,
                                      vqxs::config *cfg, cfg_node_t *node);

// The site thread's device checks: every 10 s (minute false) the warning of lost communication
// with devices, the problem events and the firmware check; every 60 s (minute true) the clock
// synchronisation and the device-side general alarms. Nothing while the devices do not run.
void vqxs_site_device_checks(vqxs::site *site, bool minute);

// The device side of the users module's visibility rules for this site: device numbers by
// name and input numbers by variable name (the device's inputs, numbered from 1 in the
// order of its class). The channel-pair question and the variable names of a device are left
// empty: no device class of this build answers them.
void vqxs_site_users_ops(vqxs::site *site, vqxs_users_site_t *out);

// Accessors.
vqxs_alarm_active_list_t *vqxs_get_active_alarms(vqxs::site *site);
vqxs_vars_t *vqxs_get_vars(vqxs::site *site);
