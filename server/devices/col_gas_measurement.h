// The gas-measurement exchange loop: controllers without a gas meter of their own borrow the
// CO2/O2 meter of another controller of the site (their source, named by its bus address).
// Every second the loop reads each member's gas block, lets one controller at a time use a
// source's meter (room air through its internal measuring valve for its measuring time), has
// the source's external inlet controller feed outside air to the meter whenever the meter is
// free, sends the valve states and the finished results to the controllers with driver
// request 100 and tells each controller the remaining time of its phase.
//
// Decisions go to the control log ("ctl.log"); the step-by-step trace goes to the default
// logs under the debug module "col_gas".
//
// Threads: everything runs on the group's worker thread (or the test's thread driving step()).
// Device fields are read under the device lock; the gas block and the remaining time are
// exchanged through device queries that the device answers under its lock; request 100 waits
// its turn in the member's access queue through the loop's own access request.
#pragma once

#include <cstdint>
#include <memory>

#include "common/fifo.h"
#include "devices/zt62x_group.h"
#include "zt620/zt620a.h"

namespace vqxs {

class col_gas_measurement : public zt62x_group {
  public:
    // Gas-order request of every controller driver.
    static constexpr uint32_t request_gas_set = 100;
    static constexpr uint64_t step_ms = 1000;
    // Valve codes of `required`, `finished` and the reported valve state.
    static constexpr uint32_t valve_none = 0;
    static constexpr uint32_t valve_internal = 1;
    static constexpr uint32_t valve_external = 2;
    static constexpr int16_t no_value = -32768;

    struct device_gas_measurement_data : zt62x_device_data {
        int32_t last_update = -1;     // the device's poll count when the block was read
        vqxs_zt62x_gas_state_t gas{}; // the controller's gas block
        int16_t saved_co2 = no_value; // outside-air result of this member as a source
        int16_t saved_o2 = no_value;
        uint32_t phase_start = 0;       // tick seconds the phase began; 0: none runs
        int32_t sent_time = -1;         // remaining seconds last sent
        uint32_t required = valve_none; // valve the loop wants open
        uint32_t finished = valve_none; // phase just ended whose result is still to be sent
        uint8_t marked = 0;             // treated as a source in this step
        uint8_t ext_finished = 0;       // an outside-air phase of this source just ended
        device_gas_measurement_data *source = nullptr;
    };

    col_gas_measurement(vqxs::config *config, void *site);
    ~col_gas_measurement() override;

    // The member record of a device (NULL when it is no member); for the tests.
    const device_gas_measurement_data *member_data(const vqxs::device *device) const;
    // What thread_start does; the tests call it before driving the steps.
    bool prepare() { return thread_start(); }

  protected:
    std::unique_ptr<device_data> make_device_data() override;
    bool thread_start() override;
    uint64_t thread_step(uint64_t elapsed_ms) override;

  private:
    using data = device_gas_measurement_data;
    static data *gas_of(const member &m) { return static_cast<data *>(m.data.get()); }

    void get_data(vqxs::device *device, data *d);
    void external(uint32_t now);
    void internal(uint32_t now);
    bool process_device(data *d, uint32_t now);
    bool source_ready(uint8_t source) const;
    data *find_ext_inlet_device(uint8_t source) const;
    void turn_off_other(const data *d);
    void update(vqxs::device *device, data *d, uint32_t now);
    int set_co2(vqxs::device *device, data *d);
    int transfer_result(vqxs::device *device, data *d);
    int set(vqxs::device *device, data *d, const vqxs_zt62x_gas_set_t &record);
    void set_time(vqxs::device *device, data *d, uint32_t seconds);
    data *find_member(uint8_t address) const;
};

} // namespace vqxs
