// The arithmetic of the screen's own gauges (knob, linear gauge, switch), without Qt: where a
// value sits on a scale and which value a point of the scale means, the ticks of a scale, the
// span a linear gauge fills, the value a gauge shows for a variable's value and the switch's
// state; and the write throttle of a drag, which keeps at most one write in flight.
//
// Threads: the user-interface thread (the throttle is a plain object of one control).
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// A scale from lo to hi. A scale whose lo is not below hi, or whose ends or span are not
// finite, is not usable: a gauge keeps its default range 0-100 then.
struct gauge_range_t {
    double lo = 0;
    double hi = 100;
};
bool GaugeRangeUsable(double lo, double hi);
// The record's range when usable, else the default.
gauge_range_t GaugeRangeOf(double lo, double hi);

// The value a knob or linear gauge shows for value: clamped into the range; *no_value is set
// when it had to be clamped (or the value is not a number, shown as the minimum), else left.
double GaugeShownValue(double value, gauge_range_t range, int *no_value);

// The share 0..1 of the scale at value (clamped), running from hi to lo when reversed.
double GaugeFraction(double value, gauge_range_t range, bool reversed);
// The value at the share f of the scale (f clamped to 0..1), the inverse of GaugeFraction.
double GaugeValueAtFraction(double f, gauge_range_t range, bool reversed);

// The knob's scale runs clockwise over 270 degrees, from the lower left (225 degrees,
// counter-clockwise from the right hand, y up) through the top to the lower right (-45).
constexpr double kGaugeKnobStartDeg = 225;
constexpr double kGaugeKnobSweepDeg = 270;
// The angle in degrees (y up) of value on the knob.
double GaugeKnobAngle(double value, gauge_range_t range);
// The value a point at angle deg (y up, any turn) points at: the nearer end of the scale for
// the gap at the bottom.
double GaugeKnobValueAt(double deg, gauge_range_t range);

// The ticks of a scale: every minor step from lo, lo and hi included when they fall on a
// step; every major-th tick (counted from lo) is labelled. A step that is not positive gives
// ticks 10 steps apart; major below 1 labels every tick. At most kGaugeMaxTicks ticks (a step
// too small for the range is widened).
struct gauge_tick_t {
    double value;
    bool major;
};
constexpr size_t kGaugeMaxTicks = 201;
std::vector<gauge_tick_t> GaugeTicks(gauge_range_t range, double minor_step, double major_every);

// The span a linear gauge fills for value, from `from` to `to` (from min up to the value, or
// from max down to the value when reversed); false when the fill is off or the record's range
// is not usable.
bool GaugeFillSpan(double value, double range_min, double range_max, bool fill_enable, bool reverse_filling,
                   double *from, double *to);

// The switch's state for a value: on (1) when the value reaches the threshold or is not a
// number, else off (0).
int GaugeSwitchState(double value, double threshold);

// The writes of one drag: the first value goes out at once, a value that comes while a write
// is in flight waits as the newest (it replaces an older waiting one), and the value of the
// finish always goes out, after the write in flight if there is one; the writer is told which
// value is the finish's. The writer begins a write; its owner calls Done when the write
// returned (at once for a write that returns before the writer does).
class CGaugeWriteThrottle {
  public:
    using writer = std::function<void(double value, bool finish)>;
    explicit CGaugeWriteThrottle(writer w) : writer_(std::move(w)) {}

    void Track(double value);
    void Finish(double value);
    void Done();

    bool InFlight() const { return in_flight_; }
    bool HasWaiting() const { return has_waiting_; }
    // Writes begun, and the most that were in flight at once (never more than one).
    size_t WritesBegun() const { return begun_; }
    int MostInFlight() const { return most_in_flight_; }

  private:
    void Step(double value, bool finish);
    void Begin(double value, bool finish);

    writer writer_;
    bool in_flight_ = false;
    int in_flight_count_ = 0;
    int most_in_flight_ = 0;
    bool has_waiting_ = false;
    double waiting_ = 0;
    bool waiting_finish_ = false;
    size_t begun_ = 0;
};
