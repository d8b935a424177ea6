/*
 * Computes the positions and sizes for painting a wind rose, without drawing anything.
 * WindRoseGeometry() derives everything from the centre and radius of the largest square that
 * fits, leaving out labels, arrow or value when the circle is too small. The remaining functions
 * place and format texts whose measured sizes the caller supplies.
 */
#include "screens/wind_rose.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kWindPi = 3.14159265358979323846;

double wind_sin(double degrees)
{
    return std::sin(degrees * kWindPi / 180.0);
}

double wind_cos(double degrees)
{
    return std::cos(degrees * kWindPi / 180.0);
}

// int(x): truncation toward zero.
int wind_trunc(double x)
{
    return static_cast<int>(x);
}

} // namespace

wind_rose_geometry_t WindRoseGeometry(int left, int top, int right, int bottom, double direction, bool has_value,
                                      bool inverted, bool show_value)
{
    wind_rose_geometry_t g;
    g.cx = (left + right) / 2;
    g.cy = (top + bottom) / 2;
    g.radius = std::min(right - left, bottom - top) / 2;
    const int cx = g.cx, cy = g.cy, R = g.radius;
    g.circle = {cx - R + 2, cy - R + 2, cx + R - 2, cy + R - 2};
    const int d = g.circle.right - g.circle.left;
    g.diameter = d;

    // A 200 by 200 control has d = 196: 98 - 40 = 58 exceeds 2^4 but not 2^8, so t ends at 8, a
    // label every 45 degrees. Capping the shift at 30 keeps it within int.
    if (d > 30) {
        // 4 labels, doubled while the half diameter less 40 exceeds 2^t (bounded: t stays far
        // below the width of int).
        int t = 4;
        while (t < 1 << 20 && d / 2 - 40 > (1 << std::min(t, 30))) t *= 2;
        g.label_radius = d / 2 - 15;
        for (int k = 0; k < t; ++k) {
            // v runs clockwise from the bottom: v = 0 lies below the centre and reads 180, v = 90
            // lies left and reads 270.
            const int v = (360 * k) / t;
            wind_label_t label;
            label.degrees = (v + 180) % 360;
            label.at = {cx - wind_trunc(wind_sin(v) * g.label_radius), cy + wind_trunc(wind_cos(v) * g.label_radius)};
            g.labels.push_back(label);
        }
    }

    // Half the arrow line's length; R = 100 gives 100 - 1 - 30 = 69, and a radius of 30 or less
    // gets no arrow.
    const int L = R - d / 100 - 30;
    if (has_value && L > 0) {
        double a = direction;
        if (inverted) {
            a += 180;
            if (a >= 360) a -= 360;
        }
        g.arrow = true;
        g.angle = a;
        g.line_width = d / 100 + 1;
        const int sx = wind_trunc(wind_sin(a) * L), sy = wind_trunc(wind_cos(a) * L);
        g.tail = {cx - sx, cy + sy};
        g.tip_line = {cx + sx, cy - sy};
        const int D = R - 28;
        // Half the head's opening in degrees, wider on small roses: D = 72 gives 10, D = 20 gives
        // 12, D = 3 is capped at 20.
        const int E = D <= 0 ? 10 : std::min(40 / D + 10, 20);
        const int gr = (D * 4) / 5;
        g.tip = {cx + wind_trunc(wind_sin(a) * D), cy - wind_trunc(wind_cos(a) * D)};
        g.corner1 = {cx + wind_trunc(wind_sin(a - E) * gr), cy - wind_trunc(wind_cos(a - E) * gr)};
        g.corner2 = {cx + wind_trunc(wind_sin(a + E) * gr), cy - wind_trunc(wind_cos(a + E) * gr)};
    }

    if (show_value && has_value && d > 100) {
        g.value = true;
        g.value_font_height = d / 8;
    }
    return g;
}

wind_rect_t WindRoseLabelRect(const wind_point_t &at, int width, int height)
{
    return {at.x - width / 2 + 2, at.y - height / 2, at.x + width / 2 + 2, at.y + height / 2};
}

wind_rect_t WindRoseValueRect(int cx, int cy, int bare_width, int full_width, int height)
{
    // Only the bare number is centred: widths 30 and 50 around cx = 100 give left 85 and right
    // 136.
    const int left = cx - bare_width / 2;
    return {left, cy - height / 2, left + full_width + 1, cy + height / 2 + 1};
}

std::string WindRoseLabelText(int degrees)
{
    return std::to_string(degrees) + "\xC2\xB0";
}
