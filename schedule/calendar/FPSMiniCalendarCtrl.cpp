/*
 * Draws a grid of months in one window and turns mouse and keyboard input into a chosen day,
 * paging and signals to the owner. Painting is the centre of it: each paint works out where the
 * headers, arrows, days and buttons lie and records those rectangles, and the mouse code later
 * tests the pointer against what the last paint recorded. The first month is kept as a month and a
 * year, and paging turns them into a single month index and back. Fonts and sizes are built when
 * first needed and thrown away when something they depend on is set. An invalid date means "none"
 * for the selection, the drag anchor and the keyboard day alike.
 */
#include "schedule/calendar/FPSMiniCalendarCtrl.h"

#include "controls/AccessibleControls.h"
#include "platform/Clock.h"
#include "schedule/calendar/CalendarDays.h"
#include "schedule/calendar/MemDC.h"

#include <QDate>
#include <QEvent>
#include <QKeyEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QRawFont>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cstdlib>
#include <ctime>

using namespace calendar_days;

namespace {

// The month's name in the window's language, which is the program's and
// not the environment's: an English locale must not turn this one control
// English among Chinese ones. The English name where the language has none.
QString LocaleMonthName(const QLocale& locale, int month)
{
    static const char* const englishMonthNames[12] = {
        "January", "February", "March", "April", "May", "June",
        "July", "August", "September", "October", "November", "December",
    };
    // The standalone form is the name as it reads without a day beside it, which some languages
    // spell differently. A name of blanks counts as none, because the text is trimmed before the
    // test. The month must be 1 to 12, since it also indexes the table above.
    const QString name = locale.standaloneMonthName(month, QLocale::LongFormat).trimmed();
    return name.isEmpty() ? QString::fromLatin1(englishMonthNames[month - 1]) : name;
}

// A rectangle given by its edges, the right and bottom ones outside it.
QRect Edges(int left, int top, int right, int bottom)
{
    // QRect's own two-point constructor counts the second point as inside, so the size is worked
    // out here instead. Edges(3, 0, 10, 5) is 7 wide and 5 high and covers columns 3 to 9.
    return QRect(left, top, right - left, bottom - top);
}

// A one-pixel 3D frame: top and left in one colour, right and bottom in the
// other.
void Draw3dRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    // The top and left lines stop one pixel short, so the top right and bottom left corners belong
    // to the second colour. In a frame 10 wide the top line covers 9 pixels and the right line
    // takes the tenth.
    const int x = r.x(), y = r.y(), cx = r.width(), cy = r.height();
    p.fillRect(x, y, cx - 1, 1, topLeft);
    p.fillRect(x, y, 1, cy - 1, topLeft);
    p.fillRect(x + cx - 1, y, 1, cy, bottomRight);
    p.fillRect(x, y + cy - 1, cx, 1, bottomRight);
}

// One day in two forms: its parts, for paging and selecting, and its serial number, which the
// painting compares with a plain integer test.
struct Today {
    int year, month, day;
    long long days;
};

Today LocalToday()
{
    // The clock is read once, so the parts and the day number describe the same day even around
    // midnight.
    const platform::SystemTime now = platform::localClock().localTime();
    return {now.wYear, now.wMonth, now.wDay, DaysFromCivil(now.wYear, now.wMonth, now.wDay)};
}

// Used for measuring in ComputeMonthSize and for drawing in DrawHeader. Both must use the same
// text, or the measured width would not suit what is drawn.
QString HeaderText(const QString& monthName, int year)
{
    return monthName + QLatin1Char(' ') + QString::number(year);
}

// Whether an installed face draws every character of `text` itself, with
// no help from another face.
bool FaceDrawsAll(const QString& family, const QString& text)
{
    // An unknown family name would not fail in QFont, which quietly takes another face. The list
    // of installed families is therefore asked first.
    if (family.isEmpty() || !QFontDatabase::families().contains(family))
        return false;
    QFont font(family);
    // With merging left on, Qt could fill missing characters from other faces, and the test is
    // about this face alone. Spaces are passed over in the loop below because they have nothing to
    // draw.
    font.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return false;
    for (const QChar ch : text) {
        if (!ch.isSpace() && !raw.supportsCharacter(ch))
            return false;
    }
    return true;
}

// A colour between two others, `percent` of the way from `from` to `to`.
QColor Blend(const QColor& from, const QColor& to, int percent)
{
    // Whole-number mixing of one channel: from 200 to 100 at 50 percent is 200 + (-100 * 50 / 100)
    // = 150. A percentage of 0 gives the first colour and 100 the second.
    auto mix = [percent](int a, int b) { return a + (b - a) * percent / 100; };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

// Rough brightness, 0 to 255, weighted as the eye weighs the primaries.
int Brightness(const QColor& c)
{
    // The weights add up to 1000, so white gives 255 and black 0. Pure green gives 255 * 587 /
    // 1000 = 149.
    return (c.red() * 299 + c.green() * 587 + c.blue() * 114) / 1000;
}

}  // namespace

// ---------------------------------------------------------------------------
// CFPSMiniCalendarCtrlFontInfo

void CFPSMiniCalendarCtrlFontInfo::CreateFont(const QPaintDevice* device)
{
    // Without a device 96 dots per inch are assumed. A size of 10 points then gives (10 * 96 + 36)
    // / 72 = 13 pixels, and the lower bound of 1 keeps the pixel size positive, as QFont requires.
    const int dpi = device ? device->logicalDpiY() : 96;
    // Rounded to the nearest pixel, as the classic multiply-divide sizing
    // does, so a point size gives the pixel height Windows users know.
    const int pixels = std::max(1, (m_iFontSize * dpi + 36) / 72);
    auto font = std::make_unique<QFont>(m_strFontName);
    font->setPixelSize(pixels);
    // Only regular and bold are asked for: the thin weight the classic
    // renderer rounded up to regular would pick a hairline face here.
    font->setWeight(m_bBold ? QFont::Bold : QFont::Normal);
    font->setItalic(m_bItalic);
    font->setUnderline(m_bUnderline);
    font->setStyleStrategy(QFont::PreferQuality);
    m_pFont = std::move(font);
}

void CFPSMiniCalendarCtrlFontInfo::Set(const QString& name, int size, bool bold, bool italic, bool underline,
                                       const QColor& color)
{
    m_strFontName = name;
    m_iFontSize = size;
    m_bBold = bold;
    m_bItalic = italic;
    m_bUnderline = underline;
    m_cColor = color;
    // The built font no longer matches the fields. The empty pointer is the sign by which
    // CreateFontObjects knows that it has to build again.
    m_pFont.reset();
}

// ---------------------------------------------------------------------------
// CFPSMiniCalendarCtrl: model

CFPSMiniCalendarCtrl::CFPSMiniCalendarCtrl(QWidget* parent)
    : QWidget(parent)
{
    const Today today = LocalToday();
    m_iMonth = today.month;
    m_iYear = today.year;
    for (int month = 1; month <= 12; ++month)
        m_arMonthNames[month - 1] = LocaleMonthName(locale(), month);

    const QPalette& pal = palette();
    const QColor buttonText = pal.color(QPalette::ButtonText);
    // These sizes hold until a font setter or the fitting replaces them. The header and the
    // special days are bold, the weekday letters and plain days regular, the same pattern
    // SetAllFonts uses.
    m_HeaderFont.Set(m_strDefaultFontName, 10, true, false, false, buttonText);
    m_WeekdayFont.Set(m_strDefaultFontName, 10, false, false, false, buttonText);
    m_DaysFont.Set(m_strDefaultFontName, 10, false, false, false, buttonText);
    m_SpecialDaysFont.Set(m_strDefaultFontName, 10, true, false, false, buttonText);

    // Starting colours taken from the palette. The owner may overwrite them afterwards, as the
    // monthly page does with red for its chosen days and a grey background in countdown mode.
    m_cBackColor = pal.color(QPalette::Base);
    m_cSpecialDayColor = pal.color(QPalette::Button);
    m_cNonMonthDayColor = pal.color(QPalette::Disabled, QPalette::WindowText);

    // Nothing is selected and no day has the keyboard yet. Code that reads these dates checks
    // their status first, because a day number exists only for a valid date.
    m_dtSelStart = InvalidDate();
    m_dtSelEnd = InvalidDate();
    m_dtAnchor = InvalidDate();
    m_dtFocus = InvalidDate();

    // Makes the cells for the default layout, so that painting and hit testing find a full set
    // even if SetLayout is never called.
    RebuildCells();

    // Reached by Tab too: every day must be choosable without a mouse.
    setFocusPolicy(Qt::StrongFocus);
    accessible_controls::SetRole(this, QAccessible::Grouping);
    // Painting covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // The timer is only set up here. It runs while a month list is open, from OpenMonthList to
    // CloseMonthList.
    m_headerTimer.setInterval(30);
    connect(&m_headerTimer, &QTimer::timeout, this, &CFPSMiniCalendarCtrl::OnMonthListTimer);
}

CFPSMiniCalendarCtrl::~CFPSMiniCalendarCtrl()
{
    // Stops the timer and deletes the list while the calendar that the list was given is still
    // whole.
    CloseMonthList();
}

bool CFPSMiniCalendarCtrl::Create(unsigned style, const QRect& rect, QWidget* parent, int id)
{
    // The parent comes first, because the rectangle below is in the parent's coordinates. Changing
    // the parent also hides a widget, which is one reason why show() stands near the end.
    if (parent && parent != parentWidget())
        setParent(parent);
    setGeometry(rect);
    m_iControlId = id;

    // Two of the style bits are negative: today's frame and the 3D border are on unless their bit
    // is given. The other bits switch something on.
    m_bMultiSel = (style & FMC_MULTISELECT) != 0;
    m_bHighlightToday = (style & FMC_NOHIGHLIGHTTODAY) == 0;
    m_bShowTodayButton = (style & FMC_TODAYBUTTON) != 0;
    m_bShowNoneButton = (style & FMC_NONEBUTTON) != 0;
    m_bFitToParent = (style & FMC_AUTOSETTINGS) != 0;
    m_bShow3DBorder = (style & FMC_NO3DBORDER) == 0;

    // Must be set before the fitting, which returns at once for a calendar not yet created. With
    // automatic settings the fitting replaces the size given in the rectangle, and only its
    // position remains.
    m_bCreated = true;
    if (m_bFitToParent)
        FitToParent();
    if (parent)
        show();
    return true;
}

void CFPSMiniCalendarCtrl::SetLayout(int rows, int columns)
{
    // A layout outside 1 to 99 rows or columns is ignored as a whole, and the old one stays.
    if (rows < 1 || rows > 99 || columns < 1 || columns > 99)
        return;
    m_iRows = rows;
    m_iCols = columns;
    // The cells must match the new layout before the next paint, which indexes them by row *
    // columns + column: 2 rows of 3 need six cells, numbered 0 to 5.
    RebuildCells();
    // The fitting starts again from the large font size, not from the one the last layout ended
    // with. When the monthly page falls back from two rows to one, the text can therefore grow
    // again.
    if (m_bFitToParent)
        FitToParent();
    update();
}

void CFPSMiniCalendarCtrl::RebuildCells()
{
    // Replaces all cells, so rectangles recorded for the old layout are gone and nothing can be
    // hit until the next paint. The loop then marks every day slot as holding no date.
    m_parCells.assign(static_cast<std::size_t>(m_iRows * m_iCols), MonthCell{});
    for (MonthCell& cell : m_parCells)
        for (DayPosition& pos : cell.days)
            pos.date = InvalidDate();
}

// Forgets where the days were drawn. Without this, a click that arrives after paging but before
// the repaint would find a day of the page that has just gone. The header areas stay as they are
// until the next paint.
void CFPSMiniCalendarCtrl::ClearHitAreas()
{
    for (MonthCell& cell : m_parCells)
        for (DayPosition& pos : cell.days) {
            pos.hitArea = QRect();
            pos.date = InvalidDate();
        }
}

void CFPSMiniCalendarCtrl::SetFirstMonth(int month, int year)
{
    // Month and year are checked apart: with month 13 and year 2024 only the year changes.
    if (month >= 1 && month <= 12)
        m_iMonth = month;
    if (year >= kMinYear && year <= kMaxYear)
        m_iYear = year;
    ClearHitAreas();
    update();
}

int CFPSMiniCalendarCtrl::FirstMonthIndex() const
{
    return MonthIndex(m_iMonth, m_iYear);
}

void CFPSMiniCalendarCtrl::SetFirstMonthIndex(int index)
{
    // Holds the index within January of year 100 (1200) and December of 9999 (119999). Index 24290
    // becomes month 24290 % 12 + 1 = 3 of year 2024. The repaint is left to the callers.
    index = std::clamp(index, kMinMonthIndex, kMaxMonthIndex);
    m_iMonth = MonthOf(index);
    m_iYear = YearOf(index);
    ClearHitAreas();
}

// The data word is handed back to the test untouched; the monthly page passes its own address in
// it. The test runs for each day drawn, on every paint, so it should be quick and must not outlive
// what the word points to.
void CFPSMiniCalendarCtrl::SetSpecialDayTest(SpecialDayTest test, std::uintptr_t dataWord)
{
    m_pfuncSpecialDayTest = std::move(test);
    m_dwSpecialDayData = dataWord;
}

COleDateTime CFPSMiniCalendarCtrl::GetSelectedDate() const
{
    // A range has no single date, so with multiple selection the answer is always the invalid
    // date. Callers must check the status, as the monthly page does before it touches its table.
    return m_bMultiSel ? InvalidDate() : m_dtSelStart;
}

void CFPSMiniCalendarCtrl::SelectDate(const COleDateTime& date)
{
    // The date is rebuilt from year, month and day, which drops any time of day. An invalid date
    // clears the selection instead. No repaint is asked for here.
    if (date.GetStatus() == COleDateTime::valid) {
        m_dtSelStart = MakeDate(date.GetYear(), date.GetMonth(), date.GetDay());
        m_dtSelEnd = m_dtSelStart;
    } else {
        ClearSelection();
    }
}

void CFPSMiniCalendarCtrl::ClearSelection()
{
    m_dtSelStart = InvalidDate();
    m_dtSelEnd = InvalidDate();
}

void CFPSMiniCalendarCtrl::ApplySelectionRange(const COleDateTime& anchor, const COleDateTime& other)
{
    // Both dates must be valid, and the order does not matter. With a limit of 7 days, dragging
    // from the 10th to the 20th gives the 10th to the 16th, and dragging from the 20th back to the
    // 10th gives the 14th to the 20th.
    const long long a = DayNumber(anchor);
    const long long b = DayNumber(other);
    long long first = std::min(a, b);
    long long last = std::max(a, b);
    if (m_iMaxSelDays > 0 && last - first + 1 > m_iMaxSelDays) {
        // Keep the end the user started from and cut the far end back.
        if (b >= a)
            last = a + m_iMaxSelDays - 1;
        else
            first = a - (m_iMaxSelDays - 1);
    }
    m_dtSelStart = MakeDate(first);
    m_dtSelEnd = MakeDate(last);
}

bool CFPSMiniCalendarCtrl::IsDateSelected(const COleDateTime& date) const
{
    if (m_dtSelStart.GetStatus() != COleDateTime::valid || m_dtSelEnd.GetStatus() != COleDateTime::valid)
        return false;
    // Compared as day numbers, so a time of day cannot push the last day out. Both ends belong to
    // the selection.
    const long long day = DayNumber(date);
    return DayNumber(m_dtSelStart) <= day && day <= DayNumber(m_dtSelEnd);
}

bool CFPSMiniCalendarCtrl::IsSpecialDate(const COleDateTime& date) const
{
    if (!m_pfuncSpecialDayTest)
        return false;
    // The owner's test runs inside painting; whatever goes wrong in it must
    // not take the window down with it.
    try {
        return m_pfuncSpecialDayTest(&date, m_dwSpecialDayData);
    } catch (...) {
        return false;
    }
}

void CFPSMiniCalendarCtrl::SetMonthName(int month, const QString& name)
{
    if (month < 1 || month > 12)
        return;
    m_arMonthNames[month - 1] = name;
    // A longer or shorter name changes the header width, from which the month width may follow, so
    // the sizes are measured again before the next use.
    m_bSizeComputed = false;
    update();
}

QString CFPSMiniCalendarCtrl::GetMonthName(int month) const
{
    if (month < 1 || month > 12)
        return QString();
    return m_arMonthNames[month - 1];
}

namespace {
// The shared gate of the four font setters. With an empty name or a size outside 1 to 72 points
// the whole call is ignored, its colour and styles included.
bool FontArgumentsValid(const QString& name, int size)
{
    return !name.isEmpty() && size >= 1 && size <= 72;
}
}  // namespace

// In a calendar with automatic settings, a later fitting sets all four fonts anew and overrides
// what was chosen here. The same holds for the three setters below.
void CFPSMiniCalendarCtrl::SetHeaderFont(const QString& name, int size, bool bold, bool italic, bool underline,
                                         const QColor& color)
{
    if (!FontArgumentsValid(name, size))
        return;
    m_HeaderFont.Set(name, size, bold, italic, underline, color);
    DiscardFonts();
}

void CFPSMiniCalendarCtrl::SetWeekdayFont(const QString& name, int size, bool bold, bool italic, bool underline,
                                          const QColor& color)
{
    if (!FontArgumentsValid(name, size))
        return;
    m_WeekdayFont.Set(name, size, bold, italic, underline, color);
    DiscardFonts();
}

void CFPSMiniCalendarCtrl::SetDaysFont(const QString& name, int size, bool bold, bool italic, bool underline,
                                       const QColor& color)
{
    if (!FontArgumentsValid(name, size))
        return;
    m_DaysFont.Set(name, size, bold, italic, underline, color);
    DiscardFonts();
}

void CFPSMiniCalendarCtrl::SetSpecialDaysFont(const QString& name, int size, bool bold, bool italic,
                                              bool underline, const QColor& color)
{
    if (!FontArgumentsValid(name, size))
        return;
    m_SpecialDaysFont.Set(name, size, bold, italic, underline, color);
    DiscardFonts();
}

// Drops all four fonts together, as CreateFontObjects rebuilds them together, and declares the
// measured sizes out of date because they come from the fonts.
void CFPSMiniCalendarCtrl::DiscardFonts()
{
    m_HeaderFont.Discard();
    m_WeekdayFont.Discard();
    m_DaysFont.Discard();
    m_SpecialDaysFont.Discard();
    m_bSizeComputed = false;
    update();
}

void CFPSMiniCalendarCtrl::CreateFontObjects()
{
    // One missing font is enough to rebuild all four. When none is missing this costs nothing, so
    // painting and measuring can both call it freely.
    if (m_HeaderFont.m_pFont && m_WeekdayFont.m_pFont && m_DaysFont.m_pFont && m_SpecialDaysFont.m_pFont)
        return;
    m_HeaderFont.CreateFont(this);
    m_WeekdayFont.CreateFont(this);
    m_DaysFont.CreateFont(this);
    m_SpecialDaysFont.CreateFont(this);
}

void CFPSMiniCalendarCtrl::SetDefaultFontName(const QString& name)
{
    // The fonts already set keep their face; the new name is the first candidate when the calendar
    // is next fitted.
    if (!name.isEmpty())
        m_strDefaultFontName = name;
}

void CFPSMiniCalendarCtrl::SetMinFontSize(int size)
{
    // The floor at which the fitting stops shrinking. The monthly page sets it before Create, so
    // that the very first fitting already respects it.
    if (size >= 1 && size <= 72)
        m_iMinFontSize = size;
}

void CFPSMiniCalendarCtrl::SetMaxSize(const QSize& size)
{
    // Two values are special to FitToParent: (-1, -1) means the room left in the parent, and (-2,
    // -2) means no limit at all.
    m_szMaxSize = size;
}

void CFPSMiniCalendarCtrl::SetMaxSelectionDays(int days)
{
    // -1 lifts the limit. Zero and other negative numbers are ignored, so ApplySelectionRange
    // never works with a limit that allows no day.
    if (days == -1 || days >= 1)
        m_iMaxSelDays = days;
}

void CFPSMiniCalendarCtrl::SetShowTodayButton(bool on)
{
    m_bShowTodayButton = on;
    // A button that is switched off must not keep the rectangle of its last drawing.
    if (!on)
        m_rectToday = QRect();
}

void CFPSMiniCalendarCtrl::SetShowNoneButton(bool on)
{
    m_bShowNoneButton = on;
    if (!on)
        m_rectNone = QRect();
}

// ---------------------------------------------------------------------------
// Sizes and fitting

void CFPSMiniCalendarCtrl::ComputeMonthSize()
{
    // The metrics below dereference the font pointers, so the fonts must exist first.
    CreateFontObjects();
    const QFontMetrics days(*m_DaysFont.m_pFont);
    const QFontMetrics special(*m_SpecialDaysFont.m_pFont);
    const QFontMetrics weekday(*m_WeekdayFont.m_pFont);
    const QFontMetrics header(*m_HeaderFont.m_pFont);

    int dayWidth = 0, dayHeight = 0;
    for (int day = 1; day <= 31; ++day) {
        // Measured with a leading zero although the days are drawn without one, so each number has
        // room for two digits. Regular and bold are both measured, which keeps the columns in
        // place when a day becomes special.
        const QString text = QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
        for (const QFontMetrics* fm : {&days, &special}) {
            dayWidth = std::max(dayWidth, fm->horizontalAdvance(text));
            dayHeight = std::max(dayHeight, fm->height());
        }
    }

    int letterWidth = 0, letterHeight = 0;
    for (const char* letter : {"S", "M", "T", "W", "F"}) {
        letterWidth = std::max(letterWidth, weekday.horizontalAdvance(QLatin1String(letter)));
        letterHeight = std::max(letterHeight, weekday.height());
    }

    // Wide enough for the header of any month in the years the user is
    // likely to page through, so that paging never changes the size.
    int headerWidth = 0, headerHeight = 0;
    for (int year = m_iYear - 10; year <= m_iYear + 10; ++year)
        for (int month = 1; month <= 12; ++month) {
            const QString text = HeaderText(m_arMonthNames[month - 1], year);
            headerWidth = std::max(headerWidth, header.horizontalAdvance(text));
            headerHeight = std::max(headerHeight, header.height());
        }

    // One column width serves the weekday letters and the numbers below them, so the two line up.
    m_iDaysWidth = std::max(dayWidth, letterWidth);
    m_iDaysHeight = dayHeight;
    m_iDaysOfWeekHeight = letterHeight;
    m_iHeaderHeight = headerHeight + 6;
    // The widest of three needs. With a header of 100, letters of 9 and numbers of 14 pixels these
    // are 130, 123 and 158, so a month is 158 wide. The seven columns with their six gaps of 5
    // take 7 * 14 + 30 = 128 of that, leaving 15 on each side.
    m_iMonthWidth = std::max({headerWidth + 30, 7 * letterWidth + 60, 7 * dayWidth + 60});
    // Must cover what the drawing uses. Below the header, DrawDaysOfWeek takes 4 pixels more than
    // the letter height and DrawDays 5 more than its six rows with their gaps, together 9 of the
    // 12 added at the end.
    m_iMonthHeight = m_iDaysOfWeekHeight + (6 * m_iDaysHeight + 12) + m_iHeaderHeight + 12;
    m_bSizeComputed = true;
}

QSize CFPSMiniCalendarCtrl::MonthCellSize()
{
    if (!m_bSizeComputed)
        ComputeMonthSize();
    return QSize(m_iMonthWidth, m_iMonthHeight);
}

QSize CFPSMiniCalendarCtrl::ComputeTotalSize()
{
    if (!m_bSizeComputed)
        ComputeMonthSize();
    int buttonRow = 0;
    // The same height that DrawButtons reckons with as its row height. The two must change
    // together, or the buttons would no longer sit in the middle of their row.
    if (m_bShowTodayButton || m_bShowNoneButton)
        buttonRow = QFontMetrics(*m_WeekdayFont.m_pFont).height() + 15;
    // The height covers every row of months and the button row below them,
    // so nothing that is drawn falls outside the window.
    int width = m_iCols * m_iMonthWidth;
    int height = m_iRows * m_iMonthHeight + buttonRow;
    if (m_bShow3DBorder) {
        width += 6;
        height += 6;
    }
    return QSize(width, height);
}

int CFPSMiniCalendarCtrl::StartFontSizeForScreenWidth(int screenWidth)
{
    // Only a starting point, from which FitToParent shrinks. A screen 1024 wide starts at 12
    // points and one 1920 wide at 14.
    if (screenWidth < 800)
        return 9;
    if (screenWidth < 1024)
        return 10;
    if (screenWidth < 1280)
        return 12;
    return 14;
}

int CFPSMiniCalendarCtrl::ScreenWidth() const
{
    const QScreen* s = screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    // With no screen to ask, a width of 1024 is assumed, which means a start at 12 points.
    return s ? s->geometry().width() : 1024;
}

QPalette CFPSMiniCalendarCtrl::SystemColours() const
{
    // A greyed calendar changes only its background; frames, lines and
    // texts keep the system's colours rather than Qt's disabled ones.
    QPalette pal = palette();
    pal.setCurrentColorGroup(QPalette::Active);
    return pal;
}

void CFPSMiniCalendarCtrl::SetAllFonts(const QString& face, int size)
{
    // Unlike the public setters this asks for no repaint, because FitToParent calls it once for
    // every size it tries and repaints once at the end.
    const QColor buttonText = SystemColours().color(QPalette::ButtonText);
    m_HeaderFont.Set(face, size, true, false, false, buttonText);
    m_WeekdayFont.Set(face, size, false, false, false, buttonText);
    m_DaysFont.Set(face, size, false, false, false, buttonText);
    m_SpecialDaysFont.Set(face, size, true, false, false, buttonText);
    m_bSizeComputed = false;
}

QString CFPSMiniCalendarCtrl::FittingFace() const
{
    // Every text the calendar draws: a face that lacks some of them would
    // leave the choice of the stand-in, and with it the sizes, to the
    // system, which under a Chinese locale picks a wider one.
    QString texts = QStringLiteral("0123456789 SMTWF TodayNone");
    for (const QString& name : m_arMonthNames)
        texts += name;

    // Tried in order, and the first face that draws every text wins. If none does, the default
    // face is returned all the same, and the system fills in what it lacks.
    QStringList faces{m_strDefaultFontName};
    // The face the window around the calendar was given on purpose.
    if (const QWidget* parent = parentWidget())
        faces << parent->font().family();
    faces << QStringLiteral("DejaVu Sans") << QStringLiteral("WenQuanYi Micro Hei")
          << QStringLiteral("Noto Sans CJK SC");
    for (const QString& face : faces) {
        if (FaceDrawsAll(face, texts))
            return face;
    }
    return m_strDefaultFontName;
}

bool CFPSMiniCalendarCtrl::FitToParent()
{
    // Before Create, or without automatic settings, nothing is resized and the result of the last
    // fitting is returned.
    if (!m_bCreated || !m_bFitToParent)
        return m_bFits;

    const QString face = FittingFace();
    int size = StartFontSizeForScreenWidth(ScreenWidth());
    SetAllFonts(face, size);

    QSize limit = m_szMaxSize;
    bool limited = limit != QSize(-2, -2);
    if (limit == QSize(-1, -1)) {
        if (QWidget* parent = parentWidget()) {
            // The room to the right of and below the calendar's own corner. In a parent of 600 by
            // 400 with the calendar at (8, 2) that is 592 by 398.
            const QSize outer = parent->frameGeometry().size();
            limit = QSize(outer.width() - x(), outer.height() - y());
        } else {
            // Nothing to fit into: keep the starting size rather than shrink
            // to the smallest font against a limit of -1.
            limited = false;
        }
    }

    QSize total = ComputeTotalSize();
    if (limited) {
        // Goes down one point at a time and measures again each time, since text does not shrink
        // evenly with its size. From 14 points with a floor of 7 this takes at most seven steps,
        // and it ends at the floor even if the months are still too large.
        while ((total.width() > limit.width() || total.height() > limit.height()) && size > m_iMinFontSize) {
            --size;
            SetAllFonts(face, size);
            total = ComputeTotalSize();
        }
    }
    // What the monthly page acts on when it chooses between two rows and one. The window below
    // still takes the full size it needs when the answer is no, so it can reach beyond the parent.
    m_bFits = !limited || (total.width() <= limit.width() && total.height() <= limit.height());
    resize(total);
    update();
    return m_bFits;
}

// ---------------------------------------------------------------------------
// Scrolling and notifications

void CFPSMiniCalendarCtrl::ScrollBack(int pages)
{
    // A page is everything on show: 6 months in a layout of 2 by 3.
    const int step = m_iRows * m_iCols;
    for (int page = 0; page < pages; ++page) {
        ClearHitAreas();
        // A page that would begin before January of year 100 is not turned at all, rather than
        // shortened, so the months keep their places in the grid. The owner is told of a view
        // change in either case.
        const int index = FirstMonthIndex() - step;
        if (index < kMinMonthIndex)
            break;
        SetFirstMonthIndex(index);
    }
    update();
    Notify(FMC_NM_VIEWCHANGED);
}

void CFPSMiniCalendarCtrl::ScrollForward(int pages)
{
    const int step = m_iRows * m_iCols;
    for (int page = 0; page < pages; ++page) {
        ClearHitAreas();
        // Only the first month has to lie within the range. Cells after it may run past the year
        // 9999, and DrawDays then leaves them without days.
        const int index = FirstMonthIndex() + step;
        if (index > kMaxMonthIndex)
            break;
        SetFirstMonthIndex(index);
    }
    update();
    Notify(FMC_NM_VIEWCHANGED);
}

void CFPSMiniCalendarCtrl::Notify(int code)
{
    // The general signal goes out first, then the one made for the event. Directly connected slots
    // run before this returns, so callers must have finished changing their own state.
    emit notified(this, m_iControlId, code);
    switch (code) {
    case NM_CLICK:
        emit clicked();
        break;
    case NM_DBLCLK:
        emit doubleClicked();
        break;
    case FMC_NM_VIEWCHANGED:
        emit viewChanged();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Hit testing

COleDateTime CFPSMiniCalendarCtrl::HitTestDay(const QPoint& point) const
{
    for (const MonthCell& cell : m_parCells) {
        // A quick test for the whole month before its days are tried one by one. A slot without a
        // date has an empty area and cannot be hit.
        if (!cell.daysArea.contains(point))
            continue;
        for (const DayPosition& pos : cell.days)
            if (pos.hitArea.contains(point) && pos.date.GetStatus() == COleDateTime::valid)
                return pos.date;
    }
    return InvalidDate();
}

int CFPSMiniCalendarCtrl::HitTestHeader(const QPoint& point) const
{
    // The result is also the distance in months from the first month shown, and OpenMonthList adds
    // it to the first month's index.
    for (std::size_t i = 0; i < m_parCells.size(); ++i)
        if (m_parCells[i].headerHitArea.contains(point))
            return static_cast<int>(i);
    return -1;
}

QRect CFPSMiniCalendarCtrl::DayRect(const COleDateTime& date) const
{
    if (date.GetStatus() != COleDateTime::valid)
        return QRect();
    // Finds only days drawn by the last paint; for others, and after paging until the repaint, the
    // answer is an empty rectangle.
    const long long day = DayNumber(date);
    for (const MonthCell& cell : m_parCells)
        for (const DayPosition& pos : cell.days)
            if (!pos.hitArea.isEmpty() && pos.date.GetStatus() == COleDateTime::valid && DayNumber(pos.date) == day)
                return pos.hitArea;
    return QRect();
}

const CFPSMiniCalendarCtrl::MonthCell& CFPSMiniCalendarCtrl::Cell(int index) const
{
    // A lasting empty cell, so that an index out of range can still be answered with a reference.
    // A reference to a real cell is good only until the layout changes.
    static const MonthCell empty = [] {
        MonthCell cell;
        for (DayPosition& pos : cell.days)
            pos.date = InvalidDate();
        return cell;
    }();
    if (index < 0 || index >= CellCount())
        return empty;
    return m_parCells[static_cast<std::size_t>(index)];
}

QRect CFPSMiniCalendarCtrl::HeaderRect(int cell) const
{
    if (cell < 0 || cell >= CellCount())
        return QRect();
    return m_parCells[static_cast<std::size_t>(cell)].headerHitArea;
}

// ---------------------------------------------------------------------------
// Mouse

void CFPSMiniCalendarCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_dtAnchor = InvalidDate();
    const QPoint pt = event->position().toPoint();
    // Kept in screen coordinates, because the month list and its timer use it beyond the
    // calendar's own area.
    m_ptLastPointer = event->globalPosition().toPoint();

    // The arrows must be tested before the headers, since their areas can overlap. With a header
    // 22 high the left arrow reaches to x + 12, while the header area already begins at x + 10.
    if (m_rectScrollLeft.contains(pt)) {
        m_bScrollTracking = true;
        // The page turns on the press itself, not on the release.
        ScrollBack(1);
    } else if (m_rectScrollRight.contains(pt)) {
        m_bScrollTracking = true;
        ScrollForward(1);
    } else if (m_bShowTodayButton && m_rectToday.contains(pt)) {
        m_bTodayTracking = true;
        m_bTodayDown = true;
        update();
    } else if (m_bShowNoneButton && m_rectNone.contains(pt)) {
        m_bNoneTracking = true;
        m_bNoneDown = true;
        update();
    } else if (const int cell = HitTestHeader(pt); cell >= 0) {
        OpenMonthList(cell, m_ptLastPointer);
    } else if (const COleDateTime day = HitTestDay(pt); day.GetStatus() == COleDateTime::valid) {
        // The pressed day becomes the fixed end of the range; moving the mouse then stretches the
        // range from it in either direction.
        if (m_bMultiSel) {
            ClearSelection();
            m_dtAnchor = day;
        }
        m_dtSelStart = day;
        m_dtSelEnd = day;
        m_bTracking = true;
        update();
    } else {
        QWidget::mousePressEvent(event);
    }
}

void CFPSMiniCalendarCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    m_ptLastPointer = event->globalPosition().toPoint();

    // While the button is held, Qt keeps sending the moves to the calendar that got the press,
    // even over the list. They are therefore passed on to the list from here.
    if (m_bHeaderTracking) {
        if (m_pHeaderList)
            m_pHeaderList->ScrollStep(m_ptLastPointer);
    } else if (m_bTracking) {
        const COleDateTime day = HitTestDay(pt);
        // Between days or outside the months the pointer hits nothing, and the last selection
        // stays.
        if (day.GetStatus() == COleDateTime::valid) {
            if (m_bMultiSel && m_dtAnchor.GetStatus() == COleDateTime::valid) {
                ApplySelectionRange(m_dtAnchor, day);
            } else {
                m_dtSelStart = day;
                m_dtSelEnd = day;
            }
            update();
        }
    } else if (m_bScrollTracking) {
        if (m_rectScrollLeft.contains(pt))
            ScrollBack(1);
        else if (m_rectScrollRight.contains(pt))
            ScrollForward(1);
    } else if (m_bTodayTracking) {
        // The button springs up when the pointer slides off and sinks again when it returns. Only
        // a change is repainted, not every move.
        const bool over = m_rectToday.contains(pt);
        if (over != m_bTodayDown) {
            m_bTodayDown = over;
            update();
        }
    } else if (m_bNoneTracking) {
        const bool over = m_rectNone.contains(pt);
        if (over != m_bNoneDown) {
            m_bNoneDown = over;
            update();
        }
    } else {
        QWidget::mouseMoveEvent(event);
    }
}

void CFPSMiniCalendarCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }

    // Each branch leaves the calendar idle before it notifies: the owner's
    // handler may call straight back in.
    if (m_bHeaderTracking) {
        int index = FirstMonthIndex();
        // Must be read before the list is closed, which deletes it. Subtracting the cell puts the
        // chosen month under the header that was pressed: March 2024 (24290) chosen from cell 2
        // makes 24288, January 2024, the first month.
        if (m_pHeaderList)
            index = MonthIndex(m_pHeaderList->GetSelMonth(), m_pHeaderList->GetSelYear()) - m_iHeaderCell;
        CloseMonthList();
        // Months near the ends of the date range can be offered with a cell
        // before or after them that no date can hold; keep the first month
        // within range instead.
        SetFirstMonthIndex(index);
        update();
        Notify(FMC_NM_VIEWCHANGED);
    } else if (m_bTracking) {
        m_bTracking = false;
        update();
        // The place of the release is not tested: the click counts for the day last selected
        // during the press or drag, which the owner reads with GetSelectedDate.
        Notify(NM_CLICK);
    } else if (m_bScrollTracking) {
        m_bScrollTracking = false;
        update();
        Notify(FMC_NM_VIEWCHANGED);
    } else if (m_bTodayTracking) {
        // Copied before the flags are reset, because it still decides below whether the press
        // counts. Letting go beside the button does nothing.
        const bool onButton = m_bTodayDown;
        m_bTodayTracking = false;
        m_bTodayDown = false;
        if (onButton) {
            const Today today = LocalToday();
            SetFirstMonth(today.month, today.year);
            SelectDate(MakeDate(today.year, today.month, today.day));
        }
        update();
        if (onButton)
            Notify(NM_CLICK);
    } else if (m_bNoneTracking) {
        const bool onButton = m_bNoneDown;
        m_bNoneTracking = false;
        m_bNoneDown = false;
        // Clears the choice and returns to the present month. The click that follows comes with an
        // invalid selected date, by which the owner can tell it from the choice of a day.
        if (onButton) {
            const Today today = LocalToday();
            SetFirstMonth(today.month, today.year);
            ClearSelection();
        }
        update();
        if (onButton)
            Notify(NM_CLICK);
    } else {
        QWidget::mouseReleaseEvent(event);
    }
}

void CFPSMiniCalendarCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt's default would treat the second press as a press; here it is a
    // double click or nothing, and the release after it reports nothing.
    if (event->button() != Qt::LeftButton)
        return;
    const COleDateTime day = HitTestDay(event->position().toPoint());
    if (day.GetStatus() != COleDateTime::valid) {
        // Two quick clicks on an arrow page twice, and on a header or a
        // button act twice: only a day knows a double click.
        mousePressEvent(event);
        return;
    }
    // The first press and release of the pair have already reported a plain click. Day tracking is
    // not switched on here, so the second release does not report another.
    m_dtSelStart = day;
    m_dtSelEnd = day;
    update();
    Notify(NM_DBLCLK);
}

void CFPSMiniCalendarCtrl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LocaleChange:
        // A change of language also replaces names given through SetMonthName.
        for (int month = 1; month <= 12; ++month)
            m_arMonthNames[month - 1] = LocaleMonthName(locale(), month);
        update();
        break;
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::ApplicationFontChange:
    case QEvent::ApplicationPaletteChange:
        update();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Month list

void CFPSMiniCalendarCtrl::OpenMonthList(int cell, const QPoint& globalPos)
{
    // Clears away a list that is still open, along with its timer and flag, so there is never more
    // than one.
    CloseMonthList();
    const int index = FirstMonthIndex() + cell;
    m_iHeaderCell = cell;
    // The list belongs to the calendar and is centred on the month whose header was pressed. The
    // tracking flag, set last, sends the following moves and the release to it.
    m_pHeaderList = std::make_unique<CFPSMiniCalendarListCtrl>(this);
    m_pHeaderList->SetMiddleMonthYear(MonthOf(index), YearOf(index));
    m_headerTimer.start();
    m_pHeaderList->AutoConfigure(globalPos);
    m_pHeaderList->show();
    m_bHeaderTracking = true;
}

void CFPSMiniCalendarCtrl::CloseMonthList()
{
    m_headerTimer.stop();
    m_pHeaderList.reset();
    m_bHeaderTracking = false;
}

void CFPSMiniCalendarCtrl::OnMonthListTimer()
{
    // The pointer held still outside the list keeps the list scrolling: the
    // timer replays the last position the calendar saw.
    if (m_bHeaderTracking && m_pHeaderList)
        m_pHeaderList->ScrollStep(m_ptLastPointer);
}

// ---------------------------------------------------------------------------
// Painting

void CFPSMiniCalendarCtrl::paintEvent(QPaintEvent* event)
{
    QPainter target(this);
    CMemDC dc(target, event->rect());
    QPainter& p = dc.painter();

    if (!m_bSizeComputed)
        ComputeMonthSize();
    CreateFontObjects();

    // Every pixel is filled, as the opaque-paint attribute set in the constructor promises Qt.
    p.fillRect(rect(), m_cBackColor);

    int left = 0, top = 0;
    if (m_bShow3DBorder) {
        const QPalette pal = SystemColours();
        const QColor face = pal.color(QPalette::Button);
        const QColor text = pal.color(QPalette::ButtonText);
        const QColor window = pal.color(QPalette::Base);
        const QColor shadow = pal.color(QPalette::Dark);
        const QRect r = rect();
        // Four frames, each one pixel wide and set one pixel further in, make up the raised and
        // sunken edge. The months therefore start 4 pixels in.
        Draw3dRect(p, r, face, text);
        Draw3dRect(p, r.adjusted(1, 1, -1, -1), window, shadow);
        Draw3dRect(p, r.adjusted(2, 2, -2, -2), face, face);
        Draw3dRect(p, r.adjusted(3, 3, -3, -3), shadow, window);
        left = top = 4;
    }

    // Cleared on each paint and set again by DrawHeader, which draws the arrows in the first row
    // only.
    m_rectScrollLeft = QRect();
    m_rectScrollRight = QRect();
    int index = FirstMonthIndex();
    for (int row = 0; row < m_iRows; ++row) {
        // The month index runs along a row and then on to the next: a 2 by 3 layout starting in
        // January shows January to March above April to June.
        for (int col = 0; col < m_iCols; ++col, ++index) {
            MonthCell& cell = m_parCells[static_cast<std::size_t>(row * m_iCols + col)];
            const int x = left + col * m_iMonthWidth;
            const int y = top + row * m_iMonthHeight;
            const int month = MonthOf(index), year = YearOf(index);
            // Each drawing step returns the height at which the next one starts.
            int yy = DrawHeader(p, x, y, row, col, month, year, cell);
            yy = DrawDaysOfWeek(p, x, yy);
            DrawDays(p, x, yy, row, col, month, year, cell);
        }
    }

    if (m_bShowTodayButton || m_bShowNoneButton)
        DrawButtons(p, top + m_iRows * m_iMonthHeight);
    else
        m_rectToday = m_rectNone = QRect();

    // Where the keyboard is, for those who use it; the frame is the
    // style's own, as on any other control.
    if (hasFocus() && m_dtFocus.GetStatus() == COleDateTime::valid) {
        // Comes after the months, because it looks up the area that DrawDays has just recorded. A
        // focus day that is not on show gets no frame.
        const QRect day = DayRect(m_dtFocus);
        if (!day.isEmpty()) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = day;
            option.backgroundColor = m_cBackColor;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
            p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(day.adjusted(0, 0, -1, -1));
        }
    }
}

void CFPSMiniCalendarCtrl::SetFocusDay(const COleDateTime& date)
{
    // Makes the arrow keys stop at the ends of the range: the day before 1 January of year 100 is
    // an invalid date, and the focus stays where it is.
    if (date.GetStatus() != COleDateTime::valid)
        return;
    const long long days = std::clamp(DayNumber(date), DaysFromCivil(kMinYear, 1, 1), DaysFromCivil(kMaxYear, 12, 31));
    m_dtFocus = MakeDate(days);
    ShowFocusDay();
}

void CFPSMiniCalendarCtrl::ShowFocusDay()
{
    const int shown = m_iRows * m_iCols;
    // Pages are rounded up going back and down going forward. With six months shown from index
    // 24288, index 24287 needs (1 + 5) / 6 = 1 page back, 24299 needs 11 / 6 = 1 page forward and
    // 24300 needs 2.
    const int index = MonthIndex(m_dtFocus.GetMonth(), m_dtFocus.GetYear());
    const int first = FirstMonthIndex();
    if (index < first || index >= first + shown) {
        // A page at a time, as the arrows page: the months keep their places.
        const int pages = index < first ? (first - index + shown - 1) / shown : (index - first) / shown;
        if (index < first)
            ScrollBack(pages);
        else
            ScrollForward(pages);
    }
    UpdateAccessibleValue();
    update();
}

void CFPSMiniCalendarCtrl::UpdateAccessibleValue()
{
    if (m_dtFocus.GetStatus() != COleDateTime::valid) {
        accessible_controls::SetValue(this, QString());
        return;
    }
    const QDate day(m_dtFocus.GetYear(), m_dtFocus.GetMonth(), m_dtFocus.GetDay());
    QString value = locale().toString(day, QLocale::LongFormat);
    // A chosen day differs on the screen only in colour and weight, so the text for screen readers
    // has to say it in words.
    if (IsSpecialDate(m_dtFocus))
        value += tr("，已选");
    accessible_controls::SetValue(this, value);
}

void CFPSMiniCalendarCtrl::focusInEvent(QFocusEvent* event)
{
    // A day that had the keyboard before keeps it when the focus comes back.
    if (m_dtFocus.GetStatus() != COleDateTime::valid) {
        // Today where it is shown, else the first day shown.
        const Today today = LocalToday();
        const int first = FirstMonthIndex();
        const int index = MonthIndex(today.month, today.year);
        m_dtFocus = index >= first && index < first + m_iRows * m_iCols ? MakeDate(today.days)
                                                                         : MakeDate(m_iYear, m_iMonth, 1);
    }
    UpdateAccessibleValue();
    QWidget::focusInEvent(event);
    update();
}

void CFPSMiniCalendarCtrl::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void CFPSMiniCalendarCtrl::keyPressEvent(QKeyEvent* event)
{
    // Combinations with Ctrl or Alt are left to the base class, so shortcuts of the window still
    // work.
    if (m_dtFocus.GetStatus() != COleDateTime::valid || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QWidget::keyPressEvent(event);
        return;
    }
    const long long day = DayNumber(m_dtFocus);
    int year = m_dtFocus.GetYear(), month = m_dtFocus.GetMonth(), dayOfMonth = m_dtFocus.GetDay();
    const auto monthMove = [&](int by) {
        // The day is lowered until the month has it: from 31 January 2024 one month on, the 31st
        // and 30th of February are refused and the 29th is taken. Every month has 28 days, so the
        // loop can stop there.
        const int index = std::clamp(MonthIndex(month, year) + by, kMinMonthIndex, kMaxMonthIndex);
        const int y = YearOf(index), m = MonthOf(index);
        // The 31st a month on is the last day of a shorter month.
        int d = dayOfMonth;
        while (d > 28 && MakeDate(y, m, d).GetStatus() != COleDateTime::valid)
            --d;
        return MakeDate(y, m, d);
    };
    switch (event->key()) {
    case Qt::Key_Left:
        SetFocusDay(MakeDate(day - 1));
        break;
    case Qt::Key_Right:
        SetFocusDay(MakeDate(day + 1));
        break;
    case Qt::Key_Up:
        SetFocusDay(MakeDate(day - 7));
        break;
    case Qt::Key_Down:
        SetFocusDay(MakeDate(day + 7));
        break;
    case Qt::Key_PageUp:
        SetFocusDay(monthMove(-1));
        break;
    case Qt::Key_PageDown:
        SetFocusDay(monthMove(1));
        break;
    case Qt::Key_Home:
        SetFocusDay(MakeDate(year, month, 1));
        break;
    case Qt::Key_End:
        SetFocusDay(monthMove(1).GetStatus() == COleDateTime::valid
                        ? MakeDate(DaysFromCivil(monthMove(1).GetYear(), monthMove(1).GetMonth(), 1) - 1)
                        : m_dtFocus);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // As a click on the day: selected, then told to the owner.
        m_dtSelStart = m_dtFocus;
        m_dtSelEnd = m_dtFocus;
        Notify(NM_CLICK);
        // Follows the notification, because the owner's handler may just have added or removed
        // this day and the spoken text must tell the new state.
        UpdateAccessibleValue();
        update();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

int CFPSMiniCalendarCtrl::DrawHeader(QPainter& p, int x, int y, int row, int col, int month, int year,
                                     MonthCell& cell)
{
    const QPalette pal = SystemColours();
    const int w = m_iMonthWidth, h = m_iHeaderHeight;

    // One pixel narrower than the month, which leaves a thin gap between neighbouring headers.
    p.fillRect(QRect(x, y, w - 1, h), pal.color(QPalette::Button));
    Draw3dRect(p, QRect(x, y, w - 1, h), pal.color(QPalette::Base), pal.color(QPalette::Dark));

    p.setFont(*m_HeaderFont.m_pFont);
    p.setPen(m_HeaderFont.m_cColor);
    p.drawText(Edges(x + 1, y + 1, x + w - 10, y + h - 2), Qt::AlignCenter | Qt::TextSingleLine,
               HeaderText(m_arMonthNames[month - 1], year));

    cell.headerHitArea = Edges(x + 10, y + 1, x + w - 20, y + h - 2);

    if (row == 0) {
        // Each arrow is built from one-pixel columns, growing from the tip. With a header 22 high,
        // half is 5 and the six columns are 1, 3, 5, 7, 9 and 11 pixels high.
        const int centre = y + h / 2;
        const int half = h / 4;
        const QColor arrow = m_HeaderFont.m_cColor;
        if (col == 0) {
            const int tip = x + 6;
            for (int i = 0; i <= half; ++i)
                p.fillRect(tip + i, centre - i, 1, 2 * i + 1, arrow);
            m_rectScrollLeft = Edges(x + 5, centre - half - 1, tip + half + 1, centre + half + 1);
        }
        // Not an alternative to the test above: in a layout of one column the same header carries
        // both arrows.
        if (col == m_iCols - 1) {
            const int tip = x + w - 10;
            for (int i = 0; i <= half; ++i)
                p.fillRect(tip - i, centre - i, 1, 2 * i + 1, arrow);
            m_rectScrollRight = Edges(tip - half - 1, centre - half - 1, tip + 1, centre + half + 1);
        }
    }
    return y + h;
}

int CFPSMiniCalendarCtrl::DaysLeft(int x) const
{
    // Centres the seven columns and their six gaps of 5 in the month. With a month 158 wide and
    // columns of 14 this is x + 79 - 64 = x + 15. Letters and numbers share it and so stay in
    // line.
    return x + m_iMonthWidth / 2 - (7 * m_iDaysWidth + 30) / 2;
}

int CFPSMiniCalendarCtrl::DrawDaysOfWeek(QPainter& p, int x, int y)
{
    // Fixed to begin with Sunday, in step with DayOfWeek, where Sunday is 0 and which places the
    // numbers below.
    static const char* const kLetters[7] = {"S", "M", "T", "W", "T", "F", "S"};
    const int x0 = DaysLeft(x);
    const int d = m_iDaysWidth, r = m_iDaysOfWeekHeight;

    p.setFont(*m_WeekdayFont.m_pFont);
    p.setPen(m_WeekdayFont.m_cColor);
    for (int i = 0; i < 7; ++i) {
        const int column = x0 + i * (d + 5);
        p.drawText(Edges(column, y + 1, column + d, y + r + 2), Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
                   QLatin1String(kLetters[i]));
    }
    p.fillRect(x0, y + r + 3, 7 * d + 30, 1, SystemColours().color(QPalette::Dark));
    return y + r + 4;
}

int CFPSMiniCalendarCtrl::DrawDays(QPainter& p, int x, int y, int row, int col, int month, int year, MonthCell& cell)
{
    const int x0 = DaysLeft(x);
    const int d = m_iDaysWidth, e = m_iDaysHeight;
    // Days of neighbouring months are drawn only before the first month and after the last.
    // Between two months on show they would appear twice, and DayRect could not tell which one was
    // meant.
    const bool firstCell = row == 0 && col == 0;
    const bool lastCell = row == m_iRows - 1 && col == m_iCols - 1;
    const Today today = LocalToday();
    const QColor face = SystemColours().color(QPalette::Button);
    const QColor otherMonth = OtherMonthColour();

    // A month beyond the range of dates keeps its header and shows no days.
    const bool inRange = year >= kMinYear && year <= kMaxYear;
    const long long firstOfMonth = DaysFromCivil(year, month, 1);
    // A month that begins on a Sunday still opens with a week of the month
    // before, so the first row always leads in from the previous month.
    const int weekday = DayOfWeek(firstOfMonth);
    // A month that begins on a Wednesday (3) starts its grid 3 days early, one that begins on a
    // Sunday 7 days early. Even that one, with 31 days, takes 38 places and fits the six rows of
    // seven.
    const long long start = firstOfMonth - (weekday == 0 ? 7 : weekday);

    for (int k = 0; k < kDaysPerCell; ++k) {
        DayPosition& pos = cell.days[static_cast<std::size_t>(k)];
        // Emptied before any of the checks below can skip the slot, so that a skipped slot keeps
        // no day from an earlier paint.
        pos.hitArea = QRect();
        pos.date = InvalidDate();
        if (!inRange)
            continue;

        const long long dayNumber = start + k;
        int dy = 0, dm = 0, dd = 0;
        CivilFromDays(dayNumber, dy, dm, dd);
        const bool inMonth = dy == year && dm == month;
        const bool before = dayNumber < firstOfMonth;
        if (!inMonth && !(before && firstCell) && !(!before && lastCell))
            continue;
        const COleDateTime date = MakeDate(dy, dm, dd);
        if (date.GetStatus() != COleDateTime::valid)
            continue;

        // Slot 10 falls in column 10 % 7 = 3 of row 10 / 7 = 1, both counted from 0.
        const int column = x0 + (k % 7) * (d + 5);
        const int rowTop = y + (k / 7) * (e + 2);
        const bool special = IsSpecialDate(date);
        const bool selected = IsDateSelected(date);

        // The first match wins: a special day keeps its colour when selected or in another month,
        // and a selected plain day takes the background colour because it stands on a filled box.
        QColor color = m_DaysFont.m_cColor;
        if (special)
            color = m_cSpecialDayColor;
        else if (selected)
            color = m_cBackColor;
        else if (!inMonth)
            color = otherMonth;

        if (selected)
            p.fillRect(QRect(column - 3, rowTop, d + 5, e + 3), face);

        p.setFont(special ? *m_SpecialDaysFont.m_pFont : *m_DaysFont.m_pFont);
        p.setPen(color);
        p.drawText(Edges(column, rowTop, column + d, rowTop + e), Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
                   QString::number(dd));

        if (m_bHighlightToday && dayNumber == today.days) {
            p.setPen(QColor(132, 0, 0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(column - 3, rowTop, d + 4, e));  // a pen of one pixel covers (D + 5) x (E + 1)
        }

        // As wide and as high as the step from one day to the next, d + 5 by e + 2, so
        // neighbouring days meet without a gap and without overlapping.
        pos.hitArea = Edges(column - 3, rowTop, column + d + 2, rowTop + e + 2);
        pos.date = date;
    }

    cell.daysArea = Edges(x0, y, x0 + 7 * d + 30, y + 6 * (e + 2));
    return y + 6 * (e + 2) + 5;
}

QColor CFPSMiniCalendarCtrl::OtherMonthColour() const
{
    // The system's grey text vanishes on a greyed background; days of the
    // neighbouring months must stay visible, only fainter than the month's
    // own days.
    if (std::abs(Brightness(m_cNonMonthDayColor) - Brightness(m_cBackColor)) >= kOtherMonthContrast)
        return m_cNonMonthDayColor;
    // Halfway between the background and the day colour. On the countdown grey (183, 182, 179)
    // with black day numbers this gives (92, 91, 90).
    return Blend(m_cBackColor, m_DaysFont.m_cColor, 50);
}

void CFPSMiniCalendarCtrl::DrawButtons(QPainter& p, int y)
{
    const QPalette pal = SystemColours();
    const QFontMetrics fm(*m_WeekdayFont.m_pFont);
    const QString todayText = QStringLiteral("Today");
    // Both buttons take the width of the longer caption, "Today", so they are equal in size.
    const int w = fm.horizontalAdvance(todayText) + 12;
    const int h = fm.height() + 6;
    const int rowHeight = fm.height() + 15;
    const int count = (m_bShowTodayButton ? 1 : 0) + (m_bShowNoneButton ? 1 : 0);
    // The gap of 10 counts only between two buttons. Two buttons of 50 make 110 and start at 95 in
    // a calendar 300 wide.
    const int total = count * w + (count - 1) * 10;
    int left = (width() - total) / 2;
    const int top = y + (rowHeight - h) / 2;

    auto drawButton = [&](const QRect& r, const QString& caption, bool sunken) {
        const QColor face = pal.color(QPalette::Button);
        const QColor light = pal.color(QPalette::Light);
        const QColor dark = pal.color(QPalette::ButtonText);
        const QColor shadow = pal.color(QPalette::Dark);
        p.fillRect(r, face);
        // A pressed button swaps its light and dark edges, and its caption moves 2 pixels right
        // and down.
        if (sunken) {
            Draw3dRect(p, r, dark, face);
            Draw3dRect(p, r.adjusted(1, 1, -1, -1), shadow, light);
        } else {
            Draw3dRect(p, r, face, dark);
            Draw3dRect(p, r.adjusted(1, 1, -1, -1), light, shadow);
        }
        p.setFont(*m_WeekdayFont.m_pFont);
        p.setPen(m_WeekdayFont.m_cColor);
        p.drawText(sunken ? r.translated(2, 2) : r, Qt::AlignCenter | Qt::TextSingleLine, caption);
    };

    // Emptied first, so a button that is not shown leaves no area behind.
    m_rectToday = QRect();
    m_rectNone = QRect();
    if (m_bShowTodayButton) {
        m_rectToday = QRect(left, top, w, h);
        // Drawn sunken only while the press that began on it lasts and the pointer is over it.
        drawButton(m_rectToday, todayText, m_bTodayTracking && m_bTodayDown);
        left += w + 10;
    }
    if (m_bShowNoneButton) {
        m_rectNone = QRect(left, top, w, h);
        drawButton(m_rectNone, QStringLiteral("None"), m_bNoneTracking && m_bNoneDown);
    }
}
