/*
 * Turns a controller's mode, output level or measurement into the text and colours of one value
 * cell. The output filler asks Zt620OutputColour for its colour, a plain function that can be used
 * without a cell; the measurement filler leaves the alarm look to SetAlarm, valid value or not.
 */
#include "climate/zt620a_display.h"

#include "common/units.h"

uint32_t Zt620OutputColour(bool automatic, uint32_t alarms, std::initializer_list<int> warning_bits,
                           std::initializer_list<int> fault_bits)
{
    if (!automatic)
        return kValueCellYellow;
    // The range test must precede the shift: shifting 32 bits by a negative count or by 32 is
    // undefined. A bit number outside 0 to 31 counts as not set.
    const auto any = [alarms](std::initializer_list<int> bits) {
        for (int b : bits)
            if (b >= 0 && b < 32 && (alarms >> b & 1u) != 0)
                return true;
        return false;
    };
    // Faults come first, so red wins when a warning bit is set too.
    if (any(fault_bits))
        return kZt620OutputFault;
    if (any(warning_bits))
        return kZt620OutputWarning;
    return kValueCellYellow;
}

CDeviceZT620ADisplay::CDeviceZT620ADisplay(QWidget *parent) : CStaticTextDisplay(parent) {}

void CDeviceZT620ADisplay::SetMode(bool automatic)
{
    SetText(automatic ? QStringLiteral("A") : QStringLiteral("R"));
    SetColors(automatic ? kZt620ModeAuto : kZt620ModeManual, kValueCellBlack);
}

void CDeviceZT620ADisplay::SetOutput(uint8_t level, bool automatic, uint32_t alarms,
                                     std::initializer_list<int> warning_bits,
                                     std::initializer_list<int> fault_bits)
{
    FormatText("%u ", unsigned(level));
    SetColors(Zt620OutputColour(automatic, alarms, warning_bits, fault_bits), kValueCellBlack);
}

void CDeviceZT620ADisplay::SetMeasurement(int16_t value, bool valid, zt620_measure_kind kind,
                                          bool alarm)
{
    if (valid) {
        if (kind == ZT620_MEASURE_TEMPERATURE)
            SetValue(value, 1, 0, unit_celsius, false);
        else
            SetValue(value, 1, 2, unit_percent, false);
    } else {
        SetText(QStringLiteral("---- "));
    }
    SetAlarm(alarm);
}
