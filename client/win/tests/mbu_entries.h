// The register entries of a MODBUS universal device as the tests look them up.
#pragma once

#include <cstring>

#include "common/list.h"
#include "device/modbus_universal_device.h"

// The device's entry named `name`; null when it has none.
inline const mbu_entry_t *mbu_test_entry(CDeviceModbusUniversal &d, const char *name)
{
    list_node_t *it = list_first(&d.m_entries);
    while (it != nullptr) {
        const auto *e = static_cast<const mbu_entry_t *>(list_next(&d.m_entries, &it));
        if (std::strcmp(e->name, name) == 0)
            return e;
    }
    return nullptr;
}
