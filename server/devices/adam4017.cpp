// ADAM4017: an 8-input analog module read over Modbus. Key "address" (the unit address, default
// 0); the channels' calibration lines come from the device's calibration file (adam4017.h).
// Each poll reads the enable mask (holding register 220), the range codes (holding registers
// 200-207) and the readings (input registers 0-7), 50 ms apart as the module needs; an enabled
// channel's reading is scaled to its range and passed through its calibration line, a disabled
// one reads 0. Variables "V1" to "V8" (the channels' values) are published with the device's
// state as their validity; an enabled channel's value is logged as the data series "V<n>".
#include "devices/adam4017.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/config.h"
#include "base/status.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/numtext.h"
#include "common/pbuf.h"
#include "common/sys/time.h"
#include "devices/db_cache.h"
#include "devices/instrument_class.h"
#include "devices/modbus_registers.h"
#include "modbus/modbus.h"

static_assert(sizeof(adam4017_calibration_t) <= VQXS_INSTRUMENT_OWN_MAX, "kept in the record");

namespace {

constexpr uint16_t adamdev_enable_register = 220; // holding: bit i enables channel i
constexpr uint16_t adamdev_range_register = 200;  // holding: one range code a channel
constexpr uint32_t adamdev_pause_ms = 50;         // between the module's requests

#define ADAMDEV_INFO "f5||88888|0|4|||||0"
#define ADAMDEV_VAR(n)                                                                             \
    {"V" #n, "", ADAMDEV_INFO,                                                                 \
     uint16_t((n - 1) * sizeof(vqxs_adam4017_channel_t) + offsetof(vqxs_adam4017_channel_t, value)), \
     4, VQXS_INSTRUMENT_LOGGED_IF_SET,                                                             \
     uint16_t((n - 1) * sizeof(vqxs_adam4017_channel_t) +                                          \
              offsetof(vqxs_adam4017_channel_t, enabled)),                                         \
     0}

const vqxs_instrument_var_t adamdev_vars[] = {
    ADAMDEV_VAR(1), ADAMDEV_VAR(2), ADAMDEV_VAR(3), ADAMDEV_VAR(4),
    ADAMDEV_VAR(5), ADAMDEV_VAR(6), ADAMDEV_VAR(7), ADAMDEV_VAR(8),
};

// The engine's data directory; "" when the device has no configuration.
std::string adamdev_data_dir(vqxs_device_t *device) {
    if (device->config == nullptr) return "";
    const vqxs_config_settings_t *st = vqxs_config_lock_paths(device->config);
    std::string dir = st != nullptr && st->dir_data != nullptr ? st->dir_data : "";
    vqxs_config_unlock_paths(device->config);
    return dir;
}

int adamdev_config(vqxs_device_t *device, vqxs_device_config_t *config,
                   vqxs_instrument_state_t *state, const void **open_param) {
    int address = cfg_get_int_at(config->tree, config->section, "address", 0) & 0xFF;
    vqxs_log(SYS_LOG_NOTICE, "  address <0x%02x>", unsigned(address));
    adam4017_calibration_t cal;
    adam4017_calibration_reset(&cal);
    const std::string dir = adamdev_data_dir(device);
    const std::string path = adam4017_calibration_path(dir.c_str(), device->name);
    pbuf_t file;
    pbuf_init(&file);
    if (dir.empty() || pbuf_load_file(&file, path.c_str()) != 0) {
        vqxs_log(SYS_LOG_NOTICE, "  no calibrations file");
    } else {
        adam4017_calibration_parse(reinterpret_cast<const char *>(file.data), file.length, &cal);
        for (unsigned i = 0; i < VQXS_ADAM4017_CHANNELS; ++i)
            if (cal.calibrated[i])
                vqxs_log(SYS_LOG_NOTICE, "  cal input <%u> a <%f> b <%f>", i + 1, cal.a[i],
                         cal.b[i]);
    }
    pbuf_free(&file);
    std::memcpy(state->own, &cal, sizeof cal);
    *open_param = modbus_open_param(uint8_t(address));
    return 0;
}

int adamdev_read(vqxs_device_t *device, const vqxs_device_request_t *base,
                 const vqxs_instrument_state_t *state, uint8_t *answer) {
    adam4017_calibration_t cal;
    std::memcpy(&cal, state->own, sizeof cal);
    modbus_block_t enable, ranges, readings;
    int rc = vqxs_modbus_registers<modbus_read_holding_registers_request>(
        device, base, adamdev_enable_register, 1, &enable);
    if (rc != 0) return rc;
    sys_sleep(adamdev_pause_ms);
    rc = vqxs_modbus_registers<modbus_read_holding_registers_request>(
        device, base, adamdev_range_register, VQXS_ADAM4017_CHANNELS, &ranges);
    if (rc != 0) return rc;
    sys_sleep(adamdev_pause_ms);
    rc = vqxs_modbus_registers<modbus_read_input_registers_request>(
        device, base, 0, VQXS_ADAM4017_CHANNELS, &readings);
    if (rc != 0) return rc;
    vqxs_adam4017_data_t data{};
    for (unsigned i = 0; i < VQXS_ADAM4017_CHANNELS; ++i) {
        vqxs_adam4017_channel_t &c = data.channels[i];
        c.enabled = (enable.values[0] >> i) & 1u;
        c.range = uint8_t(ranges.values[i] & 0xFF);
        c.calibrated = cal.calibrated[i];
        if (!c.enabled) continue;
        c.raw = adam4017_reading(readings.values[i], c.range);
        c.value = c.calibrated ? float(cal.a[i] * c.raw + cal.b[i]) : c.raw;
    }
    std::memcpy(answer, &data, sizeof data);
    sys_sleep(adamdev_pause_ms);
    return 0;
}

} // namespace

void adam4017_calibration_reset(adam4017_calibration_t *cal) {
    for (unsigned i = 0; i < VQXS_ADAM4017_CHANNELS; ++i) {
        cal->a[i] = 1.0;
        cal->b[i] = 0.0;
        cal->calibrated[i] = 0;
    }
}

uint32_t adam4017_calibration_parse(const char *text, size_t size, adam4017_calibration_t *cal) {
    uint32_t accepted = 0;
    size_t at = 0;
    while (at < size) {
        const char *nl = static_cast<const char *>(std::memchr(text + at, '\n', size - at));
        const size_t end = nl != nullptr ? size_t(nl - text) : size;
        // The line as a C string: a NUL inside ends it early, as a C reader of the line would.
        const std::string line(text + at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '#') continue;
        const char *p = line.c_str();
        char *next = nullptr;
        // "%u": blanks, an optional sign, decimal digits.
        const unsigned long channel = std::strtoul(p, &next, 10);
        if (next == p) continue;
        p = next;
        const double a = numtext_strtod(p, &next);
        if (next == p) continue;
        p = next;
        const double b = numtext_strtod(p, &next);
        if (next == p) continue;
        if (channel < 1 || channel > VQXS_ADAM4017_CHANNELS) continue;
        // A line that would put no number into the published values is no calibration.
        if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(float(a)) ||
            !std::isfinite(float(b)))
            continue;
        // Kept as the single-precision numbers the line gives.
        cal->a[channel - 1] = double(float(a));
        cal->b[channel - 1] = double(float(b));
        cal->calibrated[channel - 1] = 1;
        ++accepted;
    }
    return accepted;
}

std::string adam4017_calibration_path(const char *dir, const char *device_name) {
    std::string name = device_name != nullptr ? device_name : "";
    vqxs_db_file_name_clean(name);
    return std::string(dir != nullptr ? dir : "") + "/" + name + ".cal";
}

float adam4017_reading(uint16_t reg, uint8_t range) {
    float e = (float(reg) - 32768.0f) / 32768.0f;
    switch (range) {
    case 7:
    case 13: return e * 20.0f;
    case 8: return e * 10.0f;
    case 9: return e * 5.0f;
    case 11: return e * 500.0f;
    case 12: return e * 150.0f;
    default: return e;
    }
}

const vqxs_instrument_class_t adam4017_instrument_class = {
    "ADAM4017",
    &modbus_driver,
    VQXS_ADAM4017_DATA_SIZE,
    VQXS_ADAM4017_DATA_SIZE,
    vqxs_adam4017_data_serialize,
    VQXS_INSTRUMENT_RECORD_VERSION,
    MODBUS_READ_INPUT_REGISTERS,
    VQXS_INSTRUMENT_Q(VQXS_QUERY_DESCRIPTOR) | VQXS_INSTRUMENT_Q(VQXS_QUERY_CONFIG) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_POLL) | VQXS_INSTRUMENT_Q(VQXS_QUERY_VARS),
    0,
    adamdev_vars,
    sizeof adamdev_vars / sizeof adamdev_vars[0],
    nullptr,
    adamdev_config,
    nullptr,
    0,
    1,
    nullptr,
    adamdev_read,
    8,
    8,
};

int adam4017_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_instrument_query(&adam4017_instrument_class, device, code, arg);
}
