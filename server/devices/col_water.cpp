/*
 * Runs one watering at a time, begun by the front entry of the plan or by a controller through the
 * callbacks. thread_step() takes it through filling and watering and measures it by time or by
 * meter volume; at its end finish() writes a done record and stop() clears the state. Client
 * commands write the plan table and set reload_, and the next step reads the table back into
 * plan_. The group's thread, the callbacks and the clients share this state, so the entry points
 * take mutex_ and the helpers rely on it being held.
 */
#include "devices/col_water.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/config.h"
#include "base/status.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/time_source.h"
#include "devices/zt622.h"
#include "instruments/simple.h"

namespace {

const char k_water_trace_name[] = "col_water";
sys_debug_category_t g_water_trace_category;
const int g_water_trace = sys_debug_trace_register(&g_water_trace_category, k_water_trace_name);
#define WATER_TRACE(...) SYS_LOG_TRACE(g_water_trace, k_water_trace_name, __VA_ARGS__)

#define WATER_LOG(level, ...)                                                                      \
    sys_log_print(vqxs::zt62x_group::control_log(), level, k_water_trace_name, __VA_ARGS__)

const char k_water_section[] = "col_watering";
constexpr uint8_t k_water_owner_unknown = 255;
constexpr uint32_t k_water_mode_plan = 1;
constexpr uint32_t k_water_mode_controller = 0;
constexpr uint32_t k_water_command_start = 2;

// 100 × part / whole, rounded to nearest, at most 100.
uint8_t water_percent(uint64_t part, uint64_t whole) {
    // A whole of 0 counts as complete, which also avoids the division. Two of three gives (200 +
    // 1) / 3 = 67.
    if (whole == 0) return 100;
    uint64_t p = (100 * part + whole / 2) / whole;
    return p > 100 ? 100 : static_cast<uint8_t>(p);
}

// A meter difference: the counter wraps at 10^9.
uint32_t water_counter_diff(uint32_t now, uint32_t before) {
    // A reading of 5 after 999999990 gives 5 + 1000000000 - 999999990 = 15.
    return now >= before ? now - before : now + vqxs::col_water::manager::meter_wrap - before;
}

// Litres per ten square metres... the volume units the clients show: the difference divided by
// ten times the area, rounded to nearest.
uint32_t water_volume(uint32_t diff, uint16_t area) {
    // The area must not be 0; the callers test it first. A difference of 1300 on an area of 20
    // gives (1300 + 100) / 200 = 7.
    const uint64_t a = area;
    const uint32_t v = static_cast<uint32_t>((uint64_t(diff) + a * 5) / (a * 10));
    WATER_TRACE("flow: delta %u flow_in_dl_per_m2 %u", diff, v);
    return v;
}

} // namespace

namespace vqxs::col_water {

void manager::flow_window::reset() {
    std::fill(samples.begin(), samples.end(), 0u);
    sum = 0;
    count = write = read = 0;
}

// Ring buffer with a running sum, so passes() needs no loop. In a full buffer read and write stand
// on the same slot, so the oldest sample must leave the sum before the new one overwrites it. The
// modulo needs at least one slot, which the constructor provides.
void manager::flow_window::add(uint32_t sample) {
    const uint32_t size = static_cast<uint32_t>(samples.size());
    if (count == size) {
        sum -= samples[read];
        read = (read + 1) % size;
        --count;
    }
    samples[write] = sample;
    sum += sample;
    write = (write + 1) % size;
    ++count;
}

// A window that is not yet full passes, which gives a new watering time to build up flow. With ten
// slots the first nine samples pass whatever they hold; from the tenth on the sum decides.
bool manager::flow_window::passes(uint64_t threshold) const {
    return count < samples.size() || sum >= threshold;
}

manager::manager(vqxs::config *config, void *site, device_lookup lookup)
    : zt62x_group(config, site, "col_water"), lookup_(std::move(lookup)) {
    state_.owner = k_water_owner_unknown;
    if (config != nullptr) {
        vqxs::config_hold hold(config);
        cfg_node_t *tree = hold.tree();
        // Negative settings count as 0, so the cast to unsigned cannot turn them into huge values.
        auto get = [tree](const char *key, int fallback) {
            int v = cfg_get_int_at(tree, k_water_section, key, fallback);
            return v < 0 ? 0u : static_cast<uint32_t>(v);
        };
        fill_duration_ = get("fill_duration", 0) & 0xFFFFu;
        loss_coeff_ = get("loss_coeff", 0);
        pump_during_pause_ = get("pump_during_pause", 0);
        block_detect_duration_ = get("block_detect_duration", 10);
        block_detect_flow_ = get("block_detect_flow", 1);
    }
    // The duration is the number of window slots, one sample per step, and add() divides by it, so
    // 0 must not get through.
    if (block_detect_duration_ == 0) block_detect_duration_ = 1;
    if (block_detect_duration_ > 255) block_detect_duration_ = 255;
    window_.samples.assign(block_detect_duration_, 0u);
    // The lambdas capture nothing and so convert to plain function pointers; the manager comes
    // back through context. It must outlive any use of callbacks_.
    callbacks_.context = this;
    callbacks_.get_state = [](void *c, zt622_group_data_t *out) {
        return static_cast<manager *>(c)->get_state(out);
    };
    callbacks_.start = [](void *c, vqxs_device_t *d, const zt622_group_data_t *asked,
                          zt622_group_data_t *out) {
        return static_cast<manager *>(c)->update(vqxs::device::from_view(d), asked, out);
    };
    callbacks_.stop = [](void *c, void *, zt622_group_data_t *out) {
        return static_cast<manager *>(c)->stop_all(out);
    };
}

manager::~manager() {
    device_group::stop(); // the thread ends before the manager's state goes
}

std::unique_ptr<device_group::device_data> manager::make_device_data() {
    return std::make_unique<device_water_data>();
}

bool manager::thread_start() {
    {
        // The controllers' callbacks may start a watering (and read the meter) meanwhile.
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        meter_ = lookup_ ? lookup_(0, "FLOW") : nullptr;
    }
    // Makes the first step load the plan.
    reload_.store(1);
    WATER_LOG(SYS_LOG_INFO, "watering: start");
    return true;
}

void manager::thread_exit(int) {}

uint32_t manager::elapsed_s(uint64_t since_ms) const {
    const uint64_t now = sys_tick_ms();
    return now > since_ms ? static_cast<uint32_t>((now - since_ms) / 1000) : 0u;
}

// ---- plan and records ---------------------------------------------------------------------

void manager::reload_plan() {
    // The table is read into a local list that replaces plan_ only after a successful read, so a
    // database error leaves the plan as it was. A replaced plan gets new ids and a higher
    // version_, which makes site_poll() send the list again.
    vqxdb_t *db = vqxs_db_main();
    std::list<vqxs_col_water_plan_t> loaded;
    bool read = false;
    if (db != nullptr && db->ops != nullptr) {
        vqxs::db_cache_hold cache(db, VQXS_DB_LOCK_EXCLUSIVE);
        vqxdb_table_t *table = cache.status() == 0
                                   ? vqxdb_table_find(db, VQXDB_TYPE_WATERING_PLAN,
                                                      VQXS_COL_WATER_PLAN_TABLE)
                                   : nullptr;
        if (table != nullptr) {
            list_t rows;
            list_init(&rows, true);
            if (vqxdb_table_read(db, table, 0, INT32_MAX, &rows, nullptr) == 0) {
                read = true;
                for (list_node_t *n = list_first(&rows); n != nullptr; n = list_node_next(&rows, n)) {
                    vqxs_col_water_plan_t e{};
                    // Only the stored part of the struct is copied. The id is given when the plan
                    // is replaced, and started -1 means not begun since loading.
                    std::memcpy(&e, list_node_data(&rows, n), VQXS_COL_WATER_PLAN_RECORD);
                    e.started = -1;
                    loaded.push_back(e);
                }
            }
            list_destroy(&rows);
        }
    }
    if (read) {
        const bool had_running = !plan_.empty() && plan_.front().status == status_running;
        const vqxs_col_water_plan_t remembered = had_running ? plan_.front() : vqxs_col_water_plan_t{};
        for (vqxs_col_water_plan_t &e : loaded) e.id = ++next_id_;
        plan_.swap(loaded);
        if (had_running) {
            // A running watering survives the reload if the front entry still has the same stored
            // bytes; it then gets back its id and start time. Otherwise the watering is stopped
            // without a done record.
            if (!plan_.empty() &&
                std::memcmp(&plan_.front(), &remembered, VQXS_COL_WATER_PLAN_RECORD) == 0) {
                plan_.front().id = remembered.id;
                plan_.front().started = remembered.started;
            } else if (running()) {
                stop(); // its entry was removed or changed
            }
        }
        version_.fetch_add(1);
    }
    reload_.store(0);
}

void manager::write_plan(const vqxs_col_water_plan_t &entry) {
    int rc = vqxs_db_write(nullptr, VQXDB_TYPE_WATERING_PLAN, VQXS_COL_WATER_PLAN_TABLE,
                           VQXS_COL_WATER_PLAN_RECORD, &entry, false, false);
    if (rc != 0)
        WATER_LOG(SYS_LOG_ERROR,
                  "watering: plan record not written (%d): t %u device %u section %u amount "
                  "type %u amount %u status %u order %u",
                  rc, entry.t, entry.device_id, unsigned(entry.section_nr), entry.amount_type,
                  unsigned(entry.amount), entry.status, unsigned(entry.start_order));
}

void manager::delete_plan(const vqxs_col_water_plan_t &entry) {
    vqxdb_t *db = vqxs_db_main();
    if (db == nullptr || db->ops == nullptr) return;
    vqxs::db_cache_hold cache(db, VQXS_DB_LOCK_EXCLUSIVE);
    if (cache.status() != 0) return;
    int rc = vqxdb_delete_record(db, VQXDB_TYPE_WATERING_PLAN, VQXS_COL_WATER_PLAN_TABLE, &entry);
    if (rc != 0)
        WATER_LOG(SYS_LOG_ERROR, "watering: plan record not deleted (%d): t %u device %u section %u",
                  rc, entry.t, entry.device_id, unsigned(entry.section_nr));
}

void manager::write_done(const vqxs_col_water_done_t &record) {
    int rc = vqxs_db_write(nullptr, VQXDB_TYPE_WATERING_DONE, VQXS_COL_WATER_DONE_TABLE,
                           sizeof record, &record, false, false);
    if (rc != 0)
        WATER_LOG(SYS_LOG_ERROR,
                  "watering: done record not written (%d): from %u to %u device %s section %u "
                  "amount type %u amount %u status %u",
                  rc, record.time_from, record.time_to, record.device_name,
                  unsigned(record.section_nr), record.amount_type, unsigned(record.amount),
                  record.status);
}

// Moves the front entry to the done table. An entry not begun since loading reports its planned
// time as time_from, and a device that is not found is named "?". The entry leaves plan_ even if a
// database call fails, so the next one gets its turn.
void manager::finish_front(uint32_t status) {
    if (plan_.empty()) return;
    const vqxs_col_water_plan_t e = plan_.front();
    delete_plan(e);
    vqxs_col_water_done_t done{};
    done.time_from = e.started != -1 ? static_cast<uint32_t>(e.started) : e.t;
    done.time_to = vqxs_time_now();
    vqxs::device *d = lookup_ ? lookup_(e.device_id, nullptr) : nullptr;
    std::snprintf(done.device_name, sizeof done.device_name, "%s", d != nullptr ? d->name : "?");
    done.section_nr = e.section_nr;
    done.amount_type = e.amount_type;
    done.amount = e.amount;
    done.status = status;
    write_done(done);
    plan_.pop_front();
    version_.fetch_add(1);
}

void manager::finish_controller(uint32_t status) {
    vqxs_col_water_done_t done{};
    done.time_from = start_wall_;
    done.time_to = vqxs_time_now();
    std::snprintf(done.device_name, sizeof done.device_name, "%s",
                  running_device_ != nullptr ? running_device_->name : "?");
    done.section_nr = state_.section;
    done.amount_type = state_.amount_type;
    done.amount = state_.amount;
    done.status = status;
    write_done(done);
    version_.fetch_add(1);
}

// The record comes before stop(), which clears the amount and the device that finish_controller()
// puts into it.
void manager::finish(uint32_t status) {
    if (state_.mode == k_water_mode_plan)
        finish_front(status);
    else
        finish_controller(status);
    stop();
}

// ---- start and stop -----------------------------------------------------------------------

void manager::start(vqxs::device *device, const zt622_group_data_t &request, uint32_t mode) {
    // A start during a running watering is ignored. A request with done above 0 continues an
    // earlier watering and skips the filling. Time waterings are later judged by start_ms_ and
    // requested_s_, volume ones by start_reading_ and requested_volume_.
    if (running()) return;
    running_device_ = device;
    state_.phase = request.done != 0 ? phase_watering : phase_filling;
    state_.mode = mode;
    state_.start = request.start;
    state_.owner = request.owner;
    state_.section = request.section;
    state_.amount_type = request.amount_type;
    state_.amount = request.amount;
    state_.done = request.done;
    state_.area = request.area;
    state_.progress = 0;
    state_.command = 0;
    state_.fill_duration = static_cast<uint16_t>(fill_duration_);
    start_wall_ = vqxs_time_now();
    start_ms_ = sys_tick_ms();
    if (state_.amount_type == 0) {
        requested_s_ = state_.amount;
        requested_volume_ = 0;
        // Moving the start back credits the seconds already watered: with done 120 the start lies
        // 120000 ms earlier, so the elapsed time begins at 120.
        const uint64_t back = uint64_t(state_.done) * 1000;
        start_ms_ = start_ms_ > back ? start_ms_ - back : 0;
    } else {
        requested_s_ = 0;
        // The loss is a percentage on top, rounded to nearest: 200 with a loss of 5 gives 200 +
        // 1050 / 100 = 210.
        requested_volume_ = state_.amount + (uint32_t(state_.amount) * loss_coeff_ + 50) / 100;
    }
    // A pause can be older than this watering; only its part from now on may count.
    if (paused_) pause_began_ms_ = sys_tick_ms();
    paused_s_ = 0;
    uint32_t reading = 0;
    flow_valid_ = read_flow(&reading);
    start_reading_ = last_reading_ = reading;
    window_.reset();
    // The running mark goes to the table too, so that after a restart begin_checked() can
    // recognise the entry and pick the watering up.
    if (mode == k_water_mode_plan && !plan_.empty()) {
        plan_.front().started = static_cast<int32_t>(start_wall_);
        plan_.front().status = status_running;
        write_plan(plan_.front());
        version_.fetch_add(1);
    }
    WATER_TRACE("start: mode %u reg_nr %u section %u amount type %u total %u elapsed %u area %u "
                "start_flow %u valid %u",
                mode, unsigned(state_.owner), unsigned(state_.section), state_.amount_type,
                unsigned(state_.amount), unsigned(state_.done), unsigned(state_.area),
                start_reading_, flow_valid_ ? 1u : 0u);
}

// Writes no record and sends nothing to the controller; finish() is the way to end a watering with
// a record. Calling it with nothing running does no harm, and begin_front() does so.
void manager::stop() {
    WATER_TRACE("stop: reg_nr %u", unsigned(state_.owner));
    running_device_ = nullptr;
    state_.start = -1;
    state_.phase = phase_idle;
    state_.command = 0;
    state_.owner = 0;
    state_.amount = 0;
    state_.done = 0;
    paused_s_ = 0;
}

// Tests an entry and starts it; returns 0 or the status for its done record. start() comes last,
// so a refused entry has not touched the running state. Communication is checked before each
// call_member(), so no request is queued for a controller known to be silent. A planned entry is
// written to the controller, while one already marked as running is only compared with what the
// controller reports.
uint32_t manager::begin_checked(vqxs::device *device, vqxs_col_water_plan_t &entry) {
    auto communicating = [device] {
        vqxs_device_lock(device);
        const bool ok = device->status == 0;
        vqxs_device_unlock(device);
        return ok;
    };
    uint16_t amount = entry.amount, done = 0;
    const bool fresh = entry.status == status_planned;
    if (entry.status == status_running) {
        if (!communicating()) return status_no_comm;
        zt622_group_data_t g{};
        if (call_member(device, dev_request_make<zt622_water_read_request>(&g)) != 0) return status_no_comm;
        // If phase, mode, start time or section do not match, the controller is no longer on this
        // entry. On a match its figures are taken over: with 300 of 900 s done, start() goes on at
        // 300 without filling.
        if (g.phase == phase_idle || g.mode != k_water_mode_plan ||
            g.start != static_cast<int32_t>(entry.t) || g.section != entry.section_nr)
            return status_interrupted;
        amount = g.amount;
        done = g.done;
    } else if (!fresh) {
        return status_interrupted;
    }
    zt622_group_data_t request{};
    request.phase = phase_filling;
    request.start = static_cast<int32_t>(entry.t);
    request.mode = k_water_mode_plan;
    request.command = k_water_command_start;
    uint8_t address = 0;
    try {
        (void)device->query(VQXS_QUERY_BUS_ADDRESS, &address);
    } catch (...) {
        return status_no_comm;
    }
    request.owner = address;
    request.section = entry.section_nr;
    request.amount_type = entry.amount_type;
    request.amount = amount;
    request.done = done;
    request.fill_duration = static_cast<uint16_t>(fill_duration_);
    if (entry.amount_type == 1) {
        if (!communicating()) return status_no_comm;
        zt622_sections_t sections{};
        if (call_member(device, dev_request_make<zt622_sections_request>(&sections)) != 0)
            return status_no_comm;
        uint16_t area = 0;
        // Volumes are per area, so the section's area is needed. A section number above 3 or a
        // record whose first byte is 0 leaves it at 0, which refuses the entry.
        if (entry.section_nr < 4 && sections.records[entry.section_nr][0] != 0)
            area = vqx::get_le16(&sections.records[entry.section_nr][8]);
        if (area == 0) return status_bad_area;
        request.area = area;
    } else if (entry.amount_type != 0) {
        return status_bad_parameter;
    }
    if (fresh) {
        if (!communicating()) return status_no_comm;
        zt622_group_data_t sent = request;
        uint32_t result = 0;
        if (call_member(device, dev_request_make<zt622_water_write_request>(&sent, &result)) != 0)
            return status_no_comm;
        if (result != 0) return status_bad_section;
    }
    start(device, request, k_water_mode_plan);
    return 0;
}

// After a refusal started is set to now, so the done record shows the attempt: an entry planned
// for 06:00 and tried at 08:00 is recorded from 08:00. finish_front() is called directly because
// state_.mode was not set for this entry.
void manager::begin_front(vqxs::device *device) {
    vqxs_col_water_plan_t &entry = plan_.front();
    const uint32_t result = begin_checked(device, entry);
    if (result == 0) return;
    stop();
    if (!plan_.empty()) plan_.front().started = static_cast<int32_t>(vqxs_time_now());
    finish_front(result);
}

// ---- the step -----------------------------------------------------------------------------

bool manager::read_flow(uint32_t *total) {
    // Returns false and leaves *total alone when there is no meter, the record is missing or too
    // short, the meter's status is not 0 or the value is one of the two none values. The bytes are
    // read under the meter's lock, so they belong to one reading.
    if (meter_ == nullptr) return false;
    vqxs_device_lock(meter_);
    const void *record = meter_->data_record();
    // The FLOW class's current data is its reading (flow_values_t).
    constexpr size_t at = offsetof(flow_values_t, total);
    bool ok = record != nullptr && meter_->data_size() >= at + 4 && meter_->status == 0;
    int32_t value = 0;
    if (ok) value = static_cast<int32_t>(vqx::get_le32(static_cast<const uint8_t *>(record) + at));
    vqxs_device_unlock(meter_);
    if (!ok || value == meter_none || value == -meter_none) return false;
    *total = static_cast<uint32_t>(value);
    return true;
}

// On completion done becomes the amount asked for, not the figure reached, which can lie past it
// and for volumes includes the loss. A request of 0 is complete at once.
void manager::show_progress(uint64_t reached, uint64_t requested) {
    if (requested == 0) {
        state_.progress = 100;
    } else if (reached >= requested) {
        state_.done = state_.amount;
        state_.progress = 100;
    } else {
        state_.done = static_cast<uint16_t>(reached);
        state_.progress = water_percent(reached, requested);
    }
}

// Net time is the time since the start less the ended pauses and the current one: 600 s with 100 s
// of earlier pauses and 60 s of a current one gives 440. The comparisons keep the unsigned
// subtractions from wrapping.
void manager::time_step() {
    uint64_t elapsed = elapsed_s(start_ms_);
    elapsed = elapsed > paused_s_ ? elapsed - paused_s_ : 0;
    if (paused_) {
        const uint64_t pause = elapsed_s(pause_began_ms_);
        elapsed = elapsed > pause ? elapsed - pause : 0;
    }
    show_progress(elapsed, requested_s_);
    uint32_t reading = 0;
    // Computed for the trace alone; a missing reading does not end a watering by time.
    if (flow_valid_ && state_.area != 0 && read_flow(&reading))
        (void)water_volume(water_counter_diff(reading, start_reading_), state_.area);
    if (elapsed >= requested_s_) {
        WATER_TRACE("done: time_diff %u requested_duration %u", unsigned(elapsed),
                    unsigned(requested_s_));
        finish(status_finished);
    }
}

// Without a start reading, an area or a current reading the volume cannot be known, so the
// watering ends with the matching status instead of running without a limit. Each finish() is
// followed by a return because the state is cleared by then.
void manager::volume_step() {
    if (!flow_valid_) {
        WATER_TRACE("done: start flow unknown");
        finish(status_no_flow);
        return;
    }
    if (state_.area == 0) {
        WATER_TRACE("done: area == 0");
        finish(status_bad_area);
        return;
    }
    uint32_t reading = 0;
    if (!read_flow(&reading)) {
        WATER_TRACE("get_flow_result error");
        finish(status_no_flow);
        return;
    }
    // While paused the window rests: a pause is no blocked flow. It starts empty at resume.
    if (!paused_) {
        // A sample is the meter's advance since the last step. With a window of 10 and a
        // block_detect_flow of 1, a sum below 1000 counter units ends the watering.
        window_.add(water_counter_diff(reading, last_reading_));
        last_reading_ = reading;
        if (!window_.passes(uint64_t(block_detect_flow_) * 1000)) {
            WATER_TRACE("flow too low");
            finish(status_flow_blocked);
            return;
        }
    } else {
        // Kept current during a pause, so the first sample after it does not contain water drawn
        // meanwhile.
        last_reading_ = reading;
    }
    const uint32_t volume = water_volume(water_counter_diff(reading, start_reading_), state_.area);
    show_progress(volume, requested_volume_);
    if (volume >= requested_volume_) {
        WATER_TRACE("done: flow %u requested_flow %u", volume, requested_volume_);
        finish(status_finished);
    }
}

// The phases are tested one after the other, not as alternatives, so a watering begun in this step
// with a fill duration of 0 reaches its first measurement in the same step.
uint64_t manager::thread_step(uint64_t) {
    bool pump_on;
    {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        if (reload_.load() != 0) reload_plan();
        if (state_.phase == phase_idle) {
            bool begun = false;
            // Only the front is looked at, so entries behind one that is not yet due wait. An
            // entry without a usable device is recorded and dropped, and the loop tries the next;
            // front is taken anew each round because finish_front() removes the element. After
            // begin_front() the loop ends, whether the entry was accepted or refused.
            while (!plan_.empty() && !running()) {
                const vqxs_col_water_plan_t &front = plan_.front();
                if (vqxs_time_now() < front.t) break;
                vqxs::device *d = lookup_ ? lookup_(front.device_id, nullptr) : nullptr;
                if (d != nullptr && d->type != nullptr && std::strcmp(d->type, "ZT622") == 0) {
                    begin_front(d);
                    begun = true;
                    break;
                }
                finish_front(status_bad_device);
            }
            if (!begun && !running()) state_.owner = 0;
        }
        if (state_.phase == phase_filling) {
            const uint32_t elapsed = elapsed_s(start_ms_);
            if (elapsed < state_.fill_duration) {
                state_.done = static_cast<uint16_t>(elapsed);
                state_.progress = water_percent(elapsed, state_.fill_duration);
            } else {
                state_.done = state_.amount;
                state_.progress = 100;
                state_.phase = phase_watering;
                // The clock restarts here, so filling does not count as watering time.
                start_wall_ = vqxs_time_now();
                start_ms_ = sys_tick_ms();
            }
        }
        if (state_.phase == phase_watering || state_.phase == phase_paused) {
            // A pause ordered during filling changes the phase here, once filling is over.
            state_.phase = paused_ ? phase_paused : phase_watering;
            if (state_.amount_type == 0)
                time_step();
            else
                volume_step();
        }
        client_state_ = paused_ ? 2u : state_.phase != phase_idle ? 1u : 0u;
        pump_on = state_.phase == phase_paused ? pump_during_pause_ != 0
                                               : state_.phase != phase_idle;
    }
    // Called after mutex_ is released: these requests wait in the members' queues, and callbacks
    // and clients would otherwise be held up meanwhile.
    drive_pumps(pump_on);
    return step_ms;
}

// Sends the wanted state to members with a watering output whose view shows another one, so a
// failed request is tried again in a later step. While the pumps are on, the order is also
// repeated every pump_refresh_ms even if the view agrees; off is sent on a difference alone.
void manager::drive_pumps(bool on) {
    bool forced = false;
    if (on) {
        const uint64_t now = sys_tick_ms();
        if (!pump_) {
            pump_ = true;
            pump_refresh_at_ = now;
        } else if (now - pump_refresh_at_ >= pump_refresh_ms) {
            forced = true;
            pump_refresh_at_ = now;
        }
    } else {
        pump_ = false;
    }
    for (const member &m : members_) {
        zt622_loop_view_t view{};
        if (!vqxs_zt622_loop_view(m.device, &view)) continue;
        if (view.status != 0 || view.watering_output == 0) continue;
        if (view.pump_output != (on ? 1 : 0) || forced) {
            const uint8_t wanted = on ? 1 : 0;
            (void)call_member(m.device, dev_request_make<zt622_pump_request>(&wanted));
        }
    }
}

// ---- the callbacks ------------------------------------------------------------------------

int manager::get_state(zt622_group_data_t *out) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    if (out != nullptr) *out = state_;
    return 0;
}

// A controller's own start. If a watering already runs, the request is dropped and the result is
// still 0; the caller has to learn from the copied state whose watering it is.
int manager::update(vqxs::device *device, const zt622_group_data_t *asked, zt622_group_data_t *out) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    if (device != nullptr && asked != nullptr && !running())
        start(device, *asked, k_water_mode_controller);
    if (out != nullptr) *out = state_;
    return 0;
}

int manager::stop_all(zt622_group_data_t *out) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    // Without a running watering there is nothing to end: the plan's front has not begun.
    if (running()) finish(status_interrupted);
    if (out != nullptr) *out = state_;
    return 0;
}

// ---- clients ------------------------------------------------------------------------------

void manager::command(const vqx_water_command_request_t &r) {
    // Add, change and delete work on the table and set reload_; the effect on a running watering
    // is decided later in reload_plan(). Pause and resume act at once.
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    for (const vqx_water_command_t &c : r.commands) {
        vqxs_col_water_plan_t e{};
        e.t = static_cast<uint32_t>(c.entry.t);
        e.device_id = c.entry.device_id;
        e.section_nr = c.entry.section_nr;
        e.amount_type = c.entry.amount_type;
        e.amount = c.entry.amount;
        e.status = status_planned;
        e.start_order = c.entry.start_order;
        switch (c.code) {
        case VQX_WATER_ADD:
            write_plan(e);
            reload_.store(1);
            break;
        case VQX_WATER_CHANGE:
            for (const vqxs_col_water_plan_t &p : plan_) {
                // A change must match a planned entry in time, device, section and amount type, so
                // it can alter the amount and the order. Without a match it does nothing.
                if (p.t == e.t && p.device_id == e.device_id && p.section_nr == e.section_nr &&
                    p.amount_type == e.amount_type && p.status == status_planned) {
                    write_plan(e);
                    reload_.store(1);
                    break;
                }
            }
            break;
        case VQX_WATER_DELETE:
            delete_plan(e);
            reload_.store(1);
            break;
        case VQX_WATER_RESUME:
            if (paused_) {
                // The ended pause joins the total that time_step() subtracts. A second resume is
                // skipped, or the same pause would be added twice.
                paused_s_ += elapsed_s(pause_began_ms_);
                paused_ = false;
                window_.reset(); // the flow window starts again empty
            }
            break;
        case VQX_WATER_PAUSE:
            if (!paused_) {
                pause_began_ms_ = sys_tick_ms();
                paused_ = true;
            }
            break;
        default:
            break;
        }
    }
}

vqx_water_plan_entry_t manager::wire_entry(const vqxs_col_water_plan_t &e) const {
    vqx_water_plan_entry_t w;
    w.id = e.id;
    w.t = static_cast<int32_t>(e.t);
    w.device_id = e.device_id;
    w.section_nr = e.section_nr;
    w.amount_type = static_cast<uint8_t>(e.amount_type);
    w.amount = e.amount;
    w.status = static_cast<uint8_t>(e.status);
    w.start_order = e.start_order;
    return w;
}

// One hold of mutex_ covers the whole answer, so state, current entry and revision fit together. A
// plan watering is shown by its plan entry, a controller's own by an entry built from state_ with
// id 0.
int manager::site_poll(pbuf_t *reply, uint32_t version) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    vqx_site_watering_t w;
    w.state = static_cast<uint8_t>(client_state_);
    w.current = running() ? 1 : 0;
    if (running()) {
        if (state_.mode == k_water_mode_plan && !plan_.empty()) {
            w.entry = wire_entry(plan_.front());
        } else {
            w.entry.id = 0;
            w.entry.t = static_cast<int32_t>(start_wall_);
            w.entry.device_id = running_device_->id;
            w.entry.section_nr = state_.section;
            w.entry.amount_type = static_cast<uint8_t>(state_.amount_type);
            w.entry.amount = state_.amount;
            w.entry.status = static_cast<uint8_t>(status_running);
            w.entry.start_order = 0;
        }
        std::memcpy(w.block, &state_, sizeof w.block);
    }
    w.plan.revision = version_.load();
    w.plan.held = version;
    // A client that already holds this revision gets no list. The running entry is left out of it,
    // since it is sent as the current one.
    if (w.plan.revision != version) {
        for (const vqxs_col_water_plan_t &e : plan_)
            if (e.status != status_running) w.entries.push_back(wire_entry(e));
    }
    return vqx_record_encode<vqx_site_watering>(reply, &w);
}

zt622_group_data_t manager::state() {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return state_;
}

std::vector<vqxs_col_water_plan_t> manager::plan() {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return {plan_.begin(), plan_.end()};
}

uint32_t manager::client_state() {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return client_state_;
}

} // namespace vqxs::col_water
