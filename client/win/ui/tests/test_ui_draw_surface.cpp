#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <unistd.h>

#include "ui/draw_surface.h"
#include "ui/mem_dc.h"

using namespace vqxw;

TEST(UiDrawSurface, PageMappingRunsDownwardsFromTheTopLeft) {
    QImage image(200, 200, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780); // 96 dpi
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter_surface surface(painter, image);
    // Device pixels: y downwards.
    EXPECT_EQ(surface.to_device(10, 20), QPointF(10, 20));
    // 0.01 mm, y upwards: one inch right and down is 96 pixels each way.
    surface.set_mapping(MM_HIMETRIC);
    const QPointF inch = surface.to_device(2540, -2540);
    EXPECT_NEAR(inch.x(), 96.0, 0.01);
    EXPECT_NEAR(inch.y(), 96.0, 0.01);
    // A fill from (0, 0) to one inch, and a line under it.
    surface.fill_rect({0, 0, 2540, -2540}, qRgb(255, 0, 0));
    surface.set_pen(qRgb(0, 0, 255), 0, PS_SOLID);
    surface.line(0, -3000, 5000, -3000);
    // Text extents grow with the font's points and are in the mapping's units.
    surface.set_font({"DejaVu Sans", 8.0, false});
    const int small = surface.text_width("Temperatura");
    surface.set_font({"DejaVu Sans", 16.0, false});
    EXPECT_NEAR(surface.text_width("Temperatura"), 2 * small, small / 10);
    EXPECT_GT(surface.text_height(), 0);
    painter.end();
    EXPECT_EQ(image.pixel(50, 50), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(120, 50), qRgb(255, 255, 255));
    const int lineY = static_cast<int>(3000 * 96 / 2540.0);
    EXPECT_EQ(image.pixel(100, lineY), qRgb(0, 0, 255));
}

TEST(UiDrawSurface, RecordingKeepsEveryCall) {
    recording_surface surface(210, 297);
    EXPECT_EQ(surface.horz_size_mm(), 210);
    surface.set_mapping(MM_HIMETRIC);
    surface.set_font({"DejaVu Sans", 8.0, true});
    EXPECT_EQ(surface.text_width("Łódź"), 400);
    EXPECT_EQ(surface.text_height(), 150);
    surface.text_out(1000, -1000, "Okno", DT_LEFT);
    surface.text_out(20000, -1000, "1/4", DT_RIGHT);
    surface.set_pen(0x000000, 37, PS_SOLID);
    surface.line(1000, -1225, 20000, -1225);
    surface.fill_rect({0, 0, 10, -10}, qRgb(1, 2, 3));
    surface.set_clip({1, 2, 3, 4});
    surface.clear_clip();
    const std::vector<std::string> expected = {
        "font DejaVu Sans 80 bold", "text 1000 -1000 0 Okno", "text 20000 -1000 2 1/4",
        "pen #000000 37 0",         "line 1000 -1225 20000 -1225", "fill 0 0 10 -10 #010203",
        "clip 1 2 3 4",             "noclip"};
    EXPECT_EQ(surface.calls(), expected);
    EXPECT_EQ(surface.texts(), (std::vector<std::string>{"Okno", "1/4"}));
}

// A rectangle is filled and outlined in the pen; a text turned by 2700 runs downwards from its
// reference point, its glyphs' tops to the right, so it lies left of and below that point.
TEST(UiDrawSurface, RectanglesAndTurnedTexts) {
    QImage image(200, 200, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter_surface surface(painter, image);
        surface.set_mapping(MM_HIMETRIC);
        surface.set_pen(qRgb(0, 0, 0), 0, PS_SOLID);
        surface.rectangle({265, -265, 1323, -1323}, qRgb(0, 255, 0)); // pixels 10..50
        surface.set_font({"DejaVu Sans", 12.0, false});
        surface.text_out_rotated(3969, -1323, "MMMMMMMM", 2700); // pixel (150, 50)
    }
    EXPECT_EQ(image.pixel(30, 30), qRgb(0, 255, 0));
    EXPECT_EQ(qGray(image.pixel(10, 30)), 0);
    EXPECT_EQ(qGray(image.pixel(30, 10)), 0);
    const auto dark = [&](const QRect &r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return n;
    };
    EXPECT_GT(dark(QRect(125, 55, 25, 100)), 100);  // left of x 150, below y 50
    EXPECT_EQ(dark(QRect(152, 0, 48, 200)), 0);     // nothing right of it
    EXPECT_EQ(dark(QRect(100, 0, 100, 48)), 0);     // nor above it

    recording_surface rec;
    rec.rectangle({1, 4, 3, 2}, qRgb(0, 255, 0));
    rec.text_out_rotated(5, 6, "12,5", 2700);
    EXPECT_EQ(rec.calls(), (std::vector<std::string>{"rect 1 4 3 2 #00ff00", "rtext 5 6 2700 12,5"}));
}

TEST(UiMemDc, DrawsOffScreenAndCopiesItsRectangleBack) {
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter target(&image);
    {
        CMemDCLocal dc(target, QRect(10, 10, 50, 50), QColor(0, 0, 255));
        ASSERT_NE(&dc.painter(), &target);
        // Everything goes to the buffer: the target is untouched until the helper ends, and
        // only the rectangle comes back.
        dc.painter().fillRect(QRect(0, 0, 30, 30), QColor(255, 0, 0));
        EXPECT_EQ(image.pixel(20, 20), qRgb(255, 255, 255));
    }
    EXPECT_EQ(image.pixel(20, 20), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(40, 40), qRgb(0, 0, 255)); // the background colour
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(70, 70), qRgb(255, 255, 255));
    // No rectangle: the target's clip.
    target.setClipRect(QRect(80, 80, 10, 10));
    {
        CMemDCLocal dc(target, QRect(), QColor(0, 255, 0));
        EXPECT_EQ(dc.rect(), QRect(80, 80, 10, 10));
    }
    target.end();
    EXPECT_EQ(image.pixel(85, 85), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(79, 85), qRgb(255, 255, 255));
    // A printing target is drawn on directly.
    const QString pdfPath = QDir(QDir::tempPath()).filePath(QStringLiteral("memdc%1.pdf").arg(getpid()));
    QPdfWriter pdf(pdfPath);
    QPainter page(&pdf);
    {
        CMemDCLocal dc(page, QRect(0, 0, 100, 100), Qt::white);
        EXPECT_EQ(&dc.painter(), &page);
    }
    page.end();
    QFile::remove(pdfPath);
}

// A target with a transform of its own: the rectangle and the drawing are in its logical units,
// the buffer in its device pixels, so a logical line lands where it would on the target itself.
// The background comes from the target when none is given.
TEST(UiMemDc, KeepsTheTargetsTransformAndBackground) {
    struct row {
        const char *what;
        QTransform transform;
        QPoint inside, outside; // device pixels: inside the copied rectangle and beside it
    } rows[] = {
        {"moved", QTransform::fromTranslate(20, 10), QPoint(35, 25), QPoint(15, 25)},
        {"scaled", QTransform::fromScale(2, 2), QPoint(30, 30), QPoint(15, 15)},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        QImage image(120, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter target(&image);
        target.setTransform(r.transform);
        target.setBackground(QColor(0, 0, 255));
        {
            CMemDCLocal dc(target, QRect(10, 10, 30, 30));
            ASSERT_TRUE(dc.buffering());
            EXPECT_EQ(dc.painter().transform().map(QPointF(10, 10)), QPointF(0, 0));
            dc.painter().fillRect(QRect(20, 20, 5, 5), QColor(255, 0, 0));
            // Half a logical unit: one device pixel at the target's own resolution.
            dc.painter().fillRect(QRectF(30, 30, 0.5, 0.5), QColor(0, 255, 0));
        }
        target.end();
        if (r.transform.m11() == 2) {
            EXPECT_EQ(image.pixel(60, 60), qRgb(0, 255, 0));
            EXPECT_EQ(image.pixel(61, 61), qRgb(0, 0, 255));
        }
        const QPoint red = r.transform.map(QPoint(22, 22));
        EXPECT_EQ(image.pixel(red), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(r.inside), qRgb(0, 0, 255));
        EXPECT_EQ(image.pixel(r.outside), qRgb(255, 255, 255));
        // The far corner of the rectangle is copied, nothing beyond it.
        const QPoint corner = r.transform.map(QPoint(39, 39));
        EXPECT_EQ(image.pixel(corner), qRgb(0, 0, 255));
        EXPECT_EQ(image.pixel(r.transform.map(QPoint(41, 41))), qRgb(255, 255, 255));
    }
}

// A painter that is not active has nothing to draw on: the helper fills and copies nothing.
TEST(UiMemDc, InactiveTargetIsInert) {
    QPainter idle;
    {
        CMemDCLocal dc(idle, QRect(0, 0, 10, 10), Qt::red);
        EXPECT_FALSE(dc.buffering());
        EXPECT_FALSE(dc.painter().isActive());
        EXPECT_TRUE(dc.rect().isEmpty());
    }
    EXPECT_FALSE(idle.isActive());
}
