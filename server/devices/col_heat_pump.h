// The heat-pump loop: ZT622 controllers of a site share heat pumps. Every controller reports a
// demand (its air-flow output) and the bus address of the controller that drives the heat pump
// it draws on; once a second the loop hands each driving controller the average of the demands
// that name it (query 22), and passes the demand bits of the contributing controllers (flag bit
// 7) to the others that take part (request 12).
//
// Threads: the group's thread (or the test's driving step()). Device fields are read under
// the device lock; request 12 waits in the member's access queue.
#pragma once

#include <cstdint>
#include <memory>

#include "common/fifo.h"
#include "devices/zt62x_group.h"

namespace vqxs {

class col_heat_pump : public zt62x_group {
  public:
    static constexpr uint64_t step_ms = 1000;
    static constexpr uint32_t min_level = 6;
    static constexpr unsigned addresses = 99;

    struct heat_pump_device_data : zt62x_device_data {
        uint8_t flags = 0; // the member's heat-pump flag byte as last read or written
    };

    col_heat_pump(vqxs::config *config, void *site);
    ~col_heat_pump() override;

    bool prepare() { return thread_start(); }
    const heat_pump_device_data *member_data(const vqxs::device *device) const;

  protected:
    std::unique_ptr<device_data> make_device_data() override;
    bool thread_start() override;
    uint64_t thread_step(uint64_t elapsed_ms) override;

  private:
    using data = heat_pump_device_data;
    static data *pump_of(const member &m) { return static_cast<data *>(m.data.get()); }
    void send_flags(vqxs::device *device, uint8_t flags);
    void send_value(vqxs::device *device, uint8_t value);

    uint16_t sums_[addresses + 1] = {};
    uint8_t counts_[addresses + 1] = {};
};

} // namespace vqxs
