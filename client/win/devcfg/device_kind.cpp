// The device-kind table and its look-up.
#include "devcfg/device_kind.h"

#include <cstring>

namespace {

const device_kind_t kDeviceKinds[] = {
    {"Vaisala WXT520", "WXT520", 0, 0},
    {"Campbell Scientific SR50A", "SR50A", 0, 0},
    {"Memmert", "MEMMERT", 0, 0},
    {"Falownik OPTIDRIVE ODE2", "ODE2", 0, 0},
    {"Wyświetlacz znakowy VELLEMAN MML16R", "MML16R", 0, 0},
    {"Aplisens PCC-50", "PCC50", 0, 0},
    {"ManoAir500", "MA500", 0, 0},
    {"Wind/Solar Hybrid WSH", "WSH", 0, 0},
    {"Kamera Planet ICA102", "PLANET_ICA102", 0, 0},
    {"MODBUS", "MODBUS_UNIVERSAL", 0, 0},
    {nullptr, nullptr, 0, 0},
};

} // namespace

const device_kind_t *DeviceKinds() { return kDeviceKinds; }

const device_kind_t *FindDeviceKind(const char *model)
{
    if (model == nullptr)
        return nullptr;
    for (const device_kind_t *row = kDeviceKinds; row->model != nullptr; ++row)
        if (std::strcmp(row->model, model) == 0)
            return row;
    return nullptr;
}
