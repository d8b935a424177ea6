// The floor pre-humidification loop: the ZT622 controllers of a site draw floor
// pre-humidification water from one supply, and only "max_cnt" of their valves may be open at
// once. Every second the loop measures each taking-part controller's on-share of its last open
// and closed periods, compares it with the share the controller asks for (its set point) and
// opens the valves of the controllers furthest behind (request 17), holding an opened valve at
// least "min_time" and at most "max_time" (unless its set point is 100 %). Each member gets the
// loop's view of it with query 23.
//
// Configuration: section "ctlprehum" ("enable", "max_cnt", "min_time", "max_time", seconds),
// read at the thread's start; without "enable" the loop never runs.
//
// Threads: the group's thread (or the test's driving step()). Device fields are read under
// the device lock; request 17 waits in the member's access queue.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/fifo.h"
#include "devices/zt62x_group.h"

// The loop's view of a member (query 23), 12 bytes.
#pragma pack(push, 1)
typedef struct vqxs_zt62x_floor_hum_t {
    uint32_t on_time;  // s of the current or last open period
    uint32_t off_time; // s of the current or last closed period
    uint8_t share;     // on-share last computed while open, %
    uint8_t fulfilment;
    uint8_t request; // 1: the controller takes part
    uint8_t valve;   // 1: the loop holds the valve open
} vqxs_zt62x_floor_hum_t;
#pragma pack(pop)
static_assert(sizeof(vqxs_zt62x_floor_hum_t) == 12, "the floor record");

namespace vqxs {

class col_floor_hum : public zt62x_group {
  public:
    static constexpr uint64_t step_ms = 1000;
    static constexpr uint32_t min_level = 24;

    struct floor_hum_device_data : zt62x_device_data {
        uint8_t request = 0;
        uint8_t previous_valve = 0;
        uint8_t valve = 0;
        uint64_t on_since = 0;
        uint8_t set_point = 0;
        uint8_t share = 0;
        uint8_t fulfilment = 0;
        uint8_t reported_share = 0;
        uint8_t reported_fulfilment = 0;
        uint32_t off_time = 0;
        uint32_t on_time = 0;
    };

    col_floor_hum(vqxs::config *config, void *site);
    ~col_floor_hum() override;

    // For the tests: what thread_start does, and a member's record.
    bool prepare() { return thread_start(); }
    const floor_hum_device_data *member_data(const vqxs::device *device) const;

  protected:
    std::unique_ptr<device_data> make_device_data() override;
    bool thread_start() override;
    uint64_t thread_step(uint64_t elapsed_ms) override;

  private:
    using data = floor_hum_device_data;
    struct work {
        vqxs::device *device;
        data *d;
    };
    static data *floor_of(const member &m) { return static_cast<data *>(m.data.get()); }
    int send_valve(vqxs::device *device, uint8_t valve);

    uint32_t max_cnt_ = 1;
    uint32_t min_time_ = 10000;
    uint32_t max_time_ = 10000;
    std::vector<work> work_;
};

} // namespace vqxs
