// The analog meter's geometry: where the dial, its ticks, hub, text boxes and the needle lie in
// a drawing rectangle, for a range. Integer divisions truncate toward zero and "nearest" rounds
// halves away from zero; angles are from the vertical, positive to the right.
//
// No Qt here: the control (analog_meter.h) paints what these give.
#pragma once

struct meter_point_t {
    int x = 0, y = 0;
    bool operator==(const meter_point_t &) const = default;
};

struct meter_box_t {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const meter_box_t &) const = default;
};

struct meter_geometry_t {
    int width = 0, height = 0;
    int cx = 0, cy = 0, radius = 0, hub_radius = 0;
    int left_end_x = 0, end_y = 0, right_end_x = 0;
    meter_box_t value_box, left_label_box, right_label_box;
    int label_offset = 0;
    int label_font_height = 0;
    double minimum = 0, maximum = 0;
    double half_sweep = 0;      // 45 degrees in radians
    double radians_per_unit = 0; // infinite for a zero range
};

// Half the dial's sweep: 45 degrees.
double MeterHalfSweep();
// The geometry in the drawing rectangle (left, top, right, bottom) for the range.
meter_geometry_t MeterGeometry(const meter_box_t &draw, double minimum, double maximum);
// The needle's angle for value: limited to the sweep; not a number gives the left end.
double MeterNeedleAngle(const meter_geometry_t &g, double value);
// The needle's four points for angle: the tip, the two base points across the hub, the tip.
void MeterNeedlePoints(const meter_geometry_t &g, double angle, meter_point_t out[4]);
// The three ticks (at -22.5, 0 and +22.5 degrees): from the arc inward to 46/50 of the radius.
void MeterTicks(const meter_geometry_t &g, meter_point_t from[3], meter_point_t to[3]);
// nearest(x): the integer nearest to x, halves away from zero.
int MeterNearest(double x);
