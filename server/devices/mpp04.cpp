// MPP04: a flow meter read over Modbus. Key "address" (the unit address, default 0). Each poll
// reads input registers 0-13 (seven floats, each from two registers with the second as the high
// word), input register 1000 and holding registers 1001-1002, 50 ms apart. The first float is
// the flow "Q" (m3/h), published with the device's state as its validity and logged as the data
// series "Q"; the rest of the record only goes to the clients.
#include <cstring>

#include "base/status.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "devices/instrument_class.h"
#include "devices/modbus_registers.h"
#include "modbus/modbus.h"
#include "records/instrument_records.h"

namespace {

constexpr uint32_t mpp04dev_pause_ms = 50; // between the meter's requests

const vqxs_instrument_var_t mpp04dev_vars[] = {
    {"Q", "", "f6|m3/h|888888|0|4|||||0", 0, 4, VQXS_INSTRUMENT_ALWAYS, 0, 0},
};

int mpp04dev_config(vqxs_device_t *, vqxs_device_config_t *config, vqxs_instrument_state_t *,
                    const void **open_param) {
    int address = cfg_get_int_at(config->tree, config->section, "address", 0) & 0xFF;
    vqxs_log(SYS_LOG_NOTICE, "  address <0x%02x>", unsigned(address));
    *open_param = modbus_open_param(uint8_t(address));
    return 0;
}

int mpp04dev_read(vqxs_device_t *device, const vqxs_device_request_t *base,
                  const vqxs_instrument_state_t *, uint8_t *answer) {
    modbus_block_t floats, input, holding;
    int rc = vqxs_modbus_registers<modbus_read_input_registers_request>(
        device, base, 0, 2 * VQXS_MPP04_FLOATS, &floats);
    if (rc != 0) return rc;
    sys_sleep(mpp04dev_pause_ms);
    rc = vqxs_modbus_registers<modbus_read_input_registers_request>(device, base, 1000, 1, &input);
    if (rc != 0) return rc;
    sys_sleep(mpp04dev_pause_ms);
    rc = vqxs_modbus_registers<modbus_read_holding_registers_request>(device, base, 1001, 2,
                                                                      &holding);
    if (rc != 0) return rc;
    vqxs_mpp04_data_t data{};
    for (unsigned i = 0; i < VQXS_MPP04_FLOATS; ++i) {
        const uint32_t bits = uint32_t(floats.values[2 * i + 1]) << 16 | floats.values[2 * i];
        std::memcpy(&data.values[i], &bits, sizeof bits);
    }
    data.input_1000 = input.values[0];
    data.holding[0] = holding.values[0];
    data.holding[1] = holding.values[1];
    std::memcpy(answer, &data, sizeof data);
    sys_sleep(mpp04dev_pause_ms);
    return 0;
}

} // namespace

const vqxs_instrument_class_t mpp04_instrument_class = {
    "MPP04",
    &modbus_driver,
    VQXS_MPP04_DATA_SIZE,
    VQXS_MPP04_DATA_SIZE,
    vqxs_mpp04_data_serialize,
    VQXS_INSTRUMENT_RECORD_VERSION,
    MODBUS_READ_INPUT_REGISTERS,
    VQXS_INSTRUMENT_Q(VQXS_QUERY_DESCRIPTOR) | VQXS_INSTRUMENT_Q(VQXS_QUERY_CONFIG) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_STOP) | VQXS_INSTRUMENT_Q(VQXS_QUERY_POLL) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_VARS),
    0,
    mpp04dev_vars,
    sizeof mpp04dev_vars / sizeof mpp04dev_vars[0],
    nullptr,
    mpp04dev_config,
    nullptr,
    0,
    1,
    nullptr,
    mpp04dev_read,
    0,
    1,
};

int mpp04_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_instrument_query(&mpp04_instrument_class, device, code, arg);
}
