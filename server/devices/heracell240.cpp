// HERACELL240: a CO2 incubator read through its serial driver. One request reads the whole
// 176-byte reading (set and measured temperatures, CO2, O2 and water level, each with the
// byte that marks it out of range); no keys, no commands. The device's calibration data is
// marked in use with the device id as serial number.
#include "devices/instrument_class.h"
#include "heracell/hc240.h"
#include "records/instrument_records.h"

static_assert(sizeof(hc240_data_t) == VQXS_HERACELL240_DATA_SIZE, "the reading is the record");

namespace {

#define HC240DEV_T_INFO "s3.2|°C|888.88|6|8|ffffb1e0|0000d6d8|7fffffff|7fffffff|7"
#define HC240DEV_CO2_INFO "s2.2|%|888.88|13|4|0|00002710|7fffffff|7"
#define HC240DEV_O2_INFO "s2.2|%|888.88|14|4|0|00002710|7fffffff|7"

// Each value is invalid while its byte says the incubator's reading was out of range.
const vqxs_instrument_var_t hc240dev_vars[] = {
    {"T set", "Temperatura zadana", HC240DEV_T_INFO, 128, 4, VQXS_INSTRUMENT_BAD_IF_SET, 140,
     0x7FFFFFFFu},
    {"T", "Temperatura", HC240DEV_T_INFO, 132, 4, VQXS_INSTRUMENT_BAD_IF_SET, 141, 0x7FFFFFFFu},
    {"T ref", "Temperatura odniesienia", HC240DEV_T_INFO, 136, 4, VQXS_INSTRUMENT_BAD_IF_SET, 142,
     0x7FFFFFFFu},
    {"CO2", "Stężenie CO2", HC240DEV_CO2_INFO, 148, 4, VQXS_INSTRUMENT_BAD_IF_SET, 153,
     0x7FFFFFFFu},
    {"CO2 set", "Stężenie CO2 zadane", HC240DEV_CO2_INFO, 144, 4, VQXS_INSTRUMENT_BAD_IF_SET, 152,
     0x7FFFFFFFu},
    {"O2", "Stężenie O2", HC240DEV_O2_INFO, 160, 4, VQXS_INSTRUMENT_BAD_IF_SET, 165, 0x7FFFFFFFu},
    {"O2 set", "Stężenie O2 zadane", HC240DEV_O2_INFO, 156, 4, VQXS_INSTRUMENT_BAD_IF_SET, 164,
     0x7FFFFFFFu},
    {"Water level", "Poziom wody", "s3|%|888|5|4|0|00000064|7fffffff|7", 168, 4,
     VQXS_INSTRUMENT_BAD_IF_SET, 172, 0x7FFFFFFFu},
};

const vqxs_device_command_entry_t hc240dev_commands[] = {
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

} // namespace

const vqxs_instrument_class_t heracell240_instrument_class = {
    "HERACELL240",
    &dev_hc240_driver,
    VQXS_HERACELL240_DATA_SIZE,
    VQXS_HERACELL240_DATA_SIZE,
    vqxs_heracell240_data_serialize,
    VQXS_INSTRUMENT_RECORD_VERSION,
    HC240_READ,
    VQXS_INSTRUMENT_Q(VQXS_QUERY_DESCRIPTOR) | VQXS_INSTRUMENT_Q(VQXS_QUERY_CONFIG) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_STOP) | VQXS_INSTRUMENT_Q(VQXS_QUERY_COMMAND) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_POLL) | VQXS_INSTRUMENT_Q(VQXS_QUERY_VARS),
    114,
    hc240dev_vars,
    sizeof hc240dev_vars / sizeof hc240dev_vars[0],
    hc240dev_commands,
    nullptr,
    nullptr,
    1,
    0,
    nullptr,
    nullptr,
    0,
    0,
};

int heracell240_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_instrument_query(&heracell240_instrument_class, device, code, arg);
}
