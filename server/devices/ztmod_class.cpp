// The shared parts of the maker's Modbus-module device classes.
#include "devices/ztmod_class.h"

#include <cstring>
#include <string>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/time_source.h"

int ztmod_class_call(vqxs_device_t *device, const vqxs_device_request_t &base, uint32_t code,
                     void *param1, void *param2) {
    vqxs_device_request_t r = base;
    r.code = code;
    r.param1 = param1;
    r.param2 = param2;
    r.size1 = 0;
    r.size2 = 0;
    return vqxs_device_call(device, &r);
}

int ztmod_class_poll_failed(vqxs_device_t *device, int rc) {
    if (rc == VQXS_E_LOCKED) return rc; // the group closes: no status change
    return vqxs_device_comm_error(device, rc);
}

bool ztmod_class_auto_sync_clock(vqxs_device_t *device) {
    if (device == nullptr) return false;
    vqxs_device_lock(device);
    int8_t own = device->auto_sync_clock;
    vqxs_device_unlock(device);
    if (own != -1) return own != 0;
    if (device->config == nullptr) return false;
    const vqxs_config_settings_t *s = vqxs_config_lock_paths(device->config);
    const bool on = s != nullptr && s->auto_sync_clock != 0;
    vqxs_config_unlock_paths(device->config);
    return on;
}

int ztmod_class_clock_check(vqxs_device_t *device, uint32_t module_time, uint32_t max_diff,
                            int (*set_clock)(vqxs_device_t *, uint32_t, void *), void *user,
                            bool *set) {
    if (set != nullptr) *set = false;
    if (!ztmod_class_auto_sync_clock(device)) return 0;
    const uint32_t now = vqxs_time_now();
    const uint32_t diff = now > module_time ? now - module_time : module_time - now;
    if (diff < max_diff) return 0;
    vqxs_log(SYS_LOG_NOTICE, "device (%s): module clock off by %lu s, set", device->name,
             static_cast<unsigned long>(diff));
    if (set != nullptr) *set = true;
    return set_clock(device, now, user);
}

void ztmod_class_alarm_events(vqxs_device_t *device, ztmod_alarm_bits_t *held, uint32_t bits,
                              int count, int32_t (*id_of)(int), int32_t (*param_of)(int)) {
    const uint32_t before = held->valid ? held->held : 0;
    held->held = bits;
    held->valid = true;
    for (int i = 0; i < count && i < 32; ++i) {
        const uint32_t mask = 1u << i;
        if (((before ^ bits) & mask) == 0) continue;
        vqxs_device_raise_event(device, id_of(i), param_of(i), (bits & mask) != 0 ? 1 : 0);
    }
}

namespace {

struct ztmod_log_job {
    const ztmod_value_t *values;
    int count;
    uint32_t time;
};

int ztmod_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<ztmod_log_job *>(user);
    for (int i = 0; i < job->count; ++i) {
        const ztmod_value_t &v = job->values[i];
        uint8_t record[VQXDB_DATA_RECORD_SIZE];
        vqx::put_le32(record, job->time);
        std::memcpy(record + 4, v.cell, 5);
        if (!v.valid) vqx::put_le32(record + 4, 0x80000000u);
        std::string table = std::string(device->db_name) + "/" + v.name;
        int rc = vqxs_device_data_write(db, table.c_str(), v.info, record);
        if (rc != 0) return rc;
    }
    *time = job->time;
    return 0;
}

} // namespace

int ztmod_class_log_values(vqxs_device_t *device, const ztmod_value_t *values, int count,
                           uint32_t time) {
    if (count == 0) return 0;
    ztmod_log_job job{values, count, time};
    uint32_t t = time;
    return vqxs_device_write_log_data(device, ztmod_log_writer, &job, &t, true, nullptr);
}

int ztmod_class_publish_values(vqxs_device_t *device, vqxs_vars_t *vars,
                               const ztmod_value_t *values, int count) {
    for (int i = 0; i < count; ++i) {
        const ztmod_value_t &v = values[i];
        int rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, i), v.valid, v.cell,
                                     v.name, v.description, VQXS_DEVICE_VAR_GROUP_DEFAULT,
                                     VQXS_DEVICE_VAR_POSITION_NONE, v.quantity, v.info);
        if (rc != 0) return rc;
    }
    return 0;
}
