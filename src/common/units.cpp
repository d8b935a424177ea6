/*
 * Converts measured values between units and derives humidity and wind figures from sensor
 * readings. unit_convert first makes sure that both units measure the same quantity; temperatures
 * then pass through °C and pressures through kPa, so a unit needs one step in and one step out
 * instead of a factor for each pair. The humidity code has two sources of saturation pressure: the
 * table, read forwards for pressure and backwards for dew point, and a formula behind the
 * psychrometric calculation. No function keeps state between calls.
 */
#include "common/units.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

namespace {

// Saturation vapour pressure in Pa at whole degrees from -40 °C to +82 °C, over ice below
// 0 °C; the table ends at 80 °C, so its last three rows repeat that value.
constexpr double saturation_rows[] = {
    12.85,  14.38,  16.08,  17.96,  20.04,  22.35,  24.9,   27.71,  30.82,  34.24,  // -40
    38.02,  42.17,  46.73,  51.74,  57.25,  63.29,  69.91,  77.16,  85.1,   93.78,  // -30
    103.26, 113.62, 124.92, 137.25, 150.68, 165.3,  181.21, 198.52, 217.32, 237.74, // -20
    259.9,  283.94, 309.98, 338.19, 368.73, 401.76, 437.48, 476.06, 517.72, 562.67, // -10
    611.21, 657.1,  706,    758,    813.5,  872.5,  935.2,  1001.9, 1072.8, 1148.1, // 0
    1228,   1312.7, 1402.5, 1497.7, 1598.6, 1705.3, 1818.3, 1937.8, 2064.1, 2197.6, // 10
    2338.6, 2487.4, 2644.4, 2810.1, 2984.7, 3168.8, 3362.6, 3566.7, 3781.5, 4007.5, // 20
    4245.2, 4496,   4758,   5034,   5322,   5626,   5946,   6280,   6630,   6996,   // 30
    7382,   7784,   8206,   8646,   9108,   9590,   10094,  10620,  11170,  11746,  // 40
    12344,  12970,  13622,  14304,  15012,  15752,  16522,  17324,  18160,  19028,  // 50
    19932,  20874,  21852,  22868,  23926,  25024,  26164,  27348,  28578,  29854,  // 60
    31178,  32550,  33974,  35450,  36990,  38566,  40206,  41908,  43668,  45490,  // 70
    47376,  47376,  47376,                                                          // 80
};
// Row i belongs to i - 40 °C, so row 40 is 0 °C. The lookups build on this offset, and the dew
// point search also needs rows that never fall.
constexpr int saturation_count = static_cast<int>(sizeof saturation_rows / sizeof(double));
static_assert(saturation_count == 123, "one row per degree from -40 to +82");

// Clockwise from north in steps of 22.5°; wind_direction_name indexes by this order.
constexpr const char *compass_names[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                           "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};

// Conversion works within one group. Codes that unit_name knows but that have no conversion, such
// as percent or lx, map to none.
enum class quantity { none, temperature, pressure, length, speed };

quantity quantity_of(uint32_t unit) {
    switch (unit) {
    case unit_celsius:
    case unit_kelvin:
    case unit_fahrenheit:
        return quantity::temperature;
    case unit_pa:
    case unit_hpa:
    case unit_kpa:
    case unit_mpa:
    case unit_bar:
    case unit_mm_h2o:
    case unit_mm_hg:
    case unit_micron:
    case unit_atm:
    case unit_at:
    case unit_psi:
    case unit_psf:
        return quantity::pressure;
    case unit_m:
    case unit_mm:
    case unit_cm:
        return quantity::length;
    case unit_m_s:
    case unit_km_h:
        return quantity::speed;
    default:
        return quantity::none;
    }
}

// °C passes through unchanged. The product is formed first and in double, so 5 / 9 is not cut to
// 0: 212 °F gives 180 * 5 / 9 = 100.
void temperature_to_celsius(uint32_t from, double &v) {
    if (from == unit_kelvin)
        v -= 273.15;
    else if (from == unit_fahrenheit)
        v = (v - 32) * 5 / 9;
}

// Decimals are raised to a minimum here, not shifted, because the offset 273.15 has two digits and
// the factor 1.8 has one. 21.5 °C with one decimal becomes 294.65 K with two.
void temperature_from_celsius(uint32_t to, double &v, int &d) {
    if (to == unit_kelvin) {
        v += 273.15;
        d = std::max(d, 2);
    } else if (to == unit_fahrenheit) {
        v = v * 1.8 + 32;
        d = std::max(d, 1);
    }
}

// The decimals d follow the scale so that the resolution survives: 1013 hPa with 0 decimals
// becomes 101.3 kPa with 1. Where the factor is no power of ten, the shift is a whole number near
// its magnitude. d may turn negative here; the range is limited later, in unit_convert.
void pressure_to_kpa(uint32_t from, double &v, int &d) {
    switch (from) {
    case unit_pa:
        v /= 1000;
        d += 3;
        break;
    case unit_hpa:
        v /= 10;
        d += 1;
        break;
    case unit_mpa:
        v *= 1000;
        d -= 3;
        break;
    case unit_bar:
        v *= 100;
        d -= 2;
        break;
    case unit_mm_h2o:
        v = v * 980665 / 100000000;
        d += 2;
        break;
    case unit_mm_hg:
        v /= 7.50062;
        d += 1;
        break;
    case unit_micron:
        v /= 7500.62;
        d += 4;
        break;
    case unit_atm:
        v /= 0.00986923;
        d -= 2;
        break;
    case unit_at:
        v = v * 980665 / 10000;
        d -= 2;
        break;
    case unit_psi:
        v *= 6.89;
        d -= 1;
        break;
    case unit_psf:
        v = v * 478 / 10000;
        d += 1;
        break;
    default:
        break; // kPa
    }
}

// Mirrors pressure_to_kpa case by case. A factor or shift changed in one function must change in
// the other, or a round trip no longer returns the starting value. Shifts add up: 2.00 bar with 2
// decimals is 200 kPa with 0, then 2000 hPa with -1.
void pressure_from_kpa(uint32_t to, double &v, int &d) {
    switch (to) {
    case unit_pa:
        v *= 1000;
        d -= 3;
        break;
    case unit_hpa:
        v *= 10;
        d -= 1;
        break;
    case unit_mpa:
        v /= 1000;
        d += 3;
        break;
    case unit_bar:
        v /= 100;
        d += 2;
        break;
    case unit_mm_h2o:
        v = v / 980665 * 100000000;
        d -= 2;
        break;
    case unit_mm_hg:
        v *= 7.50062;
        d -= 1;
        break;
    case unit_micron:
        v *= 7500.62;
        d -= 4;
        break;
    case unit_atm:
        v *= 0.00986923;
        d += 2;
        break;
    case unit_at:
        v = v / 980665 * 10000;
        d += 2;
        break;
    case unit_psi:
        v /= 6.89;
        d += 1;
        break;
    case unit_psf:
        v = v / 478 * 10000;
        d -= 1;
        break;
    default:
        break; // kPa
    }
}

// Needs two different length units, which unit_convert ensures by returning early for equal ones.
// Each else stands for the one unit left over, so a further length unit would fall into the wrong
// branch unless these are extended. 1.75 m with 2 decimals becomes 175 cm with 0.
void length_convert(uint32_t from, uint32_t to, double &v, int &d) {
    if (from == unit_m) {
        if (to == unit_mm) {
            v *= 1000;
            d -= 3;
        } else {
            v *= 100;
            d -= 2;
        }
    } else if (from == unit_mm) {
        if (to == unit_m) {
            v /= 1000;
            d += 3;
        } else {
            v /= 10;
            d += 1;
        }
    } else { // cm
        if (to == unit_m) {
            v /= 100;
            d += 2;
        } else {
            v *= 10;
            d -= 1;
        }
    }
}

} // namespace

// Returns false when the units share no convertible quantity; out_value is then untouched, while
// out_decimals already holds the input count. Either output may be null.
bool unit_convert(double value, uint32_t from, uint32_t to, int8_t decimals, double *out_value,
                  int8_t *out_decimals) {
    if (out_decimals) *out_decimals = decimals;
    // Comes before the quantity test, so that percent to percent, or a value with no unit on one
    // side, passes through instead of failing.
    if (from == to || from == unit_none || to == unit_none) {
        if (out_value) *out_value = value;
        return true;
    }
    quantity q = quantity_of(from);
    if (q == quantity::none || q != quantity_of(to)) return false;
    double v = value;
    int d = decimals;
    switch (q) {
    case quantity::temperature:
        temperature_to_celsius(from, v);
        temperature_from_celsius(to, v, d);
        break;
    case quantity::pressure:
        pressure_to_kpa(from, v, d);
        pressure_from_kpa(to, v, d);
        break;
    case quantity::length:
        length_convert(from, to, v, d);
        break;
    case quantity::speed:
        // Equal units have returned above, so the other branch is km/h to m/s. 10 m/s gives 36
        // km/h; the decimals stay as they were.
        v = from == unit_m_s ? v * 3.6 : v / 3.6;
        break;
    case quantity::none:
        return false;
    }
    if (out_value) *out_value = v;
    // The shifted count can leave the int8_t range: 127 decimals from Pa to MPa add up to 133 and
    // are held at 127.
    if (out_decimals) *out_decimals = static_cast<int8_t>(std::clamp(d, -128, 127));
    return true;
}

// Returns string literals, so the caller frees nothing; an unlisted code gives an empty string,
// not null. with_degree affects just °C and °F.
const char *unit_name(uint32_t code, bool with_degree) {
    switch (code) {
    case unit_celsius:
        return with_degree ? "°C" : "C";
    case unit_kelvin:
        return "K";
    case unit_fahrenheit:
        return with_degree ? "°F" : "F";
    case unit_percent:
        return "%";
    case unit_pa:
        return "Pa";
    case unit_hpa:
        return "hPa";
    case unit_kpa:
        return "kPa";
    case unit_mpa:
        return "MPa";
    case unit_bar:
        return "bar";
    case unit_mm_h2o:
        return "mmH2O";
    case unit_mm_hg:
        return "mmHg";
    case unit_micron:
        return "micron";
    case unit_atm:
        return "atm";
    case unit_at:
        return "at";
    case unit_psi:
        return "psi";
    case unit_psf:
        return "psf";
    case unit_m:
        return "m";
    case unit_mm:
        return "mm";
    case unit_cm:
        return "cm";
    case unit_klx:
        return "klx";
    case unit_w_m2:
        return "W/m2";
    case unit_umol_sm2:
        return "umol/sm2";
    case unit_w_m2_hundredths:
        return "0.01 W/m2";
    case unit_m_s:
        return "m/s";
    case unit_ohm:
        return "Ohm";
    case unit_degree:
        return "°";
    case unit_second:
        return "s";
    case unit_mm_h:
        return "mm/h";
    case unit_ud_cm2:
        return "ud/cm2";
    case unit_ud_cm2h:
        return "ud/cm2h";
    case unit_volt:
        return "V";
    case unit_hz:
        return "Hz";
    case unit_lx:
        return "lx";
    case unit_km_h:
        return "km/h";
    default:
        return "";
    }
}

// Widening to 64 bits keeps the product from overflowing, and the modulo accepts angles beyond a
// full turn. 350° gives 36125 % 36000 = 125, sector 0 (N); 12° gives 2325 / 2250 = 1 (NNE).
const char *wind_direction_name(unsigned degrees) {
    // Hundredths of a degree, turned by half a sector so that north covers 348.75°-11.25°.
    uint64_t sector = (static_cast<uint64_t>(degrees) * 100 + 1125) % 36000 / 2250;
    return compass_names[sector];
}

double humidity_saturation_table(int t_tenths) {
    if (t_tenths < -400) return saturation_rows[0];
    if (t_tenths > 820) return saturation_rows[saturation_count - 1];
    // Adding 400 makes the index and the remainder non-negative for temperatures below zero. 21.5
    // °C gives 615, so row 61 and frac 5: 2487.4 + 157 * 5 / 10 = 2565.9 Pa.
    int i = (t_tenths + 400) / 10;
    int frac = (t_tenths + 400) % 10;
    if (frac == 0) // also keeps +82.0 °C from reading past the last row
        return saturation_rows[i];
    return saturation_rows[i] + (saturation_rows[i + 1] - saturation_rows[i]) * frac / 10;
}

// Inverse of humidity_saturation_table, in tenths of a degree. The negated comparison also sends
// NaN to -400.
int humidity_dew_point(double pressure_pa) {
    if (!(pressure_pa > saturation_rows[0])) return -400;
    if (pressure_pa >= saturation_rows[saturation_count - 1]) return 820;
    int k = 1;
    // Stops at the first row above the pressure, so the row before is not above it and the divisor
    // below cannot be 0. 1200 Pa stops at k = 50 (1228); the step from 1148.1 is 6.5 tenths less a
    // trace, rounded to 6, which gives 96 (9.6 °C).
    while (k < saturation_count - 1 && !(saturation_rows[k] > pressure_pa))
        k++;
    double step =
        10 * (pressure_pa - saturation_rows[k - 1]) / (saturation_rows[k] - saturation_rows[k - 1]);
    return 10 * (k - 1) - 400 + static_cast<int>(step + 0.5);
}

double humidity_saturation_pressure(double t) {
    // Temperatures below absolute zero are computed at about 0.01 K, where the exponential
    // underflows to 0. humidity_relative_psychrometric tests for that 0 before it divides.
    if (t < -273.15) t = -273.14;
    double T = t + 273.15;
    // Natural logarithm of the pressure in Pa, with T in kelvin. The same curve serves below 0 °C,
    // where the table has values over ice, so the two sources differ there.
    double ln_p = -2836.5744 / (T * T) - 6028.076559 / T + 19.54263612 - 0.02737830188 * T +
                  1.6261698e-5 * T * T + 7.0229056e-10 * T * T * T - 1.8680009e-13 * T * T * T * T +
                  2.7150305 * std::log(T);
    return std::exp(ln_p);
}

double humidity_relative_psychrometric(double dry, double wet) {
    double es = humidity_saturation_pressure(dry);
    if (es == 0) return 0;
    // Psychrometer equation: vapour pressure from the wet-bulb depression at 100 kPa.
    double e =
        humidity_saturation_pressure(wet) - 6.53e-4 * (1 + 9.44e-4 * wet) * 100000 * (dry - wet);
    double rh = e / es * 100;
    // Equal readings give exactly the saturation pressure, hence 100 %; a wet bulb reading above
    // the dry one would exceed that and is capped.
    return rh > 100 ? 100 : rh;
}

void humidity_derived_values(int t_tenths, int rh_tenths, int *dew_point, double *mixing_ratio,
                             double *enthalpy) {
    double e = humidity_saturation_table(t_tenths) * rh_tenths / 1000; // Pa
    if (dew_point) *dew_point = humidity_dew_point(e);
    // Up to 100 % humidity e stays at or below the last table row, 47376 Pa, so the divisor
    // remains positive.
    double x = e * 0.622 / (101325 - e); // kg of water per kg of dry air at sea level
    if (mixing_ratio) *mixing_ratio = x * 1000;
    double t = t_tenths / 10.0;
    if (enthalpy) *enthalpy = (1.97 * t + 2491) * x + t;
}

// Takes tenths of °C and tenths of m/s, and returns tenths of °C: -100 and 50 mean -10 °C at 18
// km/h, which gives about -17.45 and returns -174.
int wind_chill(int t_tenths, unsigned speed_tenths) {
    double t = t_tenths / 10.0;
    double v = speed_tenths * 3.6 / 10; // km/h
    double v16 = std::pow(v, 0.16);
    double w = 13.12 + 0.6215 * t - 11.37 * v16 + 0.3965 * t * v16;
    // The cast below cuts towards zero, so half a tenth is added away from zero first to round to
    // the nearest tenth on both sides.
    double tenths = w >= 0 ? (w + 0.05) * 10 : (w - 0.05) * 10;
    // Extreme inputs give results beyond an int, whose conversion would be undefined.
    if (tenths >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (tenths <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(tenths);
}
