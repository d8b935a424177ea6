// FLOW: a flow meter with a totaliser whose readings its driver takes off the line. Key
// "meter_type" (the meter's type text, handed to the driver). Each poll reads the flow
// (0.001 l/min) and the total (0.001 l); both are published as "FLOW" and "TOTAL" in the
// device's variable slots 0 and 1, with the device's state as their validity, and logged as
// data series of the same names.
#include <string>

#include "common/cfg.h"
#include "common/log.h"
#include "devices/instrument_class.h"
#include "instruments/simple.h"
#include "records/instrument_records.h"

static_assert(sizeof(flow_values_t) == VQXS_FLOW_DATA_SIZE, "the reading is the record");

namespace {

const vqxs_instrument_var_t flowmeter_vars[] = {
    {"FLOW", "", "u6.3|l/min|888888.888|56|4|00000000|3B9ACA00|FFFFFFFF|FFFFFFFF|3", 4, 4,
     VQXS_INSTRUMENT_ALWAYS, 0, 0xFFFFFFFFu},
    {"TOTAL", "", "u6.3|l|888888.888|56|4|00000000|3B9ACA00|FFFFFFFF|FFFFFFFF|3", 8, 4,
     VQXS_INSTRUMENT_ALWAYS, 0, 0xFFFFFFFFu},
};

} // namespace

const vqxs_instrument_class_t flow_instrument_class = {
    "FLOW",
    &dev_flow_driver,
    VQXS_FLOW_DATA_SIZE,
    VQXS_FLOW_DATA_SIZE,
    vqxs_flow_data_serialize,
    VQXS_INSTRUMENT_RECORD_VERSION,
    INSTRUMENT_READ,
    VQXS_INSTRUMENT_Q(VQXS_QUERY_DESCRIPTOR) | VQXS_INSTRUMENT_Q(VQXS_QUERY_CONFIG) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_STOP) | VQXS_INSTRUMENT_Q(VQXS_QUERY_POLL) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_VARS),
    0,
    flowmeter_vars,
    sizeof flowmeter_vars / sizeof flowmeter_vars[0],
    nullptr,
    nullptr,
    nullptr,
    0,
    1,
    nullptr,
    nullptr,
    0,
    2,
};

int flow_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    if (code != VQXS_QUERY_CONFIG)
        return vqxs_instrument_query(&flow_instrument_class, device, code, arg);
    // The driver is opened with the meter's type text.
    auto *config = static_cast<vqxs_device_config_t *>(arg);
    const char *type = cfg_get_value_at(config->tree, config->section, "meter_type");
    const std::string meter = type != nullptr ? type : "";
    vqxs_log(SYS_LOG_NOTICE, "  type %s", meter.c_str());
    return vqxs_instrument_config(&flow_instrument_class, device, config, meter.c_str());
}
