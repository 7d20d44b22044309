/*
 * Drives a month calendar widget with synthetic mouse events and checks the result through its
 * getters, signal spies, recorded hit rectangles and the pixels of grabbed images. The fixture
 * puts a fresh calendar in a page for each test and fixes the clock at 15 November 2025, so
 * expected months are plain constants. Positions come from painting: a test sets months and
 * layout, paints, reads a rectangle, then sends the mouse there. The month list is driven through
 * the calendar too, which holds the pressed button while the list is open. Further tests cover
 * font fitting on a fixed screen width and the off-screen drawing buffer.
 */
#include "schedule/calendar/FPSMiniCalendarCtrl.h"
#include "schedule/calendar/MemDC.h"
#include "support/FakeClock.h"

#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

using testing_support::FakeClock;
using testing_support::ScopedLocalClock;
using Cal = CFPSMiniCalendarCtrl;

namespace {

COleDateTime Date(int year, int month, int day)
{
    return COleDateTime(year, month, day, 0, 0, 0);
}

// A cleared selection is a date whose status is not valid, so it becomes the word "invalid" and
// can be compared as text like a real day.
std::string Ymd(const COleDateTime& date)
{
    return date.GetStatus() == COleDateTime::valid ? date.Format("%Y-%m-%d") : std::string("invalid");
}

// The month is not padded here, unlike in Ymd: March 2027 reads "2027-3".
std::string FirstMonth(const Cal& cal)
{
    return std::to_string(cal.GetFirstYear()) + "-" + std::to_string(cal.GetFirstMonth());
}

// Counts the pixels of a region whose colour is clearly of one hue, so that
// antialiased text still counts while the grey and black around it do not.
template <typename Pred>
int CountPixels(const QImage& image, const QRect& area, Pred pred)
{
    int count = 0;
    // Clipping to the image keeps pixel() within bounds. An empty area gives 0, so a count of 0
    // alone does not prove that a day was drawn.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (pred(QColor(image.pixel(x, y))))
                ++count;
    return count;
}

// Red blended halfway into white, about (255,127,127), still passes because its lead over green
// and blue is 128. The dark red (132,0,0) of today's outline fails the first condition, so an
// outlined day does not count as red text.
bool Reddish(const QColor& c) { return c.red() > 150 && c.red() - c.green() > 80 && c.red() - c.blue() > 80; }
bool Bluish(const QColor& c) { return c.blue() > 150 && c.blue() - c.red() > 80 && c.blue() - c.green() > 80; }

// A calendar the way the monthly page sets it up, in a page of its own,
// with the clock standing on 15 November 2025.
class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page.resize(1400, 1000);
        // The calendar is created on the heap with the page as parent. The id 1001 is what
        // GetDlgCtrlID and the notified signal are expected to give back.
        cal = new Cal;
        cal->Create(Cal::FMC_NO3DBORDER, QRect(8, 2, 1380, 990), &page, 1001);
        // Pure red, so that Reddish can recognise a special day in the painted image.
        cal->m_cSpecialDayColor = QColor(255, 0, 0);
    }

    // grab() renders synchronously even though the page is never shown. It also brings the hit
    // rectangles up to date, so call it after changing months or layout and before reading
    // DayRect, HeaderRect or a button or arrow rectangle.
    QImage Paint() { return cal->grab().toImage(); }

    QPoint CentreOf(const COleDateTime& date)
    {
        const QRect r = cal->DayRect(date);
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        // If the day is missing the failure is recorded and the test goes on with the centre of an
        // empty rectangle.
        EXPECT_FALSE(r.isEmpty()) << Ymd(date) << " is not drawn";
        return r.center();
    }

    // The order of these members matters. The clock must exist before useClock refers to it, and
    // since members are destroyed in reverse, the page goes first, while the fixed clock is still
    // in force.
    FakeClock clock{2025, 11, 15, 10, 0, 0};
    ScopedLocalClock useClock{clock};
    QWidget page;
    Cal* cal = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Model

TEST_F(CalendarTest, StartsOnTheCurrentMonthWithNothingSelected)
{
    EXPECT_EQ(FirstMonth(*cal), "2025-11");
    EXPECT_EQ(cal->GetRows(), 1);
    EXPECT_EQ(cal->GetCols(), 1);
    EXPECT_EQ(Ymd(cal->GetSelectedDate()), "invalid");
    EXPECT_EQ(cal->GetDlgCtrlID(), 1001);
}

TEST_F(CalendarTest, SettersKeepWhatIsInRangeAndIgnoreTheRest)
{
    struct Case {
        int month, year;
        const char* expected;
    };
    // Month and year are judged separately, so one can be taken while the other is refused. The
    // accepted values sit on the limits: 12 for the month, 100 and 9999 for the year, with 99 and
    // 10000 just outside.
    const Case cases[] = {
        {3, 2027, "2027-3"},
        {13, 2030, "2030-11"},  // month out of range: month kept, year taken
        {4, 99, "2025-4"},      // year out of range: year kept
        {0, 10000, "2025-11"},
        {12, 9999, "9999-12"},
        {1, 100, "100-1"},
    };
    for (const Case& c : cases) {
        // Puts back a known month before each case; otherwise a "kept" value would be whatever the
        // previous case left behind.
        cal->SetFirstMonth(11, 2025);
        cal->SetFirstMonth(c.month, c.year);
        EXPECT_EQ(FirstMonth(*cal), c.expected) << c.month << "/" << c.year;
    }

    cal->SetLayout(2, 3);
    // Each pair has one part out of range, 0 or 100, and the other equal to the current value, so
    // the layout must still be 2 by 3 afterwards.
    for (const auto& bad : {std::pair{0, 3}, std::pair{100, 3}, std::pair{2, 0}, std::pair{2, 100}}) {
        cal->SetLayout(bad.first, bad.second);
        EXPECT_EQ(cal->GetRows(), 2);
        EXPECT_EQ(cal->GetCols(), 3);
    }
    EXPECT_EQ(cal->CellCount(), 6);

    // None of the three calls may take effect: the sizes 0 and 73 are out of range, and the middle
    // call would show up as 12. The starting size of 10 is what remains.
    cal->SetDaysFont("Sans", 0, false, false, false, Qt::black);
    cal->SetDaysFont("", 12, false, false, false, Qt::black);
    cal->SetDaysFont("Sans", 73, false, false, false, Qt::black);
    EXPECT_EQ(cal->DaysFont().m_iFontSize, 10);
}

TEST_F(CalendarTest, SelectDateTakesTheDayAndAnInvalidDateClears)
{
    // The time of day is dropped, so 17:45 comes back as hour 0, and a single selected day is both
    // the start and the end of the selection.
    cal->SelectDate(COleDateTime(2025, 11, 20, 17, 45, 0));
    EXPECT_EQ(cal->GetSelectedDate().GetHour(), 0);
    EXPECT_EQ(Ymd(cal->GetSelectionEnd()), "2025-11-20");

    cal->SelectDate(COleDateTime(2025, 2, 30, 0, 0, 0));  // no such day
    EXPECT_EQ(Ymd(cal->GetSelectionStart()), "invalid");
    EXPECT_EQ(Ymd(cal->GetSelectionEnd()), "invalid");
}

// ---------------------------------------------------------------------------
// Sizes and fitting

TEST(CalendarFit, StartingFontFollowsTheScreenWidth)
{
    // The widths come in pairs on either side of each threshold, such as 799 and 800, so a
    // comparison that is off by one pixel changes an expected size.
    const std::pair<int, int> cases[] = {{640, 9},  {799, 9},   {800, 10},  {1023, 10},
                                         {1024, 12}, {1279, 12}, {1280, 14}, {2560, 14}};
    for (const auto& [width, size] : cases)
        EXPECT_EQ(Cal::StartFontSizeForScreenWidth(width), size) << width;
}

TEST_F(CalendarTest, TotalSizeCoversEveryMonthAndTheButtonRow)
{
    cal->SetLayout(2, 3);
    const QSize cell = cal->MonthCellSize();
    EXPECT_GT(cell.width(), 0);
    // Months are packed without gaps: three columns and two rows are exactly three cell widths by
    // two cell heights.
    EXPECT_EQ(cal->ComputeTotalSize(), QSize(3 * cell.width(), 2 * cell.height()));

    // The border takes 3 pixels on each side, which adds 6 to the width and 6 to the height.
    cal->Set3DBorder(true);
    EXPECT_EQ(cal->ComputeTotalSize(), QSize(3 * cell.width() + 6, 2 * cell.height() + 6));

    // With the buttons shown, everything drawn lies inside the total size.
    cal->SetShowTodayButton(true);
    cal->SetShowNoneButton(true);
    const QSize total = cal->ComputeTotalSize();
    cal->resize(total);
    Paint();
    ASSERT_FALSE(cal->TodayButtonRect().isEmpty());
    EXPECT_TRUE(QRect(QPoint(0, 0), total).contains(cal->TodayButtonRect()));
    EXPECT_TRUE(QRect(QPoint(0, 0), total).contains(cal->NoneButtonRect()));
    // Six months from November 2025 end with April 2026. The last cell also shows days of the
    // month after it, and 1 May is one of those, so its rectangle lies in the bottom-right cell.
    EXPECT_TRUE(QRect(QPoint(0, 0), total).contains(cal->DayRect(Date(2026, 5, 1))));  // bottom-right month
}

// Sizes measured as the month cell's formulas say, in the control's own
// fonts, and every header and day placed from them rather than read back.
TEST_F(CalendarTest, MonthsAndDaysSitWhereTheirFormulasPutThem)
{
    cal->SetLayout(2, 3);
    const QSize cell = cal->MonthCellSize();  // makes the fonts
    const QFontMetrics days(*cal->DaysFont().m_pFont), special(*cal->SpecialDaysFont().m_pFont);
    const QFontMetrics weekday(*cal->WeekdayFont().m_pFont), header(*cal->HeaderFont().m_pFont);
    // A day may be drawn in the normal or the special font, so the widest number in either one
    // sets the width.
    int dayWidth = 0;
    for (int day = 1; day <= 31; ++day)
        for (const QFontMetrics* fm : {&days, &special})
            dayWidth = std::max(dayWidth, fm->horizontalAdvance(QString::asprintf("%02d", day)));
    // Five letters are enough for seven weekdays, since S and T each stand for two of them.
    int letterWidth = 0;
    for (const char* letter : {"S", "M", "T", "W", "F"})
        letterWidth = std::max(letterWidth, weekday.horizontalAdvance(QLatin1String(letter)));
    int headerWidth = 0;
    for (int year = 2015; year <= 2035; ++year)  // ten years either side of the first month's
        for (int month = 1; month <= 12; ++month)
            headerWidth = std::max(headerWidth, header.horizontalAdvance(cal->GetMonthName(month) + ' ' + QString::number(year)));
    // D is the column width, E the height of a day's text, R the weekday row, H the header and W
    // the whole cell. Seven columns with six gaps of 5 take 7 * D + 30, and W is at least 7 * D +
    // 60, so the grid has 15 pixels or more on either side. With D = 20 the grid is 170 wide and W
    // at least 200.
    const int D = std::max(dayWidth, letterWidth);
    const int E = std::max(days.height(), special.height());
    const int R = weekday.height();
    const int H = header.height() + 6;
    const int W = std::max({headerWidth + 30, 7 * letterWidth + 60, 7 * dayWidth + 60});
    ASSERT_EQ(cell, QSize(W, R + (6 * E + 12) + H + 12));

    // Windows-style rectangles: the right and bottom edges lie outside.
    auto edges = [](int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); };
    Paint();
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE("month cell " + std::to_string(c));
        const int x = (c % 3) * W, y = (c / 3) * cell.height();
        // The header is inset by 10 on the left and 20 on the right, so its centre is not the
        // centre of the cell.
        EXPECT_EQ(cal->HeaderRect(c), edges(x + 10, y + 1, x + W - 20, y + H - 2));
        const int x0 = x + W / 2 - (7 * D + 30) / 2;
        const int top = y + H + R + 4;
        int drawn = 0;
        for (int k = 0; k < 42; ++k) {
            // The 42 positions are six rows of seven, with k / 7 the row and k % 7 the column. An
            // empty hit area marks a position where no day is drawn.
            const QRect hit = cal->Cell(c).days[static_cast<std::size_t>(k)].hitArea;
            if (hit.isEmpty())
                continue;
            ++drawn;
            // A hit area is as wide as the column pitch, D + 5, and as high as the row pitch, E +
            // 2, so neighbours touch without gap or overlap. With D = 20 the first column's area
            // ends at x0 + 22, just where the second one starts.
            const int column = x0 + (k % 7) * (D + 5), rowTop = top + (k / 7) * (E + 2);
            EXPECT_EQ(hit, edges(column - 3, rowTop, column + D + 2, rowTop + E + 2)) << "position " << k;
        }
        // Empty positions are skipped above, so without this check a cell with no days at all
        // would pass. The shortest month has 28.
        EXPECT_GE(drawn, 28);
    }
}

TEST_F(CalendarTest, LargerFontsMakeLargerMonths)
{
    cal->SetDaysFont("Sans", 8, false, false, false, Qt::black);
    // Only the days font differs between the two measurements, and the size is asked for again
    // after the change, so a stale cached size would fail here.
    const QSize small = cal->MonthCellSize();
    cal->SetDaysFont("Sans", 20, false, false, false, Qt::black);
    const QSize large = cal->MonthCellSize();
    EXPECT_GT(large.width(), small.width());
    EXPECT_GT(large.height(), small.height());
}

namespace {

// The screen the fitting looks at, fixed for the test.
class CalendarOnScreen : public Cal {
public:
    explicit CalendarOnScreen(int width) : width_(width) {}

protected:
    // Create runs on the finished object, so a virtual call made from it reaches this override; a
    // call from the base constructor would not.
    int ScreenWidth() const override { return width_; }

private:
    int width_;
};

}  // namespace

TEST(CalendarFit, FitsToTheParentWithoutGoingBelowTheMinimumFont)
{
    FakeClock clock(2025, 11, 15);
    ScopedLocalClock use(clock);
    // With automatic settings the control chooses its font size and then its own window size,
    // which is why the 10 by 10 rectangles passed to Create below do not last.
    const unsigned style = Cal::FMC_NO3DBORDER | Cal::FMC_AUTOSETTINGS;

    // Room to spare: the starting size for a 1024-pixel screen stays.
    QWidget roomy;
    roomy.resize(3000, 2000);
    auto* big = new CalendarOnScreen(1024);
    big->Create(style, QRect(8, 2, 10, 10), &roomy, 1001);
    big->SetLayout(2, 3);
    EXPECT_EQ(big->DaysFont().m_iFontSize, 12);
    EXPECT_TRUE(big->HeaderFont().m_bBold);
    EXPECT_TRUE(big->SpecialDaysFont().m_bBold);
    EXPECT_FALSE(big->DaysFont().m_bBold);
    EXPECT_EQ(big->size(), big->ComputeTotalSize());

    // Some room: the largest size that fits, and the next one up would not.
    QWidget page;
    // Three quarters of the size needed at font size 12, in both directions, so 12 cannot fit and
    // a smaller size has to be found.
    page.resize(big->width() * 3 / 4, big->height() * 3 / 4);
    auto* fitted = new CalendarOnScreen(1024);
    fitted->Create(style, QRect(8, 2, 10, 10), &page, 1001);
    fitted->SetLayout(2, 3);
    const int size = fitted->DaysFont().m_iFontSize;
    EXPECT_LT(size, 12);
    // The room is the page less the calendar's own offset: it sits at (8, 2), so 8 comes off the
    // width and 2 off the height.
    EXPECT_LE(fitted->width(), page.width() - 8);
    EXPECT_LE(fitted->height(), page.height() - 2);
    // All four fonts go up by one together, with the same bold flags the automatic settings use,
    // because each of them can decide the total. One direction overflowing is enough to show that
    // the larger size does not fit.
    fitted->SetDaysFont("Tahoma", size + 1, false, false, false, Qt::black);
    fitted->SetSpecialDaysFont("Tahoma", size + 1, true, false, false, Qt::black);
    fitted->SetWeekdayFont("Tahoma", size + 1, false, false, false, Qt::black);
    fitted->SetHeaderFont("Tahoma", size + 1, true, false, false, Qt::black);
    const QSize larger = fitted->ComputeTotalSize();
    EXPECT_TRUE(larger.width() > page.width() - 8 || larger.height() > page.height() - 2);

    // No room at all: the minimum size, and the window larger than the limit.
    QWidget tiny;
    tiny.resize(60, 40);
    auto* cramped = new CalendarOnScreen(1024);
    cramped->SetMinFontSize(7);
    cramped->Create(style, QRect(8, 2, 10, 10), &tiny, 1001);
    cramped->SetLayout(2, 3);
    EXPECT_EQ(cramped->DaysFont().m_iFontSize, 7);
    // The minimum font size wins over the limit: the window may be wider than the 52 pixels left
    // in the page.
    EXPECT_GT(cramped->width(), 60 - 8);

    // A limit of -2, -2 keeps the starting size whatever the parent.
    QWidget other;
    other.resize(60, 40);
    auto* unlimited = new CalendarOnScreen(1280);
    // The limit is set before Create, since no later call here changes the layout. A 1280-pixel
    // screen starts at 14, and the 60 by 40 parent does not lower it.
    unlimited->SetMaxSize(QSize(-2, -2));
    unlimited->Create(style, QRect(0, 0, 10, 10), &other, 1001);
    EXPECT_EQ(unlimited->DaysFont().m_iFontSize, 14);
}

// ---------------------------------------------------------------------------
// Mouse on days

TEST_F(CalendarTest, DragAcrossDaysReportsOnlyTheLastDayOnce)
{
    cal->SetLayout(2, 3);
    Paint();
    QSignalSpy clicks(cal, &Cal::clicked);
    QSignalSpy notes(cal, &Cal::notified);

    // The owner reads the day and clears the selection from inside its
    // handler, as the monthly page does.
    std::string reported;
    // The signal runs this handler directly, inside mouseRelease. The day must therefore still be
    // selected when clicked is emitted, and the calendar must not put it back after the handler
    // has cleared it.
    QObject::connect(cal, &Cal::clicked, &page, [&] {
        reported = Ymd(cal->GetSelectedDate());
        cal->ClearSelection();
    });

    QTest::mousePress(cal, Qt::LeftButton, {}, CentreOf(Date(2025, 11, 10)));
    EXPECT_EQ(Ymd(cal->GetSelectedDate()), "2025-11-10");
    // Without multiple selection the selected day follows the pointer, back as well as forward,
    // and nothing is reported until the release.
    for (int day : {11, 18, 12})
        QTest::mouseMove(cal, CentreOf(Date(2025, 11, day)));
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseRelease(cal, Qt::LeftButton, {}, CentreOf(Date(2025, 11, 12)));

    EXPECT_EQ(clicks.count(), 1);
    ASSERT_EQ(notes.count(), 1);
    // Arguments 1 and 2 of notified are the control id and the notification code.
    EXPECT_EQ(notes.at(0).at(1).toInt(), 1001);
    EXPECT_EQ(notes.at(0).at(2).toInt(), Cal::NM_CLICK);
    EXPECT_EQ(reported, "2025-11-12");
    EXPECT_EQ(Ymd(cal->GetSelectedDate()), "invalid");
}

TEST_F(CalendarTest, DoubleClickReportsAClickThenADoubleClickAndNothingOnTheLastRelease)
{
    Paint();
    QSignalSpy clicks(cal, &Cal::clicked);
    QSignalSpy doubles(cal, &Cal::doubleClicked);
    const QPoint at = CentreOf(Date(2025, 11, 20));

    // The event order of a real double click: a press and release, then the double-click event in
    // place of the second press, then the last release. Had that release reported too, clicks
    // would be 2.
    QTest::mouseClick(cal, Qt::LeftButton, {}, at);
    QTest::mouseDClick(cal, Qt::LeftButton, {}, at);
    QTest::mouseRelease(cal, Qt::LeftButton, {}, at);

    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(doubles.count(), 1);
    EXPECT_EQ(Ymd(cal->GetSelectedDate()), "2025-11-20");
}

TEST_F(CalendarTest, AfterTheMonthsChangeOnlyRedrawnDaysCanBeHit)
{
    Paint();
    // Taken from the November painting and used after the month has changed, with no paint in
    // between. The old rectangles must be gone by then, or the click would select a day no longer
    // in view.
    const QPoint stale = CentreOf(Date(2025, 11, 3));
    QSignalSpy clicks(cal, &Cal::clicked);

    cal->SetFirstMonth(2, 2026);
    QTest::mouseClick(cal, Qt::LeftButton, {}, stale);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(Ymd(cal->GetSelectedDate()), "invalid");

    // February 2026 fills its grid's rows two to five; the last row holds no
    // day when a later month follows it.
    cal->SetLayout(1, 2);
    Paint();
    // 28 February 2026 is a Saturday, the last column of the fifth row, so a point one rectangle
    // height lower falls in the sixth row. The days of March belong to the next cell and are not
    // repeated there.
    const QRect feb28 = cal->DayRect(Date(2026, 2, 28));
    QTest::mouseClick(cal, Qt::LeftButton, {}, feb28.center() + QPoint(0, feb28.height()));
    EXPECT_EQ(clicks.count(), 0);

    QTest::mouseClick(cal, Qt::LeftButton, {}, feb28.center());
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(Ymd(cal->GetSelectedDate()), "2026-02-28");
}

TEST_F(CalendarTest, DisabledCalendarIgnoresTheMouse)
{
    // Painting while still enabled records the day's rectangle, so that disabling is the one thing
    // left that can stop the click.
    Paint();
    const QPoint at = CentreOf(Date(2025, 11, 20));
    QSignalSpy clicks(cal, &Cal::clicked);
    cal->setEnabled(false);
    QTest::mouseClick(cal, Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(Ymd(cal->GetSelectedDate()), "invalid");
}

TEST_F(CalendarTest, MultipleSelectionRunsFromTheAnchorAndRespectsTheLimit)
{
    // Multiple selection is a style given to Create, so the fixture's calendar is deleted and
    // another one takes its place in the same page.
    delete cal;
    cal = new Cal;
    cal->Create(Cal::FMC_NO3DBORDER | Cal::FMC_MULTISELECT, QRect(8, 2, 1380, 990), &page, 1001);
    cal->SetMaxSelectionDays(5);
    Paint();

    QTest::mousePress(cal, Qt::LeftButton, {}, CentreOf(Date(2025, 11, 12)));
    // Moving back past the anchor swaps the ends, so the start is never after the end: pressed on
    // the 12th and moved to the 10th gives 10 to 12.
    QTest::mouseMove(cal, CentreOf(Date(2025, 11, 10)));
    EXPECT_EQ(Ymd(cal->GetSelectionStart()), "2025-11-10");
    EXPECT_EQ(Ymd(cal->GetSelectionEnd()), "2025-11-12");
    QTest::mouseMove(cal, CentreOf(Date(2025, 11, 28)));
    QTest::mouseRelease(cal, Qt::LeftButton, {}, CentreOf(Date(2025, 11, 28)));

    EXPECT_EQ(Ymd(cal->GetSelectionStart()), "2025-11-12");
    // The range is measured again from the anchor, not from the previous range. From the 12th to
    // the 28th would be 17 days; the limit of 5 cuts it to 12 to 16.
    EXPECT_EQ(Ymd(cal->GetSelectionEnd()), "2025-11-16");
    // GetSelectedDate gives no valid date for this range, so its two ends have to be read instead.
    EXPECT_EQ(Ymd(cal->GetSelectedDate()), "invalid");
}

// ---------------------------------------------------------------------------
// Arrows and buttons

TEST_F(CalendarTest, ArrowsPageByTheWholeLayout)
{
    cal->SetLayout(2, 3);
    Paint();
    QSignalSpy viewChanges(cal, &Cal::viewChanged);

    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->RightArrowRect().center());
    EXPECT_EQ(FirstMonth(*cal), "2026-5");
    EXPECT_EQ(viewChanges.count(), 2);  // one for the page, one on release

    Paint();
    // Index 21 opens the fourth row. At most seven days of the previous month come before the 1st,
    // so this position holds a day around the middle of the cell's own month, never a neighbour's.
    const int middle = Cal::kDaysPerCell / 2;
    EXPECT_EQ(cal->Cell(0).days[middle].date.GetMonth(), 5);
    EXPECT_EQ(cal->Cell(5).days[middle].date.GetMonth(), 10);
    EXPECT_EQ(cal->Cell(5).days[middle].date.GetYear(), 2026);

    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->LeftArrowRect().center());
    EXPECT_EQ(FirstMonth(*cal), "2025-11");
}

TEST_F(CalendarTest, TwoQuickClicksPageTwiceAndOpenTheListTwice)
{
    // The second click of a quick pair reaches the calendar as a double
    // click; away from the days it must count as a click all the same.
    cal->SetLayout(1, 3);
    Paint();
    QSignalSpy viewChanges(cal, &Cal::viewChanged);
    QSignalSpy doubleClicks(cal, &Cal::doubleClicked);
    const QPoint right = cal->RightArrowRect().center();
    QTest::mouseClick(cal, Qt::LeftButton, {}, right);
    QTest::mouseDClick(cal, Qt::LeftButton, {}, right);
    QTest::mouseRelease(cal, Qt::LeftButton, {}, right);
    // Three months per page: November 2025 plus two pages is May 2026. Each click emits
    // viewChanged twice, once on the press and once on the release, hence 4.
    EXPECT_EQ(FirstMonth(*cal), "2026-5");
    EXPECT_EQ(viewChanges.count(), 4);

    const QPoint left = cal->LeftArrowRect().center();
    QTest::mouseClick(cal, Qt::LeftButton, {}, left);
    QTest::mouseDClick(cal, Qt::LeftButton, {}, left);
    QTest::mouseRelease(cal, Qt::LeftButton, {}, left);
    EXPECT_EQ(FirstMonth(*cal), "2025-11");

    Paint();
    const QPoint header = cal->HeaderRect(1).center();
    // The first click opens the list and closes it again. The list opens with its middle item
    // under the pointer, so releasing in place leaves the months unchanged and the header stays
    // where it was.
    QTest::mouseClick(cal, Qt::LeftButton, {}, header);
    QTest::mouseDClick(cal, Qt::LeftButton, {}, header);
    EXPECT_NE(cal->GetMonthList(), nullptr);
    QTest::mouseRelease(cal, Qt::LeftButton, {}, header);
    EXPECT_EQ(cal->GetMonthList(), nullptr);
    EXPECT_EQ(doubleClicks.count(), 0);
}

TEST_F(CalendarTest, HeldArrowScrollsOnePageForEachMoveInsideIt)
{
    Paint();
    const QRect left = cal->LeftArrowRect();
    QTest::mousePress(cal, Qt::LeftButton, {}, left.center());
    // The press itself turns the first page and the two moves inside the arrow turn two more, from
    // October to August. The final release, though back on the arrow, turns none.
    EXPECT_EQ(FirstMonth(*cal), "2025-10");
    QTest::mouseMove(cal, left.center() + QPoint(1, 0));
    QTest::mouseMove(cal, left.center());
    EXPECT_EQ(FirstMonth(*cal), "2025-8");
    QTest::mouseMove(cal, left.bottomRight() + QPoint(20, 20));  // outside: no page
    QTest::mouseRelease(cal, Qt::LeftButton, {}, left.center());
    EXPECT_EQ(FirstMonth(*cal), "2025-8");
}

TEST_F(CalendarTest, TodayAndNoneActOnlyWhenReleasedOnThem)
{
    cal->SetShowTodayButton(true);
    cal->SetShowNoneButton(true);
    cal->resize(cal->ComputeTotalSize());
    cal->SetFirstMonth(3, 2024);
    // A selection and month unlike today's, so both effects of the Today button can be seen, and
    // so can its doing nothing when the release falls outside it.
    cal->SelectDate(Date(2024, 3, 5));
    Paint();
    QSignalSpy clicks(cal, &Cal::clicked);

    const QRect today = cal->TodayButtonRect();
    QTest::mousePress(cal, Qt::LeftButton, {}, today.center());
    QTest::mouseMove(cal, today.bottomRight() + QPoint(30, 30));
    QTest::mouseRelease(cal, Qt::LeftButton, {}, today.bottomRight() + QPoint(30, 30));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(FirstMonth(*cal), "2024-3");

    QTest::mouseClick(cal, Qt::LeftButton, {}, today.center());
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(FirstMonth(*cal), "2025-11");
    EXPECT_EQ(Ymd(cal->GetSelectedDate()), "2025-11-15");

    // Moves away from the current month first, because None does two things: it clears the
    // selection and brings the view back to today's month.
    cal->SetFirstMonth(1, 2020);
    Paint();
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->NoneButtonRect().center());
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(FirstMonth(*cal), "2025-11");
    EXPECT_EQ(Ymd(cal->GetSelectedDate()), "invalid");
}

// ---------------------------------------------------------------------------
// Month list

class MonthListTest : public CalendarTest {
protected:
    // Opens the list on a header and returns it.
    CFPSMiniCalendarListCtrl* OpenOn(int cell)
    {
        // The button is still down when this returns, and the caller has to release it on the
        // calendar. After that GetMonthList is null, so the returned pointer should not be used
        // any more. It may be null if no list opened, which callers check.
        Paint();
        QTest::mousePress(cal, Qt::LeftButton, {}, cal->HeaderRect(cell).center());
        return cal->GetMonthList();
    }

    // A point in the calendar's coordinates at a height relative to the
    // list's client area.
    QPoint AtListY(CFPSMiniCalendarListCtrl* list, int y)
    {
        // Mouse events go to the calendar, not the list, so the point is carried over through
        // global coordinates. The added 1 steps over the list's one-pixel frame.
        return cal->mapFromGlobal(list->mapToGlobal(QPoint(list->width() / 2, 1 + y)));
    }
};

TEST_F(MonthListTest, ChosenMonthLandsInTheCellTheListWasOpenedOn)
{
    cal->SetLayout(2, 3);
    cal->SetFirstMonth(1, 2027);
    QSignalSpy viewChanges(cal, &Cal::viewChanged);

    CFPSMiniCalendarListCtrl* list = OpenOn(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetMiddleMonth(), 2);
    EXPECT_EQ(list->GetMiddleYear(), 2027);
    EXPECT_EQ(list->GetSelMonth(), 2);  // it opens centred under the pointer

    const int h = list->ItemHeight();
    // The items are counted from 0 with the opened month at index 3, so index 4 is the month after
    // it; half an item height more hits its middle.
    const QPoint march = AtListY(list, 4 * h + h / 2);
    QTest::mouseMove(cal, march);
    EXPECT_EQ(list->GetSelMonth(), 3);
    EXPECT_EQ(list->GetSelYear(), 2027);
    // The offered item is the one drawn inverted, across the whole width.
    const QImage drawn = list->grab().toImage();
    // Sampled 3 pixels from the edges, clear of the centred text, so black means a filled bar and
    // not a letter.
    EXPECT_EQ(QColor(drawn.pixel(3, 1 + 4 * h + h / 2)), QColor(Qt::black));
    EXPECT_EQ(QColor(drawn.pixel(list->width() - 3, 1 + 4 * h + h / 2)), QColor(Qt::black));
    EXPECT_EQ(QColor(drawn.pixel(3, 1 + 3 * h + h / 2)), QColor(Qt::white));
    QTest::mouseRelease(cal, Qt::LeftButton, {}, march);

    EXPECT_EQ(cal->GetMonthList(), nullptr);
    // The list was opened on the second cell, so March goes there and the first cell takes the
    // month before it.
    EXPECT_EQ(FirstMonth(*cal), "2027-2");
    EXPECT_EQ(viewChanges.count(), 1);
}

TEST_F(MonthListTest, PointerAboveOrBelowPicksTheEndItems)
{
    CFPSMiniCalendarListCtrl* list = OpenOn(0);
    ASSERT_NE(list, nullptr);
    QTest::mouseMove(cal, AtListY(list, -3));
    EXPECT_EQ(list->GetSelMonth(), 8);  // November less three
    QTest::mouseMove(cal, AtListY(list, list->height() + 3));
    // The last item is three months after the middle one, so November 2025 gives February 2026.
    EXPECT_EQ(list->GetSelMonth(), 2);
    EXPECT_EQ(list->GetSelYear(), 2026);

    QTest::mouseRelease(cal, Qt::LeftButton, {}, AtListY(list, list->height() + 3));
    EXPECT_EQ(FirstMonth(*cal), "2026-2");
}

TEST_F(MonthListTest, HeldOutsideTheListItScrollsAtARateSetByTheDistance)
{
    struct Case {
        int y;          // relative to the list's client area
        int ticks;      // timer ticks before one step
        int months;     // months moved by that step
    };
    const Case cases[] = {{-20, 5, -2}, {-5, 10, -1}, {20, 5, 2}, {5, 10, 1}};
    for (const Case& c : cases) {
        CFPSMiniCalendarListCtrl* list = OpenOn(0);
        ASSERT_NE(list, nullptr);
        // Distances below are counted from the bottom of the client area, which is the list's
        // height less its two frame pixels.
        const int y = c.y < 0 ? c.y : list->height() - 2 + c.y;
        QTest::mouseMove(cal, AtListY(list, y));  // the move is the first tick's worth
        // Stops one tick short of the step. For 5 ticks the move counts as one and the loop adds
        // three; the middle must not have changed yet, and the fifth tick below moves it.
        for (int tick = 1; tick < c.ticks - 1; ++tick)
            cal->OnMonthListTimer();
        // Months counted from year 0, with January as 0, so that steps across a year end are plain
        // differences: November 2025 is 24310.
        const int november = 2025 * 12 + 10;
        auto middle = [&] { return list->GetMiddleYear() * 12 + list->GetMiddleMonth() - 1; };
        EXPECT_EQ(middle(), november) << c.y;
        cal->OnMonthListTimer();
        EXPECT_EQ(middle(), november + c.months) << c.y;
        // A step uses up the ticks gathered so far, so the wait for the next one starts again from
        // zero.
        EXPECT_EQ(list->UpAccumulator() + list->DownAccumulator(), 0);

        QTest::mouseRelease(cal, Qt::LeftButton, {}, AtListY(list, y));
        // The release outside the list picked an end item and moved the calendar, so November is
        // put back for the next case.
        cal->SetFirstMonth(11, 2025);
    }
}

TEST_F(MonthListTest, ScrollingBackStopsInTheFirstYearADateCanHold)
{
    cal->SetFirstMonth(3, 101);
    CFPSMiniCalendarListCtrl* list = OpenOn(0);
    ASSERT_NE(list, nullptr);
    const QPoint above = AtListY(list, -30);
    // Each move outside counts as a tick, and 200 of them go far beyond the three months from
    // March 101 back to December 100, so the list is pushed hard against its stop.
    for (int i = 0; i < 200; ++i)
        QTest::mouseMove(cal, above);
    EXPECT_EQ(list->GetMiddleYear(), 100);
    EXPECT_EQ(list->GetMiddleMonth(), 12);

    QTest::mouseRelease(cal, Qt::LeftButton, {}, above);
    // With December 100 in the middle the top item is September 100, and a release above the list
    // picks that one.
    EXPECT_EQ(FirstMonth(*cal), "100-9");
}

// ---------------------------------------------------------------------------
// Painting

TEST_F(CalendarTest, DaysOfOtherMonthsAppearOnlyInTheFirstAndLastCells)
{
    cal->SetLayout(1, 3);
    cal->SetFirstMonth(3, 2026);
    cal->m_cNonMonthDayColor = QColor(0, 0, 255);
    const QImage image = Paint();

    auto datesIn = [&](int cell) {
        std::vector<std::string> dates;
        for (const auto& pos : cal->Cell(cell).days)
            if (!pos.hitArea.isEmpty())
                dates.push_back(Ymd(pos.date));
        return dates;
    };
    const auto march = datesIn(0), april = datesIn(1), may = datesIn(2);
    // 1 March 2026 is a Sunday, yet a full row of the previous month still comes first. No days
    // follow the 31st, since April has a cell of its own.
    ASSERT_EQ(march.size(), 7u + 31u);  // 22 to 28 February lead
    EXPECT_EQ(march.front(), "2026-02-22");
    EXPECT_EQ(march.back(), "2026-03-31");
    ASSERT_EQ(april.size(), 30u);
    EXPECT_EQ(april.front(), "2026-04-01");
    EXPECT_EQ(april.back(), "2026-04-30");
    EXPECT_EQ(may.front(), "2026-05-01");
    // May starts on a Friday, so five positions stay empty before it. With its 31 days that makes
    // 36 of the 42, and six days of June fill the rest.
    EXPECT_EQ(may.back(), "2026-06-06");

    // The leading days are drawn in the other-month colour, March's own not.
    EXPECT_GT(CountPixels(image, cal->DayRect(Date(2026, 2, 22)), Bluish), 0);
    EXPECT_EQ(CountPixels(image, cal->DayRect(Date(2026, 3, 22)), Bluish), 0);

    // Selected, a leading day is drawn as selected, not in the other-month colour.
    cal->SelectDate(Date(2026, 2, 22));
    EXPECT_EQ(CountPixels(Paint(), cal->DayRect(Date(2026, 2, 22)), Bluish), 0);
}

TEST_F(CalendarTest, SpecialDayWinsOverSelection)
{
    const long long specialDay = 20;
    cal->SetSpecialDayTest(
        [](const COleDateTime* date, std::uintptr_t data) {
            // Throws for the 13th of a month while the calendar is painting. The exception must
            // not leave the paint, and the day must come out as an ordinary one.
            if (date->GetDay() == 13)
                throw std::runtime_error("the owner's test failed");
            // The number given to SetSpecialDayTest comes back as the second argument. The month
            // is compared as well, so a 20th shown from another month would not be special.
            return date->GetMonth() == 11 && date->GetDay() == static_cast<int>(data);
        },
        static_cast<std::uintptr_t>(specialDay));

    cal->SelectDate(Date(2025, 11, 20));
    QImage image = Paint();
    EXPECT_GT(CountPixels(image, cal->DayRect(Date(2025, 11, 20)), Reddish), 0);

    cal->SelectDate(Date(2025, 11, 21));
    image = Paint();
    EXPECT_GT(CountPixels(image, cal->DayRect(Date(2025, 11, 20)), Reddish), 0);
    EXPECT_EQ(CountPixels(image, cal->DayRect(Date(2025, 11, 21)), Reddish), 0);
    // A test that throws counts as "not special".
    EXPECT_EQ(CountPixels(image, cal->DayRect(Date(2025, 11, 13)), Reddish), 0);
}

TEST_F(CalendarTest, TodayIsOutlinedInDarkRedOnlyWhenShown)
{
    const QColor darkRed(132, 0, 0);
    auto isDarkRed = [&](const QColor& c) { return c == darkRed; };

    QImage image = Paint();
    const QRect today = cal->DayRect(Date(2025, 11, 15));
    // The outline is compared with the exact colour at two points on the left edge, where straight
    // lines are not blended with the background.
    EXPECT_EQ(QColor(image.pixel(today.topLeft())), darkRed);
    EXPECT_EQ(QColor(image.pixel(today.left(), today.bottom() - 1)), darkRed);

    cal->SetFirstMonth(1, 2026);
    image = Paint();
    // The view of January 2026 does not include 15 November, so the whole image must be free of
    // the outline's colour.
    EXPECT_EQ(CountPixels(image, image.rect(), isDarkRed), 0);
}

TEST(MemDC, DrawsOffScreenInTheTargetsCoordinatesAndCopiesOnce)
{
    QImage target(40, 40, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        // Declared after the painter and therefore destroyed before it: the buffer is copied when
        // the inner block ends, while the painter is still active on the target.
        CMemDC dc(painter, QRect(10, 10, 20, 20));
        ASSERT_TRUE(dc.IsOffScreen());
        // Drawn at the target's own coordinates, though the buffer covers just the 20 by 20 part
        // that starts at (10, 10).
        dc->fillRect(QRect(10, 10, 20, 20), Qt::blue);
        dc->fillRect(QRect(15, 15, 5, 5), Qt::red);
        EXPECT_EQ(QColor(target.pixel(16, 16)), QColor(Qt::white));  // nothing shown yet
    }
    EXPECT_EQ(QColor(target.pixel(16, 16)), QColor(Qt::red));
    EXPECT_EQ(QColor(target.pixel(11, 11)), QColor(Qt::blue));
    // Outside the rectangle given to the buffer, so the copy must leave it as it was.
    EXPECT_EQ(QColor(target.pixel(5, 5)), QColor(Qt::white));
}

namespace {

TEST_F(CalendarTest, AGreyedCalendarKeepsItsLinesInTheSystemColour)
{
    const QImage enabled = Paint();
    cal->setEnabled(false);
    cal->m_cBackColor = QColor(183, 182, 179);
    const QImage greyed = Paint();

    // The lines under the weekday letters are drawn in the shadow colour;
    // greying the calendar changes its background, not them.
    const QRgb shadow = cal->palette().color(QPalette::Active, QPalette::Dark).rgb();
    int linePixels = 0, changed = 0;
    for (int y = 0; y < enabled.height(); ++y) {
        // Counts the shadow pixels of a whole row. Rows with fewer than 50 are passed over, so
        // stray pixels of that colour are not taken for a line.
        int run = 0;
        for (int x = 0; x < enabled.width(); ++x)
            run += enabled.pixel(x, y) == shadow;
        if (run < 50)
            continue;
        for (int x = 0; x < enabled.width(); ++x) {
            if (enabled.pixel(x, y) != shadow)
                continue;
            ++linePixels;
            changed += greyed.pixel(x, y) != shadow;
        }
    }
    // Guards the next check: had no lines been found, there would be nothing to change and it
    // would pass without testing anything.
    EXPECT_GT(linePixels, 100);
    EXPECT_EQ(changed, 0);
}

}  // namespace
