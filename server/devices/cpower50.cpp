// The road-weather display's device class.
#include "devices/cpower50.h"

#include <cstdio>
#include <cstring>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/sys/time.h"
#include "cpower/cpower50.h"
#include "db/infostr.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "records/cpower50_record.h"

namespace {

constexpr uint32_t cp50dev_poll_ms = 1000;
// Inputs unavailable this long raise the device's general alarm (s).
constexpr uint32_t cp50dev_alarm_s = 120;
constexpr uint32_t cp50dev_alarm_event = 1; // measurement error

struct cp50dev_private_t {
    vqxc_cpower50_settings_t names;
    vqxc_cpower50_data_t shown;
    // Monotonic s when all five inputs were last valid; the configuration sets it too, so the
    // alarm also waits 120 s after the start.
    uint32_t all_valid;
};

cp50dev_private_t *cp50dev(vqxs_device_t *device) {
    return static_cast<cp50dev_private_t *>(device->private_data);
}

uint32_t cp50dev_now() { return uint32_t(sys_tick_sec()); }

// The names of the configuration into the private record (the caller holds the configuration
// lock over tree).
void cp50dev_load(vqxs_device_t *device, const cfg_node_t *tree, const char *section) {
    vqxc_cpower50_settings_t names{};
    for (int i = 0; i < VQXC_CPOWER50_NAMES; ++i) {
        const char *text = cfg_get_value_at(tree, section, vqxc_cpower50_keys[i]);
        std::snprintf(names.names[i], VQXC_CPOWER50_NAME, "%s", text != nullptr ? text : "");
    }
    vqxs_device_lock(device);
    cp50dev(device)->names = names;
    vqxs_device_unlock(device);
}

int cp50dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    cp50dev_private_t *p = cp50dev(device);
    if (p == nullptr) return VQXS_E_INTERNAL;
    device->data_version = VQXC_CPOWER50_RECORD_VERSION;
    cp50dev_load(device, config->tree, config->section);
    vqxs_device_lock(device);
    p->shown = vqxc_cpower50_data_t{};
    p->all_valid = cp50dev_now();
    vqxs_device_unlock(device);
    return vqxs_device_open(device, nullptr);
}

// A variable's value and whether it is usable: it exists, is valid and its value is valid for
// its info string and converts.
bool cp50dev_read(const char *name, bool as_double, double *value, int32_t *number) {
    if (name[0] == '\0') return false;
    vqxs_device_var_reading_t reading{};
    if (vqxs_device_read_var(name, &reading) != 0 || reading.valid == 0) return false;
    vqxdb_info_t info{};
    if (vqxdb_info_parse(&info, reading.info) != 0) return false;
    if (!vqxdb_value_is_valid(reading.value, &info)) return false;
    return as_double ? vqxdb_value_to_double(reading.value, &info, value, false)
                     : vqxdb_value_to_int(reading.value, &info, number);
}

void cp50dev_flag(const char *name, uint8_t *flag, uint8_t *valid) {
    int32_t number = 0;
    *valid = cp50dev_read(name, false, nullptr, &number) ? 1 : 0;
    *flag = *valid != 0 && number > 0 ? 1 : 0;
}

int cp50dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    cp50dev_private_t *p = cp50dev(device);
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : cp50dev_poll_ms;
    vqxc_cpower50_settings_t names;
    vqxs_device_lock(device);
    names = p->names;
    vqxs_device_unlock(device);

    vqxc_cpower50_data_t r{};
    double value = 0;
    r.air_valid = cp50dev_read(names.names[VQXC_CPOWER50_AIR], true, &value, nullptr) ? 1 : 0;
    r.air = r.air_valid != 0 ? value : 0;
    value = 0;
    r.road_valid = cp50dev_read(names.names[VQXC_CPOWER50_ROAD], true, &value, nullptr) ? 1 : 0;
    r.road = r.road_valid != 0 ? value : 0;
    cp50dev_flag(names.names[VQXC_CPOWER50_WIND], &r.wind, &r.wind_valid);
    cp50dev_flag(names.names[VQXC_CPOWER50_SNOW], &r.snow, &r.snow_valid);
    cp50dev_flag(names.names[VQXC_CPOWER50_SLIPPERY], &r.slippery, &r.slippery_valid);

    cpower50_display_t shown{r.air,  r.air_valid,  r.road,     r.road_valid,     r.wind,
                             r.wind_valid, r.snow, r.snow_valid, r.slippery, r.slippery_valid};
    vqxs_device_request_t request = poll->request;
    vqxs_device_request_set(&request, dev_request_make<cpower50_show_request>(&shown));
    int rc = vqxs_device_call(device, &request);
    if (rc != 0) return rc == VQXS_E_LOCKED ? rc : vqxs_device_comm_error(device, rc);

    const uint32_t now = cp50dev_now();
    const bool all = r.air_valid && r.road_valid && r.wind_valid && r.snow_valid &&
                     r.slippery_valid;
    vqxs_device_lock(device);
    if (all) p->all_valid = now;
    const uint32_t since = now >= p->all_valid ? now - p->all_valid : 0;
    vqxs_device_unlock(device);
    if (all)
        vqxs_device_general_alarm_set(device, cp50dev_alarm_event, 0, false);
    else if (since > cp50dev_alarm_s)
        vqxs_device_general_alarm_set(device, cp50dev_alarm_event, 0, true);

    vqxs_device_lock(device);
    p->shown = r;
    vqxs_device_unlock(device);
    vqxs_device_set_comm_time(device, 0, false);
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &r);
}

int cp50dev_comm_stop(vqxs_device_t *device) {
    if (device->status != VQXS_DEVICE_STATUS_OK) return 0;
    vqxs_device_request_t request{};
    vqxs_device_request_init(&request, device, CPOWER50_RESET, nullptr, nullptr);
    vqxs_device_request_set(&request, dev_request_make<cpower50_reset_request>());
    int rc = vqxs_device_call(device, &request);
    return rc == 0 || rc == VQXS_E_LOCKED ? rc : vqxs_device_comm_error(device, rc);
}

int cp50dev_read_names(vqxs_device_t *device, vqxc_cpower50_settings_t &out) {
    vqxs_device_lock(device);
    out = cp50dev(device)->names;
    vqxs_device_unlock(device);
    return 0;
}

// The request was checked whole by its decoder before this runs.
int cp50dev_write_names(vqxs_device_t *device, const vqxc_cpower50_settings_t &in) {
    if (device->config == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "CPOWER50 (%s): no configuration",
                              device->name);
    cfg_node_t *tree = vqxs_config_lock(device->config);
    int rc = 0;
    for (int i = 0; i < VQXC_CPOWER50_NAMES && rc == 0; ++i)
        rc = cfg_set_string_at(tree, device->section, vqxc_cpower50_keys[i], in.names[i]);
    if (rc == 0) cp50dev_load(device, tree, device->section);
    vqxs_config_unlock(device->config);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID, rc,
                                  "CPOWER50 (%s): cannot write the settings", device->name);
    return 0;
}

using cp50dev_settings = vqxs_record<vqxc_cpower50_settings_t, vqxc_cpower50_settings_serialize>;

const vqxs_device_command_entry_t cp50dev_commands[] = {
    vqxs_device_function<vqxs_no_record, cp50dev_settings, cp50dev_read_names>(
        VQXC_CPOWER50_FUNC_READ, VQXS_RIGHT_READ, "Odczyt ustawień"),
    vqxs_device_function<cp50dev_settings, vqxs_no_record, cp50dev_write_names>(
        VQXC_CPOWER50_FUNC_WRITE, VQXS_RIGHT_CONFIGURE, "Zapis ustawień"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

const vqxs_device_class_ops_t cpower50_device_class = {
    .keyword = "CPOWER50",
    .driver = &dev_cpower50_driver,
    .private_size = sizeof(cp50dev_private_t),
    .data_size = VQXC_CPOWER50_RECORD_SIZE,
    .data_serializer = vqxc_cpower50_data_serialize,
    .configure = cp50dev_config,
    .poll = cp50dev_poll,
    .comm_stop = cp50dev_comm_stop,
    .functions = cp50dev_commands,
};

} // namespace

int cpower50_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&cpower50_device_class, device, code, arg);
}
