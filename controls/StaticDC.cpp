/*
 * Off screen, the constructor opens a painter on the caller's pixmap and the destructor copies the
 * result out, so the target painter must still be active then.
 */
#include "controls/StaticDC.h"

#include <QPaintDevice>

namespace {

QRect coveredRect(const QPainter& target, const QRect& rect)
{
    if (!rect.isEmpty())
        return rect;
    if (target.hasClipping())
        return target.clipBoundingRect().toAlignedRect();
    const QPaintDevice* device = target.device();
    return device ? QRect(0, 0, device->width(), device->height()) : QRect();
}

}  // namespace

CStaticDC::CStaticDC(QPainter& target, QPixmap& buffer, const QRect& rect)
    : target_(target)
    , buffer_(buffer)
    , rect_(coveredRect(target, rect))
{
    const QPaintDevice* device = target.device();
    offScreen_ = device && device->devType() != QInternal::Printer && !rect_.isEmpty();
    if (!offScreen_)
        return;

    const qreal ratio = device->devicePixelRatio();
    pixels_ = (QSizeF(rect_.size()) * ratio).toSize();
    // A paint of one changed cell uses a corner of the picture a full paint
    // left, so the picture only ever grows.
    if (buffer_.width() < pixels_.width() || buffer_.height() < pixels_.height()
        || buffer_.devicePixelRatio() != ratio) {
        // Taking the larger of each side keeps earlier growth: a 200x50 buffer asked for 100x80
        // becomes 200x80.
        buffer_ = QPixmap(pixels_.expandedTo(buffer_.size()));
        buffer_.setDevicePixelRatio(ratio);
    }
    own_.begin(&buffer_);
    own_.translate(-rect_.topLeft());
}

CStaticDC::~CStaticDC()
{
    if (!offScreen_)
        return;
    // The painter must let go of the pixmap before it is copied.
    own_.end();
    // The source rectangle is in device pixels: 10x20 units at ratio 1.5 read 15x30.
    target_.drawPixmap(rect_.topLeft(), buffer_, QRect(QPoint(0, 0), pixels_));
}
