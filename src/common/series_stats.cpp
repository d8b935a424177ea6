// Statistics of one stored series (see series_stats.h).
#include "common/series_stats.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/units.h"

namespace {

// The base of the MKT sum: this literal, as every earlier computation of the system used it.
constexpr double kMktBase = 2.71828183;
// The single-precision 0.0001 every MKT is moved away from zero by.
constexpr double kMktNudge = 9.999999747378752e-05;

// Rounded half away from zero, held within 64 bits (no number: 0).
int64_t round_half_away(double v) {
    if (std::isnan(v)) return 0;
    const double r = v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
    if (r >= 9.2e18) return INT64_MAX;
    if (r <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(r);
}

double celsius_to_kelvin(double c) {
    double k = c + 273.15;
    unit_convert(c, unit_celsius, unit_kelvin, 0, &k, nullptr);
    return k;
}

double kelvin_to_celsius(double k) {
    double c = k - 273.15;
    unit_convert(k, unit_kelvin, unit_celsius, 0, &c, nullptr);
    return c;
}

// The MKT terms of the readings met so far in one pass, by the reading's raw form: stored
// series repeat few distinct values, and a term (a power and a unit conversion) costs more than
// everything else of the pass. A slot holds the last reading that fell into it.
class mkt_terms {
  public:
    explicit mkt_terms(double dh_r) : dh_r_(dh_r) {}
    double of(uint64_t key, double celsius) {
        slot &s = slots_[(key ^ (key >> 8) ^ (key >> 16)) % kSlots];
        if (!s.used || s.key != key) {
            s.term = std::pow(kMktBase, -dh_r_ / celsius_to_kelvin(celsius));
            s.key = key;
            s.used = true;
        }
        return s.term;
    }

  private:
    static constexpr size_t kSlots = 256;
    struct slot {
        uint64_t key = 0;
        double term = 0;
        bool used = false;
    };
    double dh_r_;
    slot slots_[kSlots];
};

} // namespace

int CalcSeriesStatistics(const series_mkt_t *mkt, const series_value_t *values, size_t count,
                         const series_format_t *format, series_stats_t *out, bool with_mkt) {
    *out = series_stats_t{};
    if (format == nullptr || format->letter == '\0' || values == nullptr || count == 0) return 0;
    const series_mkt_t params =
        mkt != nullptr ? *mkt
                       : series_mkt_t{SERIES_MKT_ACTIVATION_ENERGY, SERIES_MKT_GAS_CONSTANT};
    // ΔH is in kJ/mol and R in J/(mol·K): ΔH/R in kelvin is ΔH / (R / 1000).
    const double dh_r = params.activation_energy / (params.gas_constant / 1000.0);
    const bool is_float = format->letter == 'f';
    const double scale = format->scale > 0 ? format->scale : 1;

    uint64_t n = 0;
    double real_sum = 0;
    int64_t int_sum = 0;
    float real_min = 0, real_max = 0;
    int64_t int_min = 0, int_max = 0;
    double mkt_sum = 0;
    mkt_terms terms(dh_r);
    for (size_t i = 0; i < count; i++) {
        const series_value_t &v = values[i];
        if (!v.valid) continue;
        double celsius;
        uint64_t key;
        if (is_float) {
            real_sum += v.real;
            if (n == 0 || v.real < real_min) real_min = v.real;
            if (n == 0 || v.real > real_max) real_max = v.real;
            celsius = v.real;
            uint32_t bits;
            std::memcpy(&bits, &v.real, sizeof bits);
            key = bits;
        } else {
            int_sum += v.integer;
            if (n == 0 || v.integer < int_min) int_min = v.integer;
            if (n == 0 || v.integer > int_max) int_max = v.integer;
            celsius = static_cast<double>(v.integer) / scale;
            key = static_cast<uint64_t>(v.integer);
        }
        if (with_mkt) mkt_sum += terms.of(key, celsius);
        n++;
    }
    if (n == 0) return 0;

    double mkt_c = 0;
    if (with_mkt) {
        mkt_c = kelvin_to_celsius(-dh_r / std::log(mkt_sum / static_cast<double>(n)));
        mkt_c += mkt_c >= 0 ? kMktNudge : -kMktNudge;
    }
    out->count = static_cast<uint32_t>(n);
    out->is_float = is_float;
    if (is_float) {
        out->average_real = static_cast<float>(real_sum / static_cast<double>(n));
        out->minimum_real = real_min;
        out->maximum_real = real_max;
        out->mkt_real = static_cast<float>(mkt_c);
    } else {
        // The sum's sign decides the direction of the half.
        const int64_t q = int_sum / static_cast<int64_t>(n);
        const int64_t r = int_sum % static_cast<int64_t>(n);
        int64_t avg = q;
        if (2 * (r < 0 ? -r : r) >= static_cast<int64_t>(n)) avg += int_sum < 0 ? -1 : 1;
        out->average = avg;
        out->minimum = int_min;
        out->maximum = int_max;
        out->mkt = with_mkt ? round_half_away(scale * mkt_c) : 0;
    }
    return 1;
}

int series_stats_text(char *out, size_t size, const char *minimum, const char *maximum,
                      const char *average, const char *mkt, const char *unit, bool with_mkt) {
    const char *u = unit != nullptr ? unit : "";
    if (with_mkt)
        return std::snprintf(out, size, "Min:%s Maks:%s Śr:%s MKT:%s %s", minimum, maximum,
                             average, mkt, u);
    return std::snprintf(out, size, "Min:%s Maks:%s Śr:%s %s", minimum, maximum, average, u);
}
