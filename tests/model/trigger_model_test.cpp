// The model with a trigger armed: what the warning, the title and --status
// say while it waits and while it warns, and what each button of the
// warning does once the user is back.
#include "support/CoreFixture.h"

#include "firing/StatusTexts.h"
#include "firing/TriggerTexts.h"

namespace {

using State = TimerStatus::State;
using Change = WarningSchedule::Change;

class TriggerModelTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        withInstalledActions();
    }

    void openWatchingTheWarning()
    {
        open();
        QObject::connect(&timer(), &TimerModel::warningChanged,
                         [this](const WarningSchedule::Decision& d, const QString&) { warnings_.push_back(d.change); });
    }

    QString statusLine() { return StatusLineOf(timer().Status()); }
    QString title() { return TitleOf(timer().Status(), clock_.localTime()); }

    std::vector<Change> warnings_;
};

TEST_F(TriggerModelTest, DuringTheIdleWarningNothingSaysItWaits)
{
    withSettings("[Global]\nTrigger=AfterIdle\nAfterIdleMinutes=1\nCurrentAction=0\nWarnSeconds=20\n");
    openWatchingTheWarning();
    ASSERT_TRUE(timer().Start());
    EXPECT_EQ(timer().Status().state, State::Waiting);
    tick(400);
    idle_.idle();
    ASSERT_TRUE(timer().IsWarningOpen());
    EXPECT_EQ(timer().Status().state, State::Running);
    EXPECT_EQ(title(), "Vesper - 关机 10:01:00");
    EXPECT_EQ(statusLine(), "即将执行 / due: 关机 2025-12-15 10:01:00");
}

// The pointer on its way to a button is input. It puts the action off, and
// the warning stays for the click: each of its answers does what it says.
struct AnswerCase {
    const char* name;
    std::function<void(TimerModel&)> answer;
    std::size_t firedAtOnce;
    std::size_t firedAfterTenMinutes;
    bool running;
};

class AnswerAfterInput : public TriggerModelTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerAfterInput, TheWarningsButtonsStillAnswer)
{
    withSettings("[Global]\nTrigger=AfterIdle\nAfterIdleMinutes=1\nCurrentAction=0\nWarnSeconds=20\n");
    openWatchingTheWarning();
    ASSERT_TRUE(timer().Start());
    tick(400);
    idle_.idle();
    tick(50);
    idle_.input();
    EXPECT_TRUE(timer().IsWarningOpen());
    EXPECT_EQ(warnings_.back(), Change::Hold);
    EXPECT_EQ(timer().Status().state, State::Waiting) << "the action is off";
    EXPECT_EQ(title(), "Vesper - 关机 （无操作 1 分钟后）");
    tick(30);  // the click comes 3 s later

    GetParam().answer(timer());
    EXPECT_EQ(power_.calls.size(), GetParam().firedAtOnce);
    tick(5990);
    EXPECT_EQ(power_.calls.size(), GetParam().firedAtOnce) << "nothing before ten minutes";
    idle_.idle();
    tick(20);
    EXPECT_EQ(power_.calls.size(), GetParam().firedAfterTenMinutes);
    EXPECT_EQ(timer().IsRunning(), GetParam().running);
    EXPECT_TRUE(missed_.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    EachButton, AnswerAfterInput,
    ::testing::Values(AnswerCase{"Cancel", [](TimerModel& t) { t.Stop(); }, 0, 0, false},
                      AnswerCase{"CarryOutNow", [](TimerModel& t) { t.CarryOutNow(); }, 1, 1, false},
                      AnswerCase{"PostponeTenMinutes", [](TimerModel& t) { t.Postpone(); }, 0, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerModelTest, LeftAloneAfterInputTheWarningClosesAndTheWaitGoesOn)
{
    withSettings("[Global]\nTrigger=AfterIdle\nAfterIdleMinutes=1\nCurrentAction=0\nWarnSeconds=20\n");
    openWatchingTheWarning();
    ASSERT_TRUE(timer().Start());
    tick(400);
    idle_.idle();
    idle_.input();
    tick(IdleTrigger::AnswerMs / 100 + 10);
    EXPECT_FALSE(timer().IsWarningOpen());
    EXPECT_EQ(warnings_.back(), Change::Close);
    EXPECT_TRUE(timer().IsRunning());
    EXPECT_TRUE(power_.calls.empty());
    timer().CarryOutNow();  // a click on a warning no longer there
    EXPECT_TRUE(power_.calls.empty());
}

TEST_F(TriggerModelTest, AProgramThatEndedWhileAsleepIsMissedAndSaysWhenItWasDue)
{
    processes_.start(100, "render");
    withSettings("[Global]\nTrigger=AfterExit\nAfterExitTarget=100\nCurrentAction=0\nWarnSeconds=0\n");
    open();
    ASSERT_TRUE(timer().Start());
    tick(10);  // the last look: 10:00:01
    processes_.endUnnoticed(100);
    clock_.advanceMs(90000);
    sleepMonitor_.wake();
    processes_.deliver(100);
    EXPECT_TRUE(power_.calls.empty());
    ASSERT_EQ(missed_.size(), 1);
    EXPECT_EQ(missed_.front(),
              TriggerMissedText("关机", platform::FromLocalMs(platform::LocalMs(clock_.localTime()) - 90000), 90000));
    EXPECT_TRUE(missed_.front().contains("10:00:01")) << missed_.front().toStdString();
    EXPECT_FALSE(timer().IsRunning());
}

TEST_F(TriggerModelTest, ANewcomerByNameDuringTheWarningClosesItAndTheTitleWaitsAgain)
{
    processes_.start(100, "ffmpeg");
    withSettings("[Global]\nTrigger=AfterExit\nAfterExitTarget=ffmpeg\nCurrentAction=0\nWarnSeconds=30\n");
    openWatchingTheWarning();
    ASSERT_TRUE(timer().Start());
    processes_.end(100);
    ASSERT_TRUE(timer().IsWarningOpen());
    tick(20);
    processes_.start(101, "ffmpeg");
    tick(10);
    EXPECT_FALSE(timer().IsWarningOpen());
    EXPECT_EQ(warnings_.back(), Change::Close);
    EXPECT_EQ(title(), "Vesper - 关机 （ffmpeg 结束后）");
    tick(600);
    EXPECT_TRUE(power_.calls.empty());

    processes_.end(101);
    EXPECT_TRUE(timer().IsWarningOpen());
    tick(300);
    EXPECT_EQ(power_.calls.size(), 1u);
}

}  // namespace
