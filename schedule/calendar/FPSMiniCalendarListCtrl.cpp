/*
 * Draws a pop-up column of months and works out which one lies under the pointer. The page is held
 * as one middle month; the other rows are offsets from it on a running month index, so a page can
 * cross a year end without special handling. AutoConfigure sizes and places the window, then picks
 * a row; each ScrollStep call may move the middle month and picks again, and paintEvent draws from
 * that same state. Page size and middle month should be set before AutoConfigure, which uses both.
 */
#include "schedule/calendar/FPSMiniCalendarCtrl.h"

#include "platform/Clock.h"
#include "schedule/calendar/CalendarDays.h"
#include "schedule/calendar/MemDC.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

using namespace calendar_days;

namespace {

// Every letter and digit, so the text area is as wide as any item could need.
const QString kSampleText = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

// The list pages faster once the pointer is well clear of it.
constexpr int kFastDistance = 15;
// Ten calls just outside the list move it one month; beyond kFastDistance each call counts double,
// so five calls move it two.
constexpr int kScrollThreshold = 10;

}  // namespace

// A tool-tip window takes neither focus nor the mouse, so the calendar keeps
// the pointer for as long as the button is held.
CFPSMiniCalendarListCtrl::CFPSMiniCalendarListCtrl(CFPSMiniCalendarCtrl* calendar)
    : QWidget(calendar, Qt::ToolTip | Qt::FramelessWindowHint), m_pwndCalendar(calendar)
{
    // The selection is the current month until TrackItem first replaces it.
    const platform::SystemTime now = platform::localClock().localTime();
    m_iSelMonth = now.wMonth;
    m_iSelYear = now.wYear;
    m_FontInfo.Set(QStringLiteral("Tahoma"), 8, false, false, false, m_cText);
    // Qt no longer clears the background first, so paintEvent has to cover every exposed pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CFPSMiniCalendarListCtrl::~CFPSMiniCalendarListCtrl() = default;

void CFPSMiniCalendarListCtrl::SetMiddleMonthYear(int month, int year)
{
    if (month < 1 || month > 12)
        return;
    m_iMiddleMonth = month;
    m_iMiddleYear = year;
}

void CFPSMiniCalendarListCtrl::SetItemsPerPage(int items)
{
    // An odd count gives a true middle row: with 7 items, row 3 has three rows on either side.
    // Other counts leave the old value in place.
    if (items > 2 && items % 2 == 1)
        m_iItemsPerPage = items;
}

QFont CFPSMiniCalendarListCtrl::ItemFont() const
{
    m_pwndCalendar->CreateFontObjects();
    return *m_pwndCalendar->m_DaysFont.m_pFont;
}

int CFPSMiniCalendarListCtrl::ItemHeight() const
{
    // The height of a line of the font, whatever letters the sample holds.
    return std::max(1, QFontMetrics(ItemFont()).height());
}

QRect CFPSMiniCalendarListCtrl::ClientRect() const
{
    // Inside the thin border.
    return rect().adjusted(1, 1, -1, -1);
}

void CFPSMiniCalendarListCtrl::AutoConfigure(const QPoint& globalPointer)
{
    const QFontMetrics fm(ItemFont());
    int widest = 0;
    for (int month = 1; month <= 12; ++month)
        widest = std::max(widest, fm.horizontalAdvance(m_pwndCalendar->GetMonthName(month) + QStringLiteral(" 0000")));
    const int width = 2 * ((widest + 20) / 2);
    // The rounding still leaves room for the 2 border pixels: 7 rows of 13 need 91, the height
    // becomes 94 and the client area 92.
    const int height = 2 * ((m_iItemsPerPage * ItemHeight() + 3) / 2);
    setGeometry(globalPointer.x() - width / 2, globalPointer.y() - height / 2, width, height);
    // Has to follow setGeometry, because the pointer is mapped into the window's new position.
    TrackItem(globalPointer);
}

int CFPSMiniCalendarListCtrl::ItemUnder(const QPoint& globalPointer) const
{
    const QRect client = ClientRect();
    const int y = mapFromGlobal(globalPointer).y() - client.top();
    if (y < 0)
        return 0;
    if (y >= client.height())
        return m_iItemsPerPage - 1;
    // Spare height below the last row would give one row too many: with rows of 13, y = 91 yields
    // 7 and is held to 6.
    return std::min(y / ItemHeight(), m_iItemsPerPage - 1);
}

void CFPSMiniCalendarListCtrl::TrackItem(const QPoint& globalPointer)
{
    m_iSelItem = ItemUnder(globalPointer);
    // With 7 rows around June, row 0 is three months back, March.
    const int index = MonthIndex(m_iMiddleMonth, m_iMiddleYear) - m_iItemsPerPage / 2 + m_iSelItem;
    m_iSelMonth = MonthOf(index);
    m_iSelYear = YearOf(index);
}

void CFPSMiniCalendarListCtrl::ScrollStep(const QPoint& globalPointer)
{
    const QRect client = ClientRect();
    const int y = mapFromGlobal(globalPointer).y();
    int middle = MonthIndex(m_iMiddleMonth, m_iMiddleYear);

    if (y < client.top()) {
        const int step = client.top() - y > kFastDistance ? 2 : 1;
        m_iUpFactor += step;
        // Turning to the other side drops the count gathered here, so a reversal starts afresh.
        m_iDownFactor = 0;
        if (m_iUpFactor >= kScrollThreshold) {
            // Testing the year before each step halts an upward scroll at December of kMinYear,
            // and the loop below halts at January of kMaxYear.
            for (int i = 0; i < step && YearOf(middle) != kMinYear; ++i)
                --middle;
            m_iUpFactor = 0;
        }
    } else if (y > client.bottom()) {
        const int step = y - client.bottom() > kFastDistance ? 2 : 1;
        m_iDownFactor += step;
        m_iUpFactor = 0;
        if (m_iDownFactor >= kScrollThreshold) {
            for (int i = 0; i < step && YearOf(middle) != kMaxYear; ++i)
                ++middle;
            m_iDownFactor = 0;
        }
    } else {
        m_iUpFactor = 0;
        m_iDownFactor = 0;
    }

    m_iMiddleMonth = MonthOf(middle);
    m_iMiddleYear = YearOf(middle);
    TrackItem(globalPointer);
    update();
}

void CFPSMiniCalendarListCtrl::paintEvent(QPaintEvent* event)
{
    QPainter target(this);
    // Declared after target, so it is destroyed first and copies its pixmap while target can still
    // paint.
    CMemDC dc(target, event->rect());
    QPainter& p = dc.painter();

    p.fillRect(rect(), m_cBackground);

    const QRect client = ClientRect();
    const QFont font = ItemFont();
    const int h = ItemHeight();
    const int textWidth = QFontMetrics(font).horizontalAdvance(kSampleText);
    p.setFont(font);

    const int first = MonthIndex(m_iMiddleMonth, m_iMiddleYear) - m_iItemsPerPage / 2;
    for (int i = 0; i < m_iItemsPerPage; ++i) {
        const int index = first + i;
        const QRect band(client.left(), client.top() + i * h, client.width(), h);
        const bool hot = i == m_iSelItem;
        if (hot)
            p.fillRect(band, m_cText);
        p.setPen(hot ? m_cBackground : m_cText);
        const QRect textRect(client.left() + 10, band.top(), textWidth, h);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   m_pwndCalendar->GetMonthName(MonthOf(index)) + QLatin1Char(' ') + QString::number(YearOf(index)));
    }

    p.setPen(m_cText);
    p.setBrush(Qt::NoBrush);
    // The outline is drawn one pixel beyond the rectangle's width and height, hence the -1 to keep
    // it inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
