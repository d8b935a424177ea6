// Units, wind and psychrometric functions.
//
// Unit codes and their names (UTF-8), conversion of a value between units of one quantity
// (temperatures through degrees Celsius, pressures through kPa) with the matching change of
// the number of decimals shown, the compass name of a wind direction, saturation vapour
// pressure (table and formula), dew point, relative humidity from a psychrometer, mixing ratio,
// enthalpy and wind chill. All functions are pure; the tables are constants. No locks.
#pragma once

#include <cstdint>

enum unit_code_t : uint32_t {
    unit_none = 0,
    unit_celsius = 1,
    unit_kelvin = 2,
    unit_fahrenheit = 3,
    unit_percent = 4,
    unit_pa = 5,
    unit_hpa = 6,
    unit_kpa = 7,
    unit_mpa = 8,
    unit_bar = 9,
    unit_mm_h2o = 10,
    unit_mm_hg = 11,
    unit_micron = 12,
    unit_atm = 13,
    unit_at = 14,
    unit_psi = 15,
    unit_psf = 16,
    unit_m = 17,
    unit_mm = 18,
    unit_cm = 19,
    unit_klx = 20,
    unit_w_m2 = 21,
    unit_umol_sm2 = 22,
    unit_w_m2_hundredths = 23,
    unit_m_s = 24,
    unit_ohm = 25,
    unit_degree = 26,
    unit_second = 27,
    unit_mm_h = 28,
    unit_ud_cm2 = 29,
    unit_ud_cm2h = 30,
    unit_volt = 31,
    unit_hz = 32,
    unit_lx = 33,
    unit_km_h = 34,
};

// Converts value from one unit to another, adjusting the decimals to show (which may become
// negative). Equal units, or either unit 0, leave the value as it is. Returns false, with
// *out_value untouched, for a pair of units without a conversion (°C to Pa, % to anything).
// Either output may be NULL.
bool unit_convert(double value, uint32_t from, uint32_t to, int8_t decimals, double *out_value,
                  int8_t *out_decimals);

// The unit's name, "" for an unknown code; with_degree selects "°C"/"C" and "°F"/"F".
const char *unit_name(uint32_t code, bool with_degree);

// "N", "NNE", ... "NNW": the 16 compass sectors of 22.5° centred on the named direction.
const char *wind_direction_name(unsigned degrees);

// Saturation vapour pressure in Pa from the table (over ice below 0 °C), interpolated between
// whole degrees; t in tenths of °C, limited to -40.0 to 82.0 °C.
double humidity_saturation_table(int t_tenths);
// Dew point in tenths of °C of a vapour pressure in Pa, from the same table (-400 to 820).
int humidity_dew_point(double pressure_pa);
// Saturation vapour pressure over water in Pa (ITS-90 formula), t in °C.
double humidity_saturation_pressure(double t);
// Relative humidity in % (at most 100) from dry-bulb and wet-bulb temperatures in °C.
double humidity_relative_psychrometric(double dry, double wet);
// From a temperature (tenths of °C) and relative humidity (tenths of %): dew point (tenths of
// °C), mixing ratio (g/kg) and enthalpy (kJ/kg). Outputs may be NULL.
void humidity_derived_values(int t_tenths, int rh_tenths, int *dew_point, double *mixing_ratio,
                             double *enthalpy);

// Wind chill in tenths of °C from a temperature in tenths of °C and a wind speed in tenths of
// m/s, rounded half away from zero; a result beyond an int gives INT_MAX or INT_MIN.
int wind_chill(int t_tenths, unsigned speed_tenths);
