#include "controls/XTabCtrl.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionTab>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>

namespace {

// The raised edge a tab's top border takes; the content starts below it.
constexpr int kEdgeHeight = 2;
// Room between a tab's border and its content.
constexpr int kPaddingX = 6;
constexpr int kPaddingY = 3;
// Captions are read through a 64-character buffer.
constexpr int kMaxCaption = 63;
constexpr int kHoverPeriodMs = 10;

}  // namespace

CXTabCtrl::CXTabCtrl(QWidget* parent)
    : QTabBar(parent)
{
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setDrawBase(false);
    hoverTimer_.setInterval(kHoverPeriodMs);
    connect(&hoverTimer_, &QTimer::timeout, this, &CXTabCtrl::OnHoverTimer);
    connect(this, &QTabBar::currentChanged, this, &CXTabCtrl::OnCurrentChanged);
}

CXTabCtrl::~CXTabCtrl() = default;

void CXTabCtrl::SetImageList(const QList<QPixmap>& images)
{
    images_ = images;
    // The images change the tabs' sizes.
    for (int i = 0; i < count(); ++i)
        setTabText(i, tabText(i));
    update();
}

void CXTabCtrl::AppendPage(QWidget* page, const QString& caption, int image)
{
    const int index = count();
    tabs_.push_back(Tab{page, image, true});
    {
        // The first tab becomes current by itself; its page is shown below.
        const QSignalBlocker quiet(this);
        addTab(caption);
    }
    if (!page)
        return;
    if (page->parentWidget() != this)
        page->setParent(this);
    page->move(pageLeft_, pageTop_);
    page->setVisible(index == 0);
}

QWidget* CXTabCtrl::Page(int index) const
{
    return index >= 0 && index < static_cast<int>(tabs_.size()) ? tabs_[index].page : nullptr;
}

void CXTabCtrl::SetTabEnabled(int index, bool enabled)
{
    if (index < 0 || index >= static_cast<int>(tabs_.size()) || tabs_[index].enabled == enabled)
        return;
    tabs_[index].enabled = enabled;
    update(tabRect(index));
}

bool CXTabCtrl::TabEnabled(int index) const
{
    return index >= 0 && index < static_cast<int>(tabs_.size()) && tabs_[index].enabled;
}

void CXTabCtrl::SetSelectedTextColour(const QColor& colour)
{
    selectedColour_ = colour;
    selectedColourSet_ = true;
    update();
}

void CXTabCtrl::SetHoverTextColour(const QColor& colour)
{
    hoverColour_ = colour;
    hoverColourSet_ = true;
    // Moves arrive without a button held only while tracking is on.
    setMouseTracking(true);
}

void CXTabCtrl::SetCurSel(int index)
{
    if (index < 0 || index >= count())
        return;
    setCurrentIndex(index);
}

void CXTabCtrl::OnCurrentChanged(int index)
{
    if (index < 0 || index >= static_cast<int>(tabs_.size()))
        return;
    if (!tabs_[index].enabled) {
        // Put the previous tab back quietly: its page never went away.
        const QSignalBlocker quiet(this);
        setCurrentIndex(previous_);
        return;
    }
    if (QWidget* old = Page(previous_); old && previous_ != index)
        old->hide();
    if (QWidget* page = Page(index))
        page->show();
    previous_ = index;
    emit selectionChanged(index);
}

QString CXTabCtrl::Caption(int index) const
{
    return tabText(index).left(kMaxCaption);
}

const QPixmap* CXTabCtrl::Image(int index) const
{
    if (index < 0 || index >= static_cast<int>(tabs_.size()))
        return nullptr;
    const int image = tabs_[index].image;
    return image >= 0 && image < images_.size() ? &images_[image] : nullptr;
}

QSize CXTabCtrl::tabSizeHint(int index) const
{
    const QFontMetrics fm = fontMetrics();
    int width = fm.horizontalAdvance(Caption(index)) + 2 * kPaddingX;
    int contentHeight = fm.height();
    if (const QPixmap* image = Image(index)) {
        const QSizeF size = image->deviceIndependentSize();
        width += fm.horizontalAdvance(QLatin1Char(' ')) + qCeil(size.width());
        contentHeight = std::max(contentHeight, qCeil(size.height()));
    }
    return QSize(width, contentHeight + 2 * kPaddingY + kEdgeHeight + 2);
}

QSize CXTabCtrl::minimumTabSizeHint(int index) const
{
    return tabSizeHint(index);
}

QSize CXTabCtrl::sizeHint() const
{
    // Room for the tabs and for the pages where they sit.
    QSize size = QTabBar::sizeHint();
    for (const Tab& tab : tabs_) {
        if (tab.page)
            size = size.expandedTo(QSize(tab.page->geometry().right() + 1 + pageLeft_,
                tab.page->geometry().bottom() + 1 + pageLeft_));
    }
    return size;
}

QSize CXTabCtrl::minimumSizeHint() const
{
    return sizeHint();
}

bool CXTabCtrl::PointerIn(const QRect& rect) const
{
    return underMouse() && rect.contains(mapFromGlobal(QCursor::pos()));
}

bool CXTabCtrl::OnPage(const QPoint& pos) const
{
    for (const Tab& tab : tabs_) {
        if (tab.page && tab.page->isVisible() && tab.page->geometry().contains(pos))
            return true;
    }
    return false;
}

void CXTabCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    QStyle* const st = style();

    const int current = currentIndex();
    const int stripBottom = count() > 0 ? tabRect(0).bottom() + 1 : 0;
    const int overlap = st->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.shape = shape();
    frame.rect = QRect(0, stripBottom - overlap, width(), height() - stripBottom + overlap);
    frame.tabBarSize = QSize(width(), stripBottom);
    frame.selectedTabRect = current >= 0 ? tabRect(current) : QRect();
    if (frame.rect.intersects(event->rect()))
        st->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);

    // The selected tab overlaps its neighbours, so it goes last.
    auto drawTab = [&](int index) {
        const QRect rect = tabRect(index);
        if (!rect.intersects(event->rect()))
            return;
        QStyleOptionTab option;
        initStyleOption(&option, index);
        option.text.clear();
        option.icon = QIcon();
        // Some styles paint a selected tab on down into where a tab widget's
        // frame would be; here that is the page area.
        painter.save();
        painter.setClipRect(rect.adjusted(0, 0, 0, overlap));
        st->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, this);
        painter.restore();
        DrawItem(painter, index, rect.adjusted(2, 2, -2, -1));
    };
    for (int i = 0; i < count(); ++i) {
        if (i != current)
            drawTab(i);
    }
    if (current >= 0)
        drawTab(current);
    // The keyboard's place, as a stock tab bar shows it.
    if (current >= 0 && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = tabRect(current).adjusted(3, 3 + kEdgeHeight, -3, -2);
        st->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void CXTabCtrl::DrawItem(QPainter& painter, int index, const QRect& itemRect)
{
    if (index < 0 || index >= static_cast<int>(tabs_.size()))
        return;
    QRect rc = itemRect;
    rc.setTop(rc.top() + kEdgeHeight);

    const QPalette& pal = palette();
    const bool selected = index == currentIndex();
    const QColor normal = pal.color(QPalette::Active, QPalette::ButtonText);
    const QColor selectedText = selectedColourSet_ ? selectedColour_ : normal;
    const QColor disabled = pal.color(QPalette::Disabled, QPalette::ButtonText);
    const QString caption = Caption(index);

    painter.save();
    // Whatever repaints a tab under the pointer makes it the lit one.
    if (PointerIn(tabRect(index)))
        hover_ = index;

    painter.fillRect(rc, pal.color(QPalette::Active, QPalette::Button));
    if (const QPixmap* image = Image(index)) {
        rc.setLeft(rc.left() + painter.fontMetrics().horizontalAdvance(QLatin1Char(' ')));
        painter.drawPixmap(rc.topLeft(), *image);
        rc.setLeft(rc.left() + qCeil(image->deviceIndependentSize().width()));
    }

    QColor text;
    if (!tabs_[index].enabled)
        text = disabled;
    else if (selected)
        text = selectedText;
    else if (hoverColourSet_ && index == hover_)
        text = hoverColour_;
    else
        text = normal;
    painter.setPen(text);

    rc.setTop(rc.top() - kEdgeHeight);
    painter.drawText(rc, Qt::AlignCenter | Qt::TextSingleLine, caption);
    painter.restore();
}

void CXTabCtrl::mousePressEvent(QMouseEvent* event)
{
    // A press a page did not want is the page's business, not a click on
    // the tabs.
    if (OnPage(event->position().toPoint())) {
        event->ignore();
        return;
    }
    QTabBar::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit tabClicked(currentIndex());
}

void CXTabCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (hoverColourSet_) {
        hoverTimer_.start();
        const QPoint pos = event->position().toPoint();
        if (hover_ >= 0 && !tabRect(hover_).contains(pos)) {
            update(tabRect(hover_));
            hover_ = -1;
            return;
        }
        if (!hoverPending_) {
            hoverPending_ = true;
            const int under = tabAt(pos);
            if (under >= 0 && TabEnabled(under))
                update(tabRect(under));
        }
    }
    QTabBar::mouseMoveEvent(event);
}

void CXTabCtrl::OnHoverTimer()
{
    if (hover_ >= 0 && PointerIn(tabRect(hover_)))
        return;
    EndHover();
}

void CXTabCtrl::EndHover()
{
    hoverTimer_.stop();
    hoverPending_ = false;
    const int was = hover_;
    hover_ = -1;
    if (was >= 0)
        update(tabRect(was));
}

void CXTabCtrl::leaveEvent(QEvent* event)
{
    // Where the platform reports the pointer leaving, the lit tab goes out
    // at once rather than at the next timer tick.
    EndHover();
    QTabBar::leaveEvent(event);
}

void CXTabCtrl::keyPressEvent(QKeyEvent* event)
{
    // Keys a page left unhandled bubble up here; only keys typed on the tabs
    // themselves move the selection.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QTabBar::keyPressEvent(event);
}

void CXTabCtrl::wheelEvent(QWheelEvent* event)
{
    // Scrolling over a page must not flip the tabs.
    event->ignore();
}
