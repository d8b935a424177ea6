/*
 * Does the arithmetic of the gauges without touching a widget: clamping values, converting between
 * values, scale fractions and knob angles, and laying out ticks and fills. The conversions build
 * on GaugeFraction and its inverse GaugeValueAtFraction, and tolerate empty ranges and values that
 * are not numbers. The throttle at the end limits a drag's writes to one at a time; its writer
 * must lead to a Done call, or later values just wait.
 */
#include "screens/gauge_scale.h"

#include <algorithm>
#include <cmath>

bool GaugeRangeUsable(double lo, double hi)
{
    // The last test rejects finite ends whose distance overflows, such as -1.7e308 and 1.7e308.
    return std::isfinite(lo) && std::isfinite(hi) && lo < hi && std::isfinite(hi - lo);
}

gauge_range_t GaugeRangeOf(double lo, double hi)
{
    if (GaugeRangeUsable(lo, hi)) return {lo, hi};
    return {};
}

// no_value is raised but never cleared, so the caller sets it beforehand and a 1 passed in
// survives.
double GaugeShownValue(double value, gauge_range_t range, int *no_value)
{
    // Tested first because a NaN fails both comparisons below and would be returned as it is.
    if (std::isnan(value)) {
        if (no_value) *no_value = 1;
        return range.lo;
    }
    if (value > range.hi) {
        if (no_value) *no_value = 1;
        return range.hi;
    }
    if (value < range.lo) {
        if (no_value) *no_value = 1;
        return range.lo;
    }
    return value;
}

// On 20 to 70 a value of 30 gives 0.2, or 0.8 reversed. The negated test also catches a NaN span.
double GaugeFraction(double value, gauge_range_t range, bool reversed)
{
    const double span = range.hi - range.lo;
    if (!(span > 0) || std::isnan(value)) return reversed ? 1 : 0;
    double f = std::clamp((value - range.lo) / span, 0.0, 1.0);
    return reversed ? 1 - f : f;
}

double GaugeValueAtFraction(double f, gauge_range_t range, bool reversed)
{
    if (std::isnan(f)) f = 0;
    f = std::clamp(f, 0.0, 1.0);
    if (reversed) f = 1 - f;
    // The ends exactly, whatever the rounding of the product.
    if (f <= 0) return range.lo;
    if (f >= 1) return range.hi;
    return range.lo + f * (range.hi - range.lo);
}

// The angle falls as the value rises, which turns the pointer clockwise.
double GaugeKnobAngle(double value, gauge_range_t range)
{
    return kGaugeKnobStartDeg - kGaugeKnobSweepDeg * GaugeFraction(value, range, false);
}

double GaugeKnobValueAt(double deg, gauge_range_t range)
{
    if (!std::isfinite(deg)) return range.lo;
    // Degrees clockwise from the start of the scale, 0..360.
    double from_start = std::fmod(kGaugeKnobStartDeg - deg, 360.0);
    // fmod keeps the sign of its first operand, so -30 becomes 330 here.
    if (from_start < 0) from_start += 360;
    if (from_start <= kGaugeKnobSweepDeg) return GaugeValueAtFraction(from_start / kGaugeKnobSweepDeg, range, false);
    // In the gap at the bottom: the nearer end.
    const double gap_middle = kGaugeKnobSweepDeg + (360 - kGaugeKnobSweepDeg) / 2;
    return from_start < gap_middle ? range.hi : range.lo;
}

std::vector<gauge_tick_t> GaugeTicks(gauge_range_t range, double minor_step, double major_every)
{
    std::vector<gauge_tick_t> ticks;
    const double span = range.hi - range.lo;
    if (!(span > 0) || !std::isfinite(span)) return ticks;
    double step = std::isfinite(minor_step) ? std::fabs(minor_step) : 0;
    if (!(step > 0)) step = span / 10;
    // Too fine a step is widened until the permitted number of ticks just spans the range.
    if (span / step > static_cast<double>(kGaugeMaxTicks - 1)) step = span / static_cast<double>(kGaugeMaxTicks - 1);
    long every = 1;
    if (std::isfinite(major_every) && major_every >= 1)
        every = static_cast<long>(std::min(std::round(major_every), static_cast<double>(kGaugeMaxTicks)));
    const double eps = step * 1e-9;
    for (size_t i = 0; i < kGaugeMaxTicks; ++i) {
        // Multiplying instead of adding up steps keeps rounding errors from accumulating; eps
        // admits a last tick that lands a hair past the end, and min pulls it back. For 0 to 100
        // with step 10 and every 5, this gives 11 ticks with majors at 0, 50 and 100.
        double v = range.lo + static_cast<double>(i) * step;
        if (v > range.hi + eps) break;
        ticks.push_back({std::min(v, range.hi), static_cast<long>(i) % every == 0});
    }
    return ticks;
}

bool GaugeFillSpan(double value, double range_min, double range_max, bool fill_enable, bool reverse_filling,
                   double *from, double *to)
{
    if (!fill_enable || !GaugeRangeUsable(range_min, range_max)) return false;
    // A NaN becomes the end where the fill starts, giving an empty span.
    if (std::isnan(value)) value = reverse_filling ? range_max : range_min;
    if (reverse_filling) {
        *from = range_max;
        *to = std::max(range_min, value);
    } else {
        *from = range_min;
        *to = std::min(range_max, value);
    }
    return true;
}

int GaugeSwitchState(double value, double threshold)
{
    // A value that is not a number fails "below the threshold" and so shows on.
    return value < threshold ? 0 : 1;
}

void CGaugeWriteThrottle::Begin(double value, bool finish)
{
    // The state is set before the writer runs, because the writer may call Done, or cause another
    // Step, before it returns.
    in_flight_ = true;
    ++in_flight_count_;
    most_in_flight_ = std::max(most_in_flight_, in_flight_count_);
    ++begun_;
    writer_(value, finish);
}

void CGaugeWriteThrottle::Step(double value, bool finish)
{
    // With 10 in flight, 20 and then 30 arriving leave 30 to be written next; 20 is dropped.
    if (in_flight_) {
        // The newest value waits; it replaces an older waiting one, a finish's too (a new drag
        // began meanwhile and ends with a finish of its own).
        waiting_ = value;
        waiting_finish_ = finish;
        has_waiting_ = true;
        return;
    }
    Begin(value, finish);
}

void CGaugeWriteThrottle::Track(double value)
{
    Step(value, false);
}

void CGaugeWriteThrottle::Finish(double value)
{
    Step(value, true);
}

void CGaugeWriteThrottle::Done()
{
    // A Done with nothing in flight is ignored, so the count cannot fall below zero.
    if (!in_flight_) return;
    in_flight_ = false;
    --in_flight_count_;
    if (!has_waiting_) return;
    // Cleared before Begin, which can come back into Done and would otherwise send the same value
    // again.
    has_waiting_ = false;
    Begin(waiting_, waiting_finish_);
}
