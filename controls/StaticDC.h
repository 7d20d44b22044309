#pragma once

#include <QPainter>
#include <QPixmap>
#include <QRect>

// Draws into an off-screen picture and hands the finished picture to the
// target painter in one copy when it goes out of scope, so a control that is
// repainted many times a second never shows a half-drawn frame.
//
// Drawing through Painter() uses the target's coordinates: the picture's
// origin sits at the top-left corner of the covered rectangle. A printer
// gets the drawing directly, since nothing flickers on paper.
//
// The picture belongs to the caller and is reused from paint to paint; it is
// only reallocated when it is too small for the covered rectangle, so a
// control that paints a small part of itself most of the time allocates
// nothing then.
class CStaticDC {
public:
    // An empty rectangle means the whole of the target's clip, or of its
    // device when it has no clip.
    CStaticDC(QPainter& target, QPixmap& buffer, const QRect& rect = QRect());
    ~CStaticDC();

    CStaticDC(const CStaticDC&) = delete;
    CStaticDC& operator=(const CStaticDC&) = delete;

    QPainter& Painter() { return offScreen_ ? own_ : target_; }
    const QRect& Rect() const { return rect_; }
    bool DrawsOffScreen() const { return offScreen_; }

private:
    QPainter& target_;
    QPixmap& buffer_;
    QPainter own_;
    QRect rect_;
    QSize pixels_;  // of the picture that covers rect_
    bool offScreen_ = false;
};
