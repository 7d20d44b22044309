/*
 * Checks the idle monitors that talk to desktop services over D-Bus, with python-dbusmock objects
 * on a throwaway bus in place of the real desktop. A test starts the mock it needs, scripts the
 * idle time it answers with, and then fires a watch signal or asks for a poll. The monitor's
 * callbacks append to one vector, so the order and number of reports can be compared directly.
 * Reports arrive through the Qt event loop, so the tests wait or process events before they look.
 * The last test puts both monitors behind the desktop-wide one and an IdleTrigger.
 */
#include "platform/linux/DBusIdleMonitors.h"
#include "platform/linux/DesktopIdleMonitors.h"

#include "firing/IdleTrigger.h"
#include "power/DbusMockFixture.h"
#include "support/FakeClock.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using platform::MutterIdleMonitor;
using platform::ScreenSaverIdleMonitor;
using testing_support::DbusMock;
using testing_support::PrivateBus;

namespace {

// A private session bus on which a test puts the desktop's idle services,
// built from dbusmock's plain objects: it has no templates for them.
class IdleDbusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        QString error;
        ASSERT_TRUE(bus_.start(folder_.filePath(QStringLiteral("session")), error)) << error.toStdString();
    }

    void startMutter(std::int64_t idleMs)
    {
        QString error;
        ASSERT_TRUE(mutter_.start(bus_, bus_.address(), bus_.address(), MutterIdleMonitor::Service,
                                  MutterIdleMonitor::Path,
                                  {QStringLiteral("--session"), MutterIdleMonitor::Service, MutterIdleMonitor::Path,
                                   MutterIdleMonitor::Interface},
                                  folder_.path(), error))
            << error.toStdString();
        const QString iface = MutterIdleMonitor::Interface;
        // The mock hands out fixed ids, 11 for the idle watch and 12 for the user-active watch,
        // whatever the arguments. Tests pass the same numbers to fireMutterWatch() to say which of
        // the two has fired.
        ASSERT_TRUE(mutter_.addMethod(iface, QStringLiteral("AddIdleWatch"), QStringLiteral("t"), QStringLiteral("u"),
                                      QStringLiteral("ret = dbus.UInt32(11)"), error))
            << error.toStdString();
        ASSERT_TRUE(mutter_.addMethod(iface, QStringLiteral("AddUserActiveWatch"), {}, QStringLiteral("u"),
                                      QStringLiteral("ret = dbus.UInt32(12)"), error))
            << error.toStdString();
        ASSERT_TRUE(mutter_.addMethod(iface, QStringLiteral("RemoveWatch"), QStringLiteral("u"), {}, {}, error))
            << error.toStdString();
        setMutterIdle(idleMs);
    }

    void setMutterIdle(std::int64_t idleMs)
    {
        QString error;
        // Adding the method again under the same name replaces its body, so a test can change the
        // answer while a monitor is already watching.
        ASSERT_TRUE(mutter_.addMethod(MutterIdleMonitor::Interface, QStringLiteral("GetIdletime"), {},
                                      QStringLiteral("t"), QStringLiteral("ret = dbus.UInt64(%1)").arg(idleMs), error))
            << error.toStdString();
    }

    void fireMutterWatch(quint32 id)
    {
        QString error;
        // EmitSignal is dbusmock's own call for sending a signal from the mocked object. The id
        // has to stay a quint32 inside the variant list to match the signature "u".
        const QDBusMessage reply = mutter_.mockCall(
            MutterIdleMonitor::Path, QStringLiteral("EmitSignal"),
            {MutterIdleMonitor::Interface, QStringLiteral("WatchFired"), QStringLiteral("u"),
             QVariant::fromValue(QVariantList{QVariant::fromValue(id)})},
            error);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << error.toStdString();
    }

    QStringList mutterCalls() const { return testing_support::callTexts(mutter_.calls()); }

    void startScreenSaver()
    {
        QString error;
        ASSERT_TRUE(screenSaver_.start(bus_, bus_.address(), bus_.address(), ScreenSaverIdleMonitor::Service,
                                       ScreenSaverIdleMonitor::Path,
                                       {QStringLiteral("--session"), ScreenSaverIdleMonitor::Service,
                                        ScreenSaverIdleMonitor::Path, ScreenSaverIdleMonitor::Interface},
                                       folder_.path(), error))
            << error.toStdString();
    }

    // The answer of GetSessionIdleTime; nothing makes it fail as GNOME's
    // copy of the interface does.
    void setScreenSaverIdle(std::optional<std::int64_t> idleMs)
    {
        QString error;
        // An empty optional makes the call answer with a D-Bus error instead of a number, which is
        // different from an idle time of 0.
        const QString code = idleMs ? QStringLiteral("ret = dbus.UInt32(%1)").arg(*idleMs)
                                    : QStringLiteral("raise dbus.exceptions.DBusException('GetSessionIdleTime is not "
                                                     "supported', name='org.freedesktop.DBus.Error.NotSupported')");
        ASSERT_TRUE(screenSaver_.addMethod(ScreenSaverIdleMonitor::Interface, QStringLiteral("GetSessionIdleTime"), {},
                                           QStringLiteral("u"), code, error))
            << error.toStdString();
    }

    QDBusConnection bus() const { return bus_.connection(); }

    // What the monitor under test reported: idle times, -1 for input.
    std::vector<std::int64_t> events;
    std::function<void(std::int64_t)> onIdle = [this](std::int64_t idleMs) { events.push_back(idleMs); };
    std::function<void()> onInput = [this] { events.push_back(-1); };

private:
    // Members are destroyed in reverse order: the mocks go first, then the bus they are connected
    // to, and the folder with the bus's files last.
    QTemporaryDir folder_;
    PrivateBus bus_;
    DbusMock mutter_;
    DbusMock screenSaver_;
};

TEST_F(IdleDbusTest, MutterIsUsedThroughItsWatches)
{
    startMutter(2000);
    MutterIdleMonitor monitor(bus());
    EXPECT_TRUE(monitor.available());
    EXPECT_EQ(monitor.sourceName(), "GNOME");

    ASSERT_TRUE(monitor.watch(90000, onIdle, onInput));
    EXPECT_TRUE(mutterCalls().contains(QStringLiteral("AddIdleWatch(90000)")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.empty());  // two seconds without input is not long

    // The idle time is raised before the signal goes out, so a monitor that asks for it on hearing
    // the signal gets 90000 and no longer the 2000 from the start.
    setMutterIdle(90000);
    fireMutterWatch(11);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, 5000));
    EXPECT_EQ(events, std::vector<std::int64_t>{90000});
    EXPECT_TRUE(mutterCalls().contains(QStringLiteral("AddUserActiveWatch()")));

    setMutterIdle(10);
    fireMutterWatch(12);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }, 5000));
    EXPECT_EQ(events.back(), -1);

    // Another client's watch firing is none of ours.
    fireMutterWatch(99);
    monitor.stop();
    // The removal is waited for because only then is a further signal with id 11 a late one, from
    // a watch the monitor has already given up.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return mutterCalls().contains(QStringLiteral("RemoveWatch(11)")); }, 5000));
    fireMutterWatch(11);
    mutterCalls();  // a round trip: the signal has come in before its answer
    QCoreApplication::processEvents();
    // Still the 90000 and the -1 from before: neither the foreign id 99 nor the late 11 has added
    // a report.
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(IdleDbusTest, MutterAlreadyIdleLongerIsReportedAtOnce)
{
    // An idle watch fires when the time without input grows past it: one
    // set up later than that never would.
    startMutter(3600000);
    MutterIdleMonitor monitor(bus());
    ASSERT_TRUE(monitor.watch(60000, onIdle, onInput));
    EXPECT_TRUE(events.empty());  // not from inside watch()
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, 5000));
    // The report carries the time really spent idle, 3600000, and not the threshold of 60000. No
    // signal was fired here, so it can only come from the monitor asking for the idle time itself.
    EXPECT_EQ(events, std::vector<std::int64_t>{3600000});
    // The user-active watch is needed on this path too, or the return of input would go unnoticed.
    EXPECT_TRUE(mutterCalls().contains(QStringLiteral("AddUserActiveWatch()")));
}

TEST_F(IdleDbusTest, ScreenSaverIsAskedInMilliseconds)
{
    startScreenSaver();
    setScreenSaverIdle(5000);
    ScreenSaverIdleMonitor monitor(bus());
    EXPECT_TRUE(monitor.available());
    EXPECT_EQ(monitor.sourceName(), "KDE");

    ASSERT_TRUE(monitor.watch(60000, onIdle, onInput));
    // 61000 is past the threshold of 60000 only by a second, and the same number must come out in
    // the report. Were the answer taken for seconds, the report would be 61000000.
    setScreenSaverIdle(61000);
    monitor.pollNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, 5000));
    EXPECT_EQ(events, std::vector<std::int64_t>{61000});

    // After a report of idleness, a time below the threshold means that there was input in
    // between: 300 is less than 60000, so -1 follows.
    setScreenSaverIdle(300);
    monitor.pollNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }, 5000));
    EXPECT_EQ(events.back(), -1);
}

TEST_F(IdleDbusTest, TheFirstSourceThatAnswersIsUsed)
{
    // GNOME serves the screen saver interface but refuses this call; with
    // no Mutter either, nothing answers.
    startScreenSaver();
    setScreenSaverIdle(std::nullopt);
    std::vector<std::unique_ptr<platform::IdleMonitor>> sources;
    // The order in the vector is the order of preference. Mutter is never started in this test, so
    // its monitor finds no service on the bus.
    sources.push_back(std::make_unique<MutterIdleMonitor>(bus()));
    sources.push_back(std::make_unique<ScreenSaverIdleMonitor>(bus()));
    platform::DesktopIdleMonitor desktop(std::move(sources));
    EXPECT_FALSE(desktop.available());
    EXPECT_EQ(desktop.sourceName(), "");
    EXPECT_FALSE(desktop.watch(60000, onIdle, onInput));

    testing_support::FakeClock clock(2026, 3, 2, 9, 0, 0);
    IdleTrigger trigger(desktop, clock);
    EXPECT_FALSE(trigger.Unavailable().isEmpty());
    // Arm() returns a message when it refuses and an empty string when it succeeds, so a non-empty
    // result goes with a trigger that stays unarmed.
    EXPECT_FALSE(trigger.Arm(1, 0).isEmpty());
    EXPECT_FALSE(trigger.IsArmed());

    // An idle time of 0 is a full answer: what counts is that the call succeeds. The same desktop
    // and trigger objects are used again, so availability must be asked anew and a refusal must
    // not be remembered.
    setScreenSaverIdle(0);
    EXPECT_TRUE(desktop.available());
    EXPECT_EQ(desktop.sourceName(), "KDE");
    EXPECT_EQ(trigger.Arm(1, 0), QString());
    EXPECT_TRUE(trigger.IsArmed());
}

}  // namespace
