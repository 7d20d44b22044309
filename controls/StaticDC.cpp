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
    const QSize pixels = (QSizeF(rect_.size()) * ratio).toSize();
    if (buffer_.size() != pixels || buffer_.devicePixelRatio() != ratio) {
        buffer_ = QPixmap(pixels);
        buffer_.setDevicePixelRatio(ratio);
    }
    own_.begin(&buffer_);
    own_.translate(-rect_.topLeft());
}

CStaticDC::~CStaticDC()
{
    if (!offScreen_)
        return;
    own_.end();
    target_.drawPixmap(rect_.topLeft(), buffer_);
}
