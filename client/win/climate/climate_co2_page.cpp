// What the controllers' CO2 measurement pages share (climate_co2_page.h).
#include "climate/climate_co2_page.h"

#include "climate/zt620_dialogs.h"
#include "ui/message_box.h"

void climate_co2_calibration::RunCO2Calibration(QWidget *parent)
{
    CDialogZT620CO2Cal calibration(parent);
    calibration.m_name = m_name;
    calibration.m_a = m_cal_a;
    calibration.m_b = m_cal_b;
    calibration.m_reader = m_reader;
    calibration.m_reader_argument = m_reader_argument;
    // The dialog works on copies of the coefficients, so any result but OK returns before the
    // page's own values are touched.
    if (calibration.DoModal() != vqxw::IDOK)
        return;
    m_cal_a = calibration.m_a;
    m_cal_b = calibration.m_b;
}

// Codes 2 to 9 are pairs, the even code for the default calibration and the odd one for the own.
// Code 5 gives meter 1 + 3 / 2 = 2 and calibration 1; zt62x_co2_meter_code turns that back into 2
// + 2 * 1 + 1 = 5.
void zt62x_co2_meter_choice(int32_t code, int *meter, int *calibration)
{
    // Index in the page's radio order: FUJI, TELAIRE, EE80, IGM0171, ZT-820 0-10 V, ZT-820
    // K480 #1, ZT-820 K480 #2, other 0-10 V.
    if (code == 1) {
        *meter = 0;
        *calibration = 0;
    } else if (code >= 2 && code <= 9) {
        *meter = 1 + (code - 2) / 2;
        *calibration = (code - 2) % 2;
    } else if (code == 10 || code == 11) {
        *meter = 5 + (code - 10);
        *calibration = 0;
    } else {
        *meter = 7;
        *calibration = 1;
    }
}

uint8_t zt62x_co2_meter_code(int meter, int calibration)
{
    // Only 1 counts as own, so -1 from an unchecked group means default. Meters 0, 5 and 6 have
    // one code each and ignore it.
    const int own = calibration == 1 ? 1 : 0;
    switch (meter) {
    case 0:
        return 1;
    case 1:
    case 2:
    case 3:
    case 4:
        return uint8_t(2 + 2 * (meter - 1) + own);
    case 5:
        return 10;
    case 6:
        return 11;
    default:
        return 0;
    }
}
