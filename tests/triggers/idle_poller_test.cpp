#include "platform/IdlePoller.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using platform::IdlePoller;

namespace {

// A source that answers with whatever the test last set, at once.
class IdlePollerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        poller.start(
            60000, [this](std::int64_t idleMs) { events.push_back(idleMs); }, [this] { events.push_back(-1); });
    }

    void look(std::optional<std::int64_t> idleMs)
    {
        idle = idleMs;
        poller.pollNow();
    }

    std::optional<std::int64_t> idle = 0;
    int asked = 0;
    std::vector<std::int64_t> events;  // idle times reported, -1 for input
    IdlePoller poller{[this](IdlePoller::Answer answer) {
        ++asked;
        answer(idle);
    }};
};

TEST_F(IdlePollerTest, AsksNoSoonerThanTheThresholdCouldBeReached)
{
    EXPECT_EQ(asked, 1);  // start looks at once
    EXPECT_EQ(poller.nextPollMs(), 60000);
    look(45000);
    EXPECT_EQ(poller.nextPollMs(), 15000);
    look(59800);
    EXPECT_EQ(poller.nextPollMs(), IdlePoller::MinIntervalMs);  // never more often than once a second
    EXPECT_TRUE(events.empty());
}

TEST_F(IdlePollerTest, ReportsTheStretchOnceAndThenTheInputThatEndsIt)
{
    look(61000);
    look(62000);
    look(63000);
    EXPECT_EQ(events, std::vector<std::int64_t>{61000});
    EXPECT_EQ(poller.nextPollMs(), IdlePoller::MinIntervalMs);

    look(400);  // the time without input went back: someone touched something
    EXPECT_EQ(events, (std::vector<std::int64_t>{61000, -1}));
    EXPECT_EQ(poller.nextPollMs(), 60000 - 400);
    look(70000);
    EXPECT_EQ(events, (std::vector<std::int64_t>{61000, -1, 70000}));
}

TEST_F(IdlePollerTest, ASourceThatCannotTellIsAskedAgainLater)
{
    look(std::nullopt);
    EXPECT_EQ(poller.nextPollMs(), IdlePoller::RetryMs);
    EXPECT_TRUE(events.empty());
}

TEST_F(IdlePollerTest, StoppedItAsksNothingAndReportsNothing)
{
    poller.stop();
    look(90000);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(poller.nextPollMs(), 0);
    EXPECT_TRUE(events.empty());
}

// A handler may stop the poller it was called from.
TEST_F(IdlePollerTest, AHandlerMayStopThePoller)
{
    poller.start(
        1000, [this](std::int64_t) { poller.stop(); }, [] {});
    look(5000);
    EXPECT_FALSE(poller.running());
    EXPECT_EQ(poller.nextPollMs(), 0);
}

}  // namespace
