/*
 * Checks ScheduleCheck against a real settings file and a real SQLite database in a temporary
 * folder. A test writes its rules through settings_ or monthlyRows, then calls check with a page
 * and a fixed day, so results don't depend on today's date. The daily, weekly and yearly rules
 * come from the settings; the monthly dates come from monthly.db3, with their format taken from
 * the settings. Errors from reading the database are left in lastError_.
 */
#include "schedule/ScheduleCheck.h"
#include "storage/CppSQLite3.h"
#include "storage/Ini.h"
#include "support/FakeClock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <fstream>

using testing_support::FakeClock;

namespace {

platform::SystemTime day(int year, int month, int dayOfMonth)
{
    return FakeClock(year, month, dayOfMonth, 23, 0, 0).localTime();
}

class ScheduleCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        settings_.SetPath(path("config.ini"));
    }

    std::string path(const char* name) const { return folder_.filePath(name).toStdString(); }

    // Creates the table without "if not exists", so a test that calls this twice must delete the
    // file in between. A nullptr entry becomes a row whose date is NULL, and an empty list gives a
    // table without rows, which is not the same as a missing database.
    void monthlyRows(const std::vector<const char*>& dates)
    {
        CppSQLite3DB db;
        db.Open(path("monthly.db3"));
        db.Query("create table monthly (date text)").Release();
        for (const char* date : dates) {
            if (date)
                db.Query("insert into monthly (date) values (?)", {date}).Release();
            else
                db.Query("insert into monthly (date) values (NULL)").Release();
        }
    }

    // Builds a new ScheduleCheck for each question, so nothing held in the object carries over
    // from the last one. lastError_ is overwritten each time and must be read before the next
    // check.
    bool check(int page, const platform::SystemTime& today)
    {
        ScheduleCheck schedule(settings_, folder_.path().toStdString());
        const bool answer = schedule.IsScheduledToday(page, today);
        lastError_ = schedule.MonthlyError();
        return answer;
    }

    QTemporaryDir folder_;
    CIni settings_;
    std::string lastError_;
};

// 15 to 21 December 2025 run from Monday to Sunday.
platform::SystemTime weekDay(int fromMonday)
{
    // weekDay(0) is Monday the 15th and weekDay(6) is Sunday the 21st; the whole week lies in one
    // month, so plain addition is enough.
    return day(2025, 12, 15 + fromMonday);
}
const platform::SystemTime Monday = weekDay(0);
const platform::SystemTime Wednesday = weekDay(2);

TEST_F(ScheduleCheckTest, DailyRulesByWeekday)
{
    struct Case {
        const char* type;
        const char* days;  // Monday to Sunday: 'x' scheduled, '-' not
    };
    // The position in days is the argument of weekDay: "Only6" has its 'x' at index 5, which is
    // Saturday 20 December.
    const Case cases[] = {
        {"EveryDay", "xxxxxxx"},
        {"No67", "xxxxx--"},
        {"No7", "xxxxxx-"},
        {"Only6", "-----x-"},
        {"Only7", "------x"},
        {"Only67", "-----xx"},
        {"everyday", "-------"},  // compared with case
        {"", "-------"},
    };
    for (const Case& c : cases) {
        settings_.WriteText("Daily", "Type", c.type);
        for (int d = 0; d < 7; ++d)
            EXPECT_EQ(check(PageDaily, weekDay(d)), c.days[d] == 'x') << c.type << ", day " << d + 1 << " of the week";
    }
}

TEST_F(ScheduleCheckTest, NoSettingsFileMatchesNoRule)
{
    // PageMonthly is left out because its dates come from the database, whose absence has its own
    // test.
    for (int page : {PageDaily, PageWeekly, PageYearly})
        EXPECT_FALSE(check(page, Monday)) << page;
}

TEST_F(ScheduleCheckTest, WeeklyKeysRunFromMondayToSunday)
{
    const char* const keys[] = {"W1", "W2", "W3", "W4", "W5", "W6", "W7"};
    // Each round rewrites all seven keys, which clears the choice of the round before. Checking
    // every day against every key would expose a week that starts on Sunday or is shifted by one.
    for (int chosen = 0; chosen < 7; ++chosen) {
        for (int k = 0; k < 7; ++k)
            settings_.WriteText("Weekly", keys[k], k == chosen ? "1" : "0");
        for (int d = 0; d < 7; ++d)
            EXPECT_EQ(check(PageWeekly, weekDay(d)), d == chosen) << keys[chosen] << ", day " << d + 1 << " of the week";
    }

    // After the last round W3 is "0" and W7 is "1". Only W3 is changed here, and a value other
    // than "1" doesn't schedule Wednesday.
    settings_.WriteText("Weekly", "W3", "yes");
    EXPECT_FALSE(check(PageWeekly, Wednesday));
}

TEST_F(ScheduleCheckTest, YearlyDateMatchesItsMonthAndDayInEveryYear)
{
    struct Case {
        const char* stored;
        int year, month, dayOfMonth;
        bool matches;
    };
    // The stored year doesn't limit the match to that year or later ones: a date stored for 2025
    // also matches in 2024.
    const Case cases[] = {
        {"12-25-2025", 2025, 12, 25, true},
        {"12-25-2025", 2026, 12, 25, true},
        {"12-25-2025", 2024, 12, 25, true},
        {"12-25-2025", 2025, 12, 24, false},
        {"12-25-2025", 2025, 11, 25, false},
        // The leap day falls on 28 February in the other years.
        {"02-29-2024", 2028, 2, 29, true},
        {"02-29-2024", 2027, 2, 28, true},
        {"02-29-2024", 2028, 2, 28, false},
        {"02-28-2024", 2027, 2, 28, true},
        {"02-29-2024", 2027, 3, 1, false},
        // Not a key at all.
        {"", 2025, 12, 25, false},
        {"12-25", 2025, 12, 25, false},
        {"12/25/2025", 2025, 12, 25, false},
    };
    for (const Case& c : cases) {
        settings_.WriteText("Yearly", "date", c.stored);
        EXPECT_EQ(check(PageYearly, day(c.year, c.month, c.dayOfMonth)), c.matches)
            << c.stored << " on " << c.year << "-" << c.month << "-" << c.dayOfMonth;
    }
}

TEST_F(ScheduleCheckTest, MonthlyRowsMatchInTheConfiguredDateFormatOrTheKeysOwn)
{
    struct Case {
        const char* format;
        const char* row;
        bool matches;
    };
    // All rows are checked against 4 July 2025. Under "%d/%m/%Y" that day is "04/07/2025", so
    // "07/04/2025" means 7 April and must not match. The key's own form is month-day-year,
    // "07-04-2025".
    const Case cases[] = {
        {"%Y.%m.%d", "2025.07.04", true},
        {"%d/%m/%Y", "04/07/2025", true},
        {"%d/%m/%Y", "07/04/2025", false},
        // Rows written before the format changed keep working.
        {"%Y.%m.%d", "07-04-2025", true},
        {"", "07-04-2025", true},
        {"", "2025.07.04", false},
    };
    for (const Case& c : cases) {
        settings_.WriteText("Global", "DateFormat", c.format);
        // The row of the previous case must go, and monthlyRows needs to create its table afresh.
        // In the first round there is no file yet, and remove merely reports a failure.
        std::remove(path("monthly.db3").c_str());
        monthlyRows({c.row});
        EXPECT_EQ(check(PageMonthly, day(2025, 7, 4)), c.matches) << c.format << " " << c.row;
        // Unlike a yearly date, a monthly row counts for its own year only.
        EXPECT_FALSE(check(PageMonthly, day(2026, 7, 4))) << c.format << " " << c.row;
    }
}

TEST_F(ScheduleCheckTest, MonthlyRowsMatchTheirWholeDateKey)
{
    // The matching row comes last, after a NULL and a date without leading zeros, so neither of
    // them may get in the way or leave an error.
    monthlyRows({"01-02-2025", nullptr, "7-4-2025", "07-04-2025"});
    EXPECT_TRUE(check(PageMonthly, day(2025, 7, 4)));
    EXPECT_FALSE(check(PageMonthly, day(2026, 7, 4)));
    EXPECT_FALSE(check(PageMonthly, day(2025, 7, 5)));
    EXPECT_TRUE(lastError_.empty());
}

TEST_F(ScheduleCheckTest, DateKeysAlwaysHaveFourDigitYears)
{
    struct Case {
        int year, month, dayOfMonth;
        const char* key;
    };
    // Years below 1000 are padded with zeros, so year 100 gives "01-05-0100". Without the padding,
    // the key would not equal a stored one of full length.
    const Case cases[] = {
        {2025, 7, 4, "07-04-2025"}, {100, 1, 5, "01-05-0100"}, {999, 12, 31, "12-31-0999"},
        {1066, 10, 14, "10-14-1066"}, {9999, 12, 31, "12-31-9999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScheduleCheck::DateKey(day(c.year, c.month, c.dayOfMonth)), c.key);

    // Rules set on such days match them.
    monthlyRows({"01-05-0100"});
    EXPECT_TRUE(check(PageMonthly, day(100, 1, 5)));
    // 2100 and 0100 share their last two digits, so this fails if only part of the year is
    // compared.
    EXPECT_FALSE(check(PageMonthly, day(2100, 1, 5)));
    settings_.WriteText("Yearly", "date", "12-31-0999");
    EXPECT_TRUE(check(PageYearly, day(999, 12, 31)));
}

TEST_F(ScheduleCheckTest, ARuleChangedBetweenChecksCountsAtTheNextOne)
{
    // The day is a Monday, which "Only6" excludes and "No67" includes, so the answer turns on the
    // new setting alone.
    settings_.WriteText("Daily", "Type", "Only6");
    EXPECT_FALSE(check(PageDaily, Monday));
    settings_.WriteText("Daily", "Type", "No67");
    EXPECT_TRUE(check(PageDaily, Monday));

    monthlyRows({});
    EXPECT_FALSE(check(PageMonthly, Monday));
    CppSQLite3DB db;
    db.Open(path("monthly.db3"));
    // This connection stays open while check reads the file through another. No transaction was
    // begun, so SQLite commits the insert once its statement has finished.
    db.Query("insert into monthly (date) values (?)", {"12-15-2025"}).Release();
    EXPECT_TRUE(check(PageMonthly, Monday));
}

TEST_F(ScheduleCheckTest, PagesOutsideTheFourAreNeverScheduled)
{
    // With a daily rule that holds on every day, an unknown page number treated as the daily page
    // would answer true.
    settings_.WriteText("Daily", "Type", "EveryDay");
    EXPECT_FALSE(check(4, Monday));
    EXPECT_FALSE(check(-1, Monday));
    EXPECT_FALSE(check(7, Monday));
}

TEST_F(ScheduleCheckTest, AnUnreadableMonthlyDatabaseAnswersFalseAndSaysWhy)
{
    // Missing file: nothing is created in its place.
    EXPECT_FALSE(check(PageMonthly, Monday));
    EXPECT_NE(lastError_.find("monthly.db3"), std::string::npos);
    // SQLite's default way of opening creates a missing file, so this shows that a mere check
    // leaves none behind.
    EXPECT_FALSE(QFile::exists(folder_.filePath("monthly.db3")));

    // A file that is not a database.
    std::ofstream(path("monthly.db3")) << "this is not a database, just some text\n";
    EXPECT_FALSE(check(PageMonthly, Monday));
    EXPECT_FALSE(lastError_.empty());

    // A database without the table.
    QFile::remove(folder_.filePath("monthly.db3"));
    {
        // The inner block ends the life of this connection before check opens the same file.
        CppSQLite3DB db;
        db.Open(path("monthly.db3"));
        db.Query("create table other (x text)").Release();
    }
    // Here the file opens as a valid database, so the error comes from the missing monthly table.
    EXPECT_FALSE(check(PageMonthly, Monday));
    EXPECT_FALSE(lastError_.empty());
}

}  // namespace
