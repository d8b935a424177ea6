/*
 * Converts dialog units to pixels from a base width and height, taken from a font or given
 * directly; four horizontal or eight vertical units make one base.
 */
#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <cstdint>

namespace vqxw {

namespace {

// a * b / c rounded half away from zero, with a 64-bit product (c > 0).
int du_scale(int a, int b, int c)
{
    const int64_t p = int64_t(a) * b;
    const int64_t q = (p >= 0 ? p + c / 2 : p - c / 2) / c;
    return int(q);
}

} // namespace

dialog_units::dialog_units(const QFont &font)
{
    const QFontMetrics m(font);
    const int letters = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Average width of the 52 letters, rounded: 338 pixels give 13, then 14 / 2 = 7.
    base_x_ = (letters / 26 + 1) / 2;
    base_y_ = m.height();
    if (base_x_ < 1)
        base_x_ = 1;
    if (base_y_ < 1)
        base_y_ = 1;
}

dialog_units::dialog_units(int base_x, int base_y)
    : base_x_(base_x < 1 ? 1 : base_x), base_y_(base_y < 1 ? 1 : base_y)
{
}

int dialog_units::x(int units) const { return du_scale(units, base_x_, 4); }

int dialog_units::y(int units) const { return du_scale(units, base_y_, 8); }

QRect dialog_units::rect(int left, int top, int width, int height) const
{
    const int l = x(left), t = y(top);
    // Sizes are differences of converted edges, so adjoining controls meet without gaps. With a
    // base of 6, left 1 and width 1 run from 2 to 3.
    return QRect(l, t, x(left + width) - l, y(top + height) - t);
}

} // namespace vqxw
