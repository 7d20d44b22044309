#pragma once

#include <QPainter>
#include <QPixmap>
#include <QRect>

#include <optional>

// Paints a box of a target off screen and copies it over in one step when it
// goes out of scope, so a control that draws its whole face piece by piece
// never shows a half-drawn state. Callers draw in the target's coordinates.
// A printer gets the drawing directly: it has nothing to flicker.
class CMemDC {
public:
    CMemDC(QPainter& target, const QRect& box);
    ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    QPainter& painter() { return m_bMemDC ? *m_memPainter : *m_pDC; }
    QPainter* operator->() { return &painter(); }
    bool IsOffScreen() const { return m_bMemDC; }
    QRect Rect() const { return m_rect; }

private:
    QPainter* m_pDC;
    QRect m_rect;
    QPixmap m_bitmap;
    std::optional<QPainter> m_memPainter;
    bool m_bMemDC = false;
};
