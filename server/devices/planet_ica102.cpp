// PLANET_ICA102: a network camera whose status record the driver reads every 5 s by default;
// no logging, no variables.
#include "devices/meter_class.h"
#include "instruments/planet_ica102.h"

namespace {

const meter_class_t planet_class = {
    "PLANET_ICA102",
    &dev_planet_ica102_driver,
    sizeof(planet_ica102_status_t),
    sizeof(planet_ica102_status_t),
    vqxs_planet_ica102_data_serialize,
    0,
    0,
    5000,
    1,
    sizeof(planet_ica102_status_t),
    true,
    nullptr,
    nullptr,
    0,
    nullptr,
    nullptr,
};

} // namespace

int planet_ica102_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return meter_class_query(&planet_class, device, code, arg);
}
