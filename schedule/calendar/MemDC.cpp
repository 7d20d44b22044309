/*
 * Redirects drawing into a pixmap sized in device pixels, which the destructor copies to the
 * target; printers and empty boxes bypass it.
 */
#include "schedule/calendar/MemDC.h"

#include <QPaintDevice>
#include <QPaintEngine>

CMemDC::CMemDC(QPainter& target, const QRect& box)
    : m_pDC(&target), m_rect(box)
{
    QPaintDevice* device = target.device();
    const bool printing = device && device->devType() == QInternal::Printer;
    if (printing || box.isEmpty())
        return;

    const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
    m_bitmap = QPixmap(box.size() * ratio);
    m_bitmap.setDevicePixelRatio(ratio);
    m_memPainter.emplace(&m_bitmap);
    m_memPainter->setFont(target.font());
    // Shifts target coordinates so the box's corner lands at the pixmap's origin.
    m_memPainter->translate(-box.topLeft());
    m_bMemDC = true;
}

CMemDC::~CMemDC()
{
    if (!m_bMemDC)
        return;
    // Painting must end before the pixmap is drawn elsewhere.
    m_memPainter->end();
    m_pDC->drawPixmap(m_rect.topLeft(), m_bitmap);
}
