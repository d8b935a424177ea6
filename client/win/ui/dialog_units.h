// Dialog units: the measure of the dialog templates the views lay out their run-time cells in.
// A font's base units are its average character width (the width of the 52 letters A-Z a-z,
// divided by 26, plus one, halved) and its height; a horizontal dialog unit is a quarter of the
// base width, a vertical one an eighth of the base height. Conversions round to the nearest
// pixel, halves away from zero.
#pragma once

#include <QFont>
#include <QRect>

namespace vqxw {

class dialog_units {
public:
    // The units of font (on the screen's resolution).
    explicit dialog_units(const QFont &font);
    // Units of given base sizes (base_x, base_y > 0), for tests and fixed layouts.
    dialog_units(int base_x, int base_y);

    int base_x() const { return base_x_; }
    int base_y() const { return base_y_; }
    // Pixels of horizontal and vertical dialog units.
    int x(int units) const;
    int y(int units) const;
    // A rectangle of dialog units (left, top, width, height) in pixels.
    QRect rect(int left, int top, int width, int height) const;

private:
    int base_x_;
    int base_y_;
};

} // namespace vqxw
