/*
 * Checks the wording that RunningTitle, DurationText and UnscheduledText build, by comparing it
 * with exact Chinese strings or with a phrase for each page. Each result comes from arguments
 * fixed here: FakeClock serves only to turn calendar fields into a SystemTime, so the real date
 * plays no part.
 */
#include "firing/FiringTexts.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

namespace {

platform::SystemTime at(int year, int month, int day, int hour, int minute, int second)
{
    return testing_support::FakeClock(year, month, day, hour, minute, second).localTime();
}

TEST(FiringTexts, TheTitleNamesTheDateOnlyWhenTheMomentIsNotToday)
{
    const platform::SystemTime today = at(2026, 12, 15, 10, 0, 0);
    struct Case {
        platform::SystemTime moment;
        const char* title;
    };
    // The third row has today's month and day but the next year, so the date must appear:
    // comparing month and day alone would fail here. The last row shows that month and day take no
    // leading zero, while the time keeps two digits.
    const Case cases[] = {
        {at(2026, 12, 15, 23, 0, 0), "Vesper - 关机 23:00:00"},
        {at(2026, 12, 16, 23, 0, 0), "Vesper - 关机 12月16日 23:00:00"},
        {at(2027, 12, 15, 23, 0, 0), "Vesper - 关机 12月15日 23:00:00"},
        {at(2027, 1, 2, 0, 0, 5), "Vesper - 关机 1月2日 00:00:05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunningTitle(QStringLiteral("关机"), &c.moment, today), QString::fromUtf8(c.title));
    EXPECT_EQ(RunningTitle(QStringLiteral("关机"), nullptr, today), QStringLiteral("Vesper - 关机 未安排"));
}

TEST(FiringTexts, DurationsReadAsAPersonSaysThem)
{
    struct Case {
        long long ms;
        const char* text;
    };
    // Parts of a unit are cut off, not rounded: 59999 ms stays 59 秒. At most the two largest units
    // appear, so the last row loses its 5 minutes.
    const Case cases[] = {
        {0, "0 秒"}, {59999, "59 秒"}, {60000, "1 分钟"}, {3 * 3600000 + 5 * 60000, "3 小时5 分钟"},
        {86400000 + 3 * 3600000 + 5 * 60000, "1 天3 小时"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DurationText(c.ms), QString::fromUtf8(c.text)) << c.ms;
}

}  // namespace

TEST(FiringTexts, NothingScheduledGivesTheReasonsOfThePageChosen)
{
    // The reasons are those the user can see on that page, and no other's.
    const char* fits[] = {"按天页上没有选择任何一项", "按周页上没有勾选任何一天", "按月页上没有选中日期",
                          "按年页上还没有选择日期"};
    for (int page = 0; page < 4; ++page) {
        const QString text = UnscheduledText(page);
        for (int other = 0; other < 4; ++other)
            EXPECT_EQ(text.contains(QString::fromUtf8(fits[other])), other == page) << page << " " << other;
    }
}
