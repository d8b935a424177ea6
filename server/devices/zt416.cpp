// The ZT416 sensor module's device class.
#include "devices/zt416.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/relay_order.h"
#include "devices/ztmod_class.h"
#include "modbus/modbus.h"
#include "records/zt416_record.h"
#include "ztmod/zt416.h"

namespace {

constexpr uint32_t zt416dev_poll_ms = 1000;

struct zt416dev_private_t {
    ztmod_class_state_t state; // first: the skeleton's
    zt416_data_t data;
    uint32_t seen; // inputs that had a sensor since the start, bit n for input n
    ztmod_alarm_bits_t missing;
};

zt416dev_private_t *zt416dev(vqxs_device_t *device) {
    return static_cast<zt416dev_private_t *>(device->private_data);
}

int zt416dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXC_ZT416_RECORD_VERSION;
    return ztmod_class_open(device, config);
}

int32_t zt416dev_event(int bit) { return bit; }
int32_t zt416dev_param(int) { return 0; }

void zt416dev_values(const zt416_data_t &d, ztmod_class_values_t &values) {
    for (int i = 0; i < ZT416_INPUTS; ++i) {
        const zt416_record_input_t &in = d.input[i];
        if (in.is_binary)
            values.raw(i + 1, in.state, true);
        else if (in.reading.kind > K480_KIND_UNKNOWN)
            values.k480(i + 1, in.reading);
    }
}

int zt416dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt416dev_poll_ms;
    zt416dev_private_t *p = zt416dev(device);
    vqxs_device_lock(device);
    zt416_data_t data = p->data;
    uint32_t seen = p->seen;
    vqxs_device_unlock(device);
    int rc = 0;
    if (!ztmod_class_identified(device)) {
        zt416_identity_t id{};
        rc = vqxs_device_call_on<zt416_identify_request>(device, poll->request, &id);
        if (rc == 0 && id.model != ZT416_MODEL)
            rc = vqxs_error_set(SYS_LOG_NOTICE, VQXS_E_DEVICE_DATA,
                                "ZT416 (%s): the module names model %04x", device->name,
                                unsigned(id.model));
        if (rc == 0) {
            data.address = id.byte;
            data.version_letter = id.bytes[3];
            data.major = id.bytes[1];
            data.minor = id.bytes[2];
            data.compat_major = id.bytes[0];
            data.compat_minor = 0;
            data.serial = id.word;
        }
    }
    uint32_t present = 0;
    for (uint8_t i = 0; rc == 0 && i < ZT416_INPUTS; ++i) {
        zt416_input_t in{};
        rc = vqxs_device_call_on<zt416_input_request>(device, poll->request, &i, &in);
        if (rc != 0) break;
        zt416_record_input_t &r = data.input[i];
        r.is_binary = in.on_off != 0 ? 1 : 0;
        r.state = in.on_off_state != 0 ? 1 : 0;
        r.reading = in.code != 0 ? in.reading : k480_data_t{};
        if (in.code != 0) present |= 1u << i;
    }
    const uint32_t missing = ztmod_class_missing_sensors(&seen, present, ZT416_INPUTS);
    zt416_modes_t modes{};
    if (rc == 0) rc = vqxs_device_call_on<zt416_get_modes_request>(device, poll->request, &modes);
    if (rc != 0) return ztmod_class_poll_lost(device, rc);
    data.buzzer_state = modes.mode[0];
    data.relay_state = modes.mode[1];
    // The record and the values (in place) kept under one hold of the lock.
    vqxs_device_lock(device);
    p->data = data;
    p->seen = seen;
    device->serial = data.serial;
    ztmod_class_values_t values(&p->state);
    zt416dev_values(data, values);
    vqxs_device_set_comm_time(device, 0, false);
    values.keep(true);
    vqxs_device_unlock(device);
    ztmod_class_alarm_events(device, &p->missing, missing, ZT416_INPUTS, zt416dev_event,
                             zt416dev_param);
    *read = true;
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &data);
}

int zt416dev_get_mode(vqxs_device_t *device, zt416_alarm_mode_t &out,
                      vqxs_device_request_t *request) {
    zt416_modes_t modes{};
    int rc = vqxs_device_call_on<zt416_get_modes_request>(device, *request, &modes);
    out = {modes.mode[0], modes.mode[1]};
    return rc;
}
int zt416dev_set_mode(vqxs_device_t *device, const zt416_alarm_mode_t &in,
                      vqxs_device_request_t *request) {
    if (in.buzzer_mode > VQXC_ZT416_MODE_MAX || in.relay_mode > VQXC_ZT416_MODE_MAX)
        return ztmod_class_refuse(device, "alarm mode out of range");
    zt416_modes_t modes{{in.buzzer_mode, in.relay_mode}};
    return vqxs_device_call_on<zt416_set_modes_request>(device, *request, &modes);
}

using zt416dev_mode_rec = vqxs_record<zt416_alarm_mode_t, vqxc_zt416_alarm_mode_serialize>;

const vqxs_device_command_entry_t zt416dev_functions[] = {
    vqxs_device_function<vqxs_no_record, zt416dev_mode_rec, zt416dev_get_mode>(
        VQXC_ZT416_FUNC_GET_ALARM_MODE, VQXS_RIGHT_READ, "Odczyt ustawień", 1),
    vqxs_device_function<zt416dev_mode_rec, vqxs_no_record, zt416dev_set_mode>(
        VQXC_ZT416_FUNC_SET_ALARM_MODE, VQXS_RIGHT_CONFIGURE, "Zapis ustawień"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// A relay order of the alarm outputs: the module's driver has no request that switches its
// buzzer or relay, so the order is refused unsent (0x30000025). The module signals its own
// alarms on the buzzer and on the relay whenever their mode is not 0 (off): the modes are read
// and told as own_rules of the order's "buzzer" or "relay".
int zt416dev_relay_order(vqxs_device_t *device, vqxs_device_request_t *request) {
    auto *order = static_cast<vqxs_relay_order_t *>(request->param1);
    if (order == nullptr) return VQXS_E_VQXC_DATA;
    const std::string keyword(order->keyword, strnlen(order->keyword, sizeof order->keyword));
    const int which = keyword == "buzzer" ? 0 : keyword == "relay" ? 1 : -1;
    order->own_rules = 0;
    order->rules_read = 0;
    order->rules_missed = 0;
    zt416_modes_t modes{};
    if (which < 0) return VQXS_E_NOT_SUPPORTED;
    if (vqxs_device_call_on<zt416_get_modes_request>(device, *request, &modes) == 0) {
        order->rules_read = 1;
        order->own_rules = modes.mode[which] != 0 ? 1 : 0;
    } else {
        order->rules_missed = 1;
    }
    return VQXS_E_NOT_SUPPORTED;
}

const vqxs_device_class_ops_t zt416_device_class =
    ztmod_class_row("ZT416", &dev_zt416_driver, sizeof(zt416dev_private_t),
                    VQXC_ZT416_RECORD_SIZE, vqxc_zt416_data_serialize, zt416dev_config,
                    zt416dev_poll, zt416dev_functions,
                    ztmod_class_relay_query<zt416dev_relay_order>);

} // namespace

int zt416_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt416_device_class, device, code, arg);
}
