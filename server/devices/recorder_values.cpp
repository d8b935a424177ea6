// The panel recorders' shared measurement writing and clock keeping (see recorder_values.h).
#include "devices/recorder_values.h"

#include "base/status.h"
#include "common/sys/error.h"
#include "devices/time_source.h"
#include "devices/zt62x_controller.h"

namespace recorder {

int refuse(vqxs_device_t *device, const char *what) {
    return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                              "%s (%s): %s", device->type, device->name, what);
}

int publish(vqxs_device_t *device, vqxs_vars_t *vars, std::span<const variable> values, bool ok) {
    for (size_t i = 0; i < values.size(); ++i) {
        const variable &v = values[i];
        uint8_t cell[VQXDB_VALUE_SIZE];
        zt62x::value_cell(v.value, cell);
        int rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, int(i)), ok && v.valid,
                                     cell, v.of->name, v.of->name, VQXS_DEVICE_VAR_GROUP_DEFAULT,
                                     VQXS_DEVICE_VAR_POSITION_NONE, 0, v.of->info);
        if (rc != 0) return rc;
    }
    return 0;
}

int writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    const auto *j = static_cast<const job *>(user);
    const uint32_t after = *time;
    for (const value &v : *j->values) {
        if (!j->all && v.time <= after) continue;
        int rc = zt62x::write_series(device, db, v.time, v.of->name, v.of->info, v.value);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                      "cannot write cache data file");
        if (v.time > *time) *time = v.time;
    }
    return 0;
}

int store(vqxs_device_t *device, const std::vector<value> &values) {
    if (values.empty()) return 0;
    job j{&values, false};
    return vqxs_device_write_log_data(device, writer, &j, nullptr, true, nullptr);
}

int log_now(vqxs_device_t *device, const std::vector<value> &values, uint32_t time) {
    if (values.empty()) return 0;
    job j{&values, true};
    uint32_t t = time;
    return vqxs_device_write_log_data(device, writer, &j, &t, true, nullptr);
}

int sync_clock(vqxs_device_t *device, const vqxs_device_request_t &base, uint32_t clock_set,
               uint32_t tolerance, int32_t *panel_time, uint8_t *auto_clock) {
    const int8_t source = zt62x::effective_auto_sync_clock(device);
    *auto_clock = source != 0;
    if (source == 0) return 0;
    const int64_t device_time = *panel_time > 0 ? int64_t(*panel_time) : 0;
    const int64_t sync = vqxs_time_get_for_sync(source, device_time, int32_t(tolerance), device);
    if (sync == -1) return 0;
    uint32_t when = uint32_t(sync);
    // The clock record is the request's only one, with its size (a driver with a table of
    // typed requests checks it).
    vqxs_device_request_t set = base;
    set.size1 = sizeof when;
    set.size2 = 0;
    int rc = vqxs_device_call_on(device, set, clock_set, &when, nullptr);
    if (rc == 0) *panel_time = int32_t(when);
    return rc;
}

} // namespace recorder
