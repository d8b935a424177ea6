/*
 * Time-shares gas meters by giving a source to one borrower for one timed phase at a time. A step
 * reads the members' gas blocks, lets external() start outside-air phases, lets internal() end
 * phases and start room-air ones, and has update() send valve orders or results. The state sits in
 * the member records: phase_start and required describe a running phase, and finished carries an
 * ended one over to update(). Whether a source is taken is not stored; source_ready() derives it
 * from its borrowers' phase_start, so the order of calls within a step matters.
 */
#include "devices/col_gas_measurement.h"

#include <cstdio>
#include <system_error>

#include "base/status.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

const char k_gas_trace_name[] = "col_gas";
sys_debug_category_t g_gas_trace_category;
const int g_gas_trace = sys_debug_trace_register(&g_gas_trace_category, k_gas_trace_name);
#define GAS_TRACE(...) SYS_LOG_TRACE(g_gas_trace, k_gas_trace_name, __VA_ARGS__)

// Name of the loop's lines in the control log.
const char k_gas_log_name[] = "col_gas";

#define GAS_LOG(level, ...)                                                                        \
    sys_log_print(vqxs::zt62x_group::control_log(), level, k_gas_log_name, __VA_ARGS__)

// A result for the trace: -1 stands for "none".
int gas_shown(int16_t value) {
    return value == vqxs::col_gas_measurement::no_value ? -1 : value;
}

// The four parts of one valve in the "set:" line, each at most 19 characters.
struct gas_valve_text {
    char word[20];
    char time[20];
    char co2[20];
    char o2[20];
};

// Parts that do not apply become empty strings, so set() can print the four in a row without
// tests. Valve 1 with a time of 60 and no results reads "ON for 60 sec". O2 is held in tenths of a
// percent: 209 reads "set 20.9 %".
void gas_valve_text_fill(gas_valve_text *t, uint32_t valve, uint32_t measure_time, int16_t co2,
                         int16_t o2) {
    const char *word = valve == 0 ? "OFF" : valve == 1 ? "ON" : valve == 255 ? "NC" : "?";
    snprintf(t->word, sizeof t->word, "%s", word);
    t->time[0] = t->co2[0] = t->o2[0] = '\0';
    if (valve == 1) snprintf(t->time, sizeof t->time, " for %u sec", measure_time);
    if (co2 != vqxs::col_gas_measurement::no_value)
        snprintf(t->co2, sizeof t->co2, " set %d ppm", co2);
    if (o2 != vqxs::col_gas_measurement::no_value)
        snprintf(t->o2, sizeof t->o2, " set %u.%u %%", static_cast<unsigned>(o2) / 10u,
                 static_cast<unsigned>(o2) % 10u);
}

// Base of valve orders and results alike: both valves closed, and no_value in the results so that
// a missing reading differs from a real 0.
vqxs_zt62x_gas_set_t gas_closed_record() {
    vqxs_zt62x_gas_set_t r{};
    r.internal = 0;
    r.external = 0;
    r.int_co2 = r.int_o2 = r.ext_co2 = r.ext_o2 = vqxs::col_gas_measurement::no_value;
    return r;
}

} // namespace

namespace vqxs {

col_gas_measurement::col_gas_measurement(vqxs::config *config, void *site)
    : zt62x_group(config, site, "col_gas_measurement") {}

col_gas_measurement::~col_gas_measurement() {
    device_group::stop(); // the thread ends before the members' records go
}

std::unique_ptr<device_group::device_data> col_gas_measurement::make_device_data() {
    return std::make_unique<device_gas_measurement_data>();
}

const col_gas_measurement::device_gas_measurement_data *
col_gas_measurement::member_data(const vqxs::device *device) const {
    return static_cast<const device_gas_measurement_data *>(find_member_data(device));
}

bool col_gas_measurement::thread_start() {
    for (const member &m : members_)
        GAS_LOG(SYS_LOG_INFO, "gas: device %s address %u", m.device->name,
                static_cast<unsigned>(gas_of(m)->address));
    GAS_LOG(SYS_LOG_INFO, "gas: start");
    return true;
}

uint64_t col_gas_measurement::thread_step(uint64_t) {
    GAS_TRACE("vqxs_group_gas start");
    uint32_t now = static_cast<uint32_t>(sys_tick_sec());
    // The marks are cleared for the whole group first, because get_data() also marks other
    // members' records; clearing them in the next loop would wipe marks just set.
    for (const member &m : members_)
        gas_of(m)->marked = 0;
    for (const member &m : members_)
        get_data(m.device, gas_of(m));
    // A free source is offered to outside air before room air. The ext_finished flag gives up that
    // turn for one step; without it external() would take the source again before internal() could
    // serve a waiting request.
    external(now);
    internal(now);
    for (const member &m : members_)
        update(m.device, gas_of(m), now);
    GAS_TRACE("vqxs_group_gas stop");
    return step_ms;
}

// Address 0 stands for no source and is refused before the search. With duplicate addresses the
// first member wins.
col_gas_measurement::data *col_gas_measurement::find_member(uint8_t address) const {
    if (address == 0) return nullptr;
    for (const member &m : members_)
        if (gas_of(m)->address == address) return gas_of(m);
    return nullptr;
}

// Refreshes the block only when the poll count has moved since the last read, then marks the
// records external() has to look at. The device lock is released before the query, which takes it
// again to answer.
void col_gas_measurement::get_data(vqxs::device *device, data *d) {
    unsigned address = d->address;
    vqxs_device_lock(device);
    uint32_t status = device->status;
    uint32_t polls = device->poll_count;
    vqxs_device_unlock(device);
    if (status != 0) {
        // A member without communication has no source, no inlet and no request.
        GAS_TRACE("vqxs_group_gas_get_data(%u): no communication", address);
        // Clearing the source address also makes the pointer get looked up anew later: the next
        // block that names a source differs from 0.
        d->gas.co2_source = 0;
        d->gas.ext_inlet_source = 0;
        d->gas.measure_time = 0;
        d->gas.request = 0;
        d->gas.valve_state = 0;
        d->gas.co2 = no_value;
        d->gas.o2 = no_value;
        d->source = nullptr;
    } else if (static_cast<int32_t>(polls) != d->last_update) {
        // Stored before the query, so a failed query is not repeated until the next poll. The
        // start value -1 lets the first read happen even at poll count 0.
        d->last_update = static_cast<int32_t>(polls);
        uint8_t previous = d->gas.co2_source;
        (void)device->query(VQXS_QUERY_GAS_DATA, &d->gas); // the block stays as it was on failure
        // The search runs only when the address changes. An address that no member has leaves the
        // pointer null, which transfer_result() reports.
        if (d->gas.co2_source != previous) d->source = find_member(d->gas.co2_source);
        GAS_TRACE("vqxs_group_gas_get_data(%u): ok", address);
    } else {
        GAS_TRACE("vqxs_group_gas_get_data(%u): skip due to no update", address);
    }
    if (d->source != nullptr) {
        GAS_TRACE("vqxs_group_gas_get_data(%u): co2 source %u", address,
                  static_cast<unsigned>(d->source->address));
        d->source->marked = 1;
    }
    if (d->gas.ext_inlet_source != 0) {
        GAS_TRACE("vqxs_group_gas_get_data(%u): co2 ext inlet %u", address,
                  static_cast<unsigned>(d->gas.ext_inlet_source));
        d->marked = 1;
    }
}

// Free means that no member naming this source has a phase running, whether room air or outside
// air. The answer can change within a step, as process_device() ends and begins phases.
bool col_gas_measurement::source_ready(uint8_t source) const {
    bool ready = true;
    for (const member &m : members_) {
        const data *d = gas_of(m);
        if (d->gas.co2_source == source && d->phase_start != 0) {
            ready = false;
            break;
        }
    }
    GAS_TRACE("vqxs_group_gas_source_ready(%u): %u", static_cast<unsigned>(source),
              ready ? 1u : 0u);
    return ready;
}

col_gas_measurement::data *col_gas_measurement::find_ext_inlet_device(uint8_t source) const {
    for (const member &m : members_) {
        data *d = gas_of(m);
        if (d->gas.ext_inlet_source == source) {
            GAS_TRACE("vqxs_group_gas_find_ext_inlet_device(source = %u): %u",
                      static_cast<unsigned>(source), static_cast<unsigned>(d->address));
            return d;
        }
    }
    GAS_TRACE("vqxs_group_gas_find_ext_inlet_device(source = %u): none",
              static_cast<unsigned>(source));
    return nullptr;
}

// The outside-air phase is written into the record of the member with the external inlet, not into
// the source's; its valve order goes out later in update().
void col_gas_measurement::external(uint32_t now) {
    GAS_TRACE("vqxs_group_gas_external()");
    for (const member &m : members_) {
        data *x = gas_of(m);
        if (x->marked == 0) continue;
        GAS_TRACE("vqxs_group_gas_external(): source %u", static_cast<unsigned>(x->address));
        if (x->ext_finished != 0) {
            // One step without a new outside-air phase: the room-air phases get their turn.
            GAS_TRACE("vqxs_group_gas_external(): source %u: finished ext",
                      static_cast<unsigned>(x->address));
            x->ext_finished = 0;
        } else if (source_ready(x->address)) {
            if (data *y = find_ext_inlet_device(x->address)) {
                y->phase_start = now;
                y->required = valve_external;
            }
        }
    }
}

// Ends and starts phases member by member. After a finished outside-air phase the loop stops, so
// the members behind it wait; in the next step ext_finished holds external() back and the loop
// starts at the first member again.
void col_gas_measurement::internal(uint32_t now) {
    GAS_TRACE("vqxs_group_gas_internal()");
    for (const member &m : members_) {
        vqxs_device_lock(m.device);
        uint32_t status = m.device->status;
        vqxs_device_unlock(m.device);
        // A member without communication keeps its phase as it is until it is back.
        if (status != 0) continue;
        data *d = gas_of(m);
        if (process_device(d, now)) {
            GAS_TRACE("vqxs_group_gas_internal(): finished ext: source %u",
                      d->source != nullptr ? static_cast<unsigned>(d->source->address) : 0u);
            if (d->source != nullptr) d->source->ext_finished = 1;
            break;
        }
    }
}

// Returns true only when an outside-air phase has just ended. An ended room-air phase returns
// false, so internal() goes on and a later member can take the freed source in the same step.
bool col_gas_measurement::process_device(data *d, uint32_t now) {
    GAS_TRACE("vqxs_group_gas_process_device(%u)", static_cast<unsigned>(d->address));
    // A withdrawn request cancels a room-air phase.
    if (d->gas.request == 0 && d->required != valve_external) d->phase_start = 0;
    if (d->phase_start != 0) {
        turn_off_other(d);
        // The signed difference stays right when the seconds counter wraps. With a start at 1000
        // and a measuring time of 60, the phase still runs at 1059 and ends at 1060.
        if (static_cast<int32_t>(now - d->phase_start) >=
            static_cast<int32_t>(d->gas.measure_time)) {
            d->finished = d->required;
            d->required = valve_none;
            d->phase_start = 0;
            return d->finished == valve_external;
        }
        return false;
    }
    if (d->gas.co2_source != 0 && source_ready(d->gas.co2_source)) {
        turn_off_other(d);
        if (d->gas.request != 0) {
            d->phase_start = now;
            d->required = valve_internal;
        } else {
            d->phase_start = 0;
            d->required = valve_none;
        }
    }
    return false;
}

// Leaves one borrower of the source with a wanted valve. Only required changes here; the closing
// orders follow in update().
void col_gas_measurement::turn_off_other(const data *d) {
    GAS_TRACE("vqxs_group_gas_turn_off_other(%u)", static_cast<unsigned>(d->address));
    for (const member &m : members_) {
        data *other = gas_of(m);
        if (other != d && other->gas.co2_source == d->gas.co2_source) other->required = valve_none;
    }
}

// An ended phase sends its result, and that record has both valves closed, so no separate closing
// order is needed. Otherwise set_co2() brings the valves in line with required.
void col_gas_measurement::update(vqxs::device *device, data *d, uint32_t now) {
    GAS_TRACE("vqxs_group_gas_update(%u)", static_cast<unsigned>(d->address));
    if (d->finished == valve_external && d->source != nullptr) {
        // The source's reading at the end of the outside-air phase is its outside-air result.
        d->source->saved_co2 = d->source->gas.co2;
        d->source->saved_o2 = d->source->gas.o2;
    }
    if (d->finished != valve_none) {
        (void)transfer_result(device, d); // not repeated: the result is gone with the phase
        d->finished = valve_none;
    } else {
        (void)set_co2(device, d);
    }
    uint32_t remaining = 0;
    if (d->phase_start != 0) {
        int32_t elapsed = static_cast<int32_t>(now - d->phase_start);
        // Counts down from the measuring time: 60 at the start, 50 ten seconds later. An elapsed
        // time outside the phase gives the full time, which keeps the unsigned subtraction from
        // wrapping.
        remaining = elapsed >= 0 && static_cast<uint32_t>(elapsed) <= d->gas.measure_time
                        ? d->gas.measure_time - static_cast<uint32_t>(elapsed)
                        : d->gas.measure_time;
    }
    // The start value -1 makes the first step send even a 0. The value is stored whether or not
    // the query succeeded.
    if (static_cast<int32_t>(remaining) != d->sent_time) {
        set_time(device, d, remaining);
        d->sent_time = static_cast<int32_t>(remaining);
    }
}

// Compares the valve state from the controller's block with the wanted one. valve_state is not
// changed here, so a successful order is repeated each step until a fresh block confirms it.
int col_gas_measurement::set_co2(vqxs::device *device, data *d) {
    if (d->gas.valve_state == d->required) return 0;
    GAS_TRACE("vqxs_group_gas_set_co2(%u) state %u required %u", static_cast<unsigned>(d->address),
              d->gas.valve_state, d->required);
    vqxs_zt62x_gas_set_t record = gas_closed_record();
    record.internal = d->required == valve_internal ? 1 : 0;
    record.external = d->required == valve_external ? 1 : 0;
    int r = set(device, d, record);
    if (r != 0) {
        // The phase is given up; it starts again only when the controller asks again.
        GAS_TRACE("error communicating with %u", static_cast<unsigned>(d->address));
        d->required = valve_none;
        d->phase_start = 0;
    }
    return r;
}

// A room-air result takes the source's current readings as internal values and its saved
// outside-air ones as external, which are no_value until such a phase has ended. An outside-air
// result fills the external pair alone. Without a source the record still goes out and closes the
// valves.
int col_gas_measurement::transfer_result(vqxs::device *device, data *d) {
    GAS_TRACE("vqxs_group_gas_transfer_result(%u)", static_cast<unsigned>(d->address));
    vqxs_zt62x_gas_set_t record = gas_closed_record();
    if (const data *s = d->source) {
        GAS_LOG(SYS_LOG_INFO, "src: %s: src addr %u co2 %u ppm, o2 %u.%u %%", device->name,
                static_cast<unsigned>(s->address), static_cast<unsigned>(s->gas.co2),
                static_cast<unsigned>(s->gas.o2) / 10u, static_cast<unsigned>(s->gas.o2) % 10u);
        if (d->finished == valve_internal) {
            record.int_co2 = s->gas.co2;
            record.int_o2 = s->gas.o2;
            record.ext_co2 = s->saved_co2;
            record.ext_o2 = s->saved_o2;
        } else if (d->finished == valve_external) {
            record.ext_co2 = s->gas.co2;
            record.ext_o2 = s->gas.o2;
        }
    } else {
        GAS_LOG(SYS_LOG_ERROR, "set: %s: src (addr %u) not available", device->name,
                static_cast<unsigned>(d->gas.co2_source));
        GAS_TRACE("vqxs_group_gas_transfer_result(%u): source not found",
                  static_cast<unsigned>(d->address));
    }
    int r = set(device, d, record);
    if (r != 0) GAS_TRACE("error communicating with %u", static_cast<unsigned>(d->address));
    return r;
}

int col_gas_measurement::set(vqxs::device *device, data *d, const vqxs_zt62x_gas_set_t &record) {
    GAS_TRACE(
        "vqxs_group_gas_set(%u): int %d/%d/%d ext %d/%d/%d", static_cast<unsigned>(d->address),
        static_cast<int>(record.internal), gas_shown(record.int_co2), gas_shown(record.int_o2),
        static_cast<int>(record.external), gas_shown(record.ext_co2), gas_shown(record.ext_o2));
    // The request points at this local copy, so call_member() must be done with it when it
    // returns.
    vqxs_zt62x_gas_set_t sent = record;
    dev_driver_request_t made{};
    made.code = request_gas_set;
    made.param1 = &sent;
    // The record's size: the typed request tables of the controller drivers check it.
    made.size1 = sizeof sent;
    const int r = call_member(device, made);
    gas_valve_text in;
    gas_valve_text out;
    gas_valve_text_fill(&in, record.internal, d->gas.measure_time, record.int_co2, record.int_o2);
    gas_valve_text_fill(&out, record.external, d->gas.measure_time, record.ext_co2, record.ext_o2);
    char result[20];
    if (r == 0)
        snprintf(result, sizeof result, "OK");
    else
        snprintf(result, sizeof result, "error %u", static_cast<unsigned>(r));
    GAS_LOG(SYS_LOG_INFO, "set: %s | int %s%s%s%s | ext %s%s%s%s | %s", device->name, in.word,
            in.time, in.co2, in.o2, out.word, out.time, out.co2, out.o2, result);
    return r;
}

void col_gas_measurement::set_time(vqxs::device *device, data *d, uint32_t seconds) {
    GAS_TRACE("vqxs_group_gas_set_time(%u,%u)", static_cast<unsigned>(d->address), seconds);
    uint32_t value = seconds;
    try {
        (void)device->query(VQXS_QUERY_GAS_TIME, &value);
    } catch (...) {
        (void)vqxs_exception_to_status(); // only shown by the controller: nothing to repeat
    }
}

} // namespace vqxs
