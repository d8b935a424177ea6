// PCC50: a pressure meter; publishes and logs "P" in 0.01 kPa.
#include "devices/meter_class.h"
#include "instruments/simple.h"

namespace {

// The record arrives untyped, so it must be a pcc50_values_t, the type whose size pcc50_class
// gives. The pressure passes unscaled: 10132 stands for 101.32 kPa.
int32_t pcc50_value(const void *record) {
    return static_cast<const pcc50_values_t *>(record)->pressure;
}

const meter_var_t pcc50_var = {"P", nullptr, "x3.2|kPa|888.88|18|4|||||0", 0, 0, pcc50_value};

// The initialiser is positional, so its order must follow meter_class_t.
const meter_class_t pcc50_class = {
    "PCC50",
    &dev_pcc50_driver,
    sizeof(pcc50_values_t),
    sizeof(pcc50_data_t),
    vqxs_pcc50_data_serialize,
    0,
    1,
    1000,
    INSTRUMENT_READ,
    sizeof(pcc50_values_t),
    true,
    &pcc50_var,
    &pcc50_var,
    1,
    nullptr,
    nullptr,
};

} // namespace

int pcc50_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return meter_class_query(&pcc50_class, device, code, arg);
}
