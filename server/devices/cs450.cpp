// CS450: a submersible pressure transducer read through its serial driver every 10 seconds,
// whatever the device's poll period says. Key "zero" (mm, signed) goes with every reading: the
// driver subtracts it from the depth. The variables (immersion and relative depth,
// temperature, pressure) are published only while the device communicates; the calibration
// data in use is the sensor's, by its serial number (the device id when the answer has none).
#include <cstring>

#include "common/cfg.h"
#include "devices/instrument_class.h"
#include "instruments/streams.h"
#include "records/device_types.h"
#include "records/instrument_records.h"

static_assert(sizeof(cs450_values_t) == VQXS_CS450_DATA_SIZE, "the reading is the record");

namespace {

constexpr uint32_t cs450dev_read = 1; // the driver's one request
constexpr uint32_t cs450dev_interval_ms = 10 * 1000;
constexpr uint16_t cs450dev_depth_valid = 16; // depth and pressure
constexpr uint16_t cs450dev_temperature_valid = 12;

#define CS450DEV_DEPTH_INFO "s5|mm|88888|33|4|ffff9e58|000061A8|7fffffff|7fffffff|7"

const vqxs_instrument_var_t cs450dev_vars[] = {
    {"D2", "Głębokość zanurzenia", CS450DEV_DEPTH_INFO, 0, 4, VQXS_INSTRUMENT_VALID_IF_SET,
     cs450dev_depth_valid, 0x7FFFFFFFu},
    {"D", "Głębokość względna", CS450DEV_DEPTH_INFO, 4, 4, VQXS_INSTRUMENT_VALID_IF_SET,
     cs450dev_depth_valid, 0x7FFFFFFFu},
    {"T", "Temperatura", "s3.1|°C|888.8|6|4|fffff830|0000157c|7fffffff|7fffffff|7", 8, 4,
     VQXS_INSTRUMENT_VALID_IF_SET, cs450dev_temperature_valid, 0x7FFFFFFFu},
    {"P", "Ciśnienie", "x4.1|hPa|8888.8|7|4|B1E0|4E20|7fff|7fff|7", 14, 2,
     VQXS_INSTRUMENT_VALID_IF_SET, cs450dev_depth_valid, 0x7FFFu},
};

int cs450dev_config(vqxs_device_t *, vqxs_device_config_t *config, vqxs_instrument_state_t *state,
                    const void **) {
    int32_t zero = cfg_get_int_at(config->tree, config->section, "zero", 0);
    std::memcpy(state->param, &zero, sizeof zero);
    state->param_size = sizeof zero;
    state->interval_ms = cs450dev_interval_ms;
    return 0;
}

uint32_t cs450dev_serial(const vqxs_device_t *device, const uint8_t *data) {
    cs450_values_t values;
    std::memcpy(&values, data, sizeof values);
    return values.serial_valid != 0 ? values.serial : device->id;
}

} // namespace

const vqxs_instrument_class_t cs450_instrument_class = {
    "CS450",
    &dev_cs450_driver,
    VQXS_CS450_DATA_SIZE,
    VQXS_CS450_DATA_SIZE,
    vqxs_cs450_data_serialize,
    VQXS_INSTRUMENT_RECORD_VERSION,
    cs450dev_read,
    VQXS_INSTRUMENT_Q(VQXS_QUERY_DESCRIPTOR) | VQXS_INSTRUMENT_Q(VQXS_QUERY_CONFIG) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_STOP) | VQXS_INSTRUMENT_Q(VQXS_QUERY_POLL) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_VARS),
    vqx_device_type_of("CS450"), // its calibration mark
    cs450dev_vars,
    sizeof cs450dev_vars / sizeof cs450dev_vars[0],
    nullptr,
    cs450dev_config,
    nullptr,
    1,
    0,
    cs450dev_serial,
    nullptr,
    0,
    0,
};

int cs450_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_instrument_query(&cs450_instrument_class, device, code, arg);
}
