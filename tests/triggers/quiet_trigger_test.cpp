// The quiet-time triggers' one rule, with each of their gauges: quiet for
// the minutes (at most the threshold) fires once; activity starts the time
// again and closes the warning; the warning opens ahead; a gap in the
// readings (a sleep) counts as no quiet; the gauge is read once a second and only while
// armed.
#include "firing/QuietTrigger.h"
#include "firing/TriggerTexts.h"

#include "support/FakeClock.h"
#include "support/FakeTriggerServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testing_support::FakeClock;
using Step = TriggerDecision::Step;

namespace {

class QuietTriggerTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        const std::string kind = GetParam();
        if (kind == "Cpu") {
            threshold = 10;
            gauge = std::make_unique<CpuGauge>(&processor);
            spend = [this](bool busy) { processor.spend(200, busy ? 35 : 3); };
            reads = [this] { return processor.reads; };
            fail = [this](bool failing) { processor.answers = !failing; };
        } else if (kind == "Network") {
            threshold = 20;
            gauge = std::make_unique<NetworkGauge>(&network);
            // 100 ms of traffic at 50 KB/s or at 2 KB/s.
            spend = [this](bool busy) { network.counter += busy ? 5120 : 204; };
            reads = [this] { return network.reads; };
            fail = [this](bool failing) { network.answers = !failing; };
        } else {
            threshold = 0.5;
            gauge = std::make_unique<PlaybackGauge>(&playback);
            spend = [this](bool busy) { playback.playing = busy; };
            reads = [this] { return playback.following ? 1 : 0; };
            fail = [this](bool failing) { playback.answers = !failing; };
        }
        trigger = std::make_unique<QuietTrigger>(*gauge, clock, [](int, double, std::optional<double>) {
            return QString();
        });
    }

    // Lets `ms` pass in ticks of 100 ms, busy or quiet, and returns every
    // decision that was not None.
    std::vector<TriggerDecision> run(std::int64_t ms, bool busy = false)
    {
        std::vector<TriggerDecision> seen;
        for (std::int64_t done = 0; done < ms; done += 100) {
            // Activity goes in before the clock moves and the trigger ticks, so a reading taken on
            // this tick already includes it.
            spend(busy);
            clock.advanceMs(100);
            const TriggerDecision decision = trigger->OnTick();
            if (decision.step != Step::None)
                seen.push_back(decision);
        }
        return seen;
    }

    FakeClock clock{2026, 3, 2, 9, 0, 0};
    testing_support::FakeProcessorUsage processor;
    testing_support::FakeNetworkTraffic network;
    testing_support::FakeMediaPlayback playback;
    double threshold = 0;
    std::unique_ptr<ActivityGauge> gauge;
    std::unique_ptr<QuietTrigger> trigger;
    std::function<void(bool)> spend;
    std::function<int()> reads;
    // Makes the readings fail (an unplugged interface, a player list that
    // could not be had), or work again.
    std::function<void(bool)> fail;
};

TEST_P(QuietTriggerTest, QuietForTheMinutesWarnsThenFiresOnceAndNotBefore)
{
    ASSERT_TRUE(trigger->Arm(2, threshold, 30).isEmpty());
    // Two minutes less the 30 s lead puts the warning at 90 s; this stops one tick short, at 89.9
    // s, with 30,100 ms left.
    const std::vector<TriggerDecision> before = run(90000 - 100);
    EXPECT_TRUE(before.empty());
    ASSERT_TRUE(trigger->MsLeft().has_value());
    EXPECT_LE(*trigger->MsLeft(), 30100);

    const std::vector<TriggerDecision> rest = run(31000);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.front().step, Step::WarningOpen);
    EXPECT_EQ(rest.back().step, Step::Fire);
    EXPECT_FALSE(trigger->IsArmed());
    EXPECT_TRUE(run(180000).empty()) << "once only";
}

TEST_P(QuietTriggerTest, ActivityStartsTheTimeAgainAndClosesTheWarning)
{
    ASSERT_TRUE(trigger->Arm(1, threshold, 20).isEmpty());
    EXPECT_TRUE(run(30000).empty());
    EXPECT_TRUE(run(2000, /*busy=*/true).empty());
    EXPECT_FALSE(trigger->MsLeft().has_value());
    EXPECT_GT(*trigger->Level(), threshold);
    // By the end of this run 71 s have passed since arming, but only 39 s since the activity. The
    // warning needs 40 s of quiet, so silence shows that the time did start again.
    EXPECT_TRUE(run(39000).empty()) << "the minute counts from the end of the activity";

    std::vector<TriggerDecision> seen = run(2000);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.front().step, Step::WarningOpen);
    // A countdown step may still come before the reading that notices the activity, so only the
    // last decision has to be the close.
    seen = run(1000, /*busy=*/true);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().step, Step::WarningClose);
    EXPECT_FALSE(trigger->IsWarningOpen());
    for (const TriggerDecision& d : run(59000))
        EXPECT_NE(d.step, Step::Fire);
    seen = run(2000);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().step, Step::Fire);
}

TEST_P(QuietTriggerTest, AGapInTheReadingsIsNoQuietAndNeverFiresWithoutTheWarning)
{
    // Quiet for 20 s of the minute, then asleep for 50 s: the old quiet
    // time would have run out during the sleep, and the first look after
    // it fired at once, with no warning, into a download that goes on.
    ASSERT_TRUE(trigger->Arm(1, threshold, 30).isEmpty());
    EXPECT_TRUE(run(20000).empty());
    clock.advanceMs(50000);
    EXPECT_EQ(trigger->OnTick().step, Step::None);
    EXPECT_TRUE(trigger->IsArmed());
    EXPECT_EQ(trigger->MsLeft(), std::nullopt) << "nothing counts as quiet across the gap";
    std::vector<TriggerDecision> seen = run(59000);
    ASSERT_EQ(seen.size() > 0, true);
    EXPECT_EQ(seen.front().step, Step::WarningOpen);
    for (const TriggerDecision& d : seen)
        EXPECT_NE(d.step, Step::Fire);
    seen = run(2000);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().step, Step::Fire);

    // A warning open when the gap came is closed by it.
    ASSERT_TRUE(trigger->Arm(1, threshold, 30).isEmpty());
    seen = run(40000);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().step, Step::WarningOpen);
    clock.advanceMs(30000);
    EXPECT_EQ(trigger->OnTick().step, Step::WarningClose);
    EXPECT_FALSE(trigger->IsWarningOpen());
}

// A reading that cannot be taken says nothing of quiet: the time starts
// again once readings come back, and an open warning closes.
TEST_P(QuietTriggerTest, AReadingThatCannotBeTakenStartsTheQuietTimeAgain)
{
    ASSERT_TRUE(trigger->Arm(1, threshold, 20).isEmpty());
    EXPECT_TRUE(run(39000).empty());
    std::vector<TriggerDecision> seen = run(2000);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().step, Step::WarningOpen);
    fail(true);
    seen = run(3000);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().step, Step::WarningClose);
    EXPECT_FALSE(trigger->MsLeft().has_value());
    EXPECT_FALSE(trigger->Level().has_value());
    fail(false);
    for (const TriggerDecision& d : run(58000))
        EXPECT_NE(d.step, Step::Fire) << "the minute counts from the readings' return";
    seen = run(4000);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().step, Step::Fire);
}

// WarnSeconds=0 turns the warning off: the action comes without one.
TEST_P(QuietTriggerTest, NoLeadMeansNoWarning)
{
    ASSERT_TRUE(trigger->Arm(1, threshold, 0).isEmpty());
    const std::vector<TriggerDecision> seen = run(62000);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front().step, Step::Fire);
}

// However long a lead the user set, the warning opens at most half the
// quiet time ahead: a long lead on a short wait would warn at the first
// quiet second.
TEST_P(QuietTriggerTest, TheWarningOpensAtMostHalfTheQuietTimeAhead)
{
    ASSERT_TRUE(trigger->Arm(1, threshold, 3600).isEmpty());
    EXPECT_TRUE(run(29000).empty());
    const std::vector<TriggerDecision> seen = run(2000);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().step, Step::WarningOpen);
    EXPECT_LE(seen.front().secondsLeft, 30);
}

TEST_P(QuietTriggerTest, ReadsOnceASecondAndOnlyWhileArmed)
{
    run(5000);
    const int idle = reads();
    EXPECT_EQ(idle, 0);
    ASSERT_TRUE(trigger->Arm(5, threshold, 0).isEmpty());
    // Taken after Arm, so that a reading made while arming would not count towards the ten.
    const int armed = reads();
    run(10000);
    if (std::string(GetParam()) != "Playback")
        EXPECT_EQ(reads() - armed, 10);
    trigger->Disarm();
    const int disarmed = reads();
    run(10000);
    EXPECT_EQ(reads(), std::string(GetParam()) == "Playback" ? 0 : disarmed);
}

TEST_P(QuietTriggerTest, RefusesMinutesOutsideOneToADay)
{
    for (int minutes : {0, -1, 1441})
        EXPECT_EQ(trigger->Arm(minutes, threshold, 0), QuietMinutesRangeText(1, 1440)) << minutes;
    EXPECT_FALSE(trigger->IsArmed());
}

// The parameter picks the branch in SetUp and also ends the test's name, so it must be unique and
// made of letters, digits or underscores. A new value without a branch of its own would run as
// Playback.
INSTANTIATE_TEST_SUITE_P(EachGauge, QuietTriggerTest, ::testing::Values("Cpu", "Network", "Playback"),
                         [](const auto& info) { return std::string(info.param); });

TEST(ActivityGauges, ReadTheLevelBetweenTwoReadingsAndNothingTheyCannotTell)
{
    testing_support::FakeProcessorUsage processor;
    CpuGauge cpu(&processor);
    cpu.Begin();
    EXPECT_FALSE(cpu.Read(0).has_value()) << "the first reading only sets the base";
    processor.spend(1000, 25);
    EXPECT_DOUBLE_EQ(*cpu.Read(1000), 25.0);
    processor.answers = false;
    EXPECT_FALSE(cpu.Read(2000).has_value());
    EXPECT_FALSE(cpu.Unavailable().isEmpty());
    processor.answers = true;
    EXPECT_FALSE(cpu.Read(3000).has_value()) << "after a failure, a new base";

    testing_support::FakeNetworkTraffic network;
    NetworkGauge net(&network);
    EXPECT_FALSE(net.Read(0).has_value());
    // 20,480 bytes in 2,000 ms make 10 KB/s, with 1024 bytes to the KB.
    network.counter += 10 * 1024 * 2;
    EXPECT_DOUBLE_EQ(*net.Read(2000), 10.0);
    network.counter = 0;  // the interface came back: its counters start again
    EXPECT_FALSE(net.Read(3000).has_value());
    net.SetInterface(QStringLiteral("wlan9"));
    EXPECT_EQ(net.Unavailable(), NoNetworkSourceText(QStringLiteral("wlan9")));
    net.SetInterface(QStringLiteral("eth0"));
    EXPECT_TRUE(net.Unavailable().isEmpty());

    testing_support::FakeMediaPlayback media;
    PlaybackGauge playback(&media);
    media.reason = "no session bus";
    EXPECT_EQ(playback.Unavailable(), QStringLiteral("no session bus"));
    playback.Begin();
    EXPECT_TRUE(media.following);
    media.playing = true;
    EXPECT_EQ(*playback.Read(0), 1.0);
    playback.End();
    EXPECT_FALSE(media.following);
}

// Nothing at all between two readings is the quietest reading there is,
// not one that cannot be told: an idle processor or a silent network
// would otherwise never count as quiet. No time at all between them tells
// nothing.
TEST(ActivityGauges, NoWorkOrTrafficReadsZeroAndNoTimeReadsNothing)
{
    testing_support::FakeProcessorUsage processor;
    CpuGauge cpu(&processor);
    cpu.Begin();
    cpu.Read(0);
    processor.spend(1000, 0);
    EXPECT_EQ(cpu.Read(1000), std::optional<double>(0.0));
    EXPECT_FALSE(cpu.Read(1000).has_value()) << "the counters did not move";
    processor.times.cores = 0;  // a count the system could not give
    processor.spend(1000, 50);
    EXPECT_EQ(cpu.Read(2000), std::optional<double>(50.0)) << "taken as one core";

    testing_support::FakeNetworkTraffic network;
    NetworkGauge net(&network);
    net.Begin();
    net.Read(0);
    EXPECT_EQ(net.Read(1000), std::optional<double>(0.0));
    network.counter += 1024;
    EXPECT_FALSE(net.Read(1000).has_value()) << "at the same moment";
}

TEST(CpuGaugeTest, OneJobKeepingOneCoreBusyIsBusyOnAnyNumberOfCores)
{
    // A single-threaded render on 15 cores is 6.7 % of all of them: below
    // the default threshold, it would have been taken for quiet.
    struct Case {
        unsigned cores;
        double busyCores;  // how many cores' worth of work
        double expected;   // percent of one core
    };
    for (const Case c : {Case{1, 1.0, 100}, Case{15, 1.0, 100}, Case{64, 0.05, 5}, Case{4, 2.0, 200}}) {
        testing_support::FakeProcessorUsage processor;
        processor.times.cores = c.cores;
        CpuGauge gauge(&processor);
        gauge.Begin();
        gauge.Read(0);
        processor.spend(1000ull * c.cores, 100.0 * c.busyCores / c.cores);
        const std::optional<double> level = gauge.Read(1000);
        ASSERT_TRUE(level.has_value());
        EXPECT_NEAR(*level, c.expected, 0.5) << c.cores << " cores";
    }
}

TEST(TriggerTexts, SayWhatTheQuietTriggersAwaitWithTheLevelNow)
{
    EXPECT_EQ(CpuAwaitedText(5, 10, 23.4), QStringLiteral("（CPU 占用不超过单核的 10% 持续 5 分钟后，当前 23%）"));
    EXPECT_EQ(NetworkAwaitedText(5, 20, QString(), 3.2), QStringLiteral("（网络不超过 20 KB/s 持续 5 分钟后，当前 3 KB/s）"));
    EXPECT_EQ(NetworkAwaitedText(5, 20, QStringLiteral("eth0"), std::nullopt),
              QStringLiteral("（eth0 不超过 20 KB/s 持续 5 分钟后，当前 —）"));
    EXPECT_EQ(PlaybackAwaitedText(5, 1.0), QStringLiteral("（播放结束 5 分钟后，当前正在播放）"));
    EXPECT_EQ(PlaybackAwaitedText(5, 0.0), QStringLiteral("（播放结束 5 分钟后，当前没有播放）"));
}

}  // namespace
