/*
 * Exercises the decision when a warning before an action opens, counts and closes, without a
 * window or a timer. OnTick() gets the milliseconds left, a number that tells one action from the
 * next, the lead in seconds and a callback asking whether the action will happen. It answers with
 * the change to make and the seconds to show.
 */
#include "firing/WarningSchedule.h"

#include <gtest/gtest.h>

#include <vector>

using Change = WarningSchedule::Change;

namespace {

TEST(WarningSchedule, OpensAtTheLeadCountsDownAndClosesWhenStopped)
{
    WarningSchedule warning;
    int asked = 0;
    const auto yes = [&] { ++asked; return true; };
    EXPECT_EQ(warning.OnTick(30100, 1, 30, yes).change, Change::None);
    WarningSchedule::Decision d = warning.OnTick(30000, 1, 30, yes);
    EXPECT_EQ(d.change, Change::Open);
    EXPECT_EQ(d.secondsLeft, 30);
    d = warning.OnTick(29900, 1, 30, yes);
    EXPECT_EQ(d.change, Change::Count);
    EXPECT_EQ(d.secondsLeft, 30);  // rounded up until the moment
    EXPECT_EQ(warning.OnTick(1, 1, 30, yes).secondsLeft, 1);
    // Past the moment the count is held at 0 and does not turn negative.
    EXPECT_EQ(warning.OnTick(-50, 1, 30, yes).secondsLeft, 0);
    // Four ticks fell within the lead, but the answer to the first is kept for that action.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(warning.Stop().change, Change::Close);
    EXPECT_FALSE(warning.IsOpen());
    EXPECT_EQ(warning.Stop().change, Change::None);
}

TEST(WarningSchedule, OpensAtOnceWhenLessThanTheLeadIsLeftAndNeverWithNoLead)
{
    const auto yes = [] { return true; };
    struct Case {
        long long msLeft;
        int lead;
        Change change;
        int secondsLeft;
    };
    // A lead of 0 switches the warning off, even with no time left.
    const Case cases[] = {
        {5000, 30, Change::Open, 5},
        {3600000, 3600, Change::Open, 3600},
        {5000, 0, Change::None, 0},
        {0, 0, Change::None, 0},
    };
    for (const Case& c : cases) {
        WarningSchedule warning;
        const WarningSchedule::Decision d = warning.OnTick(c.msLeft, 1, c.lead, yes);
        EXPECT_EQ(d.change, c.change) << c.msLeft << " " << c.lead;
        EXPECT_EQ(d.secondsLeft, c.secondsLeft) << c.msLeft << " " << c.lead;
    }
}

TEST(WarningSchedule, AnActionThatWillNotHappenGetsNoWarningAndIsAskedAboutOnce)
{
    WarningSchedule warning;
    int asked = 0;
    const auto no = [&] { ++asked; return false; };
    for (long long left = 20000; left > 0; left -= 100)
        EXPECT_EQ(warning.OnTick(left, 1, 30, no).change, Change::None);
    EXPECT_EQ(asked, 1);
    // The next action is asked about afresh.
    EXPECT_EQ(warning.OnTick(20000, 2, 30, [] { return true; }).change, Change::Open);
}

TEST(WarningSchedule, APostponedActionClosesTheWarningAndOpensItAgainAtItsOwnLead)
{
    WarningSchedule warning;
    const auto yes = [] { return true; };
    EXPECT_EQ(warning.OnTick(10000, 1, 30, yes).change, Change::Open);
    // The new number marks a different moment. Its 610 seconds are outside the 30-second lead, so
    // the open warning closes.
    EXPECT_EQ(warning.OnTick(610000, 2, 30, yes).change, Change::Close);
    EXPECT_EQ(warning.OnTick(31000, 2, 30, yes).change, Change::None);
    EXPECT_EQ(warning.OnTick(30000, 2, 30, yes).change, Change::Open);
}

}  // namespace
