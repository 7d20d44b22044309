// The Linux side of the clock-change seam. A test cannot set the system's
// clock (it would move every other program's), so what is checked is what
// can go wrong without that: the kernel refusing the watch, which would
// leave the hidden loop looking once a second, and a timer set for a moment
// already past, which would tell of a change on every turn of the loop.
#include "platform/linux/TimerfdClockChanges.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST(TimerfdClockChanges, TheKernelTakesTheWatchAndSaysNothingWhileTheClockIsLeftAlone)
{
    platform::TimerfdClockChanges changes;
    int told = 0;
    ASSERT_TRUE(changes.watch([&told] { ++told; }));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(told, 0);
    // A second watch replaces the handler on the same timer.
    int second = 0;
    EXPECT_TRUE(changes.watch([&second] { ++second; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(told + second, 0);
}
