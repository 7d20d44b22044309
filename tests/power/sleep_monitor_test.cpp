#include "platform/linux/LogindSleepMonitor.h"

#include "power/DbusMockFixture.h"

#include <QDBusVariant>

#include <gtest/gtest.h>

using testing_support::DbusMockFixture;
using testing_support::PowerMockEnvironment;

namespace {

class SleepMonitorTest : public DbusMockFixture {
protected:
    // Has the mocked logind announce a sleep (true) or a wake-up (false).
    bool announce(bool starting)
    {
        QString error;
        const QDBusMessage reply = mocks.logind().mockCall(
            PowerMockEnvironment::kLogindPath, QStringLiteral("EmitSignal"),
            {PowerMockEnvironment::kLogindManager, QStringLiteral("PrepareForSleep"), QStringLiteral("b"),
             QVariant::fromValue(QVariantList{QVariant(starting)})},
            error);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << error.toStdString();
        return reply.type() == QDBusMessage::ReplyMessage;
    }
};

TEST_F(SleepMonitorTest, CallsBackOnWakingAndNotOnGoingToSleep)
{
    platform::LogindSleepMonitor monitor(mocks.systemBus());
    int woken = 0;
    monitor.watch([&] { ++woken; });

    ASSERT_TRUE(announce(true));
    ASSERT_TRUE(announce(false));
    ASSERT_TRUE(testing_support::waitUntil([&] { return woken == 1; }, 5000));
    // The going-to-sleep signal, sent first, has been through by now.
    EXPECT_EQ(woken, 1);

    // A later watch replaces the handler without a second subscription.
    int second = 0;
    monitor.watch([&] { ++second; });
    ASSERT_TRUE(announce(false));
    ASSERT_TRUE(testing_support::waitUntil([&] { return second == 1; }, 5000));
    // One more round trip to the mock: a second copy of the wake-up would
    // have arrived before its answer.
    ASSERT_TRUE(announce(true));
    QCoreApplication::processEvents();
    EXPECT_EQ(second, 1);
    EXPECT_EQ(woken, 1);
}

}  // namespace
