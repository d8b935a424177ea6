// ZT691: the maker's transmitter with a 0-10 V interface that also answers Modbus RTU, a row of
// the small instruments' skeleton. Keys "modbus_address" (1) and "connection_mode" (1: Modbus,
// the only mode that reads anything). Each poll reads its model code and registers (driver
// request 1) into the 8-byte record (records/zt691_record.h); "P" (tenths of hPa) is published
// while the device communicates and logged.
#include <cstdint>

#include "common/cfg.h"
#include "devices/instrument_class.h"
#include "records/zt691_record.h"

namespace {

constexpr int zt691dev_modbus_mode = 1;

const vqxs_instrument_var_t zt691dev_vars[] = {
    {"P", "Ciśnienie", "x4.1|hPa|8888.8|7|4|0|FFFE|ffff|ffff|7", 6, 2, VQXS_INSTRUMENT_ALWAYS, 0,
     0xFFFFu},
};

int zt691dev_config(vqxs_device_t *, vqxs_device_config_t *config, vqxs_instrument_state_t *,
                    const void **open_param) {
    const int unit = cfg_get_int_at(config->tree, config->section, "modbus_address", 1);
    const int mode =
        cfg_get_int_at(config->tree, config->section, "connection_mode", zt691dev_modbus_mode);
    *open_param = reinterpret_cast<const void *>(
        uintptr_t((uint32_t(mode) & 0xFFFFFFu) << 8 | (uint32_t(unit) & 0xFFu)));
    return 0;
}

} // namespace

static_assert(zt691_read_request::out::size == VQXC_ZT691_RECORD_SIZE,
              "the poll answers into the record of the driver's read");

const vqxs_instrument_class_t zt691_instrument_class = {
    "ZT691",
    &dev_zt691_driver,
    VQXC_ZT691_RECORD_SIZE,
    VQXC_ZT691_RECORD_SIZE,
    vqxc_zt691_data_serialize,
    VQXC_ZT691_RECORD_VERSION,
    zt691_read_request::code,
    VQXS_INSTRUMENT_Q(VQXS_QUERY_DESCRIPTOR) | VQXS_INSTRUMENT_Q(VQXS_QUERY_CONFIG) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_STOP) | VQXS_INSTRUMENT_Q(VQXS_QUERY_POLL) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_VARS),
    0,
    zt691dev_vars,
    sizeof zt691dev_vars / sizeof zt691dev_vars[0],
    nullptr,
    zt691dev_config,
    nullptr,
    1,
    0,
    nullptr,
    nullptr,
    0,
    0,
};

int zt691_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_instrument_query(&zt691_instrument_class, device, code, arg);
}
