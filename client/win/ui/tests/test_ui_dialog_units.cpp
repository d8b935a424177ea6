#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

#include "ui/dialog_units.h"

using vqxw::dialog_units;

// Base units 6 by 13 (an 8-point sans serif at 96 dpi): quarters and eighths, halves rounded away
// from zero; a rectangle's far edges are converted as edges, so neighbours meet without gaps.
TEST(UiDialogUnits, UnitsToPixels)
{
    const dialog_units du(6, 13);
    const struct {
        int units, x, y;
    } cases[] = {{0, 0, 0}, {1, 2, 2}, {4, 6, 7}, {10, 15, 16}, {20, 30, 33}, {80, 120, 130}, {-3, -5, -5}};
    for (const auto &c : cases) {
        EXPECT_EQ(du.x(c.units), c.x) << c.units;
        EXPECT_EQ(du.y(c.units), c.y) << c.units;
    }
    EXPECT_EQ(du.rect(80, 5, 30, 10), QRect(120, 8, 45, 16));
    // Two cells 32 units apart, 30 wide: the gap stays the same in pixels.
    const QRect a = du.rect(80, 25, 30, 10), b = du.rect(112, 25, 30, 10);
    EXPECT_EQ(b.left() - a.right() - 1, du.x(112) - du.x(110));
    // Nonsense bases are taken as 1.
    EXPECT_EQ(dialog_units(0, -4).base_x(), 1);
    EXPECT_EQ(dialog_units(0, -4).base_y(), 1);
}

TEST(UiDialogUnits, OfAFont)
{
    QFont small = QApplication::font();
    small.setPixelSize(11);
    QFont large = small;
    large.setPixelSize(22);
    const dialog_units s(small), l(large);
    EXPECT_GT(s.base_x(), 1);
    EXPECT_GE(s.base_y(), 11);
    EXPECT_GT(l.base_x(), s.base_x());
    EXPECT_GT(l.base_y(), s.base_y());
}
