/*
 * Renders the progress bar off screen with grab() and judges it by its pixels, next to direct
 * checks of the position arithmetic. Colours go in as Windows values and are compared as Qt ones,
 * so the conversion is tested first. The repaint test instead shows the widget and counts paint
 * events through an event filter.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>

#include "controls/text_progress.h"

namespace {

// Counts the paints a widget receives.
class text_progress_paint_counter : public QObject {
  public:
    int paints = 0;
    // Returning false lets the event go on to the widget, so counting does not stop the painting.
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) paints++;
        return false;
    }
};

} // namespace

TEST(ClprogTextProgress, WindowsColoursBecomeQtColours) {
    // Red sits in the lowest byte: 0x123456 has red 0x56, green 0x34 and blue 0x12.
    EXPECT_EQ(colorref_to_qcolor(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(colorref_to_qcolor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(colorref_to_qcolor(0x123456), QColor(0x56, 0x34, 0x12));
}

TEST(ClprogTextProgress, BarFillsItsShareAndLabelTakesTheOtherColourOverIt) {
    CTextProgressCtrl bar;
    bar.resize(200, 20);
    bar.SetBarColor(0xFF0000);
    bar.SetTextColor(0xFF0000);
    bar.SetPos(50);
    QImage empty = bar.grab().toImage();
    // No label: left half blue, right half white.
    EXPECT_EQ(empty.pixelColor(10, 10), QColor(0, 0, 255));
    EXPECT_EQ(empty.pixelColor(190, 10), QColor(255, 255, 255));

    bar.SetWindowText(QStringLiteral("MMMMMMMMMMMM"));
    QImage labelled = bar.grab().toImage();
    // The label straddles the edge: white strokes appear in the blue part, blue strokes in the
    // white part.
    int white_in_bar = 0, blue_in_rest = 0;
    // The thresholds skip the blended pixels at glyph edges. Column 100 is the edge, as position
    // 50 of 100 fills half of 200 pixels.
    for (int x = 0; x < 200; x++)
        for (int y = 0; y < 20; y++) {
            QColor c = labelled.pixelColor(x, y);
            if (x < 100 && c.blue() > 200 && c.red() > 200) white_in_bar++;
            if (x >= 100 && c.blue() > 200 && c.red() < 60) blue_in_rest++;
        }
    EXPECT_GT(white_in_bar, 0);
    EXPECT_GT(blue_in_rest, 0);
}

TEST(ClprogTextProgress, StoredLabelStartsAtTheLeftEdgeAndThePercentageIsCentred) {
    struct Case {
        const char *label; // nullptr: no label, the percentage is shown
        // For the percentage the first ink must lie in columns 110 to 146, left of the middle at
        // 150.
        int ink_from, ink_to; // where the first inked column must lie
    };
    const int width = 300;
    const Case cases[] = {
        {"Wait", 0, 4},
        {"Odczyt danych 1 z 3", 0, 4},
        {nullptr, width / 2 - 40, width / 2 - 4},
    };
    for (const Case &c : cases) {
        CTextProgressCtrl bar;
        bar.resize(width, 20);
        bar.SetTextColor(0x000000);
        bar.SetBkColor(0xFFFFFF);
        // At 0 nothing is filled, so every dark pixel found below belongs to the text.
        bar.SetPos(0);
        if (c.label != nullptr) bar.SetWindowText(QString::fromUtf8(c.label));
        const QImage image = bar.grab().toImage();
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); x++)
            for (int y = 0; y < image.height(); y++)
                if (image.pixelColor(x, y).red() < 128) {
                    if (first < 0) first = x;
                    last = x;
                }
        const char *name = c.label != nullptr ? c.label : "percentage";
        ASSERT_GE(first, 0) << name;
        EXPECT_GE(first, c.ink_from) << name;
        EXPECT_LE(first, c.ink_to) << name;
        if (c.label == nullptr) {
            // Centred ink has equal margins, so its first and last columns add up to about the
            // width: 140 and 160 give 300.
            EXPECT_NEAR(first + last, width, 6) << name;
        }
    }
}

TEST(ClprogTextProgress, PositionStaysInRangeAndSetPosAnswersThePreviousOne) {
    CTextProgressCtrl bar;
    bar.resize(100, 10);
    struct {
        int pos, kept, width;
    } const cases[] = {{-5, 0, 0}, {0, 0, 0}, {37, 37, 37}, {100, 100, 100}, {250, 100, 100}};
    // Follows the clamped value, not the requested one: after SetPos(-5) the next call answers 0,
    // and SetPos(250) is remembered as 100.
    int before = 0;
    for (const auto &c : cases) {
        EXPECT_EQ(bar.SetPos(c.pos), before) << c.pos;
        EXPECT_EQ(bar.GetPos(), c.kept) << c.pos;
        EXPECT_EQ(bar.FilledWidth(), c.width) << c.pos;
        before = c.kept;
    }
    bar.SetRange(0, 1000);
    bar.SetPos(500);
    EXPECT_EQ(bar.FilledWidth(), 50);
}

TEST(ClprogTextProgress, RepaintsOnlyWhenTheFilledWidthChanges) {
    CTextProgressCtrl bar;
    bar.resize(50, 10); // two positions per pixel
    text_progress_paint_counter counter;
    bar.installEventFilter(&counter);
    bar.show();
    // Lets the paints caused by show() happen before any counting starts.
    QApplication::processEvents();
    // The filled width is pos * 50 / 100 rounded down: 1 gives 0, 2 and 3 give 1, 40 and 41 give
    // 20, 42 gives 21. A repaint is due just where that number moves.
    struct {
        int pos;
        bool repaint;
    } const cases[] = {{1, false}, {2, true}, {3, false}, {40, true}, {41, false}, {42, true}};
    for (const auto &c : cases) {
        counter.paints = 0;
        bar.SetPos(c.pos);
        QApplication::processEvents();
        EXPECT_EQ(counter.paints > 0, c.repaint) << c.pos;
    }
}
