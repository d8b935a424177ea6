// WSH: a wind-solar hybrid charge controller read through its serial driver every 10 seconds.
// Keys "power_level" (W, default 2000) and "voltage_level" (V, default 12) go with every
// request: the controller's readings are scaled by them. Every value is invalid while the
// reading's valid byte is 0.
#include <cstring>

#include "common/cfg.h"
#include "devices/instrument_class.h"
#include "instruments/simple.h"
#include "records/instrument_records.h"

static_assert(sizeof(wsh_values_t) == VQXS_WSH_DATA_SIZE, "the reading is the record");
static_assert(sizeof(wsh_request_t) <= VQXS_INSTRUMENT_PARAM_MAX, "the levels fit");

namespace {

constexpr uint32_t wshdev_interval_ms = 10 * 1000;
constexpr uint16_t wshdev_valid = 38;

#define WSHDEV_VOLTAGE_INFO "u3.2|V|88888|24|4|00000000|000186a0|ffffffff|7"
#define WSHDEV_POWER_INFO "u3.2|W|88888|54|4|00000000|00030d40|ffffffff|7"
#define WSHDEV_CURRENT_INFO "u3.1|A|88888|55|4|0000|2710|ffff|7"

const vqxs_instrument_var_t wshdev_vars[] = {
    {"Battery voltage", "Napięcie akumulatora", WSHDEV_VOLTAGE_INFO, 12, 4,
     VQXS_INSTRUMENT_VALID_IF_SET, wshdev_valid, 0xFFFFFFFFu},
    {"Wind voltage", "Napięcie z turbiny wiatrowej", WSHDEV_VOLTAGE_INFO, 16, 4,
     VQXS_INSTRUMENT_VALID_IF_SET, wshdev_valid, 0xFFFFFFFFu},
    {"PV voltage", "Napięcie z zestawu PV", WSHDEV_VOLTAGE_INFO, 20, 4,
     VQXS_INSTRUMENT_VALID_IF_SET, wshdev_valid, 0xFFFFFFFFu},
    {"Wind power", "Moc turbiny wiatrowej", WSHDEV_POWER_INFO, 24, 4, VQXS_INSTRUMENT_VALID_IF_SET,
     wshdev_valid, 0xFFFFFFFFu},
    {"PV power", "Moc zestawu PV", WSHDEV_POWER_INFO, 28, 4, VQXS_INSTRUMENT_VALID_IF_SET,
     wshdev_valid, 0xFFFFFFFFu},
    // The currents are 16-bit values: their invalid marker is the info string's 0xFFFF.
    {"Wind current", "Prąd z turbiny wiatrowej", WSHDEV_CURRENT_INFO, 32, 2,
     VQXS_INSTRUMENT_VALID_IF_SET, wshdev_valid, 0xFFFFu},
    {"PV current", "Prąd z zestawu PV", WSHDEV_CURRENT_INFO, 34, 2, VQXS_INSTRUMENT_VALID_IF_SET,
     wshdev_valid, 0xFFFFu},
};

int wshdev_config(vqxs_device_t *, vqxs_device_config_t *config, vqxs_instrument_state_t *state,
                  const void **) {
    wsh_request_t levels{};
    levels.power_level = uint32_t(cfg_get_int_at(config->tree, config->section, "power_level", 2000));
    levels.voltage_level = uint32_t(cfg_get_int_at(config->tree, config->section, "voltage_level", 12));
    std::memcpy(state->param, &levels, sizeof levels);
    state->param_size = sizeof levels;
    state->interval_ms = wshdev_interval_ms;
    return 0;
}

} // namespace

const vqxs_instrument_class_t wsh_instrument_class = {
    "WSH",
    &dev_wsh_driver,
    VQXS_WSH_DATA_SIZE,
    VQXS_WSH_DATA_SIZE,
    vqxs_wsh_data_serialize,
    VQXS_INSTRUMENT_RECORD_VERSION,
    INSTRUMENT_READ,
    VQXS_INSTRUMENT_Q(VQXS_QUERY_DESCRIPTOR) | VQXS_INSTRUMENT_Q(VQXS_QUERY_CONFIG) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_STOP) | VQXS_INSTRUMENT_Q(VQXS_QUERY_POLL) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_VARS),
    0,
    wshdev_vars,
    sizeof wshdev_vars / sizeof wshdev_vars[0],
    nullptr,
    wshdev_config,
    nullptr,
    1,
    0,
    nullptr,
    nullptr,
    0,
    0,
};

int wsh_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_instrument_query(&wsh_instrument_class, device, code, arg);
}
