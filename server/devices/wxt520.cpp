// WXT520: a weather transmitter read through its serial driver. Key "address" (the
// transmitter's address character, default '0'); one request reads the 48-byte reading whose
// valid bytes tell which of the eleven values came. Command 2 clears the precipitation sums.
// The device's calibration data is marked in use with the device id as serial number.
#include <cstdint>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/log.h"
#include "devices/instrument_class.h"
#include "instruments/wxt520.h"
#include "records/device_types.h"
#include "records/instrument_records.h"

static_assert(sizeof(wxt520_values_t) == VQXS_WXT520_DATA_SIZE, "the reading is the record");

namespace {

#define WXT520DEV_DURATION_INFO "u3|s|8888|36|4|00000000|00278d00|ffffffff|ffffffff|7"

// Values at their byte positions in the reading; each valid while its valid byte is set.
const vqxs_instrument_var_t wxt520dev_vars[] = {
    {"T", "Temperatura", "x3.1|°C|888.8|6|4|fc18|07d0|7fff|7fff|7", 0, 2,
     VQXS_INSTRUMENT_VALID_IF_SET, 34, 0x7FFFu},
    {"RH", "Wilgotność", "w3.1|%|888.8|5|4|0000|03e8|ffff|ffff|7", 2, 2,
     VQXS_INSTRUMENT_VALID_IF_SET, 35, 0xFFFFu},
    {"P", "Ciśnienie", "x4.1|hPa|8888.8|7|4|1770|2af8|7fff|7fff|7", 4, 2,
     VQXS_INSTRUMENT_VALID_IF_SET, 38, 0x7FFFu},
    {"V", "Prędkość", "w3.1|m/s|888.8|8|4|0000|03e8|ffff|ffff|7", 6, 2,
     VQXS_INSTRUMENT_VALID_IF_SET, 36, 0xFFFFu},
    {"DIR", "Kierunek", "w3|°|888|9|4|0000|0168|ffff|ffff|7", 8, 2, VQXS_INSTRUMENT_VALID_IF_SET,
     37, 0xFFFFu},
    {"R_ACC", "Deszcz - wysokość opadu",
     "u4.2|mm|8888.88|4|4|00000000|000186a0|ffffffff|ffffffff|7", 12, 4,
     VQXS_INSTRUMENT_VALID_IF_SET, 39, 0xFFFFFFFFu},
    {"R_DUR", "Deszcz - czas trwania opadu", WXT520DEV_DURATION_INFO, 16, 4,
     VQXS_INSTRUMENT_VALID_IF_SET, 40, 0xFFFFFFFFu},
    {"R_INT", "Deszcz - natężenie opadu", "w3.1|mm/h|888.8|37|4|0000|1388|ffff|ffff|7", 20, 2,
     VQXS_INSTRUMENT_VALID_IF_SET, 41, 0xFFFFu},
    {"H_ACC", "Grad - wysokość opadu",
     "u4.1|ud/cm2|8888.8|39|4|00000000|000f4240|ffffffff|ffffffff|7", 24, 4,
     VQXS_INSTRUMENT_VALID_IF_SET, 42, 0xFFFFFFFFu},
    {"H_DUR", "Grad - czas trwania opadu", WXT520DEV_DURATION_INFO, 28, 4,
     VQXS_INSTRUMENT_VALID_IF_SET, 43, 0xFFFFFFFFu},
    {"H_INT", "Grad - natężenie opadu", "w3.1|ud/cm2h|888.8|38|4|0000|2710|ffff|ffff|7", 32, 2,
     VQXS_INSTRUMENT_VALID_IF_SET, 44, 0xFFFFu},
};

// Command 2 is the driver's request 2, no input or output, with a user event.
const vqxs_device_command_entry_t wxt520dev_commands[] = {
    {WXT520_RESET_RAIN, VQXS_RIGHT_OPERATE, nullptr, nullptr, nullptr, "Kasowanie pomiarów", 0},
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The transmitter's address character is the driver's open parameter.
int wxt520dev_config(vqxs_device_t *device, vqxs_device_config_t *config,
                     vqxs_instrument_state_t *, const void **open_param) {
    int address = cfg_get_int_at(config->tree, config->section, "address", '0') & 0xFF;
    vqxs_log(SYS_LOG_NOTICE, "WXT520: address <0x%02x>", unsigned(address));
    (void)device;
    *open_param = reinterpret_cast<const void *>(uintptr_t(address));
    return 0;
}

} // namespace

const vqxs_instrument_class_t wxt520_instrument_class = {
    "WXT520",
    &dev_wxt520_driver,
    VQXS_WXT520_DATA_SIZE,
    VQXS_WXT520_DATA_SIZE,
    vqxs_wxt520_data_serialize,
    VQXS_INSTRUMENT_RECORD_VERSION,
    WXT520_POLL,
    VQXS_INSTRUMENT_Q(VQXS_QUERY_DESCRIPTOR) | VQXS_INSTRUMENT_Q(VQXS_QUERY_CONFIG) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_STOP) | VQXS_INSTRUMENT_Q(VQXS_QUERY_COMMAND) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_POLL) | VQXS_INSTRUMENT_Q(VQXS_QUERY_VARS),
    vqx_device_type_of("WXT520"), // its calibration mark
    wxt520dev_vars,
    sizeof wxt520dev_vars / sizeof wxt520dev_vars[0],
    wxt520dev_commands,
    wxt520dev_config,
    nullptr,
    1,
    0,
    nullptr,
    nullptr,
    0,
    0,
};

int wxt520_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_instrument_query(&wxt520_instrument_class, device, code, arg);
}
