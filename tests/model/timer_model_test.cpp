// The one timer behind every face, without a window: what it arms, what
// its status says in each state, postponing across a stop, a schedule that
// cannot be read, and what a login finds of the last run.
#include "support/CoreFixture.h"

#include "firing/ControlStates.h"
#include "firing/PowerDispatch.h"
#include "firing/ScheduleArming.h"
#include "firing/StatusTexts.h"
#include "storage/CppSQLite3.h"

namespace {

using Kind = TimerChoices::Kind;
using State = TimerStatus::State;

// Runs the model on a fake clock that moves when a test ticks or sets it. One tick is 100 ms, so
// tick(600) is a minute; the tick counts below are chosen to stop just before or just after a
// moment.
class TimerModelTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        withInstalledActions();
    }
    QString statusLine() { return StatusLineOf(timer().Status()); }
    QString title() { return TitleOf(timer().Status(), clock_.localTime()); }
};

// Follows one trigger from waiting, through its warning, to a postponed action. The state turns to
// Running as soon as a moment is known, while the kind stays AfterExit throughout.
TEST_F(TimerModelTest, APostponedTriggerIsRunningWithItsMomentAndSaysSo)
{
    processes_.start(100, "firefox");
    withSettings("[Global]\nTrigger=AfterExit\nAfterExitTarget=firefox\nCurrentAction=0\nWarnSeconds=30\n");
    open();
    ASSERT_TRUE(timer().Start());
    EXPECT_EQ(timer().Status().state, State::Waiting);
    EXPECT_TRUE(statusLine().startsWith("等待")) << statusLine().toStdString();

    // The end is noticed without a tick, so the 30 s warning counts from 10:00:00 and the action
    // is due at 10:00:30.
    processes_.end(100);
    // During the warning the action has a moment: nothing says it waits.
    EXPECT_EQ(timer().Status().state, State::Running);
    EXPECT_TRUE(timer().Status().scheduled);
    EXPECT_EQ(title(), "Vesper - 关机 10:00:30");
    EXPECT_TRUE(statusLine().contains("2025-12-15 10:00:30")) << statusLine().toStdString();

    timer().Postpone();
    const TimerStatus status = timer().Status();
    EXPECT_EQ(status.state, State::Running);
    EXPECT_EQ(status.kind, Kind::AfterExit);
    EXPECT_TRUE(status.postponed);
    EXPECT_EQ(StatusLineOf(status), "推迟 / postponed: 关机 2025-12-15 10:10:00");
    EXPECT_TRUE(timer().DisplayShown());

    // 5990 ticks are 599 s, one second short of 10:10:00; the 15 after them reach 10:10:00.5.
    tick(5990);
    EXPECT_TRUE(power_.calls.empty());
    tick(15);
    EXPECT_EQ(power_.calls.size(), 1u);
    EXPECT_FALSE(timer().IsRunning());
}

// One rule for every kind: a postponed action survives a stop; Start
// brings it back at its postponed moment, never earlier and never twice.
struct PostponeCase {
    const char* name;
    QByteArray settings;
    // True when the action is brought on by the end of process 100, false when time alone brings
    // it on.
    bool trigger;
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from TimerModelTest.
class PostponeAcrossStop : public TimerModelTest, public ::testing::WithParamInterface<PostponeCase> {};

// Postpones, stops for a second, starts again and checks that the old moment still holds. A Start
// that counted ten minutes afresh, or that armed the kind's own moment, would fail one of the two
// counts at the end.
TEST_P(PostponeAcrossStop, StartBringsThePostponedActionBackAtItsMoment)
{
    processes_.start(100, "render");
    withSettings(GetParam().settings);
    open();
    ASSERT_TRUE(timer().Start());
    if (GetParam().trigger)
        processes_.end(100);
    else
        tick(5);
    timer().Postpone();  // due 10:10:00 or 10:10:00.5
    tick(600);           // a minute on
    timer().Stop();
    tick(10);
    // In the ProgramEnd case the process is already gone here, and Start still has to succeed.
    ASSERT_TRUE(timer().Start());
    EXPECT_TRUE(timer().Status().postponed) << statusLine().toStdString();
    // The clock stood at about 10:01:01; 530 s more bring it to 10:09:51, some nine seconds early.
    // The next 20 s pass the due moment in all three cases.
    tick(5300);
    EXPECT_TRUE(power_.calls.empty()) << "never early";
    tick(200);
    EXPECT_EQ(power_.calls.size(), 1u);
    // Twenty more minutes, long enough for a second ten-minute postponement to show itself.
    tick(12000);
    EXPECT_EQ(power_.calls.size(), 1u) << "never twice";
}

// The names become part of the test names, so they must be unique and made of letters and digits.
// The Clock case is due at 10:00:10, close enough to the start for the action to be put off
// straight away.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, PostponeAcrossStop,
    ::testing::Values(
        PostponeCase{"Countdown", "[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=0\nCountdownTimeS=20\nCurrentAction=0\n", false},
        PostponeCase{"Clock", "[Global]\nAutoShutdownTimeH=10\nAutoShutdownTimeM=0\nAutoShutdownTimeS=10\nTABSel=0\nCurrentAction=0\n"
                              "[Daily]\nType=No67\n", false},
        PostponeCase{"ProgramEnd", "[Global]\nTrigger=AfterExit\nAfterExitTarget=render\nCurrentAction=0\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimerModelTest, APostponementThatRanOutWhileStoppedIsDroppedWithoutAWord)
{
    withSettings("[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=0\nCountdownTimeS=5\nCurrentAction=0\n");
    open();
    ASSERT_TRUE(timer().Start());
    timer().Postpone();
    timer().Stop();
    // 610 s, against a postponed moment 600 s after the press.
    tick(6100);  // the postponed moment passes while stopped
    ASSERT_TRUE(timer().Start());
    EXPECT_FALSE(timer().Status().postponed);
    // Read before any tick, so the full five seconds are still on display.
    EXPECT_EQ(timer().DisplayText(), "00:00:05.000") << "a fresh countdown of the set length";
    EXPECT_TRUE(missed_.isEmpty());
    EXPECT_TRUE(power_.calls.empty());
}

// Two ways a postponement ends other than by firing: a changed setting drops it, and carrying the
// action out now uses it up. Each is checked by a later Start, which would otherwise bring the
// action back.
TEST_F(TimerModelTest, ChangingAChoiceDropsThePostponementAndCarryOutNowConsumesIt)
{
    withSettings("[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=0\nCountdownTimeS=5\nCurrentAction=0\n");
    open();
    ASSERT_TRUE(timer().Start());
    timer().Postpone();
    timer().Stop();
    choices().SetCountdownLength({0, 0, 30});
    ASSERT_TRUE(timer().Start());
    // A postponement that survived would show close to ten minutes here instead of 30 s.
    EXPECT_EQ(timer().DisplayText(), "00:00:30.000");

    timer().Postpone();
    tick(5701);  // the warning opens again half a minute ahead
    ASSERT_TRUE(timer().IsWarningOpen());
    timer().CarryOutNow();
    EXPECT_EQ(power_.calls.size(), 1u);
    // Started half a minute before the old postponed moment. The 610 s that follow cover both that
    // moment and the new 30 s countdown, so a leftover postponement would make the count three.
    ASSERT_TRUE(timer().Start());
    tick(6100);
    EXPECT_EQ(power_.calls.size(), 2u) << "the new countdown's own action, and nothing put off";
}

// A daily moment carried out early or put off is done with: when its
// second comes, the title, the status and the warning name what comes
// next, and nothing fires.
struct AnsweredEarlyCase {
    const char* name;
    std::function<void(TimerModel&)> answer;
    std::size_t fired;
    const char* title;
};

class AnsweredEarly : public TimerModelTest, public ::testing::WithParamInterface<AnsweredEarlyCase> {};

TEST_P(AnsweredEarly, InTheMomentsOwnSecondEverythingNamesTheNextOne)
{
    withSettings("[Global]\nAutoShutdownTimeH=10\nAutoShutdownTimeM=0\nAutoShutdownTimeS=40\nTABSel=0\n"
                 "CurrentAction=0\nWarnSeconds=60\n[Daily]\nType=EveryDay\n");
    open();
    std::vector<QString> opened;
    QObject::connect(&timer(), &TimerModel::warningChanged,
                     [&opened](const WarningSchedule::Decision& d, const QString& moment) {
                         if (d.change == WarningSchedule::Change::Open)
                             opened.push_back(moment);
                     });
    ASSERT_TRUE(timer().Start());
    ASSERT_TRUE(timer().IsWarningOpen());
    tick(100);  // 10:00:10
    GetParam().answer(timer());
    EXPECT_EQ(power_.calls.size(), GetParam().fired);
    opened.clear();
    tick(300);  // 10:00:40.0, the moment's own second
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(title(), GetParam().title);
        EXPECT_FALSE(statusLine().contains("2025-12-15 10:00:40")) << statusLine().toStdString();
        tick();
    }
    EXPECT_TRUE(opened.empty()) << opened.front().toStdString();
    EXPECT_FALSE(timer().IsWarningOpen());
    EXPECT_EQ(power_.calls.size(), GetParam().fired);
    EXPECT_TRUE(timer().IsRunning());
}

INSTANTIATE_TEST_SUITE_P(
    EachAnswer, AnsweredEarly,
    ::testing::Values(AnsweredEarlyCase{"CarryOutNow", [](TimerModel& t) { t.CarryOutNow(); }, 1,
                                        "Vesper - 关机 12月16日 10:00:40"},
                      AnsweredEarlyCase{"Postpone", [](TimerModel& t) { t.Postpone(); }, 0, "Vesper - 关机 10:10:10"}),
    [](const auto& info) { return std::string(info.param.name); });

// Trying the timer out and a reminder come without a warning (the reminder
// is itself the message); every other row, the lock among them, warns.
TEST_F(TimerModelTest, OnlyTryingOutAndAReminderComeWithoutAWarning)
{
    const std::pair<int, bool> rows[] = {{ActionPowerOff, true}, {ActionSuspend, true}, {ActionNone, false},
                                         {ActionLock, true}, {ActionRemind, false}};
    for (const auto& [id, warns] : rows) {
        SCOPED_TRACE(id);
        withSettings("[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=0\nCountdownTimeS=10\n"
                     "WarnSeconds=30\nCurrentActionId="
                     + QByteArray::number(id) + "\n");
        open();
        ASSERT_TRUE(timer().Start());
        EXPECT_EQ(timer().IsWarningOpen(), warns);
        timer().Stop();
        core_.reset();
    }
}

// Start with the schedule locked must still arm the timer and say that the schedule cannot be
// read, then recover by itself once the lock is gone.
TEST_F(TimerModelTest, AScheduleThatCannotBeReadIsNeitherNoDayNorAWait)
{
    clock_.set(2025, 12, 15, 22, 59, 0, 0);
    ASSERT_TRUE(folder_.copyInstalled("monthly.db3"));
    {
        // Scoped so that this writing connection is gone before the timer reads the file and the
        // holder locks it.
        CppSQLite3DB db;
        db.Open(folder_.filePath("monthly.db3"), true);
        // Month comes first in the stored date: this is the 15th of December, the day the clock
        // shows.
        db.Query("insert into monthly (date) values ('12-15-2025')").Release();
    }
    withSettings("[Global]\nTABSel=2\nCurrentAction=0\nWarnSeconds=30\n");
    open();

    CppSQLite3DB holder;
    holder.Open(folder_.filePath("monthly.db3"), true);
    holder.Query("begin exclusive").Release();
    // Start succeeds although no moment is known; unreadable in the status is what sets this apart
    // from a schedule without days.
    ASSERT_TRUE(timer().Start());
    EXPECT_TRUE(timer().Status().unreadable);
    EXPECT_EQ(title(), "Vesper - 关机 计划暂时无法读取");
    // Exactly one notice: a timer that keeps trying must not repeat itself to the user.
    EXPECT_TRUE(notices_.filter("无法读取").size() == 1) << notices_.join('|').toStdString();
    EXPECT_FALSE(notices_.join('|').contains("一年内")) << "not taken for no day at all";

    holder.Query("commit").Release();
    // 1.1 s after the lock is released the schedule has to have been read again, without another
    // Start.
    tick(11);
    EXPECT_FALSE(timer().Status().unreadable);
    EXPECT_EQ(title(), "Vesper - 关机 23:00:00");
    // A minute on from 22:59:01.1 passes 23:00:00.
    tick(600);
    EXPECT_EQ(power_.calls.size(), 1u);
}

TEST_F(TimerModelTest, ADueMomentWhoseDayCannotBeReadFiresOnceItCanWithinTheGrace)
{
    clock_.set(2025, 12, 15, 22, 59, 59, 500);
    ASSERT_TRUE(folder_.copyInstalled("monthly.db3"));
    {
        CppSQLite3DB db;
        db.Open(folder_.filePath("monthly.db3"), true);
        db.Query("insert into monthly (date) values ('12-15-2025')").Release();
    }
    withSettings("[Global]\nTABSel=2\nCurrentAction=0\nWarnSeconds=0\n");
    open();
    ASSERT_TRUE(timer().Start());
    CppSQLite3DB holder;
    holder.Open(folder_.filePath("monthly.db3"), true);
    holder.Query("begin exclusive").Release();
    // Through 23:00:00 and two seconds on, asked again each second; each
    // look waits for the file as long as a look ever does.
    tick(25);
    EXPECT_TRUE(power_.calls.empty());
    holder.Query("commit").Release();
    tick(20);
    EXPECT_EQ(power_.calls.size(), 1u);
    EXPECT_TRUE(missed_.isEmpty());
}

TEST_F(TimerModelTest, ALoginNeverCallsACarriedOutMomentMissed)
{
    // The last run fired at 23:00 on the 15th and was then killed: its
    // session end is that of the run before.
    withSettings("[Global]\nArmed=1\nSessionEndedAt=2025-12-14 18:00:00\nAutoShutdownTimeH=23\nAutoShutdownTimeM=0\n"
                 "AutoShutdownTimeS=0\nTABSel=0\nCurrentAction=0\n[Daily]\nType=EveryDay\n");
    clock_.set(2025, 12, 15, 22, 59, 59, 900);
    open();
    ASSERT_TRUE(timer().Start());
    tick(3);
    ASSERT_EQ(power_.calls.size(), 1u);
    core_.reset();

    clock_.set(2025, 12, 16, 8, 0, 0);
    open();
    EXPECT_TRUE(core_->Login().Arm(timer()));
    EXPECT_FALSE(core_->Login().MissedWhileOff()) << "23:00 on the 15th was carried out";

    // The same login a day later: the 16th's moment was missed while off.
    core_.reset();
    clock_.set(2025, 12, 17, 8, 0, 0);
    open();
    ASSERT_TRUE(core_->Login().MissedWhileOff());
    EXPECT_EQ(core_->Login().MissedWhileOff()->wDay, 16);
}

TEST_F(TimerModelTest, APlainStartThatArmsNothingIsNotArmedAgainAtTheNextLogin)
{
    withSettings("[Global]\nArmed=1\nCurrentAction=0\n");
    open();
    core_->Login().ForgetUnlessRunning(timer());
    EXPECT_EQ(setting("Global", "Armed"), "0");
    EXPECT_FALSE(core_->Login().Arm(timer()));

    // Clock mode armed by this start stays armed.
    ASSERT_TRUE(timer().Start());
    core_->Login().ForgetUnlessRunning(timer());
    EXPECT_EQ(setting("Global", "Armed"), "1");
}

// With 200 ms to go, the 30 s warning opens at Start and the action fires during the three ticks.
// Both clicks then find no warning open and must change nothing.
TEST_F(TimerModelTest, AClickThatArrivesAfterItsWarningClosedDoesNothing)
{
    clock_.set(2025, 12, 15, 22, 59, 59, 800);
    withSettings("[Global]\nCurrentAction=0\nTABSel=0\nWarnSeconds=30\n[Daily]\nType=EveryDay\n");
    open();
    ASSERT_TRUE(timer().Start());
    ASSERT_TRUE(timer().IsWarningOpen());
    tick(3);
    ASSERT_EQ(power_.calls.size(), 1u);
    // 立即执行 and 推迟 10 分钟 queued behind the firing tick.
    timer().CarryOutNow();
    timer().Postpone();
    tick(100);
    EXPECT_EQ(power_.calls.size(), 1u);
    EXPECT_FALSE(timer().Status().postponed);
    // Clock mode goes on after firing, so the next moment is the same time on the following day.
    EXPECT_EQ(statusLine(), "时钟模式 / clock: 关机 2025-12-16 23:00:00");
}

// The clock stands still here, so the moments are exact: 23:00:00 by the clock, 10:45:00 for a
// 45-minute countdown. A stopped line names the action without a moment, a waiting one gives the
// condition in its place.
TEST_F(TimerModelTest, StatusLinesInEveryState)
{
    withSettings("[Global]\nCurrentAction=0\nTABSel=0\n[Daily]\nType=EveryDay\n");
    open();
    EXPECT_EQ(statusLine(), "已停止 / stopped: 关机");
    ASSERT_TRUE(timer().Start());
    EXPECT_EQ(statusLine(), "时钟模式 / clock: 关机 2025-12-15 23:00:00");
    timer().Stop();
    choices().SetCountdown(true);
    ASSERT_TRUE(timer().Start());
    EXPECT_EQ(statusLine(), "倒计时 / countdown: 关机 2025-12-15 10:45:00");
    timer().Stop();
    choices().SetTrigger(TimerChoices::Trigger::AfterIdle);
    choices().SetIdleMinutes(30);
    ASSERT_TRUE(timer().Start());
    EXPECT_EQ(statusLine(), "等待 / waiting: 关机（无操作 30 分钟后）");
}

}  // namespace

// A countdown of nothing would act within a tick, before anyone could cancel.
// Every face starts through the model, so each gets the refusal and its why.
TEST_F(TimerModelTest, AZeroCountdownIsRefusedWithItsReasonAndNothingFires)
{
    withSettings("[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=0\nCountdownTimeS=0\nCurrentAction=0\n");
    open();
    QString why;
    EXPECT_FALSE(timer().Start(&why));
    EXPECT_TRUE(why.contains("0:00:00")) << why.toStdString();
    EXPECT_EQ(timer().LastRefusal(), why);
    EXPECT_FALSE(timer().IsRunning());
    EXPECT_EQ(timer().Status().state, State::Stopped);

    // The command line's --start with the stored length says why, too.
    const CommandLineChoices::Answer answer = request({"--start"});
    EXPECT_EQ(answer.status, ExitFailed);
    // In both languages, as every terminal line.
    EXPECT_TRUE(answer.error.startsWith(why + QStringLiteral(" / a countdown of 0:00:00"))) << answer.error.toStdString();
    tick(50);
    EXPECT_TRUE(power_.calls.empty());

    // One second is a countdown like any other.
    choices().SetCountdownLength({0, 0, 1});
    ASSERT_TRUE(timer().Start());
    tick(15);
    EXPECT_EQ(power_.calls.size(), 1u);
}

TEST_F(TimerModelTest, ARunningTimerSetToAZeroCountdownStopsAndSaysWhy)
{
    withSettings("[Global]\nCurrentAction=0\nTABSel=0\n[Daily]\nType=EveryDay\n");
    open();
    ASSERT_TRUE(timer().Start());
    // The length is set first, so that switching to the countdown meets a length that is already
    // zero.
    choices().SetCountdownLength({0, 0, 0});
    choices().SetCountdown(true);
    EXPECT_FALSE(timer().IsRunning());
    // Checked with ASSERT since last() needs a list that is not empty.
    ASSERT_FALSE(notices_.isEmpty());
    EXPECT_TRUE(notices_.last().contains("0:00:00")) << notices_.last().toStdString();
    tick(50);
    EXPECT_TRUE(power_.calls.empty());
}

// While the timer is stopped, the kind decides which controls are open; while it runs, the kind
// makes no difference. The expected values are built from the defaults, which stand for a stopped
// clock timer.
TEST(ControlStatesTest, WhatDefinesARunningTimerIsLockedUntilPause)
{
    struct Case {
        bool running;
        Kind kind;
        ControlStates expected;
    };
    ControlStates stoppedClock;
    ControlStates stoppedCountdown;
    stoppedCountdown.timeOfDay = false;
    stoppedCountdown.countdownLength = true;
    stoppedCountdown.tabs = false;
    // Neither time nor the schedule decides a trigger's moment.
    ControlStates stoppedTrigger;
    stoppedTrigger.timeOfDay = false;
    stoppedTrigger.countdownBox = false;
    stoppedTrigger.tabs = false;
    stoppedTrigger.pages = false;
    // Filled by position: the second field alone stays true. Reordering the fields of
    // ControlStates would silently change what this expects.
    const ControlStates running{false, true, false, false, false, false, false, false, false, false};
    const Case cases[] = {
        {false, Kind::Clock, stoppedClock},
        {false, Kind::Countdown, stoppedCountdown},
        {false, Kind::AfterExit, stoppedTrigger},
        {false, Kind::AfterIdle, stoppedTrigger},
        {true, Kind::Clock, running},
        {true, Kind::Countdown, running},
        {true, Kind::AfterExit, running},
        {true, Kind::AfterIdle, running},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControlStatesFor(c.running, c.kind), c.expected) << c.running << int(c.kind);
}
