// The counters the quiet-time triggers read on Windows answer, and move the
// way the triggers expect: never backwards, busy never above the total.
#include "platform/MediaPlayback.h"
#include "platform/NetworkTraffic.h"
#include "platform/ProcessorUsage.h"

#include <gtest/gtest.h>

TEST(WindowsActivitySources, ProcessorTimesGrowAndBusyStaysWithinTheTotal)
{
    const auto first = platform::systemProcessorUsage().read();
    ASSERT_TRUE(first.has_value());
    // Being volatile keeps the compiler from dropping the loop, so the processor has real work
    // between the two readings.
    volatile std::uint64_t work = 0;
    for (int i = 0; i < 20000000; ++i)
        work = work + static_cast<std::uint64_t>(i);
    const auto second = platform::systemProcessorUsage().read();
    ASSERT_TRUE(second.has_value());
    EXPECT_LE(first->busy, first->total);
    // Equal readings pass too, since the counters may move in coarse steps.
    EXPECT_GE(second->total, first->total);
    EXPECT_GE(second->busy, first->busy);
}

TEST(WindowsActivitySources, TrafficOfAnInterfaceNobodyHasIsUnknownAndOfAllIsANumber)
{
    // No value is not the same as zero bytes, which would look like a quiet interface.
    EXPECT_FALSE(platform::systemNetworkTraffic().bytes("no such interface, surely").has_value());
    EXPECT_TRUE(platform::systemNetworkTraffic().bytes("").has_value());
}

TEST(WindowsActivitySources, PlaybackSaysPlainlyWhenItCannotBeTold)
{
    platform::MediaPlayback& playback = platform::systemMediaPlayback();
    // An empty reason means playback can be read here, leaving nothing to check. Otherwise the
    // answer must be no value, not a plain "nothing plays".
    if (playback.unavailable().empty())
        GTEST_SKIP() << "this build reads the media session";
    EXPECT_FALSE(playback.anyPlaying().has_value());
}
