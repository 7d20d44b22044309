#include "PageFixture.h"
#include "schedule/SetMonthlyDlg.h"
#include "schedule/calendar/FPSMiniCalendarCtrl.h"
#include "storage/CppSQLite3.h"

#include <QFile>
#include <QImage>
#include <QTest>

#include <functional>
#include <vector>

namespace {

COleDateTime Date(int year, int month, int day)
{
    return COleDateTime(year, month, day, 0, 0, 0);
}

bool PureRed(QRgb c)
{
    return qRed(c) > 150 && qRed(c) - qGreen(c) > 80 && qRed(c) - qBlue(c) > 80;
}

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

    int RowsOf(const char* date)
    {
        CppSQLite3DB db;
        db.Open(File("monthly.db3"), true);
        CppSQLite3Query q = db.Query("select count(*) as n from monthly where date = ?", {date});
        return q.IntOf("n", -1);
    }

    // Painting records where each day is, so the page is drawn before a
    // click, as it is on screen.
    QImage Paint(SetMonthlyDlg& page) { return page.Calendar()->grab().toImage(); }

    int RedIn(SetMonthlyDlg& page, const COleDateTime& day)
    {
        const QImage image = Paint(page);
        return CountPixels(image, page.Calendar()->DayRect(day), PureRed);
    }

    void ClickDay(SetMonthlyDlg& page, const COleDateTime& day)
    {
        Paint(page);
        const QRect r = page.Calendar()->DayRect(day);
        ASSERT_FALSE(r.isEmpty()) << day.Format("%m-%d-%Y") << " is not shown";
        QTest::mouseClick(page.Calendar(), Qt::LeftButton, {}, r.center());
    }

    const COleDateTime nov20_ = Date(2025, 11, 20);
};

TEST_F(MonthlyPageTest, OpensWithTheStoredDaysInRedOverSixMonths)
{
    CreateDatabase({"11-20-2025", "7-4-2025", "01-02-2026"});
    SetMonthlyDlg page(app_);
    page.show();

    CFPSMiniCalendarCtrl* cal = page.Calendar();
    EXPECT_EQ(cal->GetDlgCtrlID(), 1001);
    EXPECT_EQ(cal->mapTo(&page, QPoint(0, 0)), QPoint(8, 2));
    // Both rows of months are there, the second one a scroll away: the
    // page is too low for two rows at a readable size.
    EXPECT_GE(cal->height(), 2 * cal->MonthCellSize().height());
    EXPECT_LE(cal->width(), page.width() - 8);
    EXPECT_EQ(cal->GetRows(), 2);
    EXPECT_EQ(cal->GetCols(), 3);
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
    EXPECT_EQ(page.Calendar()->GetSelectedDate().GetStatus(), COleDateTime::invalid);

    ClickDay(page, nov20_);
    EXPECT_EQ(RowsOf("11-20-2025"), 0);
    EXPECT_TRUE(page.ChosenDates().empty());
    EXPECT_EQ(RedIn(page, nov20_), 0);
    EXPECT_TRUE(page.LastProblem().isEmpty());
}

TEST_F(MonthlyPageTest, ADayStoredTwiceIsTakenOutWhole)
{
    CreateDatabase({"11-20-2025", "11-20-2025"});
    SetMonthlyDlg page(app_);
    page.show();
    ClickDay(page, nov20_);
    EXPECT_EQ(RowsOf("11-20-2025"), 0);
    EXPECT_EQ(RedIn(page, nov20_), 0);
}

TEST_F(MonthlyPageTest, WithoutADateFormatDaysAreStoredAsDateKeys)
{
    app_.DateFormat.clear();
    CreateDatabase({});
    SetMonthlyDlg page(app_);
    page.show();
    ClickDay(page, nov20_);
    EXPECT_EQ(RowsOf("11-20-2025"), 1);
    EXPECT_EQ(RowsOf(""), 0);
}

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
    auto share = [&page](const QColor& colour) {
        const QImage image = page.Calendar()->grab().toImage();
        return CountPixels(image, image.rect(), [&colour](QRgb c) { return QColor(c) == colour; }) * 100 /
               (image.width() * image.height());
    };

    app_.IsCountdown = true;
    page.EnableControls();
    EXPECT_FALSE(page.Calendar()->isEnabled());
    EXPECT_GT(share(grey), 40);
    ClickDay(page, nov20_);
    EXPECT_TRUE(page.ChosenDates().empty());
    EXPECT_EQ(RowsOf("11-20-2025"), 0);

    app_.IsCountdown = false;
    page.EnableControls();
    EXPECT_TRUE(page.Calendar()->isEnabled());
    EXPECT_EQ(share(grey), 0);
    EXPECT_GT(share(window), 40);
}

TEST_F(MonthlyPageTest, MarksFollowTheCalendarToOtherMonths)
{
    CreateDatabase({"06-10-2026"});
    SetMonthlyDlg page(app_);
    page.show();
    Paint(page);
    EXPECT_TRUE(page.Calendar()->DayRect(Date(2026, 6, 10)).isEmpty());
    QTest::mouseClick(page.Calendar(), Qt::LeftButton, {}, page.Calendar()->RightArrowRect().center());
    EXPECT_EQ(page.Calendar()->GetFirstMonth(), 5);
    EXPECT_GT(RedIn(page, Date(2026, 6, 10)), 5);
}

}  // namespace
