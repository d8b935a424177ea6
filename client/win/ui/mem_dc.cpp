#include "ui/mem_dc.h"

#include <QPagedPaintDevice>

namespace vqxw {

CMemDCLocal::CMemDCLocal(QPainter &target, const QRect &rect, const QColor &background)
    : target_(target), rect_(rect) {
    QPaintDevice *device = target.device();
    if (rect_.isEmpty()) {
        rect_ = target.hasClipping() ? target.clipBoundingRect().toAlignedRect()
                                     : QRect(0, 0, device != nullptr ? device->width() : 0,
                                             device != nullptr ? device->height() : 0);
    }
    direct_ = device == nullptr || dynamic_cast<QPagedPaintDevice *>(device) != nullptr ||
              rect_.isEmpty();
    if (direct_) {
        target_.fillRect(rect_, background);
        return;
    }
    const qreal ratio = device->devicePixelRatioF();
    buffer_ = QPixmap(rect_.size() * ratio);
    buffer_.setDevicePixelRatio(ratio);
    buffer_.fill(background);
    buffer_painter_.begin(&buffer_);
    buffer_painter_.translate(-rect_.topLeft());
    buffer_painter_.setFont(target.font());
    buffer_painter_.setPen(target.pen());
}

CMemDCLocal::~CMemDCLocal() {
    if (direct_) return;
    buffer_painter_.end();
    target_.drawPixmap(rect_.topLeft(), buffer_);
}

} // namespace vqxw
