// CO2A: a CO2 meter whose signal the CO2A driver converts by the configured meter type
// ("meter_type": the type's name, handed to the driver). Publishes and logs "CO2" in ppm.
#include <string>

#include "base/config.h"
#include "common/cfg.h"
#include "common/log.h"
#include "devices/device_services.h"
#include "devices/meter_class.h"
#include "instruments/simple.h"

namespace {

int32_t co2a_value(const void *record) {
    return static_cast<const co2a_values_t *>(record)->value;
}

const meter_var_t co2a_var = {"CO2", nullptr, "w5|ppm|88888|13|4|0000|2710|FFFF|FFFF|7",
                                   0,     0,       co2a_value};

int co2a_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    const char *type = cfg_get_value_at(config->tree, config->section, "meter_type");
    std::string meter = type != nullptr ? type : "";
    vqxs_log(SYS_LOG_INFO, "  type %s", meter.c_str());
    return vqxs_device_open(device, meter.c_str());
}

const meter_class_t co2a_class = {
    "CO2A",
    &dev_co2a_driver,
    sizeof(co2a_values_t),
    sizeof(co2a_data_t),
    vqxs_co2a_data_serialize,
    0,
    1,
    1000,
    INSTRUMENT_READ,
    sizeof(co2a_values_t),
    true,
    &co2a_var,
    &co2a_var,
    1,
    co2a_config,
    nullptr,
};

static_assert(sizeof(co2a_values_t) == sizeof(co2a_data_t),
              "the driver's result is the current-data record");

} // namespace

int co2a_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return meter_class_query(&co2a_class, device, code, arg);
}
