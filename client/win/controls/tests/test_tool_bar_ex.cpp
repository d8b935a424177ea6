// The flat tool bar: the checked look with and without the mouse, the light colour falling
// back to the highlight, etched and empty separators, the embossed disabled image and the hot
// button going flat once the cursor left the bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "controls/tool_bar_ex.h"

namespace {

// Gives the roles distinct colours, so a pixel tells which role painted it. Midlight is the bar's
// light colour and Light its highlight; light_is_face makes Midlight equal to the button face, the
// case in which the bar has to fall back.
QPalette tool_bar_palette(bool light_is_face)
{
    QPalette pal;
    pal.setColor(QPalette::Button, QColor(192, 192, 192));
    pal.setColor(QPalette::Light, QColor(255, 255, 255));
    pal.setColor(QPalette::Dark, QColor(128, 128, 128));
    pal.setColor(QPalette::Midlight, light_is_face ? QColor(192, 192, 192) : QColor(224, 224, 224));
    pal.setColor(QPalette::ButtonText, QColor(0, 0, 0));
    return pal;
}

// The blue matches no palette colour, so finding it in a grab proves the icon was drawn in its own
// colours. The transparent rim lets the button's background show through.
QIcon tool_bar_icon()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.fillRect(4, 4, 8, 8, QColor(0, 0, 200));
    return QIcon(p);
}

// A shown window with one bar, whose actions stand in the order plain, separator, checked,
// disabled, separator, "d". Separators count in HotIndex(), so plain is 0 and checked is 2. The
// window is the bar's parent and deletes it.
struct tool_bar_fixture {
    QWidget window;
    CToolBarEx *bar = new CToolBarEx(&window);
    QAction *plain, *checked, *disabled, *narrow, *wide;
    explicit tool_bar_fixture(bool light_is_face)
    {
        window.resize(300, 40);
        bar->setPalette(tool_bar_palette(light_is_face));
        bar->setIconSize(QSize(16, 16));
        plain = bar->addAction(tool_bar_icon(), QStringLiteral("a"));
        narrow = bar->addSeparator();
        checked = bar->addAction(tool_bar_icon(), QStringLiteral("b"));
        checked->setCheckable(true);
        checked->setChecked(true);
        disabled = bar->addAction(tool_bar_icon(), QStringLiteral("c"));
        disabled->setEnabled(false);
        wide = bar->addSeparator();
        bar->addAction(tool_bar_icon(), QStringLiteral("d"));
        // No layout manages the bar, so it is placed by hand. Showing the window then lays out the
        // buttons, whose geometry the tests read.
        bar->setGeometry(0, 0, 300, 32);
        window.show();
    }
    QWidget *button(QAction *a) const { return bar->widgetForAction(a); }
    QImage grab(QAction *a) const { return button(a)->grab().toImage(); }
};

} // namespace

TEST(ToolBarEx, ColoursOfThePalette)
{
    const tool_bar_colours_t own = ToolBarColours(tool_bar_palette(false));
    EXPECT_EQ(own.light, QColor(224, 224, 224));
    // A light colour equal to the face: the highlight instead.
    const tool_bar_colours_t fallback = ToolBarColours(tool_bar_palette(true));
    EXPECT_EQ(fallback.light, QColor(255, 255, 255));
}

TEST(ToolBarEx, CheckedButtonLooksPressed)
{
    // Both palettes run, since the checked look away from the mouse depends on the light colour:
    // 224 grey in the first pass, the white highlight in the second.
    for (const bool light_is_face : {false, true}) {
        tool_bar_fixture t(light_is_face);
        const QColor light = t.bar->Colours().light;
        // Away from the mouse: on the light colour, sunken (shadow at the top left).
        QImage shown = t.grab(t.checked);
        // Row 2 is inside the frame and above the icon's blue square, so this pixel shows the bare
        // background.
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, 2), light);
        EXPECT_EQ(shown.pixelColor(0, 0), QColor(128, 128, 128));
        EXPECT_EQ(shown.pixelColor(shown.width() - 1, shown.height() - 1), QColor(255, 255, 255));
        // Under the mouse: sunken on the face colour.
        t.bar->TrackMouse(t.button(t.checked)->geometry().center());
        EXPECT_EQ(t.bar->HotIndex(), 2);
        shown = t.grab(t.checked);
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, 2), QColor(192, 192, 192));
        // A plain button raises under the mouse.
        t.bar->TrackMouse(t.button(t.plain)->geometry().center());
        EXPECT_EQ(t.bar->HotIndex(), 0);
        shown = t.grab(t.plain);
        // Raised is the reverse of sunken: highlight at the top left, shadow at the bottom right.
        EXPECT_EQ(shown.pixelColor(0, 0), QColor(255, 255, 255));
        EXPECT_EQ(shown.pixelColor(shown.width() - 1, shown.height() - 1), QColor(128, 128, 128));
    }
}

TEST(ToolBarEx, DisabledImageIsEmbossed)
{
    tool_bar_fixture t(false);
    const QImage shown = t.grab(t.disabled);
    // An embossed image is built from the shadow and highlight colours, so both must turn up
    // somewhere and the icon's own blue nowhere.
    bool shadow = false, highlight = false, blue = false;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            shadow |= c == QColor(128, 128, 128);
            highlight |= c == QColor(255, 255, 255);
            blue |= c == QColor(0, 0, 200);
        }
    EXPECT_TRUE(shadow);
    EXPECT_TRUE(highlight);
    EXPECT_FALSE(blue);
    // A disabled button never becomes hot.
    t.bar->TrackMouse(t.button(t.disabled)->geometry().center());
    EXPECT_EQ(t.bar->HotIndex(), -1);
}

TEST(ToolBarEx, NarrowSeparatorsAreEtchedWideOnesEmpty)
{
    for (const int width : {6, 10}) {
        tool_bar_fixture t(false);
        t.bar->SetSeparatorWidth(width);
        EXPECT_EQ(t.bar->SeparatorWidth(), width);
        const QImage shown = t.bar->grab().toImage();
        // The separator's strip lies between the first two buttons.
        const int from = t.button(t.plain)->geometry().right() + 1;
        const int to = t.button(t.checked)->geometry().left() - 1;
        // One row at mid height is enough: an etched line runs down the strip and crosses it.
        const int y = t.button(t.plain)->geometry().center().y();
        int etched = 0;
        for (int x = from; x <= to; ++x)
            etched += shown.pixelColor(x, y) == QColor(128, 128, 128);
        // The expected look follows kEtchedSeparatorMax, so the two widths must lie on either side
        // of it for both looks to be tested.
        EXPECT_EQ(etched > 0, width <= CToolBarEx::kEtchedSeparatorMax) << width;
    }
}

TEST(ToolBarEx, HotButtonGoesFlatOnceTheCursorLeft)
{
    tool_bar_fixture t(false);
    t.window.move(400, 400);
    // The real cursor is parked away from the window while TrackMouse is told a point on a button.
    // The bar thus has a hot button that the cursor is not over.
    QCursor::setPos(0, 0);
    t.bar->TrackMouse(t.button(t.plain)->geometry().center());
    EXPECT_EQ(t.bar->HotIndex(), 0);
    EXPECT_EQ(t.bar->timer_period(CToolBarEx::kHotTimer), 250u);
    // Runs one tick by hand instead of waiting out the period.
    t.bar->on_timer(CToolBarEx::kHotTimer);
    // A platform may refuse to move the cursor. The result is checked just when the cursor is at
    // the origin or outside the bar.
    if (QCursor::pos() == QPoint(0, 0) || !QRect(t.bar->mapToGlobal(QPoint(0, 0)), t.bar->size()).contains(QCursor::pos())) {
        EXPECT_EQ(t.bar->HotIndex(), -1);
        EXPECT_FALSE(t.bar->has_timer(CToolBarEx::kHotTimer));
    }
    // Off the flat look: no tracking.
    t.bar->SetFlat(false);
    t.bar->TrackMouse(t.button(t.plain)->geometry().center());
    EXPECT_EQ(t.bar->HotIndex(), -1);
}
