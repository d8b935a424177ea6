#include "ui/mem_dc.h"

#include <QPagedPaintDevice>

namespace vqxw {

CMemDCLocal::CMemDCLocal(QPainter &target, const QRect &rect)
    : CMemDCLocal(target, rect, target.background().color()) {}

CMemDCLocal::CMemDCLocal(QPainter &target, const QRect &rect, const QColor &background)
    : target_(target), rect_(rect) {
    QPaintDevice *device = target.isActive() ? target.device() : nullptr;
    if (device == nullptr) { // inert: draws into a painter that is not active, copies nothing
        rect_ = QRect();
        return;
    }
    if (rect_.isEmpty()) {
        rect_ = target.hasClipping() ? target.clipBoundingRect().toAlignedRect()
                                     : target.transform().inverted().mapRect(
                                           QRect(0, 0, device->width(), device->height()));
    }
    direct_ = dynamic_cast<QPagedPaintDevice *>(device) != nullptr || rect_.isEmpty();
    if (direct_) {
        target_.fillRect(rect_, background);
        return;
    }
    // The rectangle in device pixels, and a buffer of that size with the target's transform,
    // its origin moved to the rectangle's corner.
    const QTransform toDevice = target.transform();
    device_rect_ = toDevice.mapRect(QRectF(rect_)).toAlignedRect();
    if (device_rect_.isEmpty()) {
        direct_ = true;
        target_.fillRect(rect_, background);
        return;
    }
    const qreal ratio = device->devicePixelRatioF();
    buffer_ = QPixmap(device_rect_.size() * ratio);
    buffer_.setDevicePixelRatio(ratio);
    // A rectangle that stays one under the transform is filled whole; a turned one only where it
    // lies, the corners left to the target.
    const bool upright = toDevice.type() <= QTransform::TxScale;
    buffer_.fill(upright ? background : QColor(Qt::transparent));
    buffer_painter_.begin(&buffer_);
    buffer_painter_.setTransform(toDevice * QTransform::fromTranslate(-device_rect_.left(), -device_rect_.top()));
    buffer_painter_.setFont(target.font());
    buffer_painter_.setPen(target.pen());
    buffer_painter_.setBackground(target.background());
    buffer_painter_.setRenderHints(target.renderHints());
    if (!upright) buffer_painter_.fillRect(rect_, background);
}

CMemDCLocal::~CMemDCLocal() {
    if (direct_ || !buffer_painter_.isActive()) return;
    buffer_painter_.end();
    // One transfer in device pixels, whatever the target's transform.
    target_.save();
    target_.resetTransform();
    target_.drawPixmap(device_rect_.topLeft(), buffer_);
    target_.restore();
}

} // namespace vqxw
