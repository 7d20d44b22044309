#include "controls/StaticCounter.h"

#include "controls/AccessibleControls.h"

#include "controls/StaticDC.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Lit segments per character: a 0x80, b 0x40, c 0x20, d 0x10, e 0x08,
// f 0x04, g 0x02 (a top, then clockwise, g the middle bar).
int segmentMask(QChar ch)
{
    static const int digits[10] = {0xFC, 0x60, 0xDA, 0xF2, 0x66, 0xB6, 0xBE, 0xE0, 0xFE, 0xF6};
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return digits[c - u'0'];
    if (c == u'-')
        return 0x02;
    return 0;
}

// The pixels a solid pen `width` wide covers on its way from (x1, y1) to
// (x2, y2), a horizontal or vertical line: centred across the line, and like
// any line drawn pen-to-pen it stops short of its end point, so a line of no
// length draws nothing and a line drawn backwards covers the pixels after
// its end.
QRect strokeRect(int x1, int y1, int x2, int y2, int width)
{
    const int before = width / 2;
    if (y1 == y2) {
        const int left = x2 >= x1 ? x1 : x2 + 1;
        return QRect(left, y1 - before, std::abs(x2 - x1), width);
    }
    const int top = y2 >= y1 ? y1 : y2 + 1;
    return QRect(x1 - before, top, width, std::abs(y2 - y1));
}

}  // namespace

CStaticCounter::CStaticCounter(QWidget* parent)
    : QWidget(parent)
{
    // Every paint covers the whole control, so there is nothing to erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    accessible_controls::SetRole(this, QAccessible::StaticText);
}

CStaticCounter::~CStaticCounter() = default;

void CStaticCounter::SetShownText(const QString& text)
{
    accessible_controls::SetValue(this, text);
    if (!geometryKnown_ || !SameShape(text_, text)) {
        text_ = text;
        geometryKnown_ = false;
        update();
        return;
    }
    QRect changed;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != text_.at(i))
            changed |= CellRect(i);
    }
    text_ = text;
    // Painted at once rather than through a posted update: the display
    // changes ten times a second, and each posted update costs the event
    // loop an extra wake-up of its own.
    if (!changed.isEmpty())
        repaint(changed);
}

bool CStaticCounter::SameShape(const QString& a, const QString& b) const
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if ((a.at(i) == u':') != (b.at(i) == u':'))
            return false;
    }
    return true;
}

void CStaticCounter::SetDrawBottomBar(bool on)
{
    if (drawBottomBar_ == on)
        return;
    drawBottomBar_ = on;
    geometryKnown_ = false;
    update();
}

void CStaticCounter::MakeVisible()
{
    setVisible(true);
    Refresh();
}

void CStaticCounter::MakeInvisible()
{
    setVisible(false);
    Refresh();
}

void CStaticCounter::Refresh()
{
    update();
    if (isVisible())
        repaint();
}

void CStaticCounter::resizeEvent(QResizeEvent*)
{
    geometryKnown_ = false;
}

void CStaticCounter::SetScale(int h)
{
    margin_ = std::max(1, h * 6 / 100);
    length_ = std::max(1, h * 35 / 100);

    const int m = margin_;
    const int L = length_;
    strokes_[A] = strokeRect(2 * m, m, L, m, m);
    strokes_[B] = strokeRect(L + m, 2 * m, L + m, L + 2 * m, m);
    strokes_[C] = strokeRect(L + m, L + 4 * m, L + m, 2 * L + 3 * m, m);
    strokes_[D] = strokeRect(2 * m, 2 * L + 4 * m, L, 2 * L + 4 * m, m);
    strokes_[E] = strokeRect(m, L + 4 * m, m, 2 * L + 3 * m, m);
    strokes_[F] = strokeRect(m, 2 * m, m, L + 2 * m, m);
    strokes_[G] = strokeRect(2 * m, L + 3 * m, L, L + 3 * m, m);
    // The dots are at least as long as the pen is wide: small digits would
    // otherwise lose their colons and decimal point altogether.
    const int pointEnd = std::max(L / 2, 3 * m);
    const int colonEnd = std::max(L / 2 + 2 * m, 5 * m);
    strokes_[Point] = strokeRect(2 * m, 2 * L + 4 * m, pointEnd, 2 * L + 4 * m, m);
    strokes_[ColonUpper] = strokeRect(4 * m, L, colonEnd, L, m);
    strokes_[ColonLower] = strokeRect(4 * m, 2 * L + m, colonEnd, 2 * L + m, m);

    digitBox_ = QRect();
    for (int s = A; s <= Point; ++s)
        digitBox_ |= strokes_[s];
    colonBox_ = strokes_[ColonUpper] | strokes_[ColonLower];
}

QRect CStaticCounter::LayOutCells()
{
    cellX_.resize(static_cast<std::size_t>(text_.size()));
    QRect box;
    int x = 0;
    for (int i = 0; i < text_.size(); ++i) {
        const QChar ch = text_.at(i);
        if (i > 0) {
            if (ch == u':')
                x += margin_ + length_;
            else if (text_.at(i - 1) == u':')
                x += length_ + 1;
            else
                x += length_ + 4 * margin_;
        }
        cellX_[static_cast<std::size_t>(i)] = x;
        box |= (ch == u':' ? colonBox_ : digitBox_).translated(x, 0);
    }
    return box;
}

void CStaticCounter::ComputeGeometry()
{
    // The digits' proportions follow one height h; start from the height
    // the control offers and go down until the whole text fits.
    const int room = drawBottomBar_ ? height() - barHeight_ : height();
    int h = std::max(1, drawBottomBar_ ? height() + 2 - barHeight_ : height());
    QRect box;
    for (;; --h) {
        SetScale(h);
        box = LayOutCells();
        if (h == 1 || (box.width() <= width() && box.height() <= room))
            break;
    }
    origin_ = box.isEmpty() ? QPoint()
                            : QPoint((width() - box.width()) / 2 - box.left(), (room - box.height()) / 2 - box.top());
    geometryKnown_ = true;
}

QRect CStaticCounter::CellRect(int i) const
{
    if (!geometryKnown_ || i < 0 || i >= text_.size() || i >= static_cast<int>(cellX_.size()))
        return QRect();
    const QRect& box = text_.at(i) == u':' ? colonBox_ : digitBox_;
    return box.translated(origin_ + QPoint(cellX_[static_cast<std::size_t>(i)], 0));
}

void CStaticCounter::DrawCell(QPainter& painter, QChar ch, const QPoint& at) const
{
    const bool colon = ch == u':';
    if (drawUnlit_ && !colon) {
        for (int s = A; s <= G; ++s)
            painter.fillRect(strokes_[s].translated(at), unlit_);
    }
    if (colon) {
        painter.fillRect(strokes_[ColonUpper].translated(at), segment_);
        painter.fillRect(strokes_[ColonLower].translated(at), segment_);
        return;
    }
    if (ch == u'.') {
        painter.fillRect(strokes_[Point].translated(at), segment_);
        return;
    }
    const int mask = segmentMask(ch);
    for (int s = A; s <= G; ++s) {
        if (mask & (0x80 >> s))
            painter.fillRect(strokes_[s].translated(at), segment_);
    }
}

void CStaticCounter::paintEvent(QPaintEvent* event)
{
    if (!geometryKnown_)
        ComputeGeometry();

    // Only what changed is painted: usually one digit cell a tick.
    const QRect dirty = event->rect().intersected(rect());
    QPainter target(this);
    CStaticDC dc(target, buffer_, dirty);
    QPainter& painter = dc.Painter();
    painter.fillRect(dirty, background_);

    for (int i = 0; i < text_.size(); ++i) {
        if (CellRect(i).intersects(dirty))
            DrawCell(painter, text_.at(i), origin_ + QPoint(cellX_[static_cast<std::size_t>(i)], 0));
    }

    const QRect client = rect();
    const QRect bar(client.left(), client.bottom() + 1 - barHeight_, client.width(), barHeight_);
    if (drawBottomBar_ && bar.intersects(dirty)) {
        const QPalette& pal = palette();
        painter.fillRect(bar, pal.color(QPalette::Button));
        // A sunken frame: shadow on the top and left, light on the bottom
        // and right, the light edges drawn last so they take the corners.
        const QColor shadow = pal.color(QPalette::Dark);
        const QColor light = pal.color(QPalette::Light);
        painter.fillRect(QRect(bar.left(), bar.top(), bar.width() - 1, 1), shadow);
        painter.fillRect(QRect(bar.left(), bar.top(), 1, bar.height() - 1), shadow);
        painter.fillRect(QRect(bar.right(), bar.top(), 1, bar.height()), light);
        painter.fillRect(QRect(bar.left(), bar.bottom(), bar.width(), 1), light);
    }
}

void CStaticCounter::ShowValue()
{
    SetShownText(QString::asprintf("%.3d", static_cast<int>(std::trunc(value_))));
}

void CStaticCounter::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    if (!editingEnabled_ || (button != Qt::LeftButton && button != Qt::RightButton)) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Qt keeps the mouse with this control until the button goes up, which
    // is the capture the drag needs.
    if (button == Qt::LeftButton)
        leftDown_ = true;
    else
        rightDown_ = true;
    lastX_ = event->position().toPoint().x();
}

void CStaticCounter::mouseMoveEvent(QMouseEvent* event)
{
    if (!editingEnabled_ || !(leftDown_ || rightDown_)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int x = event->position().toPoint().x();
    lastMove_ = x - lastX_;
    lastX_ = x;
    // The right button is the fine adjustment: a hundredth per pixel.
    value_ += leftDown_ ? static_cast<float>(lastMove_) : lastMove_ / 100.0f;
    value_ = std::clamp(value_, minimum_, maximum_);
    ShowValue();
}

void CStaticCounter::mouseReleaseEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    bool& down = button == Qt::LeftButton ? leftDown_ : rightDown_;
    if (!editingEnabled_ || (button != Qt::LeftButton && button != Qt::RightButton) || !down) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A click that did not move steps the value by one.
    if (lastMove_ == 0) {
        value_ += button == Qt::LeftButton ? -1.0f : 1.0f;
        value_ = std::clamp(value_, minimum_, maximum_);
        ShowValue();
    }
    down = false;
    lastMove_ = 0;
}
