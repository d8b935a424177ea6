// The ZT432 I/O module's device class.
#include "devices/zt432.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/sys/error.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/k480.h"
#include "devices/relay_order.h"
#include "devices/time_source.h"
#include "devices/ztmod_class.h"
#include "modbus/modbus.h"
#include "records/zt432_record.h"
#include "ztmod/zt432.h"

namespace {

constexpr uint32_t zt432dev_poll_ms = 1000;
constexpr uint16_t zt432dev_no_progress = 0xFFFF;
constexpr int zt432dev_alarm_bits = 16;

struct zt432dev_private_t {
    ztmod_class_state_t state; // first: the skeleton's
    zt432_data_t data;         // the record of the last good poll
    uint32_t clock_diff;       // s
    zt432_ident_t ident;
    ztmod_alarm_bits_t alarms;
};

zt432dev_private_t *zt432dev(vqxs_device_t *device) {
    return static_cast<zt432dev_private_t *>(device->private_data);
}

class zt432dev_lock {
  public:
    explicit zt432dev_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~zt432dev_lock() { vqxs_device_unlock(device_); }
    zt432dev_lock(const zt432dev_lock &) = delete;
    zt432dev_lock &operator=(const zt432dev_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

int zt432dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = 1; // until the module names its data format
    int diff = cfg_get_int_at(config->tree, config->section, "clock_sync_diff",
                              ZTMOD_CLASS_CLOCK_DIFF);
    {
        zt432dev_lock lock(device);
        zt432dev(device)->clock_diff = diff > 0 ? uint32_t(diff) : ZTMOD_CLASS_CLOCK_DIFF;
    }
    return ztmod_class_open(device, config);
}


// Identification, then from data format 6 on the names, units and scaling the record shows.
int zt432dev_identify(vqxs_device_t *device, const vqxs_device_request_t &base,
                      zt432_data_t *data) {
    zt432_ident_t ident{};
    int rc = vqxs_device_call_on<zt432_identify_request>(device, base, &ident);
    if (rc != 0) return rc;
    const uint8_t version = ztmod_class_record_version(ident, VQXC_ZT432_RECORD_VERSION);
    char names[ZT432_INPUTS][9] = {};
    char units[ZT432_INPUTS][9] = {};
    zt432_scaling_t scaling[ZT432_INPUTS] = {};
    if (ident.state == 0 && ident.format >= 6) {
        rc = vqxs_device_call_on<zt432_names1_request>(device, base, &names);
        if (rc == 0) rc = vqxs_device_call_on<zt432_names2_request>(device, base, &units);
        if (rc == 0) rc = vqxs_device_call_on<zt432_get_scaling_request>(device, base, &scaling);
        if (rc != 0) return rc;
    }
    ztmod_class_head(ident, version, &data->head);
    for (int i = 0; i < ZT432_INPUTS; ++i) {
        std::memset(data->input_name[i], 0, sizeof data->input_name[i]);
        std::memset(data->input_unit[i], 0, sizeof data->input_unit[i]);
        std::memcpy(data->input_name[i], names[i], strnlen(names[i], 8));
        std::memcpy(data->input_unit[i], units[i], strnlen(units[i], 8));
        data->scaling[i] = {scaling[i].a, scaling[i].b, scaling[i].mode, 0};
    }
    zt432dev_lock lock(device);
    zt432dev(device)->ident = ident;
    device->data_version = version;
    device->serial = ident.word1;
    return 0;
}

// The current data into the record's fields by the record format.
void zt432dev_fill(zt432_data_t *d, const zt432_status_t &s, const zt432_input_t *inputs) {
    d->password_set = s.status1 != 0 ? 1 : 0;
    std::memcpy(d->mac, s.block1, 4);
    std::memcpy(d->mac + 4, s.block2, 2);
    uint8_t *addresses[4] = {d->ip, d->mask, d->gateway, d->peer};
    for (int i = 0; i < 4; ++i) std::memcpy(addresses[i], s.blocks[i], 4);
    d->eth_mode = s.status2;
    d->ip_mode = s.status3;
    d->modbus_address = s.status4;
    d->port1_mode = s.status5;
    d->port1_option = s.status6;
    d->port2_mode = s.status7;
    d->port2_option = s.status8;
    d->uptime = s.counter;
    d->device_time = s.clock;
    d->log_period = s.word1;
    d->log_used = s.log_present;
    d->log_ratio = s.log_ratio;
    d->log_first = s.log_first;
    d->log_last = s.log_last;
    std::memset(d->name, 0, sizeof d->name);
    if (d->head.version >= 2) std::memcpy(d->name, s.name, strnlen(s.name, sizeof d->name - 1));
    d->alarm_bits = d->head.version >= 3 ? s.word2 : 0;
    d->reserved16 = d->head.version >= 3 ? s.word3 : 0;
    d->relay_bits = d->head.version >= 3 ? s.byte2 : 0;
    d->log_mode = d->head.version >= 4 ? s.byte1 : 0;
    d->alarms_valid = d->head.version >= 8 ? s.byte3 : 0;
    for (int i = 0; i < ZT432_INPUTS; ++i) d->inputs[i] = inputs[i];
}

int zt432dev_set_clock(vqxs_device_t *device, uint32_t now, void *user) {
    const auto *base = static_cast<const vqxs_device_request_t *>(user);
    return vqxs_device_call_on<zt432_clock_request>(device, *base, &now);
}

int32_t zt432dev_alarm_id(int bit) { return bit; }
int32_t zt432dev_alarm_param(int) { return 0; }

int zt432dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt432dev_poll_ms;
    zt432dev_private_t *p = zt432dev(device);
    zt432_data_t data;
    uint32_t clock_diff;
    {
        zt432dev_lock lock(device);
        data = p->data;
        clock_diff = p->clock_diff;
    }
    int rc = 0;
    if (!ztmod_class_identified(device)) rc = zt432dev_identify(device, poll->request, &data);
    zt432_status_t status{};
    zt432_input_t inputs[ZT432_INPUTS]{};
    if (rc == 0 && data.head.fw_state == VQXC_ZT432_STATE_OK) {
        rc = vqxs_device_call_on<zt432_status_request>(device, poll->request, &status);
        if (rc == 0) rc = vqxs_device_call_on<zt432_inputs_request>(device, poll->request, &inputs);
    }
    if (rc != 0) return ztmod_class_poll_lost(device, rc);
    if (data.head.fw_state == VQXC_ZT432_STATE_OK) zt432dev_fill(&data, status, inputs);
    const bool sync = ztmod_class_auto_sync_clock(device);
    data.head.clock_sync = sync ? 1 : 0;
    data.head.log_auto = 0; // the memory is read by hand (functions of the client)
    data.head.log_read_progress = zt432dev_no_progress;

    {
        // The record and the values kept under one hold of the lock, the values in place.
        zt432dev_lock lock(device);
        p->data = data;
        ztmod_class_values_t values(&p->state);
        values.inputs(data.inputs, ZT432_INPUTS);
        values.keep(true);
    }
    if (data.head.fw_state == VQXC_ZT432_STATE_OK) {
        bool set = false;
        rc = ztmod_class_clock_check(device, data.device_time, clock_diff, zt432dev_set_clock,
                                     &poll->request, &set);
        if (rc != 0) return ztmod_class_poll_lost(device, rc);
        if (data.head.version >= 3)
            ztmod_class_alarm_events(device, &p->alarms, data.alarm_bits, zt432dev_alarm_bits,
                                     zt432dev_alarm_id, zt432dev_alarm_param);
    }
    vqxs_device_set_comm_time(device, int32_t(data.device_time), false);
    *read = true;
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &data);
}

// ---- device functions ----

int zt432dev_configure(vqxs_device_t *device, const zt432_config_write_t &in, uint8_t &out,
                       vqxs_device_request_t *request) {
    bool texts = ztmod_class_text_ends(in.current_password) && ztmod_class_text_ends(in.new_password) &&
                 ztmod_class_text_ends(in.name);
    for (int i = 0; i < ZT432_INPUTS; ++i)
        texts = texts && ztmod_class_text_ends(in.input_name[i]) && ztmod_class_text_ends(in.input_unit[i]);
    if (!texts) return ztmod_class_refuse(device, "configuration with an unterminated text");
    zt432_settings_t s{};
    std::memcpy(s.text1, in.current_password, sizeof s.text1);
    std::memcpy(s.text2, in.new_password, sizeof s.text2);
    std::memcpy(s.block4, in.mac, 4);
    std::memcpy(s.block2, in.mac + 4, 2);
    s.byte1 = in.eth_mode;
    s.byte2 = in.ip_mode;
    const uint8_t *addresses[4] = {in.ip, in.mask, in.gateway, in.peer};
    for (int i = 0; i < 4; ++i) s.words[i] = ztmod_class_address_word(addresses[i]);
    const uint8_t ports[5] = {in.modbus_address, in.port1_mode, in.port1_option, in.port2_mode,
                              in.port2_option};
    std::memcpy(s.block13, ports, 5);
    std::memcpy(s.block13 + 5, in.input_type, ZT432_INPUTS);
    s.word1 = in.log_period;
    std::memcpy(s.text16, in.name, sizeof s.text16);
    s.word2 = in.reserved16;
    std::memcpy(s.names1, in.input_name, sizeof s.names1);
    s.byte3 = in.log_mode;
    s.byte4 = in.change_flags;
    std::memcpy(s.names2, in.input_unit, sizeof s.names2);
    out = 0;
    int rc = vqxs_device_call_on<zt432_settings_request>(device, *request, &s, &out);
    std::memset(&s, 0, sizeof s); // the passwords go no further
    ztmod_class_forget(device); // names and format read again at the next poll
    return rc;
}

int zt432dev_erase(vqxs_device_t *device, vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt432_function_103_request>(device, *request);
}
int zt432dev_clock(vqxs_device_t *device, const uint32_t &in, vqxs_device_request_t *request) {
    uint32_t t = in;
    return vqxs_device_call_on<zt432_clock_request>(device, *request, &t);
}
int zt432dev_readings(vqxs_device_t *device, zt432_readings_t &out,
                      vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt432_adc_request>(device, *request, &out.value);
}
int zt432dev_get_cal(vqxs_device_t *device, zt432_cal_t &out, vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt432_get_cal_request>(device, *request, &out.entry);
}
int zt432dev_set_cal(vqxs_device_t *device, const zt432_cal_t &in, vqxs_device_request_t *request) {
    zt432_cal_t copy = in;
    return vqxs_device_call_on<zt432_set_cal_request>(device, *request, &copy.entry);
}
int zt432dev_cal_compute(vqxs_device_t *device, const zt432_calibration_t &in,
                         zt432_cal_factors_t &out, vqxs_device_request_t *request) {
    zt432_calibration_t copy = in;
    return vqxs_device_call_on<zt432_cal_convert_request>(device, *request, &copy, &out.value);
}
int zt432dev_get_scaling(vqxs_device_t *device, zt432_scaling_record_t &out,
                         vqxs_device_request_t *request) {
    zt432_scaling_t s[ZT432_INPUTS]{};
    int rc = vqxs_device_call_on<zt432_get_scaling_request>(device, *request, &s);
    for (int i = 0; rc == 0 && i < ZT432_INPUTS; ++i) out.entry[i] = {s[i].a, s[i].b, s[i].mode, 0};
    return rc;
}
int zt432dev_set_scaling(vqxs_device_t *device, const zt432_scaling_record_t &in,
                         vqxs_device_request_t *request) {
    zt432_scaling_t s[ZT432_INPUTS]{};
    for (int i = 0; i < ZT432_INPUTS; ++i) {
        if (in.entry[i].decimals > 3) return ztmod_class_refuse(device, "scaling decimals above 3");
        s[i] = {in.entry[i].coef_a, in.entry[i].coef_b, in.entry[i].decimals};
    }
    return vqxs_device_call_on<zt432_set_scaling_request>(device, *request, &s);
}
int zt432dev_get_alarms(vqxs_device_t *device, zt432_alarm_t &out, vqxs_device_request_t *request) {
    zt432_alarm_rule_t r[ZT432_ALARM_RULES]{};
    int rc = vqxs_device_call_on<zt432_get_rules_request>(device, *request, &r);
    for (int i = 0; rc == 0 && i < ZT432_ALARM_RULES; ++i)
        out.entry[i] = {uint8_t(r[i].enabled != 0), r[i].input, r[i].second, r[i].output,
                        int16_t(r[i].params[0]), int16_t(r[i].params[1]), r[i].params[2]};
    return rc;
}
// A rule's output code: 0 none, one bit 1, 2, 4 or 8 for an internal relay, or a ZT821 relay
// as low nibble 0xF with (port - 1) x 8 + (relay - 1) in the high nibble.
bool zt432dev_rule_output_valid(uint8_t output) {
    return output == 0 || output == 1 || output == 2 || output == 4 || output == 8 ||
           (output & 0x0F) == 0x0F;
}
int zt432dev_set_alarms(vqxs_device_t *device, const zt432_alarm_t &in,
                        vqxs_device_request_t *request) {
    zt432_alarm_rule_t r[ZT432_ALARM_RULES]{};
    for (int i = 0; i < ZT432_ALARM_RULES; ++i) {
        const zt432_alarm_entry_t &e = in.entry[i];
        if (e.input >= ZT432_INPUTS || (e.measurement >= ZT432_INPUTS && e.measurement != 0xFF))
            return ztmod_class_refuse(device, "alarm rule with an index out of range");
        if (!zt432dev_rule_output_valid(e.output))
            return ztmod_class_refuse(device, "alarm rule with an unknown output code");
        r[i] = {e.enabled, e.input, e.measurement, e.output,
                {uint16_t(e.low), uint16_t(e.high), e.min_time}};
    }
    return vqxs_device_call_on<zt432_set_rules_request>(device, *request, &r);
}
int zt432dev_names(vqxs_device_t *device, zt432_names_t &out, vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt432_names1_request>(device, *request, &out.text);
}
int zt432dev_units(vqxs_device_t *device, zt432_names_t &out, vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt432_names2_request>(device, *request, &out.text);
}

using zt432dev_config_rec = vqxs_record<zt432_config_write_t, vqxc_zt432_config_serialize>;
using zt432dev_reply_rec = vqxs_record<uint8_t, vqxc_zt432_reply_serialize>;
using zt432dev_clock_rec = vqxs_record<uint32_t, vqxc_zt432_clock_serialize>;
using zt432dev_readings_rec = vqxs_record<zt432_readings_t, vqxc_zt432_readings_serialize>;
using zt432dev_cal_rec = vqxs_record<zt432_cal_t, vqxc_zt432_cal_serialize>;
using zt432dev_entry_rec = vqxs_record<zt432_calibration_t, vqxc_zt432_cal_entry_serialize>;
using zt432dev_factors_rec = vqxs_record<zt432_cal_factors_t, vqxc_zt432_cal_factors_serialize>;
using zt432dev_scaling_rec = vqxs_record<zt432_scaling_record_t, vqxc_zt432_scaling_serialize>;
using zt432dev_alarm_rec = vqxs_record<zt432_alarm_t, vqxc_zt432_alarm_serialize>;
using zt432dev_names_rec = vqxs_record<zt432_names_t, vqxc_zt432_names_serialize>;

constexpr uint8_t zt432dev_read = VQXS_RIGHT_READ;
constexpr uint8_t zt432dev_write = VQXS_RIGHT_CONFIGURE;

const vqxs_device_command_entry_t zt432dev_functions[] = {
    ztmod_class_firmware_row<zt432_firmware_request>(VQXC_ZT432_FUNC_FIRMWARE),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt432dev_erase>(
        VQXC_ZT432_FUNC_ERASE, zt432dev_write, "Kasowanie pamięci rejestracji"),
    vqxs_device_function<zt432dev_config_rec, zt432dev_reply_rec, zt432dev_configure>(
        VQXC_ZT432_FUNC_CONFIG, zt432dev_write, "Zapis ustawień"),
    vqxs_device_function<zt432dev_clock_rec, vqxs_no_record, zt432dev_clock>(
        VQXC_ZT432_FUNC_CLOCK, zt432dev_write, "Ustawianie czasu"),
    vqxs_device_function<vqxs_no_record, zt432dev_readings_rec, zt432dev_readings>(
        VQXC_ZT432_FUNC_READINGS, zt432dev_read, "Odczyt ustawień", 1),
    vqxs_device_function<vqxs_no_record, zt432dev_cal_rec, zt432dev_get_cal>(
        VQXC_ZT432_FUNC_GET_CAL, zt432dev_read, "Odczyt danych kalibracyjnych", 1),
    vqxs_device_function<zt432dev_cal_rec, vqxs_no_record, zt432dev_set_cal>(
        VQXC_ZT432_FUNC_SET_CAL, zt432dev_write, "Zapis danych kalibracyjnych"),
    vqxs_device_function<zt432dev_entry_rec, zt432dev_factors_rec, zt432dev_cal_compute>(
        VQXC_ZT432_FUNC_CAL_COMPUTE, zt432dev_read, "Obliczanie danych kalibracyjnych", 1),
    vqxs_device_function<vqxs_no_record, zt432dev_scaling_rec, zt432dev_get_scaling>(
        VQXC_ZT432_FUNC_GET_SCALING, zt432dev_read, "Odczyt ustawień", 1),
    vqxs_device_function<zt432dev_scaling_rec, vqxs_no_record, zt432dev_set_scaling>(
        VQXC_ZT432_FUNC_SET_SCALING, zt432dev_write, "Zapis ustawień"),
    vqxs_device_function<vqxs_no_record, zt432dev_alarm_rec, zt432dev_get_alarms>(
        VQXC_ZT432_FUNC_GET_ALARMS, zt432dev_read, "Odczyt ustawień alarmów", 1),
    vqxs_device_function<zt432dev_alarm_rec, vqxs_no_record, zt432dev_set_alarms>(
        VQXC_ZT432_FUNC_SET_ALARMS, zt432dev_write, "Zapis ustawień alarmów"),
    vqxs_device_function<vqxs_no_record, zt432dev_names_rec, zt432dev_names>(
        VQXC_ZT432_FUNC_NAMES, zt432dev_read, "Odczyt nazw wejść", 1),
    vqxs_device_function<vqxs_no_record, zt432dev_names_rec, zt432dev_units>(
        VQXC_ZT432_FUNC_UNITS, zt432dev_read, "Odczyt jednostek", 1),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// A relay order of the alarm outputs: "r1a", "r1b", "r2a", "r2b" are the relays 1 and 2 of
// ports 1 and 2 (relays 0..3 of request 13); state 1 sets the relay, 2 resets it, and the other
// relays are left as they are (state 0). Once switched, the module's alarm rules are read: an
// enabled rule whose output code is that relay (1, 2, 4, 8) drives it too, told as own_rules.
int zt432dev_relay_order(vqxs_device_t *device, vqxs_device_request_t *request) {
    auto *order = static_cast<vqxs_relay_order_t *>(request->param1);
    if (order == nullptr) return VQXS_E_VQXC_DATA;
    const char *k = order->keyword;
    const bool known = strnlen(k, sizeof order->keyword) == 3 && k[0] == 'r' &&
                       (k[1] == '1' || k[1] == '2') && (k[2] == 'a' || k[2] == 'b');
    if (!known)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "ZT432 <%s>: no relay \"%.*s\"", device->name,
                                  int(sizeof order->keyword), k);
    uint8_t states[ZT432_RELAYS] = {};
    const int relay = (k[1] - '1') * 2 + (k[2] - 'a');
    states[relay] = order->on ? 1 : 2;
    int rc = vqxs_device_call_on<zt432_relays_request>(device, *request, &states);
    if (rc != 0) return rc;
    zt432_alarm_rule_t rules[ZT432_ALARM_RULES]{};
    order->own_rules = 0;
    order->rules_read = 0;
    order->rules_missed = 0;
    if (vqxs_device_call_on<zt432_get_rules_request>(device, *request, &rules) == 0) {
        order->rules_read = 1;
        for (const auto &r : rules)
            if (r.enabled != 0 && r.output == (1u << relay)) order->own_rules = 1;
    } else {
        order->rules_missed = 1;
    }
    return 0;
}

const vqxs_device_class_ops_t zt432_device_class =
    ztmod_class_row("ZT432", &dev_zt432_driver, sizeof(zt432dev_private_t),
                    VQXC_ZT432_RECORD_SIZE, vqxc_zt432_data_serialize, zt432dev_config,
                    zt432dev_poll, zt432dev_functions,
                    ztmod_class_relay_query<zt432dev_relay_order>);

} // namespace

int zt432_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt432_device_class, device, code, arg);
}
