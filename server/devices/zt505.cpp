// ZT505: the Bluetooth LE sensor of temperature, or temperature and relative humidity, read
// from its advertisements on a "ble:" path by the ZT505 driver (zt505/zt505.h) for the serial
// number of the device's key "sn" (8 hexadecimal digits). The current-data record is the
// driver's 64-byte reading; "T" and "RH" are published (RH only when the sensor measures it)
// and logged at the device's log period into "<site>/<device>/T" and ".../RH".
#include <cstring>

#include "base/config.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/log.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/meter_class.h"
#include "devices/receiver_class.h"
#include "devices/zt505.h"
#include "records/zt505_record.h"
#include "zt505/zt505.h"

namespace {

int32_t zt505dev_t(const void *r) {
    return int16_t(vqx::get_le16(static_cast<const uint8_t *>(r) + ZT505_R_TEMPERATURE));
}
int32_t zt505dev_rh(const void *r) {
    return int16_t(vqx::get_le16(static_cast<const uint8_t *>(r) + ZT505_R_HUMIDITY));
}

const meter_var_t zt505dev_vars[] = {
    {"T", nullptr, logger_kind_of(1)->info, VQXS_VAR_GROUP_MEASUREMENTS, 0, zt505dev_t},
    {"RH", nullptr, logger_kind_of(3)->info, VQXS_VAR_GROUP_MEASUREMENTS, 1, zt505dev_rh},
};

int zt505dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    const char *sn = cfg_get_value_at(config->tree, config->section, "sn");
    vqxs_log(SYS_LOG_INFO, "  sn <%s>", sn != nullptr ? sn : "");
    return vqxs_device_open(device, sn != nullptr ? sn : "");
}

const meter_class_t zt505dev_class = {
    "ZT505",
    &dev_zt505_driver,
    ZT505_RECORD_SIZE,
    VQXS_ZT505_RECORD_SIZE,
    vqxs_zt505_data_serialize,
    0,
    2,
    1000,
    ZT505_READ,
    ZT505_RECORD_SIZE,
    true,
    nullptr,
    nullptr,
    0,
    zt505dev_config,
    nullptr,
};

int zt505dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll) {
    uint8_t reading[ZT505_RECORD_SIZE];
    int rc = meter_class_read(&zt505dev_class, device, poll, reading);
    if (rc != 0) return rc;
    vqxs_device_lock(device);
    std::memcpy(device->private_data, reading, sizeof reading);
    vqxs_device_unlock(device);
    vqxs_device_set_comm_time(device, 0, false);
    rc = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, reading);
    const int64_t due = vqxs_device_log_due(device);
    for (const meter_var_t &var : zt505dev_vars) {
        const int32_t value = var.value(reading);
        if (due < 0 || value == ZT505_NONE) continue;
        const int log_rc = meter_class_log(device, &var, value, due);
        if (log_rc != 0 && rc == 0) rc = log_rc;
    }
    return rc;
}

int zt505dev_vars_publish(vqxs_device_t *device, vqxs_vars_t *vars) {
    uint8_t reading[ZT505_RECORD_SIZE];
    vqxs_device_lock(device);
    std::memcpy(reading, device->private_data, sizeof reading);
    const bool ok = device->status == VQXS_DEVICE_STATUS_OK;
    vqxs_device_unlock(device);
    for (const meter_var_t &var : zt505dev_vars) {
        const int32_t value = var.value(reading);
        // No humidity variable for a sensor that measures none.
        if (&var == &zt505dev_vars[1] && !(reading[ZT505_R_FLAGS] & ZT505_F_HUMIDITY) && ok)
            continue;
        int rc = meter_class_publish(device, vars, &var, value, ok && value != ZT505_NONE);
        if (rc != 0) return rc;
    }
    return 0;
}

} // namespace

int zt505_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_POLL:
        return zt505dev_poll(device, static_cast<vqxs_device_poll_t *>(arg));
    case VQXS_QUERY_VARS:
        return zt505dev_vars_publish(device, static_cast<vqxs_vars_t *>(arg));
    default:
        return meter_class_query(&zt505dev_class, device, code, arg);
    }
}
