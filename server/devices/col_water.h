// The site's watering manager: one watering at a time, on one section of one ZT622 controller,
// either from the watering plan (table 29 "Zaplanowane podlewanie" of the main database, which
// clients edit with command 68) or asked for by a controller (through the callbacks the device
// manager hands to every ZT622 with query 24). A watering may begin with a filling phase, then
// runs by time or by the volume a FLOW meter's TOTAL counter measures, ends as blocked flow when
// the meter counts too little over the flow window, and may be paused by the clients. The
// manager drives the watering pump output of every capable controller (refreshed every 30 s
// while it is on) and records every finished, interrupted or failed watering in table 30
// "Zakonczone podlewanie". Clients see the state and the plan in the watering section of the
// site data (command 9).
//
// Configuration: section "col_watering" ("fill_duration", "loss_coeff", "pump_during_pause",
// "block_detect_duration", "block_detect_flow"), read once by the constructor.
//
// Threads: the step runs on the group's thread (or the test's); command 68 on a connection's
// thread, the site data on another, the callbacks on the controllers' poll threads. One
// recursive mutex guards the plan, the state and the pause. Driver requests of a step's begin
// run inside it; the pump requests after it is released.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "common/fifo.h"
#include "common/pbuf.h"
#include "devices/zt62x_group.h"
#include "records/command_records.h"
#include "zt622/zt622.h"

#define VQXS_COL_WATER_PLAN_TABLE "Zaplanowane podlewanie"
#define VQXS_COL_WATER_DONE_TABLE "Zakonczone podlewanie"

// A plan entry in memory; its first 20 bytes are the record of table 29.
#pragma pack(push, 1)
typedef struct vqxs_col_water_plan_t {
    uint32_t t;
    uint32_t device_id;
    uint8_t section_nr;
    uint32_t amount_type; // 0 seconds, 1 volume
    uint16_t amount;
    uint32_t status; // 0 planned, 2 running
    uint8_t start_order;
    uint32_t id;      // given when the plan is loaded
    int32_t started;  // time the watering began or failed; -1 not yet
} vqxs_col_water_plan_t;

// The record of table 30.
typedef struct vqxs_col_water_done_t {
    uint32_t time_from;
    uint32_t time_to;
    char device_name[81];
    uint8_t section_nr;
    uint32_t amount_type;
    uint16_t amount;
    uint32_t status;
} vqxs_col_water_done_t;
#pragma pack(pop)
#define VQXS_COL_WATER_PLAN_RECORD 20
static_assert(sizeof(vqxs_col_water_done_t) == 100, "the done record");

namespace vqxs::col_water {

// Status of a plan entry and result of a watering.
enum : uint32_t {
    status_planned = 0,
    status_finished = 1,
    status_running = 2,
    status_interrupted = 3,
    status_no_comm = 4,
    status_bad_device = 5,
    status_bad_parameter = 6,
    status_bad_section = 7,
    status_bad_area = 8,
    status_no_flow = 9,
    status_flow_blocked = 10,
};

// Phases of the state block.
enum : uint32_t { phase_idle = 0, phase_filling = 1, phase_watering = 2, phase_paused = 3 };

class manager : public zt62x_group {
  public:
    struct device_water_data : zt62x_device_data {};

    // Finds a device of the site by id (type NULL) or the first of a type.
    using device_lookup = std::function<vqxs::device *(uint32_t id, const char *type)>;

    static constexpr uint64_t step_ms = 1000;
    static constexpr uint64_t pump_refresh_ms = 30000;
    static constexpr uint32_t meter_wrap = 1000000000u;
    static constexpr int32_t meter_none = 1000000000;

    // Reads "col_watering" under the configuration lock. Throws on a failing lock.
    manager(vqxs::config *config, void *site, device_lookup lookup);
    ~manager() override;

    // Command 68: the sub-commands in order (the request decoded whole first: one that does
    // not decode changes nothing).
    void command(const vqx_water_command_request_t &request);
    // The watering section of command 9 for a client that holds plan version `version`.
    int site_poll(pbuf_t *reply, uint32_t version);
    // The plan changed in the database (command 44): reloaded at the next step.
    void plan_changed() { reload_.store(1); }

    // The callbacks record the device manager hands to the ZT622 devices.
    const vqxs_col_water_callbacks_t *callbacks() const { return &callbacks_; }
    int get_state(zt622_group_data_t *out);
    int update(vqxs::device *device, const zt622_group_data_t *asked, zt622_group_data_t *out);
    int stop_all(zt622_group_data_t *out);

    // For the tests: what thread_start does, the state block, the plan version and entries.
    bool prepare() { return thread_start(); }
    zt622_group_data_t state();
    uint32_t plan_version() const { return version_.load(); }
    std::vector<vqxs_col_water_plan_t> plan();
    uint32_t client_state();

  protected:
    std::unique_ptr<device_data> make_device_data() override;
    bool thread_start() override;
    void thread_exit(int status) override;
    uint64_t thread_step(uint64_t elapsed_ms) override;

  private:
    // The flow window: the meter's counts of the last steps.
    struct flow_window {
        std::vector<uint32_t> samples;
        uint64_t sum = 0;
        uint32_t count = 0, write = 0, read = 0;
        void reset();
        void add(uint32_t sample);
        bool passes(uint64_t threshold) const;
    };

    void reload_plan();
    void begin_front(vqxs::device *device);
    uint32_t begin_checked(vqxs::device *device, vqxs_col_water_plan_t &entry);
    void start(vqxs::device *device, const zt622_group_data_t &request, uint32_t mode);
    void stop();
    void finish(uint32_t status);
    void finish_front(uint32_t status);
    void finish_controller(uint32_t status);
    void write_done(const vqxs_col_water_done_t &record);
    void write_plan(const vqxs_col_water_plan_t &entry);
    void delete_plan(const vqxs_col_water_plan_t &entry);
    bool read_flow(uint32_t *total);
    void volume_step();
    void time_step();
    // Amount done and progress of `reached` out of `requested` (seconds or volume units).
    void show_progress(uint64_t reached, uint64_t requested);
    void drive_pumps(bool on);
    bool running() const { return running_device_ != nullptr; }
    vqx_water_plan_entry_t wire_entry(const vqxs_col_water_plan_t &e) const;
    uint32_t elapsed_s(uint64_t since_ms) const;

    device_lookup lookup_;
    std::recursive_mutex mutex_;
    std::list<vqxs_col_water_plan_t> plan_;
    std::atomic<uint32_t> version_{0};
    std::atomic<uint8_t> reload_{0};
    bool paused_ = false;
    uint64_t pause_began_ms_ = 0;
    uint64_t paused_s_ = 0;
    uint32_t client_state_ = 0;
    zt622_group_data_t state_{};
    vqxs::device *running_device_ = nullptr;
    uint32_t start_wall_ = 0;
    uint64_t start_ms_ = 0;
    uint64_t requested_s_ = 0;
    uint32_t requested_volume_ = 0;
    bool flow_valid_ = false;
    uint32_t start_reading_ = 0, last_reading_ = 0;
    flow_window window_;
    bool pump_ = false;
    uint64_t pump_refresh_at_ = 0;
    uint32_t next_id_ = 0;
    vqxs::device *meter_ = nullptr;
    uint32_t fill_duration_ = 0;
    uint32_t loss_coeff_ = 0;
    uint32_t pump_during_pause_ = 0;
    uint32_t block_detect_duration_ = 10;
    uint32_t block_detect_flow_ = 1;
    vqxs_col_water_callbacks_t callbacks_{};
};

} // namespace vqxs::col_water
