// The model with a trigger armed: what the warning, the title and --status
// say while it waits and while it warns, and what each button of the
// warning does once the user is back.
#include "support/CoreFixture.h"

#include "firing/StatusTexts.h"
#include "firing/TriggerTexts.h"

namespace {

using State = TimerStatus::State;
using Change = WarningSchedule::Change;

// Fixture for a model with a trigger armed. The tests move two things by hand: tick(), one step of
// which is 100 ms from a clock that begins at 10:00:00, and the fakes for idle time, processes and
// the quiet sources. What the model then says is read through its status, its title and the
// warning changes collected in warnings_.
class TriggerModelTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        withInstalledActions();
    }

    // Use this in place of open() when a test reads warnings_. It has to run before Start(), or a
    // warning that opens at once would go unrecorded.
    void openWatchingTheWarning()
    {
        open();
        // The signal can be connected only once open() has made the model. The moment it carries
        // is dropped, since these tests look at the kind of change alone.
        QObject::connect(&timer(), &TimerModel::warningChanged,
                         [this](const WarningSchedule::Decision& d, const QString&) { warnings_.push_back(d.change); });
    }

    QString statusLine() { return StatusLineOf(timer().Status()); }
    QString title() { return TitleOf(timer().Status(), clock_.localTime()); }

    // Changes in the order they came, so back() is the latest. On an empty vector back() is
    // undefined: a test must have seen a warning open before it asks.
    std::vector<Change> warnings_;
};

TEST_F(TriggerModelTest, DuringTheIdleWarningNothingSaysItWaits)
{
    withSettings("[Global]\nTrigger=AfterIdle\nAfterIdleMinutes=1\nCurrentAction=0\nWarnSeconds=20\n");
    openWatchingTheWarning();
    ASSERT_TRUE(timer().Start());
    EXPECT_EQ(timer().Status().state, State::Waiting);
    tick(400);
    // The fake reports idleness when told to, whatever the ticks say. The report comes 40 s in,
    // which is the minute less the 20 s of warning, so the action is due at 10:00:40 + 20 s =
    // 10:01:00.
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
    // Calls counted right after the answer, and again 599 s later with no change expected.
    std::size_t firedAtOnce;
    // The total at the end, not an addition: CarryOutNow has 1 in both fields because its single
    // call is still the only one.
    std::size_t firedAfterTenMinutes;
    bool running;
};

class AnswerAfterInput : public TriggerModelTest, public ::testing::WithParamInterface<AnswerCase> {};

// The timeline in seconds from the start: idle at 40, input at 45, the click at 48. A postponement
// made by that click is therefore due at 648, and the checks sit on either side of it.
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
    EXPECT_EQ(title(), "Vesper - 关机（无操作 1 分钟后）");
    tick(30);  // the click comes 3 s later

    GetParam().answer(timer());
    EXPECT_EQ(power_.calls.size(), GetParam().firedAtOnce);
    // 599 s after the click, at 647 s, one second short of the postponed moment.
    tick(5990);
    EXPECT_EQ(power_.calls.size(), GetParam().firedAtOnce) << "nothing before ten minutes";
    // A new idle report just before the moment. After Cancel or CarryOutNow it must not bring the
    // trigger back to life, and after Postpone it must not add a second action to the postponed
    // one.
    idle_.idle();
    tick(20);
    EXPECT_EQ(power_.calls.size(), GetParam().firedAfterTenMinutes);
    EXPECT_EQ(timer().IsRunning(), GetParam().running);
    EXPECT_TRUE(missed_.isEmpty());
}

// The last lambda turns each name into part of the test's name, so names must be unique and hold
// no spaces or punctuation.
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
    // AnswerMs is in milliseconds and a tick is 100 ms, so the division gives the ticks for which
    // the held warning waits for an answer. Ten more leave a second to spare.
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
    // The clock jumps to 10:01:31 without a tick, so the last look stays at 10:00:01. The end of
    // the program is delivered only after the wake, as news from the time asleep.
    clock_.advanceMs(90000);
    sleepMonitor_.wake();
    processes_.deliver(100);
    EXPECT_TRUE(power_.calls.empty());
    ASSERT_EQ(missed_.size(), 1);
    // The due moment is reckoned back from now: 10:01:31 less 90 s is 10:00:01. Going through
    // milliseconds lets the subtraction carry across the minute.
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
    // A second for the model to notice the new process of the same name.
    tick(10);
    EXPECT_FALSE(timer().IsWarningOpen());
    EXPECT_EQ(warnings_.back(), Change::Close);
    EXPECT_EQ(title(), "Vesper - 关机（ffmpeg 结束后）");
    // A minute takes the clock well past 10:00:30, when the closed warning's action would have
    // come.
    tick(600);
    EXPECT_TRUE(power_.calls.empty());

    processes_.end(101);
    EXPECT_TRUE(timer().IsWarningOpen());
    tick(300);
    EXPECT_EQ(power_.calls.size(), 1u);
}

// Each quiet-time trigger through the model: the title shows the level now,
// the warning, activity closing it, postponing ten minutes and a sleep
// through the moment reported as missed.
struct QuietCase {
    const char* name;
    // Each case sets a quiet time of one minute and a warning of 20 s. The tests' durations rest
    // on these two numbers.
    QByteArray settings;
    const char* waitingTitle;  // with the level after a quiet second
    // Despite its name this is called before each 100 ms tick, so a case that adds to a counter
    // adds a tenth of a second's worth. It takes the base fixture because the derived one is
    // declared further down.
    std::function<void(CoreTest&, bool busy)> second;
};

// The accessors are public for the lambdas in the cases, which are not members of the fixture.
class QuietThroughTheModel : public TriggerModelTest, public ::testing::WithParamInterface<QuietCase> {
public:
    testing_support::FakeProcessorUsage& processor() { return processor_; }
    testing_support::FakeNetworkTraffic& network() { return network_; }
    testing_support::FakeMediaPlayback& playback() { return playback_; }
    testing_support::FakePackageActivity& updates() { return updates_; }

protected:
    // Lets `seconds` pass, busy or quiet, in ticks of 100 ms.
    void pass(int seconds, bool busy = false)
    {
        for (int i = 0; i < seconds * 10; ++i) {
            // The source is set before the tick, so a reading made in that tick already sees it.
            GetParam().second(*this, busy);
            tick();
        }
    }
};

TEST_P(QuietThroughTheModel, WaitsShowingTheLevelWarnsAndFiresOnce)
{
    withSettings(GetParam().settings);
    openWatchingTheWarning();
    ASSERT_TRUE(timer().Start()) << timer().LastRefusal().toStdString();
    pass(2);
    EXPECT_EQ(timer().Status().state, State::Waiting);
    EXPECT_EQ(title(), QString::fromUtf8(GetParam().waitingTitle));
    EXPECT_TRUE(statusLine().startsWith("等待 / waiting: 关机（")) << statusLine().toStdString();

    // 39 s of quiet so far. The warning is due at 60 - 20 = 40 s, so it is still closed here and
    // open after the next two seconds.
    pass(37);
    EXPECT_FALSE(timer().IsWarningOpen());
    pass(2);
    ASSERT_TRUE(timer().IsWarningOpen());
    EXPECT_EQ(timer().Status().state, State::Running) << "during the warning it no longer says it waits";
    EXPECT_TRUE(statusLine().startsWith("即将执行 / due")) << statusLine().toStdString();

    pass(2, /*busy=*/true);
    EXPECT_FALSE(timer().IsWarningOpen()) << "activity closes the warning";
    EXPECT_EQ(warnings_.back(), Change::Close);
    EXPECT_EQ(timer().Status().state, State::Waiting);
    // The activity ended at about 43 s, so the new minute ends near 103 s. This stops at 98 s, and
    // the six seconds after it cross the end.
    pass(55);
    EXPECT_TRUE(power_.calls.empty()) << "the minute counts again from the end of the activity";
    pass(6);
    EXPECT_EQ(power_.calls.size(), 1u);
    EXPECT_FALSE(timer().IsRunning());
    pass(70);
    EXPECT_EQ(power_.calls.size(), 1u);
}

TEST_P(QuietThroughTheModel, PostponeIsTenMinutesAndASleepIsNoQuiet)
{
    withSettings(GetParam().settings);
    openWatchingTheWarning();
    ASSERT_TRUE(timer().Start());
    pass(41);
    ASSERT_TRUE(timer().IsWarningOpen());
    timer().Postpone();
    EXPECT_TRUE(timer().Status().postponed);
    // Postponed at 41 s, the action is due at 641 s. This reaches 639 s and the next three seconds
    // pass it.
    pass(598, /*busy=*/true);
    EXPECT_TRUE(power_.calls.empty());
    pass(3, /*busy=*/true);
    EXPECT_EQ(power_.calls.size(), 1u) << "ten minutes, busy or not";

    // Asleep past the end of the quiet minute: waking does not fire at
    // once without a warning; the minute starts again after the sleep.
    ASSERT_TRUE(timer().Start());
    pass(20);
    // No wake is announced here, so the jump between two ticks is the sole sign of the sleep.
    // Counted as quiet, 20 + 45 = 65 s would already be over the minute.
    clock_.advanceMs(45000);
    tick();
    EXPECT_EQ(power_.calls.size(), 1u);
    EXPECT_TRUE(missed_.isEmpty());
    EXPECT_TRUE(timer().IsRunning());
    EXPECT_EQ(timer().Status().state, State::Waiting);
    // Counted from the wake, 39 s is just short of the warning at 40 s. It opens within the next
    // two seconds, and 20 s later the minute is over.
    pass(39);
    EXPECT_FALSE(timer().IsWarningOpen());
    pass(2);
    EXPECT_TRUE(timer().IsWarningOpen()) << "the warning comes first";
    pass(20);
    EXPECT_EQ(power_.calls.size(), 2u);
}

// Ten calls make a second. For the network, 205 bytes a call are 2050 a second, shown as 2 KB/s,
// while 10240 make 100 KB/s against a limit of 20. For the processor, 3 a call shows as 3% and 60
// is over the limit of 10. Playback and updates are plain states. The static_cast holds because
// these cases run in QuietThroughTheModel alone.
INSTANTIATE_TEST_SUITE_P(
    EachQuiet, QuietThroughTheModel,
    ::testing::Values(
        QuietCase{"Cpu", "[Global]\nTrigger=AfterCpuIdle\nCpuIdleMinutes=1\nCpuIdlePercent=10\nCurrentAction=0\nWarnSeconds=20\n",
                  "Vesper - 关机（CPU 占用不超过单核的 10% 持续 1 分钟后，当前 3%）",
                  [](CoreTest& t, bool busy) { static_cast<QuietThroughTheModel&>(t).processor().spend(200, busy ? 60 : 3); }},
        QuietCase{"Network", "[Global]\nTrigger=AfterNetworkIdle\nNetworkIdleMinutes=1\nNetworkIdleKBps=20\nCurrentAction=0\nWarnSeconds=20\n",
                  "Vesper - 关机（网络不超过 20 KB/s 持续 1 分钟后，当前 2 KB/s）",
                  [](CoreTest& t, bool busy) { static_cast<QuietThroughTheModel&>(t).network().counter += busy ? 10240 : 205; }},
        QuietCase{"Playback", "[Global]\nTrigger=AfterPlayback\nPlaybackIdleMinutes=1\nCurrentAction=0\nWarnSeconds=20\n",
                  "Vesper - 关机（播放结束 1 分钟后，当前没有播放）",
                  [](CoreTest& t, bool busy) { static_cast<QuietThroughTheModel&>(t).playback().playing = busy; }},
        QuietCase{"Updates", "[Global]\nTrigger=AfterUpdates\nUpdatesIdleMinutes=1\nCurrentAction=0\nWarnSeconds=20\n",
                  "Vesper - 关机（软件更新结束 1 分钟后，当前没有安装）",
                  [](CoreTest& t, bool busy) { static_cast<QuietThroughTheModel&>(t).updates().state = busy; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerModelTest, AQuietTriggerThatCannotBeReadHereIsRefusedWithItsReason)
{
    playback_.reason = "没有会话总线";
    withSettings("[Global]\nTrigger=AfterPlayback\nCurrentAction=0\n");
    open();
    QString why;
    EXPECT_FALSE(timer().Start(&why));
    EXPECT_EQ(why, "没有会话总线");
    EXPECT_FALSE(timer().IsRunning());

    // The second refusal comes from another source and replaces the text in why. The fake's asked
    // shows that the interface was looked up under the name chosen.
    choices().SetNetworkIdleInterface("wlan9");
    choices().SetTrigger(TimerChoices::Trigger::AfterNetworkIdle);
    EXPECT_FALSE(timer().Start(&why));
    EXPECT_EQ(why, NoNetworkSourceText("wlan9"));
    EXPECT_EQ(network_.asked, "wlan9");
}

TEST_F(TriggerModelTest, BadQuietSettingsAreToldAndGiveWayToDefaults)
{
    withSettings("[Global]\nTrigger=AfterCpuIdle\nCpuIdlePercent=6401\nCpuIdleMinutes=abc\nNetworkIdleKBps=0\n"
                 "NetworkIdleMinutes=1441\nPlaybackIdleMinutes=-3\nNetworkIdleInterface= eth0 \n");
    open();
    const QStringList problems = choices().Problems();
    for (const char* key : {"CpuIdlePercent=6401", "CpuIdleMinutes=abc", "NetworkIdleKBps=0", "NetworkIdleMinutes=1441",
                            "PlaybackIdleMinutes=-3"})
        EXPECT_TRUE(problems.join("|").contains(QString::fromUtf8(key))) << key << problems.join("|").toStdString();
    EXPECT_EQ(choices().CpuIdlePercent(), TimerChoices::DefaultCpuIdlePercent);
    EXPECT_EQ(choices().CpuIdleMinutes(), TimerChoices::DefaultQuietMinutes);
    EXPECT_EQ(choices().NetworkIdleKBps(), TimerChoices::DefaultNetworkIdleKBps);
    EXPECT_EQ(choices().NetworkIdleMinutes(), TimerChoices::DefaultQuietMinutes);
    EXPECT_EQ(choices().PlaybackIdleMinutes(), TimerChoices::DefaultQuietMinutes);
    // The spaces around the name in the file are gone.
    EXPECT_EQ(choices().NetworkIdleInterface(), "eth0");
    // Bad numbers cost the user the numbers, not the choice of trigger.
    EXPECT_EQ(choices().TriggerChosen(), TimerChoices::Trigger::AfterCpuIdle);
    // The defaults apply in memory; the file keeps what was written until a setting is stored.
    EXPECT_EQ(setting("Global", "CpuIdlePercent"), "6401") << "the file is not changed behind the user's back";
}

TEST_F(TriggerModelTest, AQuietTriggerIsNeverArmedAgainAtLogin)
{
    // Armed=1 is what lets a clock timer come back at login, so it is the trigger that makes Arm()
    // refuse here.
    withSettings("[Global]\nTrigger=AfterCpuIdle\nCurrentAction=0\nArmed=1\n");
    open();
    EXPECT_FALSE(core_->Login().Arm(timer()));
    EXPECT_FALSE(timer().IsRunning());
    EXPECT_EQ(processor_.reads, 0) << "nothing is read while not armed";
}

}  // namespace

namespace {

// What is special to the updates: a reading that cannot be had is no quiet,
// and the command line's minutes are stored.
TEST_F(TriggerModelTest, TheUpdatesTriggerCountsNoQuietWhileTheLockCannotBeToldAndStoresItsMinutes)
{
    withSettings("[Global]\nCurrentAction=0\nWarnSeconds=0\n");
    open();
    ASSERT_EQ(request({"--after-updates", "1", "--start"}).status, ExitOk);
    EXPECT_EQ(setting("Global", "Trigger"), "AfterUpdates");
    EXPECT_EQ(setting("Global", "UpdatesIdleMinutes"), "1");
    updates_.state = true;
    tick(300);
    EXPECT_EQ(StatusLineOf(timer().Status()), "等待 / waiting: 关机（软件更新结束 1 分钟后，当前正在安装）");
    updates_.state = false;
    // 40 s of quiet, then 3 s unknown, then 40 s more. Were the unknown time merely left out, 80 s
    // would have fired; starting again leaves 40.
    tick(400);
    updates_.state = std::nullopt;  // cannot be told for a moment
    tick(30);
    updates_.state = false;
    tick(400);
    EXPECT_TRUE(power_.calls.empty()) << "the gap started the minute again";
    // 40 + 25 = 65 s of unbroken quiet, past the minute.
    tick(250);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"});
    // Zero minutes is refused, and so is a trigger asked for together with a countdown, since one
    // timer cannot follow both.
    EXPECT_EQ(request({"--after-updates", "0"}).status, ExitBadRequest);
    EXPECT_EQ(request({"--after-updates", "5", "--countdown", "10"}).status, ExitBadRequest);
}

}  // namespace
