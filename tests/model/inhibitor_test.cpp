// A power action whose moment comes while another program holds a block
// inhibitor (an update being installed): it waits, says who and why, asks
// again every few seconds, and is carried out once released, with the
// warning first; Pause and 取消 end the wait.
#include "support/CoreFixture.h"

#include "firing/StartPreview.h"
#include "firing/StatusTexts.h"

namespace {

// Drives the timer model on a fake clock with a fake source of block inhibitors and recorded power
// calls, and checks how a due action is held, retried and let through. The path is the same in
// most tests: a command-line request starts a short timer, ticks carry it past its moment, the
// model asks the fake for blocks, and a held action is asked about again as time passes. The
// blocks must be in place before the moment comes, and clearing them is noticed at a later ask, so
// tests let time pass after clearing. What reached the power actions is read from `power_.calls`.
class InhibitorTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        withInstalledActions();
    }

    // Leaves the timer held: the two-second countdown has run out by the end of the 25 ticks,
    // while the block set here still stands. Callers wrap it in ASSERT_NO_FATAL_FAILURE, because
    // an ASSERT that fails in here returns from this helper alone and the test would run on.
    void startHeldCountdown(const char* action, int warnSeconds)
    {
        withSettings(QByteArray("[Global]\nWarnSeconds=") + QByteArray::number(warnSeconds) + "\n");
        open();
        QObject::connect(&timer(), &TimerModel::warningChanged,
                         [this](const WarningSchedule::Decision& d, const QString&) {
                             // Other changes of the same warning are not counted, so the number is
                             // that of warnings opened.
                             if (d.change == WarningSchedule::Change::Open)
                                 ++warningsOpened;
                         });
        inhibitors_.blocks = {{"软件更新", "正在安装更新"}};
        ASSERT_EQ(request({"--countdown", "0:00:02", "--action", action, "--start"}).status, ExitOk);
        // A warning longer than the countdown opens at Start: with 10 seconds of warning and 2 of
        // countdown it is already open here. Counting afresh leaves what opens once the block is
        // gone.
        warningsOpened = 0;
        tick(25);
    }

    // Lets `ms` pass, a second at a time.
    void pass(int ms)
    {
        // Whole seconds are counted, so a remainder is dropped: 4500 would pass four seconds.
        // Ticking after each one lets the model meet every step, not one long jump.
        for (int i = 0; i < ms / 1000; ++i) {
            clock_.advanceMs(1000);
            timer().Tick();
        }
    }

    int warningsOpened = 0;
};

TEST_F(InhibitorTest, ABlockHoldsThePowerOffSaysWhoAndWhyAndItsReleaseLetsItThrough)
{
    ASSERT_NO_FATAL_FAILURE(startHeldCountdown("poweroff", 0));
    EXPECT_TRUE(power_.calls.empty());
    EXPECT_EQ(inhibitors_.asked, std::vector<std::string>{"shutdown"});
    EXPECT_TRUE(timer().IsHeld());
    EXPECT_TRUE(timer().IsRunning()) << "Pause stays at hand";
    EXPECT_EQ(timer().Status().state, TimerStatus::State::Waiting);
    EXPECT_EQ(TitleOf(timer().Status(), clock_.localTime()), "Vesper - 关机（等待“软件更新”结束（正在安装更新）后）");
    EXPECT_EQ(StatusLineOf(timer().Status()), "等待 / waiting: 关机（等待“软件更新”结束（正在安装更新）后）");
    ASSERT_FALSE(notices_.isEmpty());
    EXPECT_EQ(notices_.constLast(), "等待“软件更新”结束（正在安装更新）后关机");

    // Asked again every few seconds, and told once.
    pass(4000);
    // Four seconds fall short of the five-second retry interval; the next second brings the second
    // ask.
    EXPECT_EQ(inhibitors_.asked.size(), 1u);
    pass(1000);
    EXPECT_EQ(inhibitors_.asked.size(), 2u);
    EXPECT_EQ(notices_.count("等待“软件更新”结束（正在安装更新）后关机"), 1);
    EXPECT_TRUE(power_.calls.empty());

    inhibitors_.blocks.clear();
    // The model learns of the release by asking again, so a full retry interval has to pass before
    // the call appears.
    pass(5000);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"});
    EXPECT_FALSE(timer().IsRunning());
    EXPECT_FALSE(timer().IsHeld());
    // Two more retry intervals, to show that the action is not carried out a second time.
    pass(10000);
    EXPECT_EQ(power_.calls.size(), 1u);
}

TEST_F(InhibitorTest, OnceReleasedTheWarningComesFirstAndItsButtonsAnswer)
{
    ASSERT_NO_FATAL_FAILURE(startHeldCountdown("suspend", 10));
    // A suspend is checked against "sleep" blocks, where power-off and log-off ask about
    // "shutdown".
    EXPECT_EQ(inhibitors_.asked, std::vector<std::string>{"sleep"});
    EXPECT_TRUE(timer().IsHeld());
    inhibitors_.blocks.clear();
    pass(5000);
    EXPECT_EQ(warningsOpened, 1);
    EXPECT_TRUE(timer().IsWarningOpen());
    EXPECT_EQ(timer().WarnedAction().happened, "“软件更新”已结束");
    EXPECT_EQ(timer().Status().state, TimerStatus::State::Running);
    // The ten seconds of warning are counted from the ask that found the block gone, not from the
    // original deadline: nothing after nine, the call at the tenth.
    pass(9000);
    EXPECT_TRUE(power_.calls.empty());
    pass(1000);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"suspend"});

    // "立即执行" during that warning carries out at once.
    power_.calls.clear();
    // An empty reason leaves out the inner brackets in the status line.
    inhibitors_.blocks = {{"刻录", ""}};
    ASSERT_EQ(request({"--start"}).status, ExitOk);
    tick(25);
    EXPECT_EQ(StatusLineOf(timer().Status()), "等待 / waiting: 待机（等待“刻录”结束后）");
    inhibitors_.blocks.clear();
    pass(5000);
    ASSERT_TRUE(timer().IsWarningOpen());
    timer().CarryOutNow();
    EXPECT_EQ(power_.calls, std::vector<std::string>{"suspend"});
}

TEST_F(InhibitorTest, PauseWhileHeldEndsTheWaitAndNothingHappensOnRelease)
{
    ASSERT_NO_FATAL_FAILURE(startHeldCountdown("restart", 0));
    ASSERT_TRUE(timer().IsHeld());
    timer().Stop();
    EXPECT_FALSE(timer().IsRunning());
    EXPECT_FALSE(timer().IsHeld());
    EXPECT_EQ(timer().Status().state, TimerStatus::State::Stopped);
    inhibitors_.blocks.clear();
    // Four retry intervals pass; the count of asks staying at one shows that Stop ended the asking
    // as well as the action.
    pass(20000);
    EXPECT_TRUE(power_.calls.empty());
    EXPECT_EQ(inhibitors_.asked.size(), 1u);
}

TEST_F(InhibitorTest, AnAnswerThatComesAfterPauseIsAboutNothing)
{
    withSettings("[Global]\nWarnSeconds=0\n");
    open();
    // The fake now keeps its answer back until answer() is called, which opens the gap between
    // asking and hearing in which Stop falls.
    inhibitors_.later = true;
    ASSERT_EQ(request({"--countdown", "0:00:01", "--action", "logoff", "--start"}).status, ExitOk);
    tick(12);
    ASSERT_EQ(inhibitors_.asked, std::vector<std::string>{"shutdown"});
    EXPECT_TRUE(power_.calls.empty()) << "nothing before logind has answered";
    timer().Stop();
    // No block is set, so this answer would let the log-off through if the model still acted on
    // it.
    inhibitors_.answer();
    EXPECT_TRUE(power_.calls.empty());
}

TEST_F(InhibitorTest, OnlyThePowerActionsAreHeldBack)
{
    withSettings("[Global]\nWarnSeconds=0\n");
    open();
    // The block stands through the whole loop, so an action that did ask would be held and show up
    // in `asked`.
    inhibitors_.blocks = {{"软件更新", "正在安装更新"}};
    for (const char* action : {"lock", "none", "remind"}) {
        ASSERT_EQ(request({"--countdown", "0:00:01", "--action", action, "--start"}).status, ExitOk);
        tick(12);
        EXPECT_FALSE(timer().IsHeld()) << action;
    }
    EXPECT_TRUE(inhibitors_.asked.empty());
    EXPECT_EQ(power_.calls, std::vector<std::string>{"lockScreen"});
}

TEST_F(InhibitorTest, AHeldClockModeActionRunsOnForTheNextDayOnceCarriedOut)
{
    withSettings("[Global]\nWarnSeconds=0\nTABSel=0\n[Daily]\nType=EveryDay\n");
    open();
    // Two holders, one with a reason and one without, to cover how the names are joined.
    inhibitors_.blocks = {{"apt", "Installing updates"}, {"PackageKit", ""}};
    ASSERT_EQ(request({"--at", "10:00:02", "--action", "hibernate", "--start"}).status, ExitOk);
    tick(30);
    ASSERT_TRUE(timer().IsHeld());
    EXPECT_EQ(StatusLineOf(timer().Status()), "等待 / waiting: 休眠（等待“apt”（Installing updates）和“PackageKit”结束后）");
    inhibitors_.blocks.clear();
    pass(5000);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"hibernate"});
    // Unlike a countdown, which stops once its action is carried out, the daily rule arms the next
    // day, even though this action ran later than its set time.
    EXPECT_TRUE(timer().IsRunning());
    EXPECT_EQ(timer().Status().state, TimerStatus::State::Running);
    EXPECT_TRUE(timer().Status().scheduled);
}

TEST_F(InhibitorTest, TheLineBeforeStartSaysWhatWouldHoldTheActionBack)
{
    withSettings("[Global]\nisCountdown=1\nCountdownTimeM=45\n");
    open();
    int changes = 0;
    QObject::connect(&timer(), &TimerModel::statusChanged, [&changes] { ++changes; });
    const auto line = [this] { return StartPreviewText(timer().Preview("关机", false), clock_.localTime()); };
    inhibitors_.blocks = {{"软件更新", "正在安装更新"}};
    EXPECT_TRUE(line().endsWith("，到时若仍有程序阻止，会等待“软件更新”结束（正在安装更新）")) << line().toStdString();
    // Drawing the line is what sends the question, and its answer must raise the signal once. A
    // signal on each drawing would make the window redraw without end.
    EXPECT_EQ(changes, 1) << "the window draws the line again when the answer comes";
    EXPECT_EQ(inhibitors_.asked, std::vector<std::string>{"shutdown"});

    // Asked again only every few seconds, however often the line is drawn.
    inhibitors_.blocks.clear();
    line();
    // No time has passed since the first ask, so the earlier answer is reused although the block
    // has gone.
    EXPECT_EQ(inhibitors_.asked.size(), 1u);
    clock_.advanceMs(TimerModel::InhibitorRetryMs);
    // The clock moved five seconds, from 10:00:00 to 10:00:05, so 45 minutes now end at 10:45:05.
    // The new answer has also removed the waiting clause.
    EXPECT_EQ(line().toStdString(), "开始后: 45 分钟后关机（10:45:05）");

    // Nothing holds a lock back: nothing is asked.
    ASSERT_EQ(request({"--action", "lock"}).status, ExitOk);
    // With the interval over, the limit on asking cannot be what keeps the count at two; the
    // choice of lock is.
    clock_.advanceMs(TimerModel::InhibitorRetryMs);
    line();
    EXPECT_EQ(inhibitors_.asked.size(), 2u);
}

}  // namespace
