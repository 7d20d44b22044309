#include "firing/ExitTrigger.h"
#include "firing/TriggerTexts.h"

#include "support/FakeClock.h"
#include "support/FakeTriggerServices.h"

#include <gtest/gtest.h>

using testing_support::FakeClock;
using testing_support::FakeProcesses;
using Step = TriggerDecision::Step;

namespace {

class ExitTriggerTest : public ::testing::Test {
protected:
    // The processes exist before a test arms anything: one with a name of its own, two that share
    // a name, and one that belongs to another user.
    void SetUp() override
    {
        processes.start(4242, "firefox");
        processes.start(5000, "7z");
        processes.start(5001, "7z");
        processes.start(1, "systemd", /*otherUser=*/true);
        trigger.SetOnChange([this] { ++changes; });
    }

    // Looks once after each step of the clock and keeps only the decisions that say something, so
    // a quiet wait gives an empty list. A length that is no multiple of the step is overrun: 250
    // ms in steps of 100 advance the clock by 300.
    std::vector<TriggerDecision> run(std::int64_t ms, std::int64_t stepMs = 100)
    {
        std::vector<TriggerDecision> seen;
        for (std::int64_t done = 0; done < ms; done += stepMs) {
            clock.advanceMs(stepMs);
            const TriggerDecision decision = trigger.OnTick();
            if (decision.step != Step::None)
                seen.push_back(decision);
        }
        return seen;
    }

    FakeClock clock{2026, 3, 2, 9, 0, 0};
    FakeProcesses processes;
    // Declared after the fakes it is given, so it is built after them and destroyed before them.
    // The one process fake fills two of its roles.
    ExitTrigger trigger{processes, processes, clock};
    // Counts the calls of the on-change handler.
    int changes = 0;
};

TEST_F(ExitTriggerTest, RefusesWhatCannotBeAwaitedAndArmsNothing)
{
    struct Case {
        const char* target;
        QString expected;
    };
    // Digits are taken as a process number and other text as a name. A number too large for any
    // process keeps its digits in the message. Another user's process gets its own refusal by
    // number, but by name it counts as not found.
    const Case cases[] = {
        {"31337", WatchRefusalText(platform::WatchRefusal::NoSuchProcess, 31337)},
        {"1", WatchRefusalText(platform::WatchRefusal::OtherUser, 1)},
        {"99999999999999999999999",
         WatchRefusalText(platform::WatchRefusal::NoSuchProcess, QStringLiteral("99999999999999999999999"))},
        {"thunderbird", NoProgramNamedText(QStringLiteral("thunderbird"))},
        {"systemd", NoProgramNamedText(QStringLiteral("systemd"))},  // another user's
        {"   ", NoProgramChosenText()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trigger.Arm(QString::fromUtf8(c.target), 30), c.expected) << c.target;
        EXPECT_FALSE(trigger.IsArmed()) << c.target;
        EXPECT_EQ(processes.watchingAny(), 0u) << c.target;
    }
    // The table compares with these same text functions, so their content needs a check of its
    // own: the number and the system's reason must appear.
    EXPECT_TRUE(WatchRefusalText(platform::WatchRefusal::NoSuchProcess, 31337).contains(QStringLiteral("31337")));
    EXPECT_TRUE(WatchRefusalText(platform::WatchRefusal::Failed, 7, "Operation not permitted")
                    .contains(QStringLiteral("Operation not permitted")));

    // A refused arming also ends the wait that was armed before it.
    ASSERT_TRUE(trigger.Arm(QStringLiteral("4242"), 30).isEmpty());
    EXPECT_FALSE(trigger.Arm(QStringLiteral("31337"), 30).isEmpty());
    EXPECT_FALSE(trigger.IsArmed());
    EXPECT_EQ(processes.watchingAny(), 0u);
}

TEST_F(ExitTriggerTest, WarnsWhenTheProgramEndsAndFiresTheWarningsTimeLater)
{
    // Spaces around the number are ignored, and an empty text means that arming succeeded.
    ASSERT_TRUE(trigger.Arm(QStringLiteral(" 4242 "), 30).isEmpty());
    EXPECT_EQ(trigger.AwaitedText(), QStringLiteral("（firefox 结束后）"));
    EXPECT_TRUE(run(3600000, 1000).empty());
    // There is nothing to count down until the process has ended.
    EXPECT_FALSE(trigger.MsLeft().has_value());

    processes.end(4242);
    // The news arrives inside end() itself, before any look.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(trigger.HasEnded());
    const TriggerDecision opened = trigger.OnTick();
    EXPECT_EQ(opened.step, Step::WarningOpen);
    EXPECT_EQ(opened.secondsLeft, 30);
    EXPECT_EQ(*trigger.MsLeft(), 30000);

    const std::vector<TriggerDecision> rest = run(30000);
    // The warning opened at 30, so 29 counts from 29 down to 1 follow, and then the action.
    ASSERT_EQ(rest.size(), 30u);
    EXPECT_EQ(rest.front().step, Step::WarningCount);
    EXPECT_EQ(rest.front().secondsLeft, 29);
    EXPECT_EQ(rest.back().step, Step::Fire);
    EXPECT_FALSE(trigger.IsArmed());
    // The action comes once; the trigger is disarmed and stays silent.
    EXPECT_TRUE(run(60000).empty());
}

TEST_F(ExitTriggerTest, WithoutAWarningFiresOnTheFirstLookAfterTheEnd)
{
    ASSERT_TRUE(trigger.ArmPid(4242, 0).isEmpty());
    processes.end(4242);
    EXPECT_EQ(trigger.OnTick().step, Step::Fire);
}

// Chosen by name, the action follows the last process of that name, also
// one that started while the others ran.
TEST_F(ExitTriggerTest, ByNameWaitsForTheLastProcessOfThatName)
{
    ASSERT_TRUE(trigger.Arm(QStringLiteral("7z"), 0).isEmpty());
    EXPECT_EQ(trigger.Waiting(), 2u);
    EXPECT_EQ(trigger.AwaitedText(), QStringLiteral("（7z 结束后）"));

    processes.end(5000);
    EXPECT_EQ(trigger.OnTick().step, Step::None);
    processes.start(5002, "7z");  // the next archive of a batch
    // The newcomer was already running when this last of the original two ended, so the wait
    // passes on to it.
    processes.end(5001);
    EXPECT_EQ(trigger.OnTick().step, Step::None);
    EXPECT_EQ(processes.watching(5002), 1u);
    // An end that leaves others of the name running is not reported as a change.
    EXPECT_EQ(changes, 0);

    processes.end(5002);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(trigger.OnTick().step, Step::Fire);
}

TEST_F(ExitTriggerTest, AWarningTheComputerSleptThroughIsMissed)
{
    ASSERT_TRUE(trigger.ArmPid(4242, 30).isEmpty());
    processes.end(4242);
    EXPECT_EQ(trigger.OnTick().step, Step::WarningOpen);
    clock.advanceMs(30000 + ExitTrigger::LateLimitMs() + 1);
    EXPECT_EQ(trigger.OnTick().step, Step::Missed);
    EXPECT_FALSE(trigger.IsArmed());
}

// An end the program hears of only after the computer woke (or after it
// stalled) happened after the last look that saw the program running, and
// no earlier: the action is late by the gap.
TEST_F(ExitTriggerTest, AnEndFoundAfterASleepIsDatedToTheLastLookBeforeIt)
{
    struct Case {
        const char* name;
        int warnSeconds;
        // The time between the last look that saw the process and the next one.
        std::int64_t gapMs;
        bool byTheHandler;  // the news arrives before the first look
        Step expected;
        int secondsLeft;
    };
    // Without news of the exact moment, the warning counts from the last look. Asleep 90 s with a
    // 30 s warning is 60 s late and still fires; asleep 100 s is 70 s late and is missed. After 10
    // s the warning opens with 20 s left, but a gap of only 1 s is not charged and the full 30
    // remain.
    const Case cases[] = {
        {"no warning, asleep 90 s", 0, 90000, false, Step::Missed, 0},
        {"no warning, asleep 90 s, news first", 0, 90000, true, Step::Missed, 0},
        {"no warning, asleep 50 s", 0, 50000, false, Step::Fire, 0},
        {"warning 30 s, asleep 100 s", 30, 100000, false, Step::Missed, 0},
        {"warning 30 s, asleep 90 s: due a minute ago", 30, 90000, false, Step::Fire, 0},
        {"warning 30 s, asleep 10 s", 30, 10000, false, Step::WarningOpen, 20},
        {"warning 30 s, a slow look", 30, 1000, false, Step::WarningOpen, 30},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(trigger.ArmPid(4242, c.warnSeconds).isEmpty()) << c.name;
        // Regular looks up to the moment of the end, so the gap below is measured from here.
        EXPECT_TRUE(run(5000).empty()) << c.name;
        processes.endUnnoticed(4242);
        clock.advanceMs(c.gapMs);
        if (c.byTheHandler)
            processes.deliver(4242);
        const TriggerDecision decision = trigger.OnTick();
        EXPECT_EQ(decision.step, c.expected) << c.name;
        if (c.expected == Step::Missed)
            EXPECT_EQ(decision.lateMs, c.gapMs - c.warnSeconds * 1000) << c.name;
        if (c.expected == Step::WarningOpen)
            EXPECT_EQ(decision.secondsLeft, c.secondsLeft) << c.name;
        // The rows share one trigger and one process table, so the wait is cleared and the process
        // started again; otherwise the next row could not arm.
        trigger.Disarm();
        processes.start(4242, "firefox");
    }
}

// Until the action is carried out, a program of that name started after
// the last one ended keeps the wait going: the warning closes, and the
// action follows the newcomer's end.
TEST_F(ExitTriggerTest, ByNameANewcomerDuringTheWarningKeepsTheWaitGoing)
{
    ASSERT_TRUE(trigger.ArmName(QStringLiteral("7z"), 30).isEmpty());
    processes.end(5000);
    processes.end(5001);
    EXPECT_EQ(trigger.OnTick().step, Step::WarningOpen);
    run(2000);
    processes.start(5002, "7z");  // the next file of the batch
    // Newcomers are looked for at intervals, so the test allows one whole interval for this one to
    // be found.
    const std::vector<TriggerDecision> seen = run(ExitTrigger::NewcomerLookMs);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front().step, Step::WarningClose);
    // Everything is back to plain waiting, with no end on record and no countdown.
    EXPECT_FALSE(trigger.IsWarningOpen());
    EXPECT_FALSE(trigger.HasEnded());
    EXPECT_FALSE(trigger.MsLeft().has_value());
    EXPECT_TRUE(run(120000).empty());

    processes.end(5002);
    EXPECT_EQ(trigger.OnTick().step, Step::WarningOpen);
    EXPECT_EQ(run(30000).back().step, Step::Fire);
}

// With no warning there is no later chance to notice the newcomer. The look that finds both ends
// must search for the name once more before it fires, and then watch what it finds.
TEST_F(ExitTriggerTest, ByNameANewcomerJustBeforeTheActionStillCounts)
{
    ASSERT_TRUE(trigger.ArmName(QStringLiteral("7z"), 0).isEmpty());
    processes.endUnnoticed(5000);
    processes.endUnnoticed(5001);
    processes.start(5002, "7z");
    EXPECT_EQ(trigger.OnTick().step, Step::None);
    EXPECT_EQ(processes.watching(5002), 1u);
}

// A hidden window looks once a second, and at the action's moment, which
// need not fall on one of those looks: a newcomer started since the last
// look is looked for then, before anything is carried out.
TEST_F(ExitTriggerTest, ByNameANewcomerIsLookedForAtTheMomentOfTheActionBetweenLooks)
{
    ASSERT_TRUE(trigger.ArmName(QStringLiteral("7z"), 30).isEmpty());
    clock.advanceMs(300);
    processes.end(5000);
    processes.end(5001);  // the wait ends at 0.3 s: the action is due at 30.3 s
    EXPECT_EQ(trigger.OnTick().step, Step::WarningOpen);
    clock.advanceMs(700);
    trigger.OnTick();
    run(29000, 1000);  // looks at 2 s, 3 s, ... 30 s
    processes.start(5002, "7z");
    clock.advanceMs(300);
    EXPECT_EQ(trigger.OnTick().step, Step::WarningClose);
    EXPECT_TRUE(trigger.IsArmed());
    EXPECT_EQ(processes.watching(5002), 1u);
}

TEST_F(ExitTriggerTest, DisarmStopsWaitingAndALaterEndChangesNothing)
{
    ASSERT_TRUE(trigger.ArmName(QStringLiteral("7z"), 0).isEmpty());
    trigger.Disarm();
    // Both processes of the name were being watched; neither watch may remain.
    EXPECT_EQ(processes.watchingAny(), 0u);
    processes.end(5000);
    processes.end(5001);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(trigger.OnTick().step, Step::None);

    // Armed afresh, it knows nothing of the earlier wait.
    ASSERT_TRUE(trigger.ArmPid(4242, 5).isEmpty());
    EXPECT_FALSE(trigger.HasEnded());
    // Twice the length of the warning, so an end left over from the earlier wait would have shown
    // up.
    EXPECT_TRUE(run(10000).empty());
}

TEST(TriggerTexts, SayWhatIsAwaitedInTheTitle)
{
    EXPECT_EQ(AwaitingTitle(QStringLiteral("关机"), ExitAwaitedText(QStringLiteral("firefox"))),
              QStringLiteral("Vesper - 关机（firefox 结束后）"));
    EXPECT_EQ(AwaitingTitle(QStringLiteral("关机"), IdleAwaitedText(30)),
              QStringLiteral("Vesper - 关机（无操作 30 分钟后）"));
    // The number stands in only when there is no name; with both, the name is shown.
    EXPECT_EQ(ExitAwaitedText(QString(), 4242), QStringLiteral("（进程 4242 结束后）"));
    EXPECT_EQ(ExitAwaitedText(QStringLiteral("firefox"), 4242), QStringLiteral("（firefox 结束后）"));
}

}  // namespace
