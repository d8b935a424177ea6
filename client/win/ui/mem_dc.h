// The off-screen drawing helper of the controls: a painter on a buffer of a rectangle of the
// target, first filled with the target's background colour, copied onto the target when the
// helper ends. For a printing target (a paged device) it draws on the target itself.
//
// The rectangle is in the target's logical coordinates. The buffer covers it in device pixels
// and its painter carries the target's transform, so drawing into it is drawing into the target:
// the same coordinates, the same scale. A painter that is not active (no target) gives an inert
// helper: nothing is filled, drawn or copied.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QRect>

namespace vqxw {

class CMemDCLocal {
public:
    // rect empty means the target's clip (or whole device) rectangle; background fills it first.
    CMemDCLocal(QPainter &target, const QRect &rect, const QColor &background);
    // The same, filled with the target's background colour (QPainter::background).
    explicit CMemDCLocal(QPainter &target, const QRect &rect = QRect());
    ~CMemDCLocal();
    CMemDCLocal(const CMemDCLocal &) = delete;
    CMemDCLocal &operator=(const CMemDCLocal &) = delete;

    // The painter to draw with, in the target's coordinates (not active for an inert helper).
    QPainter &painter() { return direct_ ? target_ : buffer_painter_; }
    const QRect &rect() const { return rect_; }
    // True while drawing goes to the buffer (not for a printing target or an inert helper).
    bool buffering() const { return !direct_ && buffer_painter_.isActive(); }

private:
    QPainter &target_;
    QRect rect_;
    QRect device_rect_; // the buffered rectangle in the target's device pixels
    bool direct_ = false;
    QPixmap buffer_;
    QPainter buffer_painter_;
};

} // namespace vqxw
