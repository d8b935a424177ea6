// What the climate controllers' device-object tests share: the command ids of a device's table
// in their order (0 for a separator), and a current-data record published as the library
// device's with its model's version and a device state.
#pragma once

#include <cstdint>
#include <vector>

#include "device/device_generic.h"
#include "device/tests/device_test_support.h"

namespace climate_device_test {

inline std::vector<int> commands_of(const CDeviceGeneric &device)
{
    std::vector<int> out;
    for (const site_command_row_t *r = device.GetCommandTable();
         r->command != SITE_COMMAND_TABLE_END; ++r)
        out.push_back(r->command);
    return out;
}

template <class T> void publish(vqxc::device *device, const T &record, int32_t state = 0)
{
    device_test::record_at(device, record, device_test::model_version(device), state);
}

} // namespace climate_device_test
