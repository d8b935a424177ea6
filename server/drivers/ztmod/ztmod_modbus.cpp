#include "ztmod/ztmod_modbus.h"

#include <cstdio>
#include <cstring>

#include "common/comm/serial_port.h"
#include "common/convert.h"
#include "common/sys/error.h"
#include "modbus/modbus.h"

int ztmod_request_call(const dev_request_table_t *table, void *context,
                       dev_driver_request_t *request) {
    if (request != nullptr && dev_request_find(table, request->code) == nullptr)
        return SYS_ERROR_NOT_SUPPORTED;
    return dev_request_call(table, context, request);
}

int ztmod_modbus_init(ztmod_module_t *m, void **modbus) {
    int rc = ztmod_module_init(m);
    if (rc != 0) return rc;
    rc = driver_object_create(modbus, &modbus_driver);
    if (rc != 0) {
        driver_object_destroy(modbus, &modbus_driver);
        ztmod_module_fini(m);
        sys_mutex_clear(&m->mutex);
    }
    return rc;
}

void ztmod_modbus_fini(ztmod_module_t *m, void **modbus) {
    driver_object_destroy(modbus, &modbus_driver);
    ztmod_module_fini(m);
}

int ztmod_inet_open(comm_device_t *channel, const char *path, const char *proto, unsigned port,
                    const char *port_marks) {
    char text[ZTMOD_PATH_MAX + 32];
    const char *rest = path + 5;
    if (strncmp(path, "inet:", 5) != 0)
        snprintf(text, sizeof text, "%s", path);
    else if (strpbrk(rest, port_marks) != nullptr)
        snprintf(text, sizeof text, "%s%s%s", "inet:", proto, rest);
    else
        snprintf(text, sizeof text, "%s%s%s/%u", "inet:", proto, rest, port);
    return comm_device_open(channel, text, 0);
}

int ztmod_udp_open_hook(comm_device_t *channel, const char *path, void *) {
    return ztmod_inet_open(channel, path, "udp/", 502u, "/");
}

int32_t ztmod_float_fixed(const uint16_t *floats, size_t n, int decimals) {
    return conv_ieee_single_to_scaled(uint32_t(floats[2 * n + 1]) << 16 | floats[2 * n], decimals);
}

uint8_t ztmod_bit_clear(uint16_t flags, int bit) { return uint8_t(((flags >> bit) & 1) ^ 1); }

void ztmod_float_reading(uint16_t type, uint16_t f, const uint16_t *fl, k480_data_t *d) {
    switch (type) {
    case 2:
        d->kind = 10;
        d->k10.b = ztmod_bit_clear(f, 2), d->k10.c = ztmod_bit_clear(f, 1);
        d->k10.d = ztmod_bit_clear(f, 0);
        d->k10.humidity = uint16_t(ztmod_float_fixed(fl, 0, 1));
        d->k10.temperature = int16_t(ztmod_float_fixed(fl, 1, 1));
        d->k10.pressure = uint16_t(ztmod_float_fixed(fl, 2, 1));
        break;
    case 5:
        d->kind = 12;
        d->k12.b = ztmod_bit_clear(f, 0), d->k12.c = ztmod_bit_clear(f, 1);
        d->k12.direction = uint16_t(ztmod_float_fixed(fl, 0, 0));
        d->k12.speed = uint16_t(ztmod_float_fixed(fl, 1, 1));
        break;
    case 6:
        d->kind = 7;
        d->k7.b = ztmod_bit_clear(f, 1);
        d->k7.temperature = int16_t(ztmod_float_fixed(fl, 1, 1));
        break;
    default: break;
    }
}

void ztmod_serial_defaults(comm_device_t *channel) {
    if (channel == nullptr) return;
    serial_settings_t s{19200, SERIAL_DATA_BITS_8, SERIAL_PARITY_EVEN, SERIAL_STOP_ONE,
                        SERIAL_FLOW_NONE};
    (void)comm_device_control(channel, COMM_CTL_SERIAL_DEFAULTS, sizeof s, &s);
}

int ztmod_modbus_open(void *modbus, const dev_driver_open_t *open, char *path, size_t path_size,
                      comm_device_t **channel, const ztmod_open_form_t &form) {
    const char *given = open->path != nullptr ? open->path : "";
    snprintf(path, path_size, "%s", given);
    *channel = open->comm;
    dev_driver_open_t inner = *open;
    char udp[ZTMOD_PATH_MAX + 8];
    if (form.inet_hook != nullptr && strncmp(given, "inet:", 5) == 0) {
        if (*channel != nullptr) comm_device_set_open_handler(*channel, form.inet_hook, nullptr);
        snprintf(udp, sizeof udp, "udp:%s", given + 5);
        inner.path = udp;
    } else if (form.usb_hook != nullptr && strncmp(given, "usb:", 4) == 0) {
        if (*channel != nullptr) comm_device_set_open_handler(*channel, form.usb_hook, nullptr);
    } else if (form.serial_defaults) {
        ztmod_serial_defaults(*channel);
    }
    return modbus_open(modbus, &inner);
}
