// The drawing and printing surface of the client's controls, in the terms the windows use:
// text extents, lines, fills, clipping, fonts in points, and two mappings: device pixels (y
// growing downwards) and the page mapping of 0.01 mm units with y growing upwards, whose origin
// is the page's top-left corner (so a page runs from y = 0 down to negative values).
//
// painter_surface draws with a QPainter on any paint device (a widget, an image, a PDF writer,
// a printer); recording_surface keeps every call as a line of text and measures texts with a
// fixed advance per character, so tests check what a printout or a paint would draw.
//
// Threads: the thread that owns the paint device (the user-interface thread for windows).
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;
class QPaintDevice;

namespace vqxw {

// Mapping modes.
constexpr int MM_TEXT = 1;     // device pixels, y downwards
constexpr int MM_HIMETRIC = 3; // 0.01 mm, y upwards

// Text alignment of draw_text.
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_WORDBREAK = 0x0010; // lines broken between words (not with DT_SINGLELINE)
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_END_ELLIPSIS = 0x8000;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;

// A font by face, size in points and weight; an empty face is the device's default face. A
// weight of 1-1000 (the platform's font weights, 400 normal, 700 bold) takes the place of the
// bold flag; 0 leaves the weight to it.
struct draw_font {
    std::string face;
    double points = 8.0;
    bool bold = false;
    bool italic = false;
    int weight = 0;
    bool operator==(const draw_font &) const = default;
};

// A rectangle in the current mapping's units: left, top, right, bottom (top > bottom in the
// page mapping).
struct draw_rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const draw_rect &) const = default;
};

// A list of images of one size, drawn by index (the controls' image lists). The tag names the
// list in a recording.
class image_list {
public:
    image_list(int width, int height, std::string tag = {})
        : width_(width), height_(height), tag_(std::move(tag)) {}
    // Adds an image (scaled to the list's size when it differs); its index.
    int add(const QImage &image);
    int count() const { return static_cast<int>(images_.size()); }
    int width() const { return width_; }
    int height() const { return height_; }
    bool has(int index) const { return index >= 0 && index < count(); }
    const QImage &image(int index) const { return images_[static_cast<size_t>(index)]; }
    const std::string &tag() const { return tag_; }

private:
    int width_, height_;
    std::string tag_;
    std::vector<QImage> images_;
};

class draw_surface {
public:
    virtual ~draw_surface();

    virtual void set_mapping(int mode) = 0;
    virtual int mapping() const = 0;
    // The page size in millimetres (HORZSIZE, VERTSIZE): of the printer's page rectangle, or
    // of the device.
    virtual int horz_size_mm() const = 0;
    virtual int vert_size_mm() const = 0;

    virtual void set_font(const draw_font &font) = 0;
    virtual draw_font font() const = 0;
    // Width of a single-line text and the font's height and external leading, in units of
    // the current mapping.
    virtual int text_width(const std::string &text) = 0;
    virtual int text_height() = 0;
    virtual int external_leading() = 0;

    virtual void set_text_color(QRgb color) = 0;
    virtual void set_pen(QRgb color, int width, int style) = 0;
    virtual void line(int x1, int y1, int x2, int y2) = 0;
    virtual void fill_rect(const draw_rect &rect, QRgb color) = 0;
    // An ellipse inside the rectangle (right and bottom outside it, as for fill_rect) in the
    // current pen, filled with the pen's colour when filled is set.
    virtual void ellipse(const draw_rect &rect, bool filled) = 0;
    // A text with its top-left (DT_LEFT), top-right (DT_RIGHT) or top-centre at x, y.
    virtual void text_out(int x, int y, const std::string &text, unsigned align) = 0;
    // A single-line text in a rectangle, aligned and cut with an ellipsis by flags; the width of
    // the whole text (as text_width measures it), so that callers need not measure it again.
    virtual int draw_text(const draw_rect &rect, const std::string &text, unsigned flags) = 0;
    virtual void set_clip(const draw_rect &rect) = 0;
    virtual void clear_clip() = 0;
    // Image index of list with its top-left at x, y, cut to width pixels; with blendPercent
    // 25 or 50 the image's pixels are mixed with that share of the colour blend (its
    // transparent pixels stay transparent). An index outside the list draws nothing.
    virtual void draw_image(const image_list &list, int index, int x, int y, int width,
                            int blendPercent, QRgb blend) = 0;
    // A rectangle outlined in the current pen and filled with fill.
    virtual void rectangle(const draw_rect &rect, QRgb fill) = 0;
    // A text whose line runs at escapement tenths of a degree counter-clockwise from the x
    // axis (2700: downwards), turned about its reference point x, y, the top-left corner of
    // the unturned text.
    virtual void text_out_rotated(int x, int y, const std::string &text, int escapement) = 0;
};

// A QPainter on a paint device. The page mapping follows the device's resolution; for a
// printer or PDF writer the millimetre size is its page rectangle's.
class painter_surface : public draw_surface {
public:
    // painter must be active on device; both outlive the surface.
    painter_surface(QPainter &painter, QPaintDevice &device);
    ~painter_surface() override;

    void set_mapping(int mode) override { mode_ = mode; }
    int mapping() const override { return mode_; }
    int horz_size_mm() const override;
    int vert_size_mm() const override;
    void set_font(const draw_font &font) override;
    draw_font font() const override { return font_; }
    int text_width(const std::string &text) override;
    int text_height() override;
    int external_leading() override;
    void set_text_color(QRgb color) override;
    void set_pen(QRgb color, int width, int style) override;
    void line(int x1, int y1, int x2, int y2) override;
    void fill_rect(const draw_rect &rect, QRgb color) override;
    void ellipse(const draw_rect &rect, bool filled) override;
    void text_out(int x, int y, const std::string &text, unsigned align) override;
    int draw_text(const draw_rect &rect, const std::string &text, unsigned flags) override;
    void set_clip(const draw_rect &rect) override;
    void clear_clip() override;
    void draw_image(const image_list &list, int index, int x, int y, int width,
                    int blendPercent, QRgb blend) override;
    void rectangle(const draw_rect &rect, QRgb fill) override;
    void text_out_rotated(int x, int y, const std::string &text, int escapement) override;

    // Logical to device coordinates in the current mapping.
    QPointF to_device(int x, int y) const;
    QRectF to_device(const draw_rect &rect) const;

private:
    double scale_x() const;
    double scale_y() const;
    int to_logical(double pixels, bool vertical) const;

    QPainter &painter_;
    QPaintDevice &device_;
    const QFontMetricsF &metrics();

    int mode_ = MM_TEXT;
    draw_font font_;
    bool fontSet_ = false;
    std::optional<QFontMetricsF> metrics_;
    QRgb textColor_ = 0xFF000000u;
};

// Records every call; text extents are 100 units per character in the page mapping (one per
// pixel of 6-pixel characters in device pixels), the height 1.5 times that.
class recording_surface : public draw_surface {
public:
    recording_surface(int horzMm = 210, int vertMm = 297) : horz_(horzMm), vert_(vertMm) {}

    void set_mapping(int mode) override { mode_ = mode; }
    int mapping() const override { return mode_; }
    int horz_size_mm() const override { return horz_; }
    int vert_size_mm() const override { return vert_; }
    void set_font(const draw_font &font) override;
    draw_font font() const override { return font_; }
    int text_width(const std::string &text) override;
    int text_height() override;
    int external_leading() override { return 0; }
    void set_text_color(QRgb color) override;
    void set_pen(QRgb color, int width, int style) override;
    void line(int x1, int y1, int x2, int y2) override;
    void fill_rect(const draw_rect &rect, QRgb color) override;
    void ellipse(const draw_rect &rect, bool filled) override;
    void text_out(int x, int y, const std::string &text, unsigned align) override;
    int draw_text(const draw_rect &rect, const std::string &text, unsigned flags) override;
    void set_clip(const draw_rect &rect) override;
    void clear_clip() override;
    void draw_image(const image_list &list, int index, int x, int y, int width,
                    int blendPercent, QRgb blend) override;
    void rectangle(const draw_rect &rect, QRgb fill) override;
    void text_out_rotated(int x, int y, const std::string &text, int escapement) override;

    // Calls as lines: "text x y align <text>", "line x1 y1 x2 y2", "fill l t r b #rrggbb",
    // "ellipse l t r b fill|outline",
    // "pen #rrggbb width style", "font face points bold", "clip l t r b", "noclip",
    // "color #rrggbb", "draw l t r b flags <text>", "image tag index x y width percent #rrggbb",
    // "rect l t r b #rrggbb", "rtext x y escapement <text>".
    const std::vector<std::string> &calls() const { return calls_; }
    void clear() { calls_.clear(); }
    // The texts of text_out calls in order.
    std::vector<std::string> texts() const;

private:
    int unit() const;
    int horz_, vert_;
    int mode_ = MM_TEXT;
    draw_font font_;
    std::vector<std::string> calls_;
};

} // namespace vqxw
