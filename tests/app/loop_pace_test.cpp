// The loop's pace as the display feels it, on the fake clock: the window
// is left out, since the pace and the plan decide what the digits do.
#include "app/LoopPace.h"
#include "app/NotificationIcon.h"
#include "firing/FiringPlan.h"
#include "support/CoreFixture.h"
#include "support/FakeClock.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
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
    // Out of sight, the loop sleeps until the next whole second of the count.
    EXPECT_EQ(timer().LoopInterval(), 1000);
    window.show();
    settle();
    EXPECT_EQ(timer().LoopInterval(), shownPace);
    window.showMinimized();
    settle();
    EXPECT_EQ(timer().LoopInterval(), 1000);
    // After each tick out of sight, the sleep until what comes next.
    clock_.advanceMs(4980);
    timer().Tick();
    EXPECT_EQ(timer().LoopInterval(), 20);
    pace->Apply();
    window.showNormal();
    settle();
    EXPECT_EQ(timer().LoopInterval(), shownPace);
}

}  // namespace
