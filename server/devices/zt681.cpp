// The ZT681 data concentrator class.
#include "devices/zt681.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/log_image.h"
#include "devices/receiver_class.h"
#include "devices/relay_order.h"
#include "devices/time_source.h"
#include "devices/zt62x_controller.h"
#include "esc/zt681.h"
#include "records/zt681_record.h"

namespace {

static_assert(ZT681_INPUTS == VQXS_ZT681_CHANNELS);

constexpr uint32_t zt681dev_poll_ms = 5000;
constexpr int zt681dev_clock_tolerance_s = 30;
constexpr uint8_t zt681dev_type_pressure = 1;
constexpr uint8_t zt681dev_type_rh_t = 3;
constexpr uint8_t zt681dev_ack_on = 2;

// Device events: the threshold alarm of input n (1-16) is event n, a configured input without
// its sensor event 16 + n.
constexpr int32_t zt681dev_event_missing = ZT681_INPUTS;

// The recording memory: a ring of records, the newest just before the write position. A
// reading walks back from there, a few records a poll, until the record stored last, an invalid
// record or the whole ring; then the records read go into the data cache oldest first.
constexpr uint16_t zt681dev_sweep_records = 16;
constexpr uint64_t zt681dev_sweep_pause_s = 60;

// One input's values of a memory record as they are stored.
struct zt681dev_memory_entry {
    uint8_t kind; // 0 none, 1 a value input, 3 humidity and temperature, 4 temperature
    uint8_t one_decimal; // a pressure value with one decimal (the input's current reading)
    int16_t t;
    uint16_t rh;
    uint16_t value;
};
struct zt681dev_memory_record {
    uint32_t time;
    zt681dev_memory_entry entry[ZT681_INPUTS];
};

struct zt681dev_private_t {
    zt681_data_t record;
    uint8_t rest[VQXS_ZT681_DATA_SIZE - sizeof(zt681_data_t)]; // the record's size in the table
    uint32_t clock_tolerance;
    uint8_t events[2 * ZT681_INPUTS]; // the events' states the last good poll raised
    // The automatic reading (the memory-read lock held while it walks).
    uint8_t sweeping;
    uint16_t sweep_next;  // the record to read next
    uint16_t sweep_count; // records read in this sweep
    uint64_t sweep_done;  // tick seconds when the last sweep ended (0: none yet)
    zt681dev_memory_record sweep[ZT681_RECORDS];
};

zt681dev_private_t *zt681dev(vqxs_device_t *device) {
    return static_cast<zt681dev_private_t *>(device->private_data);
}

// The events' states of a record.
void zt681dev_event_states(const zt681_data_t &r, uint8_t states[2 * ZT681_INPUTS]) {
    for (int i = 0; i < ZT681_INPUTS; ++i) {
        states[i] = r.channel[i].present && r.channel[i].alarm ? 1 : 0;
        states[ZT681_INPUTS + i] = r.configured[i] && !r.channel[i].present ? 1 : 0;
    }
}

// Raises the events whose state changed since the last good poll; the first good poll after
// the start or after a failure only takes the states in.
void zt681dev_raise_events(vqxs_device_t *device, const zt681_data_t &r, bool armed) {
    uint8_t now[2 * ZT681_INPUTS];
    zt681dev_event_states(r, now);
    uint8_t before[2 * ZT681_INPUTS];
    {
        zt62x::device_hold hold(device);
        std::memcpy(before, zt681dev(device)->events, sizeof before);
        std::memcpy(zt681dev(device)->events, now, sizeof now);
    }
    if (!armed) return;
    for (int k = 0; k < 2 * ZT681_INPUTS; ++k) {
        if (now[k] == before[k]) continue;
        const int32_t event =
            k < ZT681_INPUTS ? k + 1 : zt681dev_event_missing + (k - ZT681_INPUTS) + 1;
        vqxs_device_raise_event(device, event, 0, now[k]);
    }
}

void zt681dev_channel(const zt681_reading_t &reading, zt681_channel_t *c) {
    const zt681_input_status_t &s = reading.status;
    c->type = reading.kind;
    c->present = s.valid;
    c->alarm = s.flag_b6;
    c->pressure_one_decimal = s.flag_nb5;
    c->calibration_error = s.flag_b4;
    c->t_error = s.flag_b3;
    c->rh_error = s.flag_b2;
    c->short_circuit = s.flag_b1;
    c->missing = s.flag_b0;
    c->pressure_hpa = s.flag_nb3;
    c->pressure_error = s.flag_b2b;
    c->serial = reading.serial;
    c->rh = reading.humidity;
    c->t = reading.temperature;
    c->pressure = reading.value;
    c->dew_point = reading.dew_point;
}

int zt681dev_read(vqxs_device_t *device, const vqxs_device_request_t &base, zt681_data_t *r) {
    zt681_ident_t ident{};
    int rc = vqxs_device_call_on<zt681_ident_request>(device, base, &ident);
    if (rc != 0) return rc;
    r->input_count = ident.input_count;
    r->fw_major = ident.fw_major;
    r->fw_minor = ident.fw_minor;
    r->fw_sub = ident.fw_sub;
    r->has_extra = ident.has_extra;
    r->extra = ident.extra;
    uint32_t clock = 0;
    rc = vqxs_device_call_on<zt681_clock_get_request>(device, base, &clock);
    if (rc != 0) return rc;
    const int8_t source = zt62x::effective_auto_sync_clock(device);
    uint32_t tolerance;
    {
        zt62x::device_hold hold(device);
        tolerance = zt681dev(device)->clock_tolerance;
    }
    const int64_t sync =
        source != 0 ? vqxs_time_get_for_sync(source, clock, int32_t(tolerance), device) : -1;
    if (sync != -1) {
        uint32_t when = uint32_t(sync);
        rc = vqxs_device_call_on<zt681_clock_set_request>(device, base, &when);
        if (rc != 0) return rc;
        clock = when;
    }
    r->current_time = int32_t(clock);
    zt681_status_block_t status{};
    rc = vqxs_device_call_on<zt681_status_request>(device, base, &status);
    if (rc != 0) return rc;
    for (uint8_t i = 0; i < ZT681_INPUTS; ++i) {
        zt681_channel_t &c = r->channel[i];
        c.input = i;
        r->configured[i] = i < ident.input_count;
        if (!status[i].valid) {
            c.short_circuit = status[i].flag_b1;
            c.missing = status[i].flag_b0;
            continue;
        }
        zt681_reading_t reading{};
        uint8_t input = i;
        rc = vqxs_device_call_on<zt681_reading_request>(device, base, &input, &reading);
        if (rc != 0) return rc;
        zt681dev_channel(reading, &c);
    }
    uint16_t position = 0;
    rc = vqxs_device_call_on<zt681_position_request>(device, base, &position);
    if (rc != 0) return rc;
    r->record_count = position;
    r->read_count = VQXS_ZT681_NO_READ;
    return 0;
}

int zt681dev_auto_read(vqxs_device_t *device, const vqxs_device_request_t &base,
                       zt681_data_t *r);

int zt681dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt681dev_poll_ms;
    // The record at the model table's size (the framework copies that many bytes).
    struct {
        zt681_data_t record;
        uint8_t rest[VQXS_ZT681_DATA_SIZE - sizeof(zt681_data_t)];
    } shown{};
    int rc = zt681dev_read(device, poll->request, &shown.record);
    if (rc != 0) return zt62x::poll_failure(device, rc);
    bool armed;
    {
        zt62x::device_hold hold(device);
        armed = device->status == VQXS_DEVICE_STATUS_OK;
        // Until this poll's step of the reading, its count stays as it was shown.
        shown.record.read_count = zt681dev(device)->record.read_count;
        zt681dev(device)->record = shown.record;
    }
    vqxs_device_set_comm_time(device, 0, false);
    *read = true;
    rc = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &shown);
    zt681dev_raise_events(device, shown.record, armed);
    // The memory is read after the values are shown; its count goes out with the record.
    const int read_rc = zt681dev_auto_read(device, poll->request, &shown.record);
    if (read_rc != 0 && read_rc != VQXS_E_LOCKED)
        vqxs_log(SYS_LOG_WARNING, "ZT681 <%s> recording memory read failed: 0x%x", device->name,
                 unsigned(read_rc));
    {
        zt62x::device_hold hold(device);
        zt681dev(device)->record = shown.record;
    }
    if (device->status == VQXS_DEVICE_STATUS_OK)
        vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &shown);
    return rc;
}

// ---- values: per input T, RH and P by its type ----

struct zt681dev_value {
    std::string name;
    const char *info;
    bool valid;
    int32_t value;
    int slot;
};

const char zt681dev_t_info[] = "s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|7";
const char zt681dev_rh_info[] = "s9.1|%|8888888.8|5|4|80000001|7fffffff|80000000|80000000|7";
const char zt681dev_p1_info[] = "s9.1|hPa|8888888.8|7|4|80000001|7fffffff|80000000|80000000|7";
const char zt681dev_p0_info[] = "s9.0|Pa|88888888|7|4|80000001|7fffffff|80000000|80000000|7";

std::vector<zt681dev_value> zt681dev_values(const zt681_data_t &r, bool ok) {
    std::vector<zt681dev_value> out;
    for (int i = 0; i < ZT681_INPUTS; ++i) {
        const zt681_channel_t &c = r.channel[i];
        if (!c.present) continue;
        const std::string n = std::to_string(i + 1);
        if (c.type == zt681dev_type_pressure) {
            out.push_back({"P" + n, c.pressure_one_decimal ? zt681dev_p1_info : zt681dev_p0_info,
                           ok && !c.pressure_error, c.pressure, 3 * i + 2});
            continue;
        }
        out.push_back({"T" + n, zt681dev_t_info, ok && !c.t_error, c.t, 3 * i});
        if (c.type == zt681dev_type_rh_t)
            out.push_back({"RH" + n, zt681dev_rh_info, ok && !c.rh_error, c.rh, 3 * i + 1});
    }
    return out;
}

zt681_data_t zt681dev_shown(vqxs_device_t *device, bool *ok) {
    zt62x::device_hold hold(device);
    *ok = device->status == VQXS_DEVICE_STATUS_OK;
    return zt681dev(device)->record;
}

int zt681dev_publish(vqxs_device_t *device, vqxs_vars_t *vars) {
    bool ok;
    const zt681_data_t r = zt681dev_shown(device, &ok);
    for (const zt681dev_value &v : zt681dev_values(r, ok)) {
        uint8_t cell[VQXDB_VALUE_SIZE];
        zt62x::value_cell(v.value, cell);
        int rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, v.slot), v.valid, cell,
                                     v.name.c_str(), v.name.c_str(), VQXS_DEVICE_VAR_GROUP_DEFAULT,
                                     VQXS_DEVICE_VAR_POSITION_NONE, 0, v.info);
        if (rc != 0) return rc;
    }
    return 0;
}

struct zt681dev_log_job {
    std::vector<zt681dev_value> values;
    uint32_t time;
};

int zt681dev_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    const auto *job = static_cast<const zt681dev_log_job *>(user);
    for (const zt681dev_value &v : job->values) {
        if (!v.valid) continue;
        int rc = zt62x::write_series(device, db, job->time, v.name.c_str(), v.info, v.value);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                      "cannot write cache data file");
    }
    *time = job->time;
    return 0;
}

int zt681dev_log(vqxs_device_t *device, uint32_t time) {
    bool ok;
    const zt681_data_t r = zt681dev_shown(device, &ok);
    zt681dev_log_job job{zt681dev_values(r, ok), time};
    uint32_t t = time;
    return vqxs_device_write_log_data(device, zt681dev_log_writer, &job, &t, true, nullptr);
}

// ---- the recording memory ----

// A memory record's values for the data cache, from the inputs' types as the record has them.
void zt681dev_memory_values(const zt681dev_memory_record &r, std::vector<zt681dev_value> *out) {
    for (int i = 0; i < ZT681_INPUTS; ++i) {
        const zt681dev_memory_entry &e = r.entry[i];
        const std::string n = std::to_string(i + 1);
        if (e.kind == 1) {
            out->push_back({"P" + n, e.one_decimal ? zt681dev_p1_info : zt681dev_p0_info, true,
                            int32_t(int16_t(e.value)), 0});
        } else if (e.kind == 3 || e.kind == 4) {
            out->push_back({"T" + n, zt681dev_t_info, true, e.t, 0});
            if (e.kind == 3) out->push_back({"RH" + n, zt681dev_rh_info, true, e.rh, 0});
        }
    }
}

struct zt681dev_memory_job {
    const zt681dev_memory_record *records; // newest first
    uint32_t count;
    bool all; // an image: every record, whatever the last stored time
};

int zt681dev_memory_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    const auto *job = static_cast<const zt681dev_memory_job *>(user);
    const uint32_t after = *time;
    std::vector<zt681dev_value> values;
    for (uint32_t k = job->count; k-- > 0;) {
        const zt681dev_memory_record &r = job->records[k];
        if (!job->all && r.time <= after) continue;
        values.clear();
        zt681dev_memory_values(r, &values);
        for (const zt681dev_value &v : values) {
            int rc = zt62x::write_series(device, db, r.time, v.name.c_str(), v.info, v.value);
            if (rc != 0)
                return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                          "cannot write cache data file");
        }
        if (r.time > *time) *time = r.time;
    }
    return 0;
}

// Reads records back from `next` into `out` (from out[*count] on) until `limit` more are read,
// an invalid record, one not after `after` (0: none) or the whole ring: *done then.
int zt681dev_memory_walk(vqxs_device_t *device, const vqxs_device_request_t &base,
                         const zt681_data_t &shown, uint32_t after, uint16_t limit,
                         uint16_t *next, uint16_t *count, zt681dev_memory_record *out,
                         bool *done) {
    *done = false;
    for (uint16_t n = 0; n < limit; ++n) {
        if (*count >= ZT681_RECORDS) {
            *done = true;
            return 0;
        }
        zt681_log_record_t rec{};
        uint16_t number = *next;
        int rc = vqxs_device_call_on<zt681_record_request>(device, base, &number, &rec);
        if (rc != 0) return rc;
        if (!rec.valid || rec.time == 0xFFFFFFFFu || (after != 0 && rec.time <= after)) {
            *done = true;
            return 0;
        }
        zt681dev_memory_record &m = out[*count];
        m = zt681dev_memory_record{};
        m.time = rec.time;
        for (int i = 0; i < ZT681_INPUTS; ++i) {
            const zt681_log_entry_t &e = rec.entries[i];
            if (!e.valid) continue;
            m.entry[i] = {e.kind, shown.channel[i].pressure_one_decimal, e.temperature1,
                          e.humidity1, e.value1};
        }
        ++*count;
        *next = uint16_t((*next + ZT681_RECORDS - 1) % ZT681_RECORDS);
    }
    return 0;
}

// The record before the write position: the newest.
uint16_t zt681dev_newest(const zt681_data_t &r) {
    return uint16_t((r.record_count % ZT681_RECORDS + ZT681_RECORDS - 1) % ZT681_RECORDS);
}

// One step of the automatic reading; the record's count shows it.
int zt681dev_auto_read(vqxs_device_t *device, const vqxs_device_request_t &base,
                       zt681_data_t *r) {
    zt681dev_private_t *p = zt681dev(device);
    r->read_count = VQXS_ZT681_NO_READ;
    if (zt62x::effective_auto_log_read(device) == 0) {
        zt62x::device_hold hold(device);
        p->sweeping = 0;
        return 0;
    }
    int rc = vqxs_device_log_read_lock(device);
    if (rc != 0) return rc;
    if (!p->sweeping) {
        if (p->sweep_done != 0 && sys_tick_sec() - p->sweep_done < zt681dev_sweep_pause_s) {
            vqxs_device_log_read_unlock(device);
            return 0;
        }
        p->sweeping = 1;
        p->sweep_next = zt681dev_newest(*r);
        p->sweep_count = 0;
    }
    bool done = false;
    rc = zt681dev_memory_walk(device, base, *r, device->last_log_time, zt681dev_sweep_records,
                              &p->sweep_next, &p->sweep_count, p->sweep, &done);
    if (rc == 0 && done) {
        zt681dev_memory_job job{p->sweep, p->sweep_count, false};
        if (p->sweep_count != 0)
            rc = vqxs_device_write_log_data(device, zt681dev_memory_writer, &job, nullptr, true,
                                            nullptr);
        p->sweeping = 0;
        p->sweep_done = std::max<uint64_t>(sys_tick_sec(), 1);
    }
    if (rc == 0 && !done) r->read_count = p->sweep_count;
    if (rc != 0) p->sweeping = 0;
    vqxs_device_log_read_unlock(device);
    return rc;
}

// Functions 1004 (into the data cache, no answer) and 1005 (the memory's records as the image of
// a database file, empty when it holds none): the whole walk at once.
template <bool Direct>
int zt681dev_memory(vqxs_device_t *device, receiver_image_t &out,
                    vqxs_device_request_t *request) {
    bool ok;
    const zt681_data_t shown = zt681dev_shown(device, &ok);
    int rc = vqxs_device_log_read_lock(device);
    if (rc != 0) return rc;
    zt681dev_private_t *p = zt681dev(device);
    p->sweeping = 0; // the buffer serves this read
    uint16_t next = zt681dev_newest(shown), count = 0;
    bool done = false;
    rc = zt681dev_memory_walk(device, *request, shown, Direct ? 0 : device->last_log_time,
                              ZT681_RECORDS + 1, &next, &count, p->sweep, &done);
    zt681dev_memory_job job{p->sweep, count, Direct};
    if (rc == 0 && count != 0) {
        rc = Direct ? log_image_make_with(device, "zt681", zt681dev_memory_writer, &job, &out.bytes)
                    : vqxs_device_write_log_data(device, zt681dev_memory_writer, &job, nullptr,
                                                 true, nullptr);
    }
    vqxs_device_log_read_unlock(device);
    return rc;
}

int zt681dev_configure(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXS_ZT681_RECORD_VERSION;
    const int tolerance = cfg_get_int_at(config->tree, config->section, "clock_sync_diff",
                                         zt681dev_clock_tolerance_s);
    {
        zt62x::device_hold hold(device);
        zt681dev_private_t *p = zt681dev(device);
        p->clock_tolerance = uint32_t(std::max(tolerance, 0));
        p->record.read_count = VQXS_ZT681_NO_READ;
    }
    return vqxs_device_open(device, nullptr);
}

// ---- device functions ----

int zt681dev_clock(vqxs_device_t *device, const zt681_value_t &in, vqxs_device_request_t *request) {
    uint32_t when = in.value;
    return vqxs_device_call_on<zt681_clock_set_request>(device, *request, &when);
}

int zt681dev_erase(vqxs_device_t *device, vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt681_memory_erase_request>(device, *request);
}

int zt681dev_ack(vqxs_device_t *device, const zt681_value_t &in, vqxs_device_request_t *request) {
    if (in.value != zt681dev_ack_on && in.value != 0)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "ZT681 (%s): alarm output state %u", device->name,
                                  unsigned(in.value));
    uint8_t state = uint8_t(in.value);
    return vqxs_device_call_on<zt681_alarm_out_set_request>(device, *request, &state);
}

// ---- device functions: the recording mode ----

constexpr int32_t zt681dev_fn_log_mode_get = 1002;
constexpr int32_t zt681dev_fn_log_mode_set = 1003;
constexpr uint8_t zt681dev_mode_count = 3; // SMP, RNG, AVG
constexpr uint8_t zt681dev_period_min = 1, zt681dev_period_max = 120;

// Function 1002: each input's mode, the period and the memory-full mode (the recording flag).
int zt681dev_log_mode_get(vqxs_device_t *device, zt681_log_mode_t &out,
                          vqxs_device_request_t *request) {
    for (uint8_t i = 0; i < ZT681_INPUTS; ++i) {
        uint8_t input = i;
        zt681_mode_t m{};
        int rc = vqxs_device_call_on<zt681_mode_get_request>(device, *request, &input, &m);
        if (rc != 0) return rc;
        out.input[i] = i;
        out.mode[i] = m.mode;
    }
    int rc = vqxs_device_call_on<zt681_period_get_request>(device, *request, &out.period);
    if (rc == 0)
        rc = vqxs_device_call_on<zt681_record_flag_get_request>(device, *request,
                                                                &out.full_mode);
    return rc;
}

// Function 1003: the record checked whole (inputs 0-15, modes 0-2, a period of 1-120 minutes,
// memory-full mode 0 or 1) before anything is sent, then each pair's mode, the period and the
// memory-full mode written.
int zt681dev_log_mode_set(vqxs_device_t *device, const zt681_log_mode_t &in,
                          vqxs_device_request_t *request) {
    bool valid = in.period >= zt681dev_period_min && in.period <= zt681dev_period_max &&
                 in.full_mode <= 1;
    for (int i = 0; i < ZT681_INPUTS; ++i)
        valid = valid && in.input[i] < ZT681_INPUTS && in.mode[i] < zt681dev_mode_count;
    if (!valid)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "ZT681 (%s): invalid recording mode record", device->name);
    for (int i = 0; i < ZT681_INPUTS; ++i) {
        zt681_mode_t m{in.input[i], in.mode[i]};
        int rc = vqxs_device_call_on<zt681_mode_set_request>(device, *request, &m);
        if (rc != 0) return rc;
    }
    uint8_t period = in.period, full = in.full_mode;
    int rc = vqxs_device_call_on<zt681_period_set_request>(device, *request, &period);
    if (rc == 0)
        rc = vqxs_device_call_on<zt681_record_flag_set_request>(device, *request, &full);
    return rc;
}

using zt681dev_clock_rec = vqxs_record<zt681_value_t, vqxs_zt681_clock_serialize>;
using zt681dev_ack_rec = vqxs_record<zt681_value_t, vqxs_zt681_ack_serialize>;
using zt681dev_log_mode_rec = vqxs_record<zt681_log_mode_t, vqxs_zt681_log_mode_serialize>;
using zt681dev_image_rec = vqxs_record<receiver_image_t, vqxc_receiver_image_serialize>;
constexpr int32_t zt681dev_fn_memory_read = 1004;
constexpr int32_t zt681dev_fn_memory_direct = 1005;

constexpr uint8_t zt681dev_read_rights =
    VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
constexpr uint8_t zt681dev_write_rights = VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
constexpr uint8_t zt681dev_operate_rights =
    VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;

const vqxs_device_command_entry_t zt681dev_functions[] = {
    vqxs_device_function<zt681dev_clock_rec, vqxs_no_record, zt681dev_clock>(
        ZT681_REQ_CLOCK_SET, zt681dev_write_rights, "Ustawienie zegara"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt681dev_erase>(
        ZT681_REQ_MEMORY_ERASE, zt681dev_write_rights, "Kasowanie pamięci rejestracji"),
    vqxs_device_function<zt681dev_ack_rec, vqxs_no_record, zt681dev_ack>(
        ZT681_REQ_ALARM_OUT_SET, zt681dev_operate_rights, "Potwierdzenie wyjścia alarmowego"),
    vqxs_device_function<vqxs_no_record, zt681dev_log_mode_rec, zt681dev_log_mode_get>(
        zt681dev_fn_log_mode_get, zt681dev_read_rights, "Odczyt trybu rejestracji", 1),
    vqxs_device_function<zt681dev_log_mode_rec, vqxs_no_record, zt681dev_log_mode_set>(
        zt681dev_fn_log_mode_set, zt681dev_write_rights, "Zapis trybu rejestracji"),
    vqxs_device_function<vqxs_no_record, zt681dev_image_rec, zt681dev_memory<false>>(
        zt681dev_fn_memory_read, zt681dev_read_rights, "Odczyt pamięci rejestracji"),
    vqxs_device_function<vqxs_no_record, zt681dev_image_rec, zt681dev_memory<true>>(
        zt681dev_fn_memory_direct, zt681dev_read_rights, "Bezpośredni odczyt pamięci"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// A relay order of the alarm outputs switches the recorder's alarm output ("relay"): code 25
// with state 1 (on) or 0 (off).
int zt681dev_query(vqxs_device_t *device, int32_t code, void *arg) {
    auto *request = static_cast<vqxs_device_request_t *>(arg);
    if (code != VQXS_QUERY_CALL || request == nullptr || request->code != VQXS_RELAY_ORDER)
        return VQXS_E_NOT_SUPPORTED;
    const auto *order = static_cast<const vqxs_relay_order_t *>(request->param1);
    if (order == nullptr) return VQXS_E_VQXC_DATA;
    if (strncmp(order->keyword, "relay", sizeof order->keyword) != 0)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "ZT681 (%s): no alarm output \"%.*s\"", device->name,
                                  int(sizeof order->keyword), order->keyword);
    uint8_t state = order->on ? 1 : 0;
    return vqxs_device_call_on<zt681_alarm_out_set_request>(device, *request, &state);
}

const vqxs_device_class_ops_t zt681_device_class = {
    .keyword = "ZT681",
    .driver = &dev_zt681_driver,
    .private_size = sizeof(zt681dev_private_t),
    .data_size = VQXS_ZT681_DATA_SIZE,
    .data_serializer = vqxs_zt681_data_serialize,
    .input_count = ZT681_INPUTS,
    .var_count = 3 * ZT681_INPUTS,
    .configure = zt681dev_configure,
    .poll = zt681dev_poll,
    .log = zt681dev_log,
    .publish = zt681dev_publish,
    .functions = zt681dev_functions,
    .query = zt681dev_query,
};

} // namespace

int zt681_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt681_device_class, device, code, arg);
}
