/*
 * Draws a caption bar as a child widget at the top of a window, with buttons for the actions the
 * window's flags allow. The constructor does the geometry once: it shifts the contents down,
 * enlarges the window and places the buttons. Nothing computes this again, so the window needs its
 * contents, flags and final size beforehand. From then on an event filter on the window asks for
 * repaints, and painting reads the title, icon and active state afresh.
 */
#include "app/TitleBar.h"

#include "platform/WindowFrames.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace {

// The bar's two buttons, drawn as lines so that they need no font.
class FrameButton : public QAbstractButton {
public:
    enum Glyph { Minimise, Close };

    FrameButton(Glyph glyph, const QString& name, QWidget* parent) : QAbstractButton(parent), glyph_(glyph)
    {
        setToolTip(name);
        setAccessibleName(name);
        // A click on the bar leaves the keyboard focus in the window's contents.
        setFocusPolicy(Qt::NoFocus);
        // 22 by 22, which with the gap of 3 above and below fills the bar's 28.
        setFixedSize(TitleBar::Height - 6, TitleBar::Height - 6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown())
            p.fillRect(rect(), palette().color(isDown() ? QPalette::Dark : QPalette::Midlight));
        const bool active = window()->isActiveWindow();
        p.setPen(QPen(palette().color(active ? QPalette::Active : QPalette::Inactive, QPalette::WindowText), 1.6));
        // Leaves an 8 by 8 square in the middle of the 22 by 22 button for the glyph.
        const QRectF box = QRectF(rect()).adjusted(7, 7, -7, -7);
        if (glyph_ == Minimise) {
            p.drawLine(box.bottomLeft(), box.bottomRight());
        } else {
            p.drawLine(box.topLeft(), box.bottomRight());
            p.drawLine(box.bottomLeft(), box.topRight());
        }
    }

    // The hover background depends on underMouse(), so entering and leaving must each cause a
    // repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    Glyph glyph_;
};

}  // namespace

// Moves direct children only, as theirs move along with them. The bar is itself a child by now and
// is skipped, as are dialogs and other top-level children. Make it before the window is shown: a
// child added to a visible window stays hidden until shown itself.
TitleBar::TitleBar(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("TitleBar"));
    // paintEvent fills the whole rectangle, as this attribute requires, so Qt need not erase it
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The window's contents keep their places below the bar.
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != this && !child->isWindow())
            child->move(child->x(), child->y() + Height);
    const QSize content = window->size();
    window->setFixedSize(content.width(), content.height() + Height);
    setGeometry(0, 0, content.width(), Height);

    const int gap = 3;
    // The right edge for the next button, moving leftwards. In a window 560 wide it starts at 557,
    // the close button goes to 535, and a minimise button then to 510.
    int right = content.width() - gap;
    if (window->windowFlags() & Qt::WindowCloseButtonHint) {
        close_ = new FrameButton(FrameButton::Close, QStringLiteral("关闭"), this);
        close_->move(right - close_->width(), gap);
        right -= close_->width() + gap;
        connect(close_, &QAbstractButton::clicked, window, &QWidget::close);
    }
    if (window->windowFlags() & Qt::WindowMinimizeButtonHint) {
        minimise_ = new FrameButton(FrameButton::Minimise, QStringLiteral("最小化"), this);
        minimise_->move(right - minimise_->width(), gap);
        connect(minimise_, &QAbstractButton::clicked, window, &QWidget::showMinimized);
    }
    window->installEventFilter(this);
}

TitleBar* TitleBar::AddWhereMissing(QWidget* window)
{
    // The window owns the bar as its parent, so the caller has nothing to delete.
    return platform::windowFramesProvided() ? nullptr : new TitleBar(window);
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowTitleChange:
    case QEvent::WindowIconChange:
    case QEvent::ActivationChange:
        update();
        break;
    default:
        break;
    }
    // The base class returns false, so the window still handles the event itself.
    return QWidget::eventFilter(watched, event);
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QWidget* w = window();
    const QPalette::ColorGroup group = w->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    p.fillRect(rect(), palette().color(group, QPalette::Button));
    p.setPen(palette().color(group, QPalette::Mid));
    p.drawLine(0, height() - 1, width(), height() - 1);

    const int iconSize = 16;
    const int iconX = (Height - iconSize) / 2;
    const QPixmap icon = w->windowIcon().pixmap(iconSize, iconSize);
    // A window without an icon gives a null pixmap.
    if (!icon.isNull())
        p.drawPixmap(iconX, iconX, icon);

    // Centred on the window, as desktops place captions, but never under
    // the icon or the buttons.
    const int left = iconX + iconSize + 6;
    const int right = (minimise_ ? minimise_->x() : close_ ? close_->x() : width()) - 6;
    const int side = std::max(0, std::min(left, width() - right));
    QFont font = p.font();
    font.setBold(true);
    p.setFont(font);
    p.setPen(palette().color(group, QPalette::WindowText));
    const QRect captionBox(side, 0, width() - 2 * side, height());
    p.drawText(captionBox, Qt::AlignCenter,
               p.fontMetrics().elidedText(w->windowTitle(), Qt::ElideRight, captionBox.width()));
}

// The window handle is null until the native window exists; such a press, like those of other
// buttons, goes to the base class.
void TitleBar::mousePressEvent(QMouseEvent* event)
{
    // The compositor moves the window: a Wayland program cannot place
    // itself.
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
    else
        QWidget::mousePressEvent(event);
}
