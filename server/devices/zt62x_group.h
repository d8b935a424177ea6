// The climate controllers' collectives: the groups that share equipment between the
// controllers of one site (gas analyser, heat pump, floor pre-humidification water, watering
// pump) and the pool of the controllers' bus addresses.
//
// vqxs::zt62x_group is the common base: a device group whose members are controllers, each
// with its bus address (asked with VQXS_QUERY_BUS_ADDRESS when the member is added and again
// at every refresh), a start delay of 10 s (cut short once every member communicates), and
// host event 218 when a group with members is stopped. Every group writes its decisions into
// one control log, "ctl.log" in the log directory, opened by the first successful
// open_control_log and closed by close_control_log; a closed log writes nothing.
//
// Ownership: the device manager creates the groups, fills them, opens the control log after
// loading, starts and stops the loop groups and closes the log when it clears its devices.
// The members are the manager's devices; a group only lists them.
//
// Threads: open_control_log, close_control_log, add_device and refresh run on the thread
// that loads or clears the device manager, never while a loop thread runs. The control log
// has its own mutex.
#pragma once

#include <cstdint>
#include <memory>

#include "common/driver_request.h"
#include "common/fifo.h"
#include "common/log.h"
#include "devices/device_group.h"

// A controller's gas block (VQXS_QUERY_GAS_DATA, copied by the device under its lock).
typedef struct vqxs_zt62x_gas_state_t {
    uint8_t co2_source;       // bus address of the controller whose meter measures for this one
    uint8_t ext_inlet_source; // bus address of the meter this controller feeds outside air to
    uint32_t measure_time;    // length of one measuring phase, s
    uint8_t request;          // nonzero: the controller asks for a measurement
    uint32_t valve_state;     // valve the controller reports open: 0 none, 1 room air, 2 outside
    int16_t co2;              // this controller's meter, ppm; -32768 none
    int16_t o2;               // tenths of a percent; -32768 none
} vqxs_zt62x_gas_state_t;

struct zt622_group_data_t; // the 36-byte watering record (zt622/zt622.h)

// The watering manager's operations a ZT622 device calls from its poll: VQXS_QUERY_WATER_LINK
// hands the record's address, which the device keeps. Each fills `state` with the manager's
// watering record and returns 0 or an error: get_state only reports; start begins the
// watering the controller asked for (its record `asked`), unless one runs; stop ends the one
// that runs.
typedef struct vqxs_col_water_callbacks_t {
    void *context;
    int (*get_state)(void *context, zt622_group_data_t *state);
    int (*start)(void *context, vqxs_device_t *device, const zt622_group_data_t *asked,
                 zt622_group_data_t *state);
    int (*stop)(void *context, void *unused, zt622_group_data_t *state);
} vqxs_col_water_callbacks_t;

namespace vqxs {

class device_manager;

class zt62x_group : public device_group {
  public:
    // The member record of every controller group; the loops' records derive from it.
    struct zt62x_device_data : device_group::device_data {
        uint8_t address = 0; // the member's bus address; 0 until read
    };

    // Milliseconds the thread waits for the members to communicate before its first step.
    static constexpr uint64_t start_delay_ms = 10000;
    // Level of the control log: every line from 0 to 7 is written.
    static constexpr int control_log_level = 7;

    // site: the engine context handed to the host notifier. Throws std::system_error when the
    // stop event cannot be created.
    zt62x_group(vqxs::config *config, void *site, const char *name);
    // The thread ends before the group's access request goes.
    ~zt62x_group() override;

    // Adds the member in name order, then asks its bus address; a failing query is thrown as
    // vqxs::error (the member stays listed, without an address).
    void add_device(vqxs::device *device) override;
    // Asks every member's bus address again, in list order; a failure is thrown.
    void refresh();
    // True when more than one member has this bus address.
    bool address_used_twice(uint8_t address) const;

    // refresh, then opens the shared control log in the log directory when it is not open
    // yet (a failure leaves it closed; the next call tries again).
    void open_control_log();
    static void close_control_log();
    // The shared control log (never NULL; closed until opened).
    static sys_log_t *control_log();

    // Sets the start delay and starts the thread (only with members).
    void start();
    // Host event 218 (only with members), then the base stop.
    void stop();

  protected:
    std::unique_ptr<device_data> make_device_data() override;
    static zt62x_device_data *data_of(const member &m) {
        return static_cast<zt62x_device_data *>(m.data.get());
    }
    // The member record of a device, NULL when it is no member.
    const zt62x_device_data *find_member_data(const vqxs::device *device) const;
    // A driver request to a member through the group's own place in the access queues (used on
    // the group's thread); a thrown error becomes its code.
    int call_member(vqxs::device *device, const dev_driver_request_t &made);

  private:
    void *site_;
    access_request_t node_;
};

// The pool of the controllers' bus addresses: the controllers ask it whether their address is
// used by another controller too. It has no loop and is never started.
class zt62x_address_pool : public zt62x_group {
  public:
    zt62x_address_pool(vqxs::config *config, void *site);
};

// A controller's address check, done once per device life: the first call after the address
// is known asks the device manager's pool and logs a conflict once at level 3. conflict()
// answers the remembered result, which the classes show as bit 2 (0x4) of the device flags.
class zt62x_address_check {
  public:
    static constexpr uint32_t conflict_flag = 0x4;
    // manager may be NULL (no pool: no conflict).
    void check(vqxs::device_manager *manager, uint8_t address);
    bool conflict() const { return conflict_ != 0; }
    // flags with the conflict bit set or cleared.
    uint32_t apply(uint32_t flags) const {
        return conflict() ? (flags | conflict_flag) : (flags & ~conflict_flag);
    }

  private:
    uint8_t checked_ = 0;
    uint8_t conflict_ = 0;
};

} // namespace vqxs
