// What the controllers' CO2 measurement pages share (the ZT620A set-up's "Pomiar CO2", the
// ZT622's "Pomiar CO2/O2", the ZT624's and ZT626's CO2 pages): the own calibration's
// coefficients with the run of "Procedura kalibracyjna" over them, and the ZT622/624/626 meter
// code against the page's two radio groups.
//
// Threads: user-interface thread (the calibration's reader runs there too); the meter code's
// translation is pure.
#pragma once

#include <QString>

#include <cstdint>

class QWidget;

// The own calibration of a CO2 page: the coefficients (a: ppm per volt, b: ppm at 0 V) and,
// for the calibration, the caption's name and the reader of the controller's raw input.
struct climate_co2_calibration {
    int m_cal_a = 0;
    int m_cal_b = 0;
    QString m_name;
    uint16_t (*m_reader)(void *argument) = nullptr;
    void *m_reader_argument = nullptr;

    // Runs the two-point calibration (CDialogZT620CO2Cal) over parent from the coefficients:
    // its OK writes the new ones here, its Cancel keeps them.
    void RunCO2Calibration(QWidget *parent);
};

// The ZT622/624/626 CO2 meter code and the page's two radio groups (the meter in the page's
// radio order, FUJI first and "inny 0-10V" last; calibration 0 default, 1 own). Codes 12 and
// above (and those below 1) show as "inny 0-10V" with its own calibration, written back as 0.
void zt62x_co2_meter_choice(int32_t code, int *meter, int *calibration);
uint8_t zt62x_co2_meter_code(int meter, int calibration);
