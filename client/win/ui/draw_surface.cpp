#include "ui/draw_surface.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vqxw {

draw_surface::~draw_surface() = default;

namespace {

QFont draw_qfont(const draw_font &font) {
    QFont f;
    if (!font.face.empty()) f.setFamily(QString::fromStdString(font.face));
    f.setPointSizeF(font.points > 0 ? font.points : 8.0);
    if (font.weight > 0)
        f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
    else
        f.setBold(font.bold);
    f.setItalic(font.italic);
    return f;
}

std::string draw_hex(QRgb color) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", qRed(color), qGreen(color), qBlue(color));
    return buffer;
}

Qt::PenStyle draw_pen_style(int style) {
    switch (style) {
    case PS_DASH: return Qt::DashLine;
    case PS_DOT: return Qt::DotLine;
    default: return Qt::SolidLine;
    }
}

} // namespace

// ---- image_list ----

int image_list::add(const QImage &image) {
    QImage stored = image.convertToFormat(QImage::Format_ARGB32);
    if (stored.width() != width_ || stored.height() != height_)
        stored = stored.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    images_.push_back(std::move(stored));
    return count() - 1;
}

// ---- painter_surface ----

painter_surface::painter_surface(QPainter &painter, QPaintDevice &device)
    : painter_(painter), device_(device) {
    set_font(font_);
}

painter_surface::~painter_surface() = default;

int painter_surface::horz_size_mm() const {
    if (auto *paged = dynamic_cast<QPagedPaintDevice *>(&device_))
        return static_cast<int>(paged->pageLayout().paintRect(QPageLayout::Millimeter).width());
    return device_.widthMM();
}

int painter_surface::vert_size_mm() const {
    if (auto *paged = dynamic_cast<QPagedPaintDevice *>(&device_))
        return static_cast<int>(paged->pageLayout().paintRect(QPageLayout::Millimeter).height());
    return device_.heightMM();
}

// Device pixels per logical unit.
double painter_surface::scale_x() const {
    return mode_ == MM_HIMETRIC ? device_.logicalDpiX() / 2540.0 : 1.0;
}

double painter_surface::scale_y() const {
    return mode_ == MM_HIMETRIC ? device_.logicalDpiY() / 2540.0 : 1.0;
}

int painter_surface::to_logical(double pixels, bool vertical) const {
    return static_cast<int>(std::lround(pixels / (vertical ? scale_y() : scale_x())));
}

QPointF painter_surface::to_device(int x, int y) const {
    const double dy = mode_ == MM_HIMETRIC ? -y * scale_y() : y;
    return {x * scale_x(), dy};
}

QRectF painter_surface::to_device(const draw_rect &rect) const {
    return QRectF(to_device(rect.left, rect.top), to_device(rect.right, rect.bottom)).normalized();
}

void painter_surface::set_font(const draw_font &font) {
    // Selecting the same font again costs a font resolution per call: skipped.
    if (font == font_ && fontSet_) return;
    fontSet_ = true;
    font_ = font;
    painter_.setFont(draw_qfont(font));
    metrics_.reset();
}

// The metrics of the selected font on the device, made once per font: making them resolves
// the font for the device's resolution, which costs more than measuring a cell's text.
const QFontMetricsF &painter_surface::metrics() {
    if (!metrics_) metrics_.emplace(painter_.font(), &device_);
    return *metrics_;
}

int painter_surface::text_width(const std::string &text) {
    const QFontMetricsF &metrics = this->metrics();
    return to_logical(metrics.horizontalAdvance(QString::fromStdString(text)), false);
}

int painter_surface::text_height() {
    const QFontMetricsF &metrics = this->metrics();
    return to_logical(metrics.height(), true);
}

int painter_surface::external_leading() {
    const QFontMetricsF &metrics = this->metrics();
    return to_logical(std::max(0.0, metrics.leading()), true);
}

void painter_surface::set_text_color(QRgb color) { textColor_ = color | 0xFF000000u; }

void painter_surface::set_pen(QRgb color, int width, int style) {
    QPen pen(QColor::fromRgb(color | 0xFF000000u));
    pen.setStyle(draw_pen_style(style));
    pen.setWidthF(std::max(1.0, width * scale_x()));
    pen.setCapStyle(Qt::FlatCap);
    painter_.setPen(pen);
}

void painter_surface::line(int x1, int y1, int x2, int y2) {
    painter_.drawLine(to_device(x1, y1), to_device(x2, y2));
}

void painter_surface::fill_rect(const draw_rect &rect, QRgb color) {
    painter_.fillRect(to_device(rect), QColor::fromRgb(color | 0xFF000000u));
}

void painter_surface::ellipse(const draw_rect &rect, bool filled) {
    const QBrush old = painter_.brush();
    if (filled)
        painter_.setBrush(painter_.pen().color());
    else
        painter_.setBrush(Qt::NoBrush);
    const QRectF area = to_device(rect).normalized();
    painter_.drawEllipse(area.adjusted(0, 0, -1, -1));
    painter_.setBrush(old);
}

void painter_surface::text_out(int x, int y, const std::string &text, unsigned align) {
    const QString s = QString::fromStdString(text);
    const QFontMetricsF &metrics = this->metrics();
    QPointF at = to_device(x, y);
    const double width = metrics.horizontalAdvance(s);
    if ((align & DT_RIGHT) != 0)
        at.rx() -= width;
    else if ((align & DT_CENTER) != 0)
        at.rx() -= width / 2;
    const QPen old = painter_.pen();
    painter_.setPen(QColor::fromRgba(textColor_));
    painter_.drawText(QPointF(at.x(), at.y() + metrics.ascent()), s);
    painter_.setPen(old);
}

int painter_surface::draw_text(const draw_rect &rect, const std::string &text, unsigned flags) {
    const QRectF area = to_device(rect);
    const QFontMetricsF &metrics = this->metrics();
    QString s = QString::fromStdString(text);
    // One measure serves the result and the test for the ellipsis.
    const double width = metrics.horizontalAdvance(s);
    if ((flags & DT_END_ELLIPSIS) != 0 && width > area.width())
        s = metrics.elidedText(s, Qt::ElideRight, area.width());
    int qtFlags = (flags & DT_WORDBREAK) != 0 && (flags & DT_SINGLELINE) == 0 ? Qt::TextWordWrap
                                                                              : Qt::TextSingleLine;
    qtFlags |= (flags & DT_RIGHT) != 0    ? Qt::AlignRight
               : (flags & DT_CENTER) != 0 ? Qt::AlignHCenter
                                          : Qt::AlignLeft;
    qtFlags |= (flags & DT_VCENTER) != 0 ? Qt::AlignVCenter : Qt::AlignTop;
    const QPen old = painter_.pen();
    painter_.setPen(QColor::fromRgba(textColor_));
    painter_.drawText(area, qtFlags, s);
    painter_.setPen(old);
    return to_logical(width, false);
}

void painter_surface::set_clip(const draw_rect &rect) {
    painter_.setClipRect(to_device(rect));
}

void painter_surface::clear_clip() { painter_.setClipping(false); }

void painter_surface::draw_image(const image_list &list, int index, int x, int y, int width,
                                 int blendPercent, QRgb blend) {
    if (!list.has(index) || width < 1) return;
    QImage image = list.image(index).copy(0, 0, std::min(width, list.width()), list.height());
    if (blendPercent > 0) {
        // Each opaque pixel moves blendPercent of the way to the blend colour.
        const int keep = 100 - blendPercent;
        for (int row = 0; row < image.height(); ++row) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
            for (int col = 0; col < image.width(); ++col) {
                const QRgb px = line[col];
                if (qAlpha(px) == 0) continue;
                line[col] = qRgba((qRed(px) * keep + qRed(blend) * blendPercent) / 100,
                                  (qGreen(px) * keep + qGreen(blend) * blendPercent) / 100,
                                  (qBlue(px) * keep + qBlue(blend) * blendPercent) / 100, qAlpha(px));
            }
        }
    }
    painter_.drawImage(to_device(x, y), image);
}

void painter_surface::rectangle(const draw_rect &rect, QRgb fill) {
    // The fill, then the outline as four lines (faster than a filled path with its stroke).
    const QRectF area = to_device(rect);
    painter_.fillRect(area, QColor::fromRgb(fill | 0xFF000000u));
    const QLineF edges[4] = {{area.topLeft(), area.topRight()},
                             {area.topRight(), area.bottomRight()},
                             {area.bottomRight(), area.bottomLeft()},
                             {area.bottomLeft(), area.topLeft()}};
    painter_.drawLines(edges, 4);
}

void painter_surface::text_out_rotated(int x, int y, const std::string &text, int escapement) {
    const QString s = QString::fromStdString(text);
    const QFontMetricsF &metrics = this->metrics();
    painter_.save();
    painter_.translate(to_device(x, y));
    // Counter-clockwise on the page is clockwise in the device's y-downward terms.
    painter_.rotate(-escapement / 10.0);
    painter_.setPen(QColor::fromRgba(textColor_));
    painter_.drawText(QPointF(0, metrics.ascent()), s);
    painter_.restore();
}

// ---- recording_surface ----

int recording_surface::unit() const { return mode_ == MM_HIMETRIC ? 100 : 6; }

void recording_surface::set_font(const draw_font &font) {
    font_ = font;
    calls_.push_back("font " + (font.face.empty() ? std::string("-") : font.face) + " " +
                     std::to_string(static_cast<int>(std::lround(font.points * 10))) +
                     (font.bold ? " bold" : " normal") + (font.italic ? " italic" : "") +
                     (font.weight > 0 ? " w" + std::to_string(font.weight) : std::string()));
}

int recording_surface::text_width(const std::string &text) {
    // Characters, not bytes.
    int count = 0;
    for (unsigned char ch : text)
        if ((ch & 0xC0) != 0x80) ++count;
    return count * unit();
}

int recording_surface::text_height() { return unit() * 3 / 2; }

void recording_surface::set_text_color(QRgb color) { calls_.push_back("color " + draw_hex(color)); }

void recording_surface::set_pen(QRgb color, int width, int style) {
    calls_.push_back("pen " + draw_hex(color) + " " + std::to_string(width) + " " +
                     std::to_string(style));
}

void recording_surface::line(int x1, int y1, int x2, int y2) {
    calls_.push_back("line " + std::to_string(x1) + " " + std::to_string(y1) + " " +
                     std::to_string(x2) + " " + std::to_string(y2));
}

void recording_surface::fill_rect(const draw_rect &r, QRgb color) {
    calls_.push_back("fill " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                     std::to_string(r.right) + " " + std::to_string(r.bottom) + " " +
                     draw_hex(color));
}

void recording_surface::ellipse(const draw_rect &r, bool filled) {
    calls_.push_back("ellipse " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                     std::to_string(r.right) + " " + std::to_string(r.bottom) + " " +
                     (filled ? "fill" : "outline"));
}

void recording_surface::text_out(int x, int y, const std::string &text, unsigned align) {
    calls_.push_back("text " + std::to_string(x) + " " + std::to_string(y) + " " +
                     std::to_string(align) + " " + text);
}

int recording_surface::draw_text(const draw_rect &r, const std::string &text, unsigned flags) {
    calls_.push_back("draw " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                     std::to_string(r.right) + " " + std::to_string(r.bottom) + " " +
                     std::to_string(flags) + " " + text);
    return text_width(text);
}

void recording_surface::set_clip(const draw_rect &r) {
    calls_.push_back("clip " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                     std::to_string(r.right) + " " + std::to_string(r.bottom));
}

void recording_surface::clear_clip() { calls_.push_back("noclip"); }

void recording_surface::draw_image(const image_list &list, int index, int x, int y, int width,
                                   int blendPercent, QRgb blend) {
    calls_.push_back("image " + (list.tag().empty() ? std::string("-") : list.tag()) + " " +
                     std::to_string(index) + " " + std::to_string(x) + " " + std::to_string(y) +
                     " " + std::to_string(width) + " " + std::to_string(blendPercent) + " " +
                     draw_hex(blend));
}

void recording_surface::rectangle(const draw_rect &r, QRgb fill) {
    calls_.push_back("rect " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                     std::to_string(r.right) + " " + std::to_string(r.bottom) + " " +
                     draw_hex(fill));
}

void recording_surface::text_out_rotated(int x, int y, const std::string &text, int escapement) {
    calls_.push_back("rtext " + std::to_string(x) + " " + std::to_string(y) + " " +
                     std::to_string(escapement) + " " + text);
}

std::vector<std::string> recording_surface::texts() const {
    std::vector<std::string> out;
    for (const std::string &call : calls_) {
        if (call.rfind("text ", 0) != 0) continue;
        // "text x y align <text>": the text follows the fourth blank.
        size_t at = 0;
        for (int k = 0; k < 4 && at != std::string::npos; ++k) at = call.find(' ', at + 1);
        out.push_back(at == std::string::npos ? std::string() : call.substr(at + 1));
    }
    return out;
}

} // namespace vqxw
