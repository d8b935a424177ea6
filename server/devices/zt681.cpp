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
#include "db/vqxdb.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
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

struct zt681dev_private_t {
    zt681_data_t record;
    uint8_t rest[VQXS_ZT681_DATA_SIZE - sizeof(zt681_data_t)]; // the record's size in the table
    uint32_t clock_tolerance;
    uint8_t events[2 * ZT681_INPUTS]; // the events' states the last good poll raised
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
    int rc = vqxs_device_call_on(device, base, ZT681_REQ_IDENT, nullptr, &ident);
    if (rc != 0) return rc;
    r->input_count = ident.input_count;
    r->fw_major = ident.fw_major;
    r->fw_minor = ident.fw_minor;
    r->fw_sub = ident.fw_sub;
    r->has_extra = ident.has_extra;
    r->extra = ident.extra;
    uint32_t clock = 0;
    rc = vqxs_device_call_on(device, base, ZT681_REQ_CLOCK_GET, nullptr, &clock);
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
        rc = vqxs_device_call_on(device, base, ZT681_REQ_CLOCK_SET, &when, nullptr);
        if (rc != 0) return rc;
        clock = when;
    }
    r->current_time = int32_t(clock);
    zt681_input_status_t status[ZT681_INPUTS]{};
    rc = vqxs_device_call_on(device, base, ZT681_REQ_STATUS, nullptr, status);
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
        rc = vqxs_device_call_on(device, base, ZT681_REQ_READING, &input, &reading);
        if (rc != 0) return rc;
        zt681dev_channel(reading, &c);
    }
    uint16_t position = 0;
    rc = vqxs_device_call_on(device, base, ZT681_REQ_POSITION, nullptr, &position);
    if (rc != 0) return rc;
    r->record_count = position;
    r->read_count = VQXS_ZT681_NO_READ;
    return 0;
}

int zt681dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt681dev_poll_ms;
    zt681dev_private_t shown{};
    int rc = zt681dev_read(device, poll->request, &shown.record);
    if (rc != 0) return zt62x::poll_failure(device, rc);
    bool armed;
    {
        zt62x::device_hold hold(device);
        armed = device->status == VQXS_DEVICE_STATUS_OK;
        zt681dev(device)->record = shown.record;
    }
    vqxs_device_set_comm_time(device, 0, false);
    *read = true;
    rc = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &shown);
    zt681dev_raise_events(device, shown.record, armed);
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
    return vqxs_device_call_on(device, *request, ZT681_REQ_CLOCK_SET, &when, nullptr);
}

int zt681dev_erase(vqxs_device_t *device, vqxs_device_request_t *request) {
    return vqxs_device_call_on(device, *request, ZT681_REQ_MEMORY_ERASE, nullptr, nullptr);
}

int zt681dev_ack(vqxs_device_t *device, const zt681_value_t &in, vqxs_device_request_t *request) {
    if (in.value != zt681dev_ack_on && in.value != 0)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "ZT681 (%s): alarm output state %u", device->name,
                                  unsigned(in.value));
    uint8_t state = uint8_t(in.value);
    return vqxs_device_call_on(device, *request, ZT681_REQ_ALARM_OUT_SET, &state, nullptr);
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
        int rc = vqxs_device_call_on(device, *request, ZT681_REQ_MODE_GET, &input, &m);
        if (rc != 0) return rc;
        out.input[i] = i;
        out.mode[i] = m.mode;
    }
    int rc = vqxs_device_call_on(device, *request, ZT681_REQ_PERIOD_GET, nullptr, &out.period);
    if (rc == 0)
        rc = vqxs_device_call_on(device, *request, ZT681_REQ_RECORD_FLAG_GET, nullptr,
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
        int rc = vqxs_device_call_on(device, *request, ZT681_REQ_MODE_SET, &m, nullptr);
        if (rc != 0) return rc;
    }
    uint8_t period = in.period, full = in.full_mode;
    int rc = vqxs_device_call_on(device, *request, ZT681_REQ_PERIOD_SET, &period, nullptr);
    if (rc == 0) rc = vqxs_device_call_on(device, *request, ZT681_REQ_RECORD_FLAG_SET, &full, nullptr);
    return rc;
}

using zt681dev_clock_rec = vqxs_record<zt681_value_t, vqxs_zt681_clock_serialize>;
using zt681dev_ack_rec = vqxs_record<zt681_value_t, vqxs_zt681_ack_serialize>;
using zt681dev_log_mode_rec = vqxs_record<zt681_log_mode_t, vqxs_zt681_log_mode_serialize>;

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
    return vqxs_device_call_on(device, *request, ZT681_REQ_ALARM_OUT_SET, &state, nullptr);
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
