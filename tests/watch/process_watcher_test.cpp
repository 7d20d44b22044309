/*
 * Checks that the end of a real process is noticed, in both modes of the watcher, and that an
 * ExitTrigger built on it fires after the last copy. A watch lives as long as the object returned
 * in the outcome; its callback comes through the Qt event loop, so the tests wait on that loop
 * after killing a child. Where no watch can be given, the outcome holds a refusal instead.
 */
#include "platform/linux/PidfdProcessWatcher.h"

#include "firing/ExitTrigger.h"
#include "platform/linux/ProcProcessList.h"
#include "support/FakeClock.h"
#include "watch/ChildProgram.h"

#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using platform::PidfdProcessWatcher;
using platform::WatchRefusal;
using testing_support::ChildProgram;

namespace {

// Turns the parameter into the last part of the test's name, so a failure shows the mode.
// GoogleTest wants these names unique and made of letters, digits and underscores.
struct ModeName {
    std::string operator()(const ::testing::TestParamInfo<PidfdProcessWatcher::Mode>& info) const
    {
        return info.param == PidfdProcessWatcher::Mode::Pidfd ? "Pidfd" : "Polling";
    }
};

class ProcessWatcherTest : public ::testing::TestWithParam<PidfdProcessWatcher::Mode> {
protected:
    ChildProgram child;
    // GoogleTest sets the parameter before it builds the fixture, so GetParam() can be used in a
    // member initializer.
    PidfdProcessWatcher watcher{GetParam()};
};

TEST_P(ProcessWatcherTest, TellsOnceWhenARealProcessEnds)
{
    const qint64 pid = child.start();
    ASSERT_GT(pid, 0);
    int ended = 0;
    platform::WatchOutcome outcome = watcher.watch(pid, [&] { ++ended; });
    ASSERT_TRUE(outcome.watch) << static_cast<int>(outcome.refusal) << outcome.reason;
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);

    child.kill(pid);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended > 0; }, 5000));
    // Another turn of the event loop gives a second callback the chance to arrive, so the check
    // below means exactly once and not just at least once.
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 1);
}

TEST_P(ProcessWatcherTest, RefusesWhatCannotBeWatched)
{
    const qint64 gone = child.start();
    ASSERT_GT(gone, 0);
    child.kill(gone);
    const qint64 running = child.start();
    ASSERT_GT(running, 0);

    EXPECT_EQ(watcher.watch(gone, [] {}).refusal, WatchRefusal::NoSuchProcess);
    // For calls such as kill(), 0 and negative numbers mean process groups, so they must be turned
    // away before they get that far.
    EXPECT_EQ(watcher.watch(0, [] {}).refusal, WatchRefusal::NoSuchProcess);
    EXPECT_EQ(watcher.watch(-5, [] {}).refusal, WatchRefusal::NoSuchProcess);
    // The low 32 bits are those of the running child: with pid 1234 the sum is 4294968530, which
    // cut to 32 bits is 1234 again. The refusal shows that the number is not silently shortened.
    EXPECT_EQ(watcher.watch(0x100000000LL + running, [] {}).refusal, WatchRefusal::NoSuchProcess);
    EXPECT_EQ(watcher.watch(::getpid(), [] {}).refusal, WatchRefusal::OwnProcess);

    // The same running process, seen by someone else.
    PidfdProcessWatcher stranger(GetParam(), ::getuid() + 1);
    const platform::WatchOutcome refused = stranger.watch(running, [] {});
    EXPECT_EQ(refused.refusal, WatchRefusal::OtherUser);
    EXPECT_FALSE(refused.watch);
}

TEST_P(ProcessWatcherTest, ADestroyedWatchStaysSilent)
{
    const qint64 pid = child.start();
    ASSERT_GT(pid, 0);
    int ended = 0;
    platform::WatchOutcome outcome = watcher.watch(pid, [&] { ++ended; });
    ASSERT_TRUE(outcome.watch);
    // A second watch on the same process tells when the first would have.
    int second = 0;
    platform::WatchOutcome other = watcher.watch(pid, [&] { ++second; });
    ASSERT_TRUE(other.watch);
    // Dropping the handle ends this watch alone, while the process still runs and the other watch
    // stays in place.
    outcome.watch.reset();

    child.kill(pid);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second > 0; }, 5000));
    EXPECT_EQ(ended, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ProcessWatcherTest,
                         ::testing::Values(PidfdProcessWatcher::Mode::Pidfd, PidfdProcessWatcher::Mode::Polling),
                         ModeName());

// The whole way through: a real program chosen by name, the last copy's end
// firing the action.
TEST(ExitTriggerOnLinux, FiresAfterTheLastRealCopyEnds)
{
    ChildProgram child;
    const qint64 first = child.start();
    const qint64 second = child.start();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);

    PidfdProcessWatcher watcher;
    platform::ProcProcessList processes;
    testing_support::FakeClock clock(2026, 3, 2, 9, 0, 0);
    ExitTrigger trigger(watcher, processes, clock);
    bool changed = false;
    trigger.SetOnChange([&] { changed = true; });
    ASSERT_EQ(trigger.Arm(child.name(), 0), QString());
    EXPECT_EQ(trigger.Waiting(), 2u);

    child.kill(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trigger.Waiting() == 1; }, 5000));
    // One copy is still running, so the tick must not fire yet.
    EXPECT_EQ(trigger.OnTick().step, TriggerDecision::Step::None);

    child.kill(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed; }, 5000));
    // The end of the last copy only changes the trigger's state; the decision to fire is handed
    // out by the next tick.
    EXPECT_EQ(trigger.OnTick().step, TriggerDecision::Step::Fire);
}

}  // namespace
