// The ZT821 relay module's device class.
#include "devices/zt821.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/sys/error.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/relay_order.h"
#include "modbus/modbus.h"
#include "modbus_instruments/zt821.h"
#include "records/zt821_record.h"

namespace {

constexpr uint32_t zt821dev_poll_ms = 1000;

struct zt821dev_private_t {
    zt821_status_t status; // the last poll's reading
    uint8_t valid;
};

zt821dev_private_t *zt821dev(vqxs_device_t *device) {
    return static_cast<zt821dev_private_t *>(device->private_data);
}

// A request of the driver's kind K with its records, on the device.
template <class K, class... Records> int zt821dev_call(vqxs_device_t *device, Records *...records) {
    vqxs_device_request_t request{};
    vqxs_device_request_init(&request, device, K::code, nullptr, nullptr);
    vqxs_device_request_set(&request, dev_request_make<K>(records...));
    return vqxs_device_call(device, &request);
}

int zt821dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXC_ZT821_RECORD_VERSION;
    int unit = cfg_get_int_at(config->tree, config->section, "modbus_address", 1);
    return vqxs_device_open(device, modbus_open_param(uint8_t(unit)));
}

int zt821dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt821dev_poll_ms;
    zt821_status_t status{};
    vqxs_device_request_t request = poll->request;
    vqxs_device_request_set(&request, dev_request_make<zt821_status_request>(&status));
    int rc = vqxs_device_call(device, &request);
    if (rc != 0) {
        vqxs_device_lock(device);
        zt821dev(device)->valid = 0;
        vqxs_device_unlock(device);
        if (rc == VQXS_E_LOCKED) return rc;
        return vqxs_device_comm_error(device, rc);
    }
    vqxs_device_lock(device);
    zt821dev(device)->status = status;
    zt821dev(device)->valid = 1;
    vqxs_device_unlock(device);
    vqxs_device_set_comm_time(device, 0, false);
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &status);
}

int zt821dev_vars(vqxs_device_t *device, vqxs_vars_t *vars) {
    zt821_status_t status;
    bool valid;
    vqxs_device_lock(device);
    status = zt821dev(device)->status;
    valid = zt821dev(device)->valid != 0 && device->status == VQXS_DEVICE_STATUS_OK;
    vqxs_device_unlock(device);
    for (int i = 0; i < ZT821_RELAYS; ++i) {
        char name[8], description[24];
        std::snprintf(name, sizeof name, "K%d", i + 1);
        std::snprintf(description, sizeof description, "Przekaźnik %d", i + 1);
        uint8_t cell[5] = {uint8_t(status.state[i] ? 1 : 0), 0, 0, 0, 0};
        int rc = vqxs_device_add_var(device, vars, nullptr, valid, cell, name, description,
                                     VQXS_DEVICE_VAR_GROUP_DEFAULT, VQXS_DEVICE_VAR_POSITION_NONE,
                                     0, "b1||8|0|4|00|fe|ff|ff|7");
        if (rc != 0) return rc;
    }
    return 0;
}

// Which of the first `count` relays is on, read from the module.
int zt821dev_get_input(vqxs_device_t *device, vqxs_device_get_input_t *arg) {
    if (arg == nullptr) return VQXS_E_INTERNAL;
    arg->on = 0;
    arg->valid = 0;
    zt821_status_t status{};
    int rc = zt821dev_call<zt821_status_request>(device, &status);
    if (rc != 0) return rc;
    int count = arg->count > ZT821_RELAYS ? ZT821_RELAYS : arg->count;
    int on = 0;
    for (int i = 0; i < count; ++i)
        if (status.state[i]) {
            if (on == 0) arg->on = uint8_t(i);
            ++on;
        }
    arg->valid = on == 1 ? 1 : 0;
    return 0;
}

// The selected relay on and the others of the first `count` off, in one write.
int zt821dev_set_input(vqxs_device_t *device, vqxs_device_set_input_t *arg) {
    if (arg == nullptr) return VQXS_E_INTERNAL;
    uint8_t output = arg->output >= ZT821_RELAYS ? 0 : arg->output;
    int count = arg->count > ZT821_RELAYS ? ZT821_RELAYS : arg->count;
    if (count <= output) count = output + 1;
    zt821_relay_request_t relays{};
    for (int i = 0; i < count; ++i) {
        relays.change[i] = 1;
        relays.state[i] = i == output ? 1 : 0;
    }
    int rc = zt821dev_call<zt821_relay_write_request>(device, &relays);
    if (rc != 0) return rc;
    arg->switched = output;
    return 0;
}

// The client's relay function is the driver's relay write.
static_assert(VQXC_ZT821_FUNC_RELAYS == ZT821_SET_RELAY, "the function is the driver's request");
const vqxs_device_command_entry_t zt821dev_commands[] = {
    vqxs_device_driver_function<zt821_relay_write_request, vqxc_zt821_relays_serialize, nullptr>(
        VQXS_RIGHT_OPERATE, "Ustawienie przekaźników", 0),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// A relay order of the alarm outputs: its keyword is the relay's number.
int zt821dev_relay_order(vqxs_device_t *device, vqxs_device_request_t *request) {
    const auto *order = static_cast<const vqxs_relay_order_t *>(request->param1);
    if (order == nullptr) return VQXS_E_VQXC_DATA;
    char *end = nullptr;
    long relay = std::strtol(order->keyword, &end, 10);
    if (end == order->keyword || *end != '\0' || relay < 1 || relay > ZT821_RELAYS)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "ZT821 <%s>: no relay \"%.*s\"", device->name,
                                  int(sizeof order->keyword), order->keyword);
    zt821_relay_request_t relays{};
    relays.change[relay - 1] = 1;
    relays.state[relay - 1] = order->on ? 1 : 0;
    return zt821dev_call<zt821_relay_write_request>(device, &relays);
}

// The switching queries and the relay order of the alarm outputs.
int zt821dev_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_GET_INPUT:
        return zt821dev_get_input(device, static_cast<vqxs_device_get_input_t *>(arg));
    case VQXS_QUERY_SET_INPUT:
        return zt821dev_set_input(device, static_cast<vqxs_device_set_input_t *>(arg));
    case VQXS_QUERY_CALL: {
        auto *request = static_cast<vqxs_device_request_t *>(arg);
        if (request == nullptr || request->code != VQXS_RELAY_ORDER) return VQXS_E_NOT_SUPPORTED;
        return zt821dev_relay_order(device, request);
    }
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

const vqxs_device_class_ops_t zt821_device_class = {
    .keyword = "ZT821",
    .driver = &dev_zt821_driver,
    .private_size = sizeof(zt821dev_private_t),
    .data_size = VQXC_ZT821_RECORD_SIZE,
    .data_serializer = vqxc_zt821_data_serialize,
    .configure = zt821dev_config,
    .poll = zt821dev_poll,
    .publish = zt821dev_vars,
    .functions = zt821dev_commands,
    .query = zt821dev_query,
};

} // namespace

int zt821_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt821_device_class, device, code, arg);
}
