// CDeviceZT620ADisplay: the value cell of the climate controllers' views and overviews, a
// CStaticTextDisplay with three fillers: an output's automatic/manual mode ("A" green, "R" red,
// on black), an output's level coloured by its mode and alarm bits, and a measurement in tenths
// (temperature or humidity) in the user's unit without a unit name, or "---- " when not valid.
//
// Threads: user-interface thread.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "controls/value_cell.h"

// The level colours of an output (0x00BBGGRR).
constexpr uint32_t kZt620OutputFault = 0x0000FF;   // red
constexpr uint32_t kZt620OutputWarning = 0xFFC864; // light blue RGB(100,200,255)
constexpr uint32_t kZt620ModeAuto = 0x00FF00;      // green
constexpr uint32_t kZt620ModeManual = 0x0000FF;    // red

// The quantities SetMeasurement shows.
enum zt620_measure_kind { ZT620_MEASURE_TEMPERATURE, ZT620_MEASURE_HUMIDITY };

// The text colour of an output's level: yellow when manual; red with a fault bit set; light
// blue with a warning bit set; yellow otherwise. Bits are numbers of bits of alarms.
uint32_t Zt620OutputColour(bool automatic, uint32_t alarms, std::initializer_list<int> warning_bits,
                           std::initializer_list<int> fault_bits);

class CDeviceZT620ADisplay : public CStaticTextDisplay {
    Q_OBJECT
public:
    explicit CDeviceZT620ADisplay(QWidget *parent = nullptr);

    void SetMode(bool automatic);
    void SetOutput(uint8_t level, bool automatic, uint32_t alarms,
                   std::initializer_list<int> warning_bits, std::initializer_list<int> fault_bits);
    // value in tenths of °C (converted to the user's temperature unit) or of %RH.
    void SetMeasurement(int16_t value, bool valid, zt620_measure_kind kind, bool alarm);
};
