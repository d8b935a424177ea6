// Statistics of one stored series: minimum, maximum, average and the mean kinetic temperature
// (MKT), and the statistics line the charts' legends, the report sheets and the client's
// logged-data viewer print.
//
// The values come decoded (the caller reads its cells with the database layer's info string and
// hands over each value with its validity), so the library stays free of the database layer;
// the results are in the cell's own form: raw integers of the format for the integer formats,
// floats for format "f".
//
// Pure functions over caller memory; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// The site's MKT parameters when none are configured.
#define SERIES_MKT_ACTIVATION_ENERGY 83.144621 // kJ/mol
#define SERIES_MKT_GAS_CONSTANT 8.3144621      // J/(mol·K)

typedef struct series_mkt_t {
    double activation_energy; // ΔH in kJ/mol
    double gas_constant;      // R in J/(mol·K)
} series_mkt_t;

// How the series' values are kept.
typedef struct series_format_t {
    char letter;   // the info string's value type letter ('f' float, others integers); 0: none
    int32_t scale; // 10 to the power of the decimals (1 for "f" and formats without decimals)
} series_format_t;

// One value of the series.
typedef struct series_value_t {
    uint8_t valid;   // 0: no reading (left out of everything)
    int64_t integer; // raw value of an integer format
    float real;      // value of format "f"
} series_value_t;

typedef struct series_stats_t {
    uint32_t count; // valid values
    uint8_t is_float;
    // Integer formats: raw values in the format's scale (MKT included, scaled and rounded).
    int64_t average, minimum, maximum, mkt;
    // Format "f".
    float average_real, minimum_real, maximum_real, mkt_real;
} series_stats_t;

// Computes the statistics of count values (MKT only with with_mkt; the values are then
// temperatures in °C). mkt NULL: the default parameters. 1 when at least one valid value was
// found (out filled), else 0 (out zero): no letter, no values, or only invalid ones.
int CalcSeriesStatistics(const series_mkt_t *mkt, const series_value_t *values, size_t count,
                         const series_format_t *format, series_stats_t *out, bool with_mkt);

// The statistics line from the formatted values: "Min:%s Maks:%s Śr:%s MKT:%s %s" (minimum,
// maximum, average, MKT, unit) with MKT, else "Min:%s Maks:%s Śr:%s %s". Writes at most size
// bytes with the terminator (cut when longer); answers the length of the whole line.
int series_stats_text(char *out, size_t size, const char *minimum, const char *maximum,
                      const char *average, const char *mkt, const char *unit, bool with_mkt);
