// The off-screen drawing helper of the controls: a painter on a buffer of a rectangle of the
// target, first filled with the target's background colour, copied onto the target when the
// helper ends. For a printing target (a paged device) it draws on the target itself.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QRect>

namespace vqxw {

class CMemDCLocal {
public:
    // target must be active; rect empty means the target's whole clip (or device) rectangle.
    CMemDCLocal(QPainter &target, const QRect &rect, const QColor &background);
    ~CMemDCLocal();
    CMemDCLocal(const CMemDCLocal &) = delete;
    CMemDCLocal &operator=(const CMemDCLocal &) = delete;

    // The painter to draw with, in the target's coordinates.
    QPainter &painter() { return direct_ ? target_ : buffer_painter_; }
    const QRect &rect() const { return rect_; }

private:
    QPainter &target_;
    QRect rect_;
    bool direct_ = false;
    QPixmap buffer_;
    QPainter buffer_painter_;
};

} // namespace vqxw
