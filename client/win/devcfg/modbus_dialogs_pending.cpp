// Stand-ins of the register map's dialogs until their windows are in this folder: each one
// answers Cancel. Weak, so the windows' own definitions take their place; this file goes when
// they land.
#include "devcfg/modbus_dialogs.h"

__attribute__((weak)) bool DeviceModbusEditRegister(QWidget *, bool, CModbusUniversalMap &, long, modbus_universal_reg_t &)
{
    return false;
}

__attribute__((weak)) bool DeviceModbusEditSet(QWidget *, CModbusUniversalMap &, const std::vector<size_t> &)
{
    return false;
}

__attribute__((weak)) bool DeviceModbusScaleCalculator(QWidget *, double *, double *)
{
    return false;
}

__attribute__((weak)) bool DeviceModbusEditGroups(QWidget *, std::vector<modbus_universal_group_t> &)
{
    return false;
}

__attribute__((weak)) bool DeviceModbusWriteValue(QWidget *, const modbus_universal_reg_t &, const std::string &,
                                                  std::string *)
{
    return false;
}
