// The loop's pace as the display feels it, on the fake clock: the window
// is left out, since the pace and the plan decide what the digits do.
#include "app/LoopPace.h"
#include "app/NotificationIcon.h"
#include "VesperDlgFixture.h"
#include "controls/StaticCounter.h"
#include "firing/FiringPlan.h"
#include "support/CoreFixture.h"
#include "support/FakeClock.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using testing_support::FakeClock;

namespace {

TEST(LoopPace, WhileTheWindowIsShownEveryTickBringsTheNextTenth)
{
    // A slower loop still fires on time, so only the digits give it away:
    // the tenths would stand still and the seconds jump.
    struct Case {
        const char* mode;
        bool countdown;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"countdown of 5 s", true,
         {"00:00:04.899", "00:00:04.799", "00:00:04.699", "00:00:04.599", "00:00:04.499", "00:00:04.399",
          "00:00:04.299", "00:00:04.199", "00:00:04.099", "00:00:03.999", "00:00:03.899"}},
        {"clock mode", false,
         {"22:59:58.100", "22:59:58.200", "22:59:58.300", "22:59:58.400", "22:59:58.500", "22:59:58.600",
          "22:59:58.700", "22:59:58.800", "22:59:58.900", "22:59:59.000", "22:59:59.100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        FakeClock clock(2026, 12, 15, 22, 59, 58, 0);
        FiringPlan plan(clock, [](const platform::SystemTime&) { return true; });
        plan.SetTimeOfDay(23, 0, 0);
        plan.Start(c.countdown, 0, 0, 5);
        std::vector<std::string> shown;
        for (std::size_t tick = 0; tick < c.shown.size(); ++tick) {
            clock.advanceMs(LoopPace::IntervalMs(true, plan.MsUntilNextChange()));
            const FiringPlan::Tick t = plan.OnTick();
            shown.push_back(t.step == FiringPlan::Step::Show ? t.text : "(nothing shown)");
        }
        EXPECT_EQ(shown, c.shown);
    }
}

class LoopPaceWindow : public CoreTest {};

TEST_F(LoopPaceWindow, TheLoopTimerFollowsTheWindowOutOfSightAndBack)
{
    // Each change of the window has to reach the timer: one brought back
    // from the notification area at the hidden pace would tick once a
    // second, one hidden at the shown pace would never sleep.
    withInstalledActions();
    withSettings("[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=0\nCountdownTimeS=5\nWarnSeconds=0\n"
                 "CurrentAction=0\n");
    open();
    QWidget window;
    auto* display = new QWidget(&window);
    NotificationIcon icon([] { return false; }, nullptr);
    auto* pace = new LoopPace(window, *display, timer(), icon);
    ASSERT_TRUE(timer().Start());
    const int shownPace = TimerModel::LoopIntervalMs;

    const auto settle = [] { QCoreApplication::processEvents(); };
    window.show();
    settle();
    EXPECT_EQ(timer().LoopInterval(), shownPace);
    window.hide();
    settle();
    // Out of sight, the loop sleeps until the countdown runs out.
    EXPECT_EQ(timer().LoopInterval(), 5000);
    window.show();
    settle();
    EXPECT_EQ(timer().LoopInterval(), shownPace);
    window.showMinimized();
    settle();
    EXPECT_EQ(timer().LoopInterval(), 5000);
    // After each tick out of sight, the sleep until what comes next.
    clock_.advanceMs(4980);
    timer().Tick();
    EXPECT_EQ(timer().LoopInterval(), 20);
    pace->Apply();
    window.showNormal();
    settle();
    EXPECT_EQ(timer().LoopInterval(), shownPace);
}

// The model out of sight, run as its own timer would run it: each wake-up
// comes when the last one said, and nothing else moves the fake clock.
class HiddenLoop : public CoreTest {
protected:
    struct Wake {
        std::int64_t atMs;  // since Start, on the fake clock
        int interval;       // what the loop chose next
    };

    void SetUp() override
    {
        CoreTest::SetUp();
        withInstalledActions();
    }

    // Starts with these settings, out of sight, and keeps the warning's
    // moments of opening and counting.
    void startHidden(const QByteArray& ini)
    {
        withSettings(ini);
        open();
        QObject::connect(&timer(), &TimerModel::warningChanged,
                         [this](const WarningSchedule::Decision& d, const QString&) { warnings_.push_back({nowMs(), d}); });
        timer().SetWatched(false);
        startBootMs_ = clock_.sinceBootMs();
        ASSERT_TRUE(timer().Start());
    }

    std::int64_t nowMs() const { return clock_.sinceBootMs() - startBootMs_; }

    // Sleeps as long as the loop asked, then looks, until it stops or
    // `untilMs` has passed.
    std::vector<Wake> run(std::int64_t untilMs)
    {
        std::vector<Wake> wakes;
        while (timer().IsRunning() && nowMs() < untilMs) {
            clock_.advanceMs(timer().LoopInterval());
            timer().Tick();
            wakes.push_back({nowMs(), timer().LoopInterval()});
        }
        return wakes;
    }

    std::vector<std::pair<std::int64_t, WarningSchedule::Decision>> warnings_;
    std::int64_t startBootMs_ = 0;
};

const QByteArray TenMinuteCountdown = "[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=10\nCountdownTimeS=0\n"
                                      "WarnSeconds=30\nCurrentAction=0\n";

TEST_F(HiddenLoop, ACountdownWakesForTheWarningItsSecondsAndTheActionAndHardlyElse)
{
    startHidden(TenMinuteCountdown);
    const std::vector<Wake> wakes = run(11 * 60 * 1000);

    ASSERT_EQ(power_.calls, std::vector<std::string>{"powerOff"});
    EXPECT_EQ(wakes.back().atMs, 600000) << "the action on time";
    // Before the warning: a minute at a time, the last sleep ending at it.
    std::vector<std::int64_t> before;
    for (const Wake& w : wakes)
        if (w.atMs <= 570000)
            before.push_back(w.atMs);
    EXPECT_EQ(before, (std::vector<std::int64_t>{60000, 120000, 180000, 240000, 300000, 360000, 420000, 480000,
                                                 540000, 570000}));
    // The warning opens at its moment and counts every second down to the action.
    std::vector<std::pair<std::int64_t, int>> counted;
    for (const auto& [at, d] : warnings_)
        if (d.change == WarningSchedule::Change::Open || d.change == WarningSchedule::Change::Count)
            counted.emplace_back(at, d.secondsLeft);
    ASSERT_FALSE(counted.empty());
    EXPECT_EQ(counted.front(), std::make_pair(std::int64_t{570000}, 30));
    EXPECT_EQ(counted.back(), std::make_pair(std::int64_t{599000}, 1));
    EXPECT_EQ(counted.size(), 30u);
    EXPECT_EQ(wakes.size(), 10u + 30u);
}

TEST_F(HiddenLoop, ClockModeSleepsTowardsItsMomentAndLooksAgainWhenTheClockIsSetOrTheComputerWakes)
{
    clock_.set(2025, 12, 15, 22, 50, 0);
    startHidden("[Global]\nAutoShutdownTimeH=23\nAutoShutdownTimeM=0\nAutoShutdownTimeS=0\nWarnSeconds=30\n"
                "CurrentAction=0\nTABSel=0\n[Daily]\nType=EveryDay\n");
    ASSERT_TRUE(clockChanges_.IsWatched());
    EXPECT_EQ(timer().LoopInterval(), TimerModel::LongestHiddenSleepMs);

    // Set forward into the warning: it opens at once, with the loop asleep.
    clock_.jumpMs(9 * 60 * 1000 + 45 * 1000);
    clockChanges_.jumped();
    ASSERT_FALSE(warnings_.empty());
    EXPECT_EQ(warnings_.back().second.change, WarningSchedule::Change::Open);
    EXPECT_EQ(warnings_.back().second.secondsLeft, 15);
    EXPECT_EQ(timer().LoopInterval(), 1000);

    // Set back an hour: the warning closes, and the loop sleeps long again.
    clock_.jumpMs(-3600 * 1000);
    clockChanges_.jumped();
    EXPECT_EQ(warnings_.back().second.change, WarningSchedule::Change::Close);
    EXPECT_EQ(timer().LoopInterval(), TimerModel::LongestHiddenSleepMs);

    // A resume two hours on: the moment was slept through, and that is told
    // at once, not a minute later.
    clock_.advanceMs(2 * 3600 * 1000);
    clockChanges_.jumped();
    EXPECT_EQ(missed_.size(), 1);
    EXPECT_TRUE(power_.calls.empty());
}

TEST_F(HiddenLoop, WhereTheSystemCannotTellOfClockChangesTheLoopStillLooksEverySecond)
{
    clockChanges_.tells = false;
    startHidden(TenMinuteCountdown);
    EXPECT_EQ(timer().LoopInterval(), TimerModel::HiddenLoopIntervalMs);
    const std::vector<Wake> wakes = run(60000);
    EXPECT_EQ(wakes.size(), 60u);
}

// Every paint the display gets, and every change of the window's title.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* display) : display_(display) {}
    QRegion painted;
    int titles = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == display_)
            painted += static_cast<QPaintEvent*>(event)->region();
        else if (event->type() == QEvent::WindowTitleChange)
            ++titles;
        return false;
    }

private:
    QWidget* display_;
};

class ShownRepaint : public VesperDlgTest {};

TEST_F(ShownRepaint, EachTickRepaintsTheDigitsThatChangedAndTheTitleStaysAsItIs)
{
    withInstalledActions();
    withSettings(TenMinuteCountdown);
    open();
    start()->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(display()->isVisible());
    PaintLog log(display());
    display()->installEventFilter(&log);
    dialog_->installEventFilter(&log);

    // Eleven ticks: tenths each time, a whole second once.
    for (int i = 0; i < 11; ++i) {
        const QString before = display()->ShownText();
        tick();
        QCoreApplication::processEvents();
        const QString after = display()->ShownText();
        ASSERT_EQ(before.size(), after.size());
        QRegion changed;
        for (int c = 0; c < after.size(); ++c)
            if (before.at(c) != after.at(c))
                changed += display()->CellRect(c);
        SCOPED_TRACE(after.toStdString());
        EXPECT_FALSE(changed.isEmpty());
        EXPECT_EQ(log.painted, changed);
        log.painted = QRegion();
    }
    EXPECT_EQ(log.titles, 0);
}

}  // namespace
