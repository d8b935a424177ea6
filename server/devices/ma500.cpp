// MA500: a differential-pressure and air-velocity meter streaming its readings. Publishes
// "P", "Flow" and "Baro" (kind 1, no slots); neither logs nor stamps a communication time.
// Client commands go through the command execution with an empty table.
#include "devices/meter_class.h"
#include "instruments/streams.h"

namespace {

int32_t ma500_pressure(const void *r) {
    return static_cast<const ma500_values_t *>(r)->pressure;
}
int32_t ma500_velocity(const void *r) {
    return static_cast<const ma500_values_t *>(r)->velocity;
}
int32_t ma500_barometer(const void *r) {
    return static_cast<const ma500_values_t *>(r)->barometer;
}

const meter_var_t ma500_vars[] = {
    {"P", "Ciśnienie", "s4.2|Pa|8888.88|17|4|fffcf2c0|fff30d40|7fffffff|7fffffff|7", 1, -1,
     ma500_pressure},
    {"Flow", "Przepływ", "s2.1|m/s|8888.88|0|4|fffffc18|fffff3e8|7fffffff|7fffffff|7", 1, -1,
     ma500_velocity},
    {"Baro", "Ciśnienie statyczne", "s1.2|bar|8888.88|0|4|fffcf2c0|fff30d40|7fffffff|7fffffff|7", 1,
     -1, ma500_barometer},
};

const vqxs_device_command_entry_t ma500_commands[] = {
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

const meter_class_t ma500_class = {
    "MA500",
    &dev_ma500_driver,
    sizeof(ma500_values_t),
    sizeof(ma500_data_t),
    vqxs_ma500_data_serialize,
    0,
    0,
    1000,
    1,
    sizeof(ma500_values_t),
    false,
    nullptr,
    ma500_vars,
    3,
    nullptr,
    ma500_commands,
};

} // namespace

int ma500_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return meter_class_query(&ma500_class, device, code, arg);
}
