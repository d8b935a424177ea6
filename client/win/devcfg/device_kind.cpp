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
    // The kinds the device sheet's connection pages name, with their flags (1 others connect
    // through it, 2 a service variant, 4 calibration offered, 8 shares its connection point)
    // and connection masks.
    {"TOVRAN ZT-420", "ZT420", 0x1, 69},
    {"TOVRAN ZT-424", "ZT424", 0x1 | 0x4 | 0x8, 335},
    {"TOVRAN ZT-405", "VIV2UDO", 0x1, 199},
    {"TOVRAN K480", "K480", 0, 67},
    {"ICPCON I7188E", "I7188E", 0x1, 71},
    {"Konwerter Ethernet/serial", "DOV2IDI", 0x1, 36},
    {"Modem GSM", "GSM", 0, 65},
    {"TOVRAN ZT-652", "ZT652", 0x4, 579},
    {"TOVRAN ZT-512", "ZT512", 0x4 | 0x8, 275},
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
