#include "controls/HyperLink.h"

#include "controls/AccessibleControls.h"
#include "platform/UrlOpener.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

CHyperLink::CHyperLink(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    bind();
}

CHyperLink::CHyperLink(QWidget* parent)
    : CHyperLink(QString(), parent)
{
}

CHyperLink::~CHyperLink() = default;

void CHyperLink::bind()
{
    // A plain label keeps its top-left corner when it is fitted; centring is
    // asked for through the alignment.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // An address is shown as it is written, never read as markup.
    setTextFormat(Qt::PlainText);

    if (address_.isEmpty())
        address_ = text();
    if (text().isEmpty())
        setText(address_);

    QFont linkFont = font();
    linkFont.setUnderline(underline_);
    setFont(linkFont);

    FitWindowToText();
    LoadHandCursor();
    setToolTip(address_);
    // A link is reached and followed from the keyboard as in a browser.
    setFocusPolicy(Qt::StrongFocus);
    accessible_controls::SetRole(this, QAccessible::Link);
    accessible_controls::SetValue(this, address_);
}

void CHyperLink::SetLinkTarget(const QString& address)
{
    address_ = address;
    // A link with no caption would be an invisible, unclickable strip; the
    // address is the natural thing to show.
    if (text().isEmpty())
        setText(address_);
    FitWindowToText();
    setToolTip(address_);
    accessible_controls::SetValue(this, address_);
}

void CHyperLink::MarkVisited(bool visited)
{
    visited_ = visited;
    update();
}

bool CHyperLink::OpenLink(const QString& address)
{
    if (address.isEmpty())
        return false;
    platform::UrlOpener& opener = opener_ ? *opener_ : platform::systemUrlOpener();
    return opener.open(address.toStdString());
}

void CHyperLink::SetUrlOpener(platform::UrlOpener* opener)
{
    opener_ = opener;
}

QSize CHyperLink::textSize() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()), metrics.height());
}

QSize CHyperLink::sizeHint() const
{
    return textSize();
}

QSize CHyperLink::minimumSizeHint() const
{
    return textSize();
}

void CHyperLink::FitWindowToText()
{
    if (!fitToText_)
        return;
    const QSize extent = textSize();
    int left = x();
    int top = y();
    int right = x() + width();    // exclusive, as the edges are moved below
    int bottom = y() + height();  // exclusive

    const Qt::Alignment align = alignment();
    if (align & Qt::AlignVCenter) {
        const int shrink = (bottom - top - extent.height()) / 2;
        top += shrink;
        bottom -= shrink;
    } else {
        bottom = top + extent.height();
    }

    if (align & Qt::AlignHCenter) {
        const int shrink = (right - left - extent.width()) / 2;
        left += shrink;
        right -= shrink;
    } else if (align & Qt::AlignRight) {
        left = right - extent.width();
    } else {
        right = left + extent.width();
    }

    setGeometry(left, top, right - left, bottom - top);
    updateGeometry();
}

void CHyperLink::LoadHandCursor()
{
    setCursor(Qt::PointingHandCursor);
}

QColor CHyperLink::TextColour() const
{
    if (pointerOver_)
        return QColor(HoverColour);
    return QColor(visited_ ? VisitedColour : LinkColour);
}

void CHyperLink::paintEvent(QPaintEvent*)
{
    // No background of its own: the link sits on whatever its parent draws.
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(TextColour());
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CHyperLink::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        event->accept();
        MarkVisited(true);
        OpenLink(address_);
        return;
    }
    QLabel::keyPressEvent(event);
}

void CHyperLink::enterEvent(QEnterEvent* event)
{
    pointerOver_ = true;
    update();
    QLabel::enterEvent(event);
}

void CHyperLink::leaveEvent(QEvent* event)
{
    pointerOver_ = false;
    update();
    QLabel::leaveEvent(event);
}

void CHyperLink::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    event->accept();
    // Letting go outside the label takes the click back.
    if (!rect().contains(event->position().toPoint()))
        return;
    // The link counts as used even when nothing could open it.
    MarkVisited(true);
    OpenLink(address_);
}
