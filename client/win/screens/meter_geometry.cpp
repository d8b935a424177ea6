/*
 * Lays out a needle meter whose scale is an arc of 90 degrees, centred on the vertical above the
 * pivot. MeterGeometry comes first and derives every size from the box; the needle and tick
 * functions only read its result. Angles are in radians from straight up, positive to the right.
 */
#include "screens/meter_geometry.h"

#include <cmath>

namespace {

const double kMeterPi = 4 * std::atan(1.0);

} // namespace

int MeterNearest(double x)
{
    // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
    return static_cast<int>(std::lround(x));
}

double MeterHalfSweep()
{
    return kMeterPi * 45 / 180;
}

meter_geometry_t MeterGeometry(const meter_box_t &d, double minimum, double maximum)
{
    meter_geometry_t g;
    g.width = d.right - d.left;
    g.height = d.bottom - d.top;
    g.minimum = minimum;
    g.maximum = maximum;
    g.half_sweep = MeterHalfSweep();
    g.cx = (d.left + d.right) / 2;
    g.cy = d.bottom - g.height / 5;
    // Needs a maximum different from the minimum. For 0 to 100 one unit is 0.9 degrees, so 75
    // stands 22.5 degrees right of the middle.
    g.radians_per_unit = 2 * g.half_sweep / (maximum - minimum);
    g.radius = (g.width * 60) / 100;
    g.hub_radius = g.radius / 40;
    const double r = g.radius;
    g.left_end_x = MeterNearest(g.cx - r * std::sin(g.half_sweep));
    g.end_y = MeterNearest(g.cy - r * std::cos(g.half_sweep));
    g.right_end_x = MeterNearest(g.cx + r * std::sin(g.half_sweep));
    g.value_box = {d.left + 1, d.top + 1, d.right - 1, g.cy - g.radius - 1};
    const int label_top = g.cy - (3 * g.height) / 20;
    const int label_bottom = g.cy + g.height / 20;
    g.left_label_box = {d.left + 1, label_top, g.left_end_x + ((g.cx - g.left_end_x) * 3) / 4, label_bottom};
    g.right_label_box = {g.right_end_x + ((g.cx - g.right_end_x) * 3) / 4, label_top, d.right - 1, label_bottom};
    g.label_offset = (label_bottom - label_top) / 4;
    g.label_font_height = ((label_bottom - label_top) * 4) / 8;
    return g;
}

double MeterNeedleAngle(const meter_geometry_t &g, double value)
{
    double a = (value - g.minimum) * g.radians_per_unit - g.half_sweep;
    // Tested first, because a NaN fails both comparisons below and would be returned as it is.
    if (std::isnan(a)) return -g.half_sweep;
    if (a < -g.half_sweep) return -g.half_sweep;
    if (a > g.half_sweep) return g.half_sweep;
    return a;
}

void MeterNeedlePoints(const meter_geometry_t &g, double a, meter_point_t out[4])
{
    const double r = g.radius, h = g.hub_radius;
    out[0] = {MeterNearest(g.cx + r * std::sin(a)), MeterNearest(g.cy - r * std::cos(a))};
    out[1] = {MeterNearest(g.cx - h * std::cos(a)), MeterNearest(g.cy - h * std::sin(a))};
    // Mirrored through the pivot instead of rounded separately, so the needle's base stays centred
    // on it.
    out[2] = {2 * g.cx - out[1].x, 2 * g.cy - out[1].y};
    // Repeats the tip to close the outline.
    out[3] = out[0];
}

void MeterTicks(const meter_geometry_t &g, meter_point_t from[3], meter_point_t to[3])
{
    const double r = g.radius;
    // The outer ticks stand halfway between the middle and the ends; index 0 is left, 1 the
    // middle, 2 right.
    const double a = g.half_sweep * 0.5;
    from[1] = {g.cx, g.cy - g.radius};
    to[1] = {g.cx, g.cy - (g.radius * 46) / 50};
    for (int side = 0; side < 2; ++side) {
        const double s = side == 0 ? -1 : 1;
        const int i = side == 0 ? 0 : 2;
        from[i] = {MeterNearest(g.cx + s * r * std::sin(a)), MeterNearest(g.cy - r * std::cos(a))};
        to[i] = {MeterNearest(g.cx + s * 46 * r * std::sin(a) / 50), MeterNearest(g.cy - 46 * r * std::cos(a) / 50)};
    }
}
