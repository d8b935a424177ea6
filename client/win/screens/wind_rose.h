// The wind rose's drawing geometry: where the compass circle, its direction labels, the arrow
// of the wind direction and the value text go inside the control's rectangle. Pure integer
// arithmetic as the control paints it (divisions truncate toward zero, and so do the
// conversions of the sines and cosines), so it is tested without a display.
#pragma once

#include <string>
#include <vector>

struct wind_point_t {
    int x = 0, y = 0;
    bool operator==(const wind_point_t &) const = default;
};

struct wind_rect_t {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const wind_rect_t &) const = default;
};

// One direction label: its centre and the degrees it shows ("%d°").
struct wind_label_t {
    wind_point_t at;
    int degrees = 0;
};

struct wind_rose_geometry_t {
    int cx = 0, cy = 0, radius = 0;
    // The circle's square (the control's square shrunk by 2 on each side) and its diameter.
    wind_rect_t circle;
    int diameter = 0;
    // The labels (none while the diameter is 30 or less) at their radius.
    int label_radius = 0;
    std::vector<wind_label_t> labels;
    // The arrow: a line through the centre from tail to tip_line, pen width line_width, and
    // the head, a triangle of tip and the two corners. Only when arrow is set.
    bool arrow = false;
    double angle = 0; // the direction drawn, in degrees
    int line_width = 0;
    wind_point_t tail, tip_line;
    wind_point_t tip, corner1, corner2;
    // The value text, shown when value is set, in a font of value_font_height pixels.
    bool value = false;
    int value_font_height = 0;
};

// The geometry of a rose in the rectangle (left, top, right, bottom) for the direction in
// degrees; has_value: a direction was read (else no arrow and no value); inverted: the arrow
// shows where the wind blows to (direction + 180); show_value: the record's flag.
wind_rose_geometry_t WindRoseGeometry(int left, int top, int right, int bottom, double direction, bool has_value,
                                      bool inverted, bool show_value);

// The rectangle a label of that measured size is drawn centred in.
wind_rect_t WindRoseLabelRect(const wind_point_t &at, int width, int height);

// The rectangle of the value text around the centre: the bare value (without unit) of width
// bare_width is centred and the unit follows it; full_width and height are the measures of
// the full text.
wind_rect_t WindRoseValueRect(int cx, int cy, int bare_width, int full_width, int height);

// The label's text: "%d°".
std::string WindRoseLabelText(int degrees);
