/*
 * Drives a month-calendar page against a real SQLite file in the fixture's folder. A test seeds
 * the table monthly through CreateDatabase, builds SetMonthlyDlg on the fixture's context, acts
 * with mouse or keys, and then compares up to three views of the same days: the table's rows read
 * over a separate connection, the page's ChosenDates, and the red pixels of a painted image. The
 * fixture's clock makes the calendar open on November 2025. A parameterised test repeats the
 * layout and font checks under two C library locales.
 */
#include "PageFixture.h"
#include "schedule/SetMonthlyDlg.h"
#include "schedule/calendar/FPSMiniCalendarCtrl.h"
#include "storage/CppSQLite3.h"
#include "storage/SqliteLibrary.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLocale>
#include <QRawFont>
#include <QTest>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

COleDateTime Date(int year, int month, int day)
{
    return COleDateTime(year, month, day, 0, 0, 0);
}

// Wants red well ahead of both other channels, not just bright: half-blended red on white
// (255,128,128) leads by 127 and counts, while white and the countdown's grey (183,182,179) do
// not.
bool PureRed(QRgb c)
{
    return qRed(c) > 150 && qRed(c) - qGreen(c) > 80 && qRed(c) - qBlue(c) > 80;
}

// Clips the area to the image so that pixel() is never asked for a point outside it. An empty
// rectangle, as a day not in view has, runs no loop and gives 0.
int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& match)
{
    int count = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += match(image.pixel(x, y)) ? 1 : 0;
    return count;
}

class MonthlyPageTest : public PageFixture {
protected:
    // The extra SQL runs after the inserts, so a trigger that refuses changes cannot refuse the
    // starting rows. The table is created unconditionally, so a test that needs a second database
    // must remove the file first.
    void CreateDatabase(const std::vector<const char*>& dates, const char* extraSql = nullptr)
    {
        CppSQLite3DB db;
        db.Open(File("monthly.db3"));
        db.Query("create table monthly (date text)").Release();
        for (const char* date : dates)
            db.Query("insert into monthly (date) values (?)", {date}).Release();
        if (extraSql)
            db.Query(extraSql).Release();
    }

    // Compares the stored text, not the day it means: 20 November kept as "2025.11.20" is not
    // counted for "11-20-2025". That is how the tests pin down the written format.
    int RowsOf(const char* date)
    {
        CppSQLite3DB db;
        db.Open(File("monthly.db3"), true);
        CppSQLite3Query q = db.Query("select count(*) as n from monthly where date = ?", {date});
        return q.IntOf("n", -1);
    }

    int RowCount()
    {
        CppSQLite3DB db;
        db.Open(File("monthly.db3"), true);
        return db.Query("select count(*) as n from monthly").IntOf("n", -1);
    }

    // Painting records where each day is, so the page is drawn before a
    // click, as it is on screen.
    QImage Paint(SetMonthlyDlg& page) { return page.Calendar()->grab().toImage(); }

    // The image is taken before DayRect is asked, so the rectangle belongs to the layout just
    // painted.
    int RedIn(SetMonthlyDlg& page, const COleDateTime& day)
    {
        const QImage image = Paint(page);
        return CountPixels(image, page.Calendar()->DayRect(day), PureRed);
    }

    void ClickDay(SetMonthlyDlg& page, const COleDateTime& day)
    {
        Paint(page);
        const QRect r = page.Calendar()->DayRect(day);
        // An ASSERT in a helper returns from the helper alone: the click is skipped and the test
        // is marked failed, but the calling test runs on.
        ASSERT_FALSE(r.isEmpty()) << day.Format("%m-%d-%Y") << " is not shown";
        QTest::mouseClick(page.Calendar(), Qt::LeftButton, {}, r.center());
    }

    const COleDateTime nov20_ = Date(2025, 11, 20);
};

TEST_F(MonthlyPageTest, OpensWithTheStoredDaysInRed)
{
    // The July date has no leading zeros and must come back from ChosenDates exactly as stored.
    // January 2026 is the third month in view, so its mark can be checked without paging.
    CreateDatabase({"11-20-2025", "7-4-2025", "01-02-2026"});
    SetMonthlyDlg page(app_);
    page.show();

    CFPSMiniCalendarCtrl* cal = page.Calendar();
    EXPECT_EQ(cal->GetDlgCtrlID(), 1001);
    EXPECT_EQ(cal->mapTo(&page, QPoint(0, 0)), QPoint(8, 2));
    EXPECT_EQ(cal->GetFirstMonth(), 11);
    EXPECT_EQ(cal->GetFirstYear(), 2025);
    EXPECT_EQ(page.ChosenDates(), (std::vector<std::string>{"11-20-2025", "7-4-2025", "01-02-2026"}));

    EXPECT_GT(RedIn(page, nov20_), 5);
    EXPECT_GT(RedIn(page, Date(2026, 1, 2)), 5);
    EXPECT_EQ(RedIn(page, Date(2025, 11, 21)), 0);
    EXPECT_TRUE(page.LastProblem().isEmpty());
}

TEST_F(MonthlyPageTest, ClickingADayAddsItAndClickingAgainTakesItOut)
{
    CreateDatabase({});
    SetMonthlyDlg page(app_);
    page.show();
    EXPECT_EQ(RedIn(page, nov20_), 0);

    ClickDay(page, nov20_);
    EXPECT_EQ(RowsOf("11-20-2025"), 1);
    EXPECT_EQ(page.ChosenDates(), std::vector<std::string>{"11-20-2025"});
    EXPECT_GT(RedIn(page, nov20_), 5);
    EXPECT_TRUE(page.Calendar()->DaysFont().m_bBold == false && page.Calendar()->SpecialDaysFont().m_bBold);
    // The click leaves no selection behind in the calendar; the red bold mark alone shows that the
    // day is chosen.
    EXPECT_EQ(page.Calendar()->GetSelectedDate().GetStatus(), COleDateTime::invalid);

    ClickDay(page, nov20_);
    EXPECT_EQ(RowsOf("11-20-2025"), 0);
    EXPECT_TRUE(page.ChosenDates().empty());
    EXPECT_EQ(RedIn(page, nov20_), 0);
    EXPECT_TRUE(page.LastProblem().isEmpty());
}

// The file is open only while the page reads it and while a click changes
// it: in between, another program may replace it, and the next click
// writes to the file that is there.
TEST_F(MonthlyPageTest, TheFileIsOpenOnlyWhileItIsReadOrChanged)
{
    CreateDatabase({"11-20-2025"});
    SetMonthlyDlg page(app_);
    page.show();
    EXPECT_EQ(sqlitelibrary::Holds(), 0);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(File("monthly.db3"))));
    CreateDatabase({});
    ClickDay(page, Date(2025, 11, 21));
    EXPECT_EQ(sqlitelibrary::Holds(), 0);
    EXPECT_EQ(RowsOf("11-21-2025"), 1);
    // The page was opened with 20 November in its list, yet the new file holds one row: a click
    // writes the clicked day, not the page's whole list.
    EXPECT_EQ(RowCount(), 1);
    EXPECT_TRUE(page.LastProblem().isEmpty());
}

TEST_F(MonthlyPageTest, DaysBeforeTheYear1000AreStoredWithFourDigitYears)
{
    CreateDatabase({"02-03-0999"});
    SetMonthlyDlg page(app_);
    page.show();
    // The calendar opens on November 2025, and ClickDay needs its day in view, so January of the
    // year 100 is brought up first.
    page.Calendar()->SetFirstMonth(1, 100);
    ClickDay(page, Date(100, 1, 5));
    EXPECT_EQ(RowsOf("01-05-0100"), 1);
    EXPECT_EQ(page.ChosenDates(), (std::vector<std::string>{"02-03-0999", "01-05-0100"}));
    EXPECT_GT(RedIn(page, Date(100, 1, 5)), 5);
    page.Calendar()->SetFirstMonth(2, 999);
    EXPECT_GT(RedIn(page, Date(999, 2, 3)), 5);
}

// One click has to delete by date and not by row. Were one of the two rows left, the table would
// still hold a day that the page no longer marks.
TEST_F(MonthlyPageTest, ADayStoredTwiceIsTakenOutWhole)
{
    CreateDatabase({"11-20-2025", "11-20-2025"});
    SetMonthlyDlg page(app_);
    page.show();
    ClickDay(page, nov20_);
    EXPECT_EQ(RowsOf("11-20-2025"), 0);
    EXPECT_EQ(RedIn(page, nov20_), 0);
}

// In each round the first click inserts and the second deletes. The second works only if the page
// builds the same text again, so a format used for one and not the other would leave RowCount at
// 1. An empty format must give the month-day-year form.
TEST_F(MonthlyPageTest, DaysAreStoredInTheConfiguredDateFormat)
{
    struct Case {
        const char* format;
        const char* stored;
    };
    const Case cases[] = {
        {"%m-%d-%Y", "11-20-2025"},
        {"%Y.%m.%d", "2025.11.20"},
        {"", "11-20-2025"},  // without the installed format, as date keys
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        app_.DateFormat = c.format;
        QFile::remove(QString::fromStdString(File("monthly.db3")));
        CreateDatabase({});
        SetMonthlyDlg page(app_);
        page.show();
        ClickDay(page, nov20_);
        EXPECT_EQ(RowsOf(c.stored), 1);
        EXPECT_EQ(RowCount(), 1);
        ClickDay(page, nov20_);
        EXPECT_EQ(RowCount(), 0);
    }
}

// The triggers make SQLite abort the statement with the text "refused". The page must then stay as
// it was before the click: still unmarked after a refused insert, still marked after a refused
// delete. The message must name the file and carry SQLite's own text.
TEST_F(MonthlyPageTest, ARefusedChangeLeavesPageAndTableInStep)
{
    struct Case {
        const char* name;
        std::vector<const char*> rows;
        const char* trigger;
        int rowsAfter;
        bool chosenAfter;
    };
    const Case cases[] = {
        {"insert refused", {},
         "create trigger keep before insert on monthly begin select raise(abort, 'refused'); end", 0, false},
        {"delete refused", {"11-20-2025"},
         "create trigger keep before delete on monthly begin select raise(abort, 'refused'); end", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromStdString(File("monthly.db3")));
        CreateDatabase(c.rows, c.trigger);
        SetMonthlyDlg page(app_);
        page.show();

        ClickDay(page, nov20_);
        EXPECT_EQ(RowsOf("11-20-2025"), c.rowsAfter);
        EXPECT_EQ(!page.ChosenDates().empty(), c.chosenAfter);
        EXPECT_EQ(RedIn(page, nov20_) > 5, c.chosenAfter);
        EXPECT_TRUE(page.LastProblem().contains("monthly.db3")) << page.LastProblem().toStdString();
        EXPECT_TRUE(page.LastProblem().contains("refused")) << page.LastProblem().toStdString();
    }
}

TEST_F(MonthlyPageTest, ABrokenDatabaseAtStartLeavesAUsablePage)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"missing file", [] {}},
        {"not a database",
         [this] { std::ofstream(File("monthly.db3"), std::ios::binary) << "[Global]\nthis is no database\n"; }},
        {"no table", [this] {
             CppSQLite3DB db;
             db.Open(File("monthly.db3"));
             db.Query("create table other (x text)").Release();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromStdString(File("monthly.db3")));
        // Runs after the removal, so the empty step of the first case really leaves no file there.
        c.prepare();
        SetMonthlyDlg page(app_);
        page.show();
        EXPECT_TRUE(page.LastProblem().contains("monthly.db3")) << page.LastProblem().toStdString();
        EXPECT_TRUE(page.ChosenDates().empty());

        // A click is reported too, and leaves no mark the table lacks.
        const QString atStart = page.LastProblem();
        ClickDay(page, nov20_);
        EXPECT_TRUE(page.ChosenDates().empty());
        EXPECT_EQ(RedIn(page, nov20_), 0);
        // A differing text shows that the click made a report of its own; the message from the
        // start would otherwise satisfy a check for any problem at all.
        EXPECT_NE(page.LastProblem(), atStart);
    }
    // Reported, not quietly created empty.
    QFile::remove(QString::fromStdString(File("monthly.db3")));
    { SetMonthlyDlg page(app_); }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(File("monthly.db3"))));
}

TEST_F(MonthlyPageTest, CountdownGreysTheCalendarAndShutsOutClicks)
{
    CreateDatabase({});
    SetMonthlyDlg page(app_);
    page.show();
    const QColor grey(183, 182, 179);
    const QColor window = page.palette().color(QPalette::Base);
    // Whole percent of the pixels that match the colour exactly. The division rounds down, so 0
    // means less than one percent, not necessarily no pixel.
    auto share = [&page](const QColor& colour) {
        const QImage image = page.Calendar()->grab().toImage();
        return CountPixels(image, image.rect(), [&colour](QRgb c) { return QColor(c) == colour; }) * 100 /
               (image.width() * image.height());
    };

    app_.CountdownChosen = [] { return true; };
    page.EnableControls();
    EXPECT_FALSE(page.Calendar()->isEnabled());
    EXPECT_GT(share(grey), 40);
    // The days of October before 1 November stay visible on the grey, and
    // fainter than November's own.
    const QImage greyed = Paint(page);
    // Starts from white, so an empty rectangle yields 255 and fails the upper limit below instead
    // of passing unnoticed.
    auto darkest = [&greyed](const QRect& area) {
        int gray = 255;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                gray = std::min(gray, qGray(greyed.pixel(x, y)));
        return gray;
    };
    // The same digits as 26 October, in the colour of the month itself, serve as the measure for
    // the fainter days.
    const int ownMonth = darkest(page.Calendar()->DayRect(Date(2025, 11, 26)));
    for (int day = 26; day <= 31; ++day) {
        const int other = darkest(page.Calendar()->DayRect(Date(2025, 10, day)));
        // The background grey has qGray 181, so a day's darkest pixel must be below 131 to stand
        // out, and more than 20 above November's own to look fainter.
        EXPECT_LT(other, qGray(grey.rgb()) - 50) << "October " << day;
        EXPECT_GT(other, ownMonth + 20) << "October " << day;
    }
    // ClickDay still insists that the day is in view, so the missing row comes from the disabled
    // calendar and not from a click that found no target.
    ClickDay(page, nov20_);
    EXPECT_TRUE(page.ChosenDates().empty());
    EXPECT_EQ(RowsOf("11-20-2025"), 0);

    app_.CountdownChosen = [] { return false; };
    page.EnableControls();
    EXPECT_TRUE(page.Calendar()->isEnabled());
    EXPECT_EQ(share(grey), 0);
    EXPECT_GT(share(window), 40);
}

TEST_F(MonthlyPageTest, MarksFollowTheCalendarToOtherMonths)
{
    // 10 February 2026 is on the second page of one row of three months.
    CreateDatabase({"02-10-2026"});
    SetMonthlyDlg page(app_);
    page.show();
    CFPSMiniCalendarCtrl* cal = page.Calendar();
    ASSERT_EQ(cal->GetRows() * cal->GetCols(), 3);
    Paint(page);
    EXPECT_TRUE(cal->DayRect(Date(2026, 2, 10)).isEmpty());
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->RightArrowRect().center());
    // The arrow moves by all the months in view: November plus three is February.
    EXPECT_EQ(cal->GetFirstMonth(), 2);
    EXPECT_GT(RedIn(page, Date(2026, 2, 10)), 5);
}

// The C library's locale, which gives the calendar its month names, set
// for one test as the program gets it from the environment at start-up.
// A locale the machine has not got installed is taken from the build.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name)
        : previous_(std::setlocale(LC_ALL, nullptr))
    {
        // setlocale returns null and changes nothing when it cannot find the locale. The installed
        // one is tried first because glibc, once LOCPATH is set, searches that folder in place of
        // the system's archive. A second failure shows up in Ok.
        if (!std::setlocale(LC_ALL, name)) {
            setenv("LOCPATH", VESPER_TEST_LOCALES, 1);
            std::setlocale(LC_ALL, name);
        }
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    // Asks for the name in force. With LC_ALL the plain name comes back only when all categories
    // agree, so a half-applied locale does not pass.
    bool Ok(const char* name) const { return std::string(std::setlocale(LC_ALL, nullptr)) == name; }

private:
    // A copy, since the string setlocale returns may be overwritten by the next call.
    std::string previous_;
};

class MonthlyPageLocaleTest : public MonthlyPageTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MonthlyPageLocaleTest, ShowsWholeMonthsWithReadableDigits)
{
    // Declared before the page, so the locale is in force while the page is built and is put back
    // after the page is gone.
    ScopedLocale locale(GetParam());
    ASSERT_TRUE(locale.Ok(GetParam()));
    // The window's language, as the program sets it at start-up.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Puts Qt's default locale back even when an ASSERT leaves the test early; the default is
    // shared by the whole process and later tests would inherit it.
    struct Restore {
        QLocale locale;
        ~Restore() { QLocale::setDefault(locale); }
    } restore{saved};
    CreateDatabase({});
    SetMonthlyDlg page(app_);
    page.show();
    CFPSMiniCalendarCtrl* cal = page.Calendar();
    const QImage image = Paint(page);

    // Month names in the window's language whatever the environment's
    // locale, drawn in an installed face that has every one of their
    // characters itself.
    EXPECT_EQ(cal->GetMonthName(11), QStringLiteral("十一月"));
    const QString face = cal->DaysFont().m_strFontName;
    EXPECT_TRUE(QFontDatabase::families().contains(face)) << face.toStdString();
    QFont font(face);
    // Without merging, Qt cannot borrow a missing character from another font, so the check below
    // speaks for this face alone.
    font.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(font);
    for (int month = 1; month <= 12; ++month)
        for (const QChar ch : cal->GetMonthName(month))
            EXPECT_TRUE(ch.isSpace() || raw.supportsCharacter(ch)) << face.toStdString() << " lacks " << month;

    // The whole calendar lies on the page: nothing behind a scroll bar or
    // past the page's edge.
    EXPECT_TRUE(page.rect().contains(cal->geometry()));
    EXPECT_EQ(cal->size(), cal->ComputeTotalSize());
    EXPECT_EQ(cal->GetCols(), 3);
    EXPECT_TRUE(cal->GetRows() == 1 || cal->GetRows() == 2);

    // Every day of every month shown, with its digits whole and readable
    // (ink at least 6 pixels high) inside the calendar.
    auto dark = [](QRgb c) { return qGray(c) < 100; };
    for (int cell = 0; cell < cal->CellCount(); ++cell) {
        // Counts months from year 0 with November as 10, so the year turns over by itself: cell 0
        // gives 24310, which is 2025 and month 11; cell 2 gives 24312, which is 2026 and month 1.
        const int index = 2025 * 12 + 10 + cell;
        const int year = index / 12, month = index % 12 + 1;
        EXPECT_TRUE(cal->rect().contains(cal->HeaderRect(cell))) << cell;
        const int days = QDate(year, month, 1).daysInMonth();
        for (int day = 1; day <= days; ++day) {
            const QRect r = cal->DayRect(Date(year, month, day));
            ASSERT_FALSE(r.isEmpty()) << year << "-" << month << "-" << day;
            EXPECT_TRUE(cal->rect().contains(r)) << year << "-" << month << "-" << day;
        }
        // The last day stands in its month's lowest row, where digits cut off at the bottom would
        // show.
        const QRect last = cal->DayRect(Date(year, month, days));
        // The limits start crossed and close in on the ink. Ink from row 40 to row 47 gives a
        // height of 8; a 16 pixel cell with no ink gives -14 and fails.
        int top = last.bottom(), bottom = last.top();
        for (int y = last.top(); y <= last.bottom(); ++y)
            for (int x = last.left(); x <= last.right(); ++x)
                if (dark(image.pixel(x, y))) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        EXPECT_GE(bottom - top + 1, 6) << "day " << days << " of " << month;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, MonthlyPageLocaleTest, ::testing::Values("C", "zh_CN.UTF-8"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        // GoogleTest allows only letters, digits and underscores in a test name, so the part from
        // the dot on is dropped.
        return std::string(info.param) == "C" ? std::string("C") : std::string("zh_CN");
    });

}  // namespace

namespace {

TEST_F(MonthlyPageTest, EveryDayIsChosenWithTheKeyboardAlone)
{
    CreateDatabase({});
    SetMonthlyDlg page(app_);
    page.show();
    // A widget receives the keyboard focus only in the active window.
    QApplication::setActiveWindow(&page);
    CFPSMiniCalendarCtrl* cal = page.Calendar();
    EXPECT_TRUE(cal->focusPolicy() & Qt::TabFocus);
    cal->setFocus();
    Paint(page);
    // The keyboard starts on today.
    ASSERT_EQ(cal->FocusDay().Format("%m-%d-%Y"), "11-15-2025");

    // Five days right of 15 November is the 20th.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(cal, Qt::Key_Right);
    QTest::keyClick(cal, Qt::Key_Space);
    EXPECT_EQ(RowsOf("11-20-2025"), 1);
    EXPECT_EQ(page.ChosenDates(), std::vector<std::string>{"11-20-2025"});
    QTest::keyClick(cal, Qt::Key_Space);
    EXPECT_EQ(RowsOf("11-20-2025"), 0) << "a second press takes it out, as a second click";

    // A week, a month, the month's ends; Return chooses as Space does.
    QTest::keyClick(cal, Qt::Key_Down);
    QTest::keyClick(cal, Qt::Key_PageDown);
    // Down went from 20 to 27 November, and PageDown kept the day number into December.
    EXPECT_EQ(cal->FocusDay().Format("%m-%d-%Y"), "12-27-2025");
    QTest::keyClick(cal, Qt::Key_Home);
    EXPECT_EQ(cal->FocusDay().Format("%m-%d-%Y"), "12-01-2025");
    QTest::keyClick(cal, Qt::Key_End);
    QTest::keyClick(cal, Qt::Key_Return);
    EXPECT_EQ(RowsOf("12-31-2025"), 1);

    // Past the months shown, the view pages along with the keyboard.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(cal, Qt::Key_PageDown);
    // The 31st became the 28th in February, and stays the 28th.
    EXPECT_EQ(cal->FocusDay().Format("%m-%d-%Y"), "06-28-2026");
    // The view moves in steps of three months, from November to February to May; June is then the
    // second month shown.
    EXPECT_EQ(cal->GetFirstMonth(), 5);
    EXPECT_EQ(cal->GetFirstYear(), 2026);
    Paint(page);
    EXPECT_FALSE(cal->DayRect(cal->FocusDay()).isEmpty()) << "the day under the keyboard is in view";
    EXPECT_TRUE(page.LastProblem().isEmpty());
}

}  // namespace
