/*
 * Drives DBusPowerActions, by id through PerformActionById or directly, against mocked services on
 * private buses, and compares the calls those mocks logged. A table run as a parameterised test
 * covers ids, force and desktops; the single tests after it cover locking, finding the session,
 * and failures. Tests whose result depends on the session id set or clear XDG_SESSION_ID through
 * ScopedEnv, so that the environment of the test run does not decide it.
 */
#include "firing/PowerDispatch.h"
#include "platform/linux/DBusPowerActions.h"

#include "power/DbusMockFixture.h"
#include "power/Recorders.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

using testing_support::DbusMockFixture;
using testing_support::PowerMockEnvironment;
using testing_support::RecordingLauncher;

namespace {

std::vector<std::string> toStd(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& s : list)
        out.push_back(s.toStdString());
    return out;
}

// Sets or clears an environment variable for the life of a test.
class ScopedEnv {
public:
    // An empty optional clears the variable, while an empty QByteArray would set it to an empty
    // text.
    ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name)
    {
        // qgetenv gives an empty array for an unset variable and for an empty one. Asking first
        // lets the destructor clear what was unset before instead of setting it to nothing.
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }

private:
    // The pointer is kept, not the text, so the name must outlive the object; the tests pass
    // literals.
    const char* name_;
    std::optional<QByteArray> old_;
};

enum class Desktop { None, Gnome, Kde };

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters and digits. Both call lists are compared whole and in order, so an empty one demands
// that the service was not called.
struct BusCase {
    const char* name;
    int id;
    bool force;
    Desktop desktop;
    std::vector<std::string> logind;
    std::vector<std::string> sessionManager;
};

// The true in PowerOff(true) is logind's interactive flag and not force, which is why rows without
// force have it too. Forced log off differs between the desktops: GNOME's session manager still
// gets it, as Logout(2) instead of Logout(1), while on KDE it goes to logind.
const std::vector<BusCase> kBusCases = {
    // Without force, programs are asked through the session manager when one
    // answers; with force, or with none, logind acts at once.
    {"PowerOffNoDesktop", 1, false, Desktop::None, {"PowerOff(true)"}, {}},
    {"PowerOffNoDesktopForced", 1, true, Desktop::None, {"PowerOff(true)"}, {}},
    {"PowerOffGnome", 1, false, Desktop::Gnome, {}, {"Shutdown()"}},
    {"PowerOffGnomeForced", 1, true, Desktop::Gnome, {"PowerOff(true)"}, {}},
    {"PowerOffKde", 1, false, Desktop::Kde, {}, {"logoutAndShutdown()"}},
    {"PowerOffKdeForced", 1, true, Desktop::Kde, {"PowerOff(true)"}, {}},
    {"RestartNoDesktop", 2, false, Desktop::None, {"Reboot(true)"}, {}},
    {"RestartNoDesktopForced", 2, true, Desktop::None, {"Reboot(true)"}, {}},
    {"RestartGnome", 2, false, Desktop::Gnome, {}, {"Reboot()"}},
    {"RestartGnomeForced", 2, true, Desktop::Gnome, {"Reboot(true)"}, {}},
    {"RestartKde", 2, false, Desktop::Kde, {}, {"logoutAndReboot()"}},
    {"RestartKdeForced", 2, true, Desktop::Kde, {"Reboot(true)"}, {}},
    {"LogOffNoDesktop", 3, false, Desktop::None, {"TerminateSession(c1)"}, {}},
    {"LogOffNoDesktopForced", 3, true, Desktop::None, {"TerminateSession(c1)"}, {}},
    {"LogOffGnome", 3, false, Desktop::Gnome, {}, {"Logout(1)"}},
    {"LogOffGnomeForced", 3, true, Desktop::Gnome, {}, {"Logout(2)"}},
    {"LogOffKde", 3, false, Desktop::Kde, {}, {"logout()"}},
    {"LogOffKdeForced", 3, true, Desktop::Kde, {"TerminateSession(c1)"}, {}},
    // Sleeping closes no program, so force and the desktop make no difference.
    {"HibernateGnome", 4, false, Desktop::Gnome, {"Hibernate(true)"}, {}},
    {"HibernateGnomeForced", 4, true, Desktop::Gnome, {"Hibernate(true)"}, {}},
    {"SuspendGnome", 5, false, Desktop::Gnome, {"Suspend(true)"}, {}},
    {"SuspendNoDesktopForced", 5, true, Desktop::None, {"Suspend(true)"}, {}},
};

// GoogleTest finds this by the namespace of BusCase, so it has to stay in the same one; otherwise
// a failing row would be printed as raw bytes.
void PrintTo(const BusCase& c, std::ostream* os)
{
    *os << c.name;
}

// The mock fixture is already a GoogleTest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class PowerOverDbus : public DbusMockFixture, public ::testing::WithParamInterface<BusCase> {
protected:
    // None leaves the session bus without a session manager. The start helpers can fail fatally,
    // which ends them but not the test, so callers wrap this in ASSERT_NO_FATAL_FAILURE.
    void startDesktop(Desktop desktop)
    {
        if (desktop == Desktop::Gnome)
            startGnomeSessionManager();
        else if (desktop == Desktop::Kde)
            startKdeShutdown();
    }
};

}  // namespace

TEST_P(PowerOverDbus, EachIdReachesTheRightServiceWithTheRightForce)
{
    const BusCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startDesktop(c.desktop));
    // The id that the table expects back in TerminateSession(c1).
    ScopedEnv session("XDG_SESSION_ID", QByteArray("c1"));
    platform::DBusPowerActions actions(mocks.systemBus(), mocks.sessionBus());
    RecordingLauncher launcher;

    const platform::ActionResult result = PerformActionById(c.id, "/bin/true", c.force, actions, launcher);

    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(toStd(mocks.logindCalls()), c.logind);
    EXPECT_EQ(toStd(mocks.sessionManagerCalls()), c.sessionManager);
    EXPECT_TRUE(launcher.started.empty());
}

// The names replace the default numbering, so a row shows up as Ids/PowerOverDbus with the ending
// /PowerOffGnome instead of /2.
INSTANTIATE_TEST_SUITE_P(Ids, PowerOverDbus, ::testing::ValuesIn(kBusCases),
                         [](const ::testing::TestParamInfo<BusCase>& info) { return std::string(info.param.name); });

using PowerOverDbusEdges = DbusMockFixture;

TEST_F(PowerOverDbusEdges, TryingOutAndRemindingCallNothing)
{
    // With a session manager running beside logind, a stray call would have somewhere to be
    // logged.
    ASSERT_NO_FATAL_FAILURE(startGnomeSessionManager());
    platform::DBusPowerActions actions(mocks.systemBus(), mocks.sessionBus());
    RecordingLauncher launcher;
    for (int id : {6, 8})
        for (bool force : {false, true})
            EXPECT_TRUE(PerformActionById(id, "/bin/true", force, actions, launcher).ok) << id;
    EXPECT_TRUE(mocks.logindCalls().isEmpty());
    EXPECT_TRUE(mocks.sessionManagerCalls().isEmpty());
    EXPECT_TRUE(launcher.started.empty());
}

// The desktop's screen saver locks where one answers; without one, logind
// asks the session's own locker.
TEST_F(PowerOverDbusEdges, LockGoesToTheScreenSaverAndElseToLogindsSessionLock)
{
    ScopedEnv session("XDG_SESSION_ID", QByteArray("c1"));
    platform::DBusPowerActions actions(mocks.systemBus(), mocks.sessionBus());
    RecordingLauncher launcher;
    for (bool force : {false, true})
        EXPECT_TRUE(PerformActionById(7, "/bin/true", force, actions, launcher).ok);
    // One entry for each pass of the loop: force changes nothing about locking.
    EXPECT_EQ(toStd(mocks.logindCalls()), (std::vector<std::string>{"LockSession(c1)", "LockSession(c1)"}));

    QString error;
    // Started after actions was built and used, so the same object must notice a screen saver that
    // appears later.
    ASSERT_TRUE(mocks.startScreenSaver(error)) << error.toStdString();
    EXPECT_TRUE(PerformActionById(7, "/bin/true", false, actions, launcher).ok);
    EXPECT_EQ(mocks.screenSaverCalls(), QStringList{"Lock()"});
    // Still the two calls from before, so the third lock did not go to logind as well.
    EXPECT_EQ(mocks.logindCalls().size(), 2);
    EXPECT_TRUE(launcher.started.empty());
}

TEST_F(PowerOverDbusEdges, LogOffFindsTheOwnSessionThroughLogindWhenTheEnvironmentHasNone)
{
    // Without the variable the session has to be looked up by process id.
    ScopedEnv session("XDG_SESSION_ID", std::nullopt);
    platform::DBusPowerActions actions(mocks.systemBus(), mocks.sessionBus());

    const platform::ActionResult result = actions.logOff(false);

    EXPECT_TRUE(result.ok) << result.error;
    // The order matters: the lookup names this test's own process, since the actions run inside
    // it, and the c1 it yields is what gets terminated.
    const std::vector<std::string> expected = {"GetSessionByPID(" + std::to_string(getpid()) + ")",
                                               "TerminateSession(c1)"};
    EXPECT_EQ(toStd(mocks.logindCalls()), expected);
}

TEST_F(PowerOverDbusEdges, LogOffWithoutAKnownSessionFailsAndTerminatesNothing)
{
    ScopedEnv session("XDG_SESSION_ID", std::nullopt);
    QString error;
    // Makes the lookup raise, so that neither the environment nor logind can name a session. It
    // has to be in place before logOff is called.
    ASSERT_TRUE(mocks.logind().addMethod(
        PowerMockEnvironment::kLogindManager, QStringLiteral("GetSessionByPID"), QStringLiteral("u"),
        QStringLiteral("o"),
        QStringLiteral("raise dbus.exceptions.DBusException('PID does not belong to any known session', "
                       "name='org.freedesktop.login1.NoSessionForPID')"),
        error))
        << error.toStdString();
    platform::DBusPowerActions actions(mocks.systemBus(), mocks.sessionBus());

    const platform::ActionResult result = actions.logOff(true);

    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("PID does not belong to any known session"), std::string::npos) << result.error;
    // The failed lookup is logged too, and no TerminateSession may follow it.
    EXPECT_EQ(toStd(mocks.logindCalls()), std::vector<std::string>{"GetSessionByPID(" + std::to_string(getpid()) + ")"});
}

TEST_F(PowerOverDbusEdges, EveryOperationFailsReadablyWhenLogindIsAbsent)
{
    // The session bus stands in for a system bus on which nobody owns
    // org.freedesktop.login1.
    ScopedEnv session("XDG_SESSION_ID", QByteArray("c1"));
    // The connection itself works and just the service name has no owner, which is a different
    // failure from having no bus.
    platform::DBusPowerActions actions(mocks.sessionBus(), mocks.sessionBus());
    const std::vector<std::pair<const char*, std::function<platform::ActionResult()>>> operations = {
        {"power off", [&] { return actions.powerOff(false); }},
        {"restart", [&] { return actions.restart(true); }},
        {"log off", [&] { return actions.logOff(false); }},
        {"hibernate", [&] { return actions.hibernate(); }},
        {"suspend", [&] { return actions.suspend(); }},
    };
    for (const auto& [what, operation] : operations) {
        const platform::ActionResult result = operation();
        EXPECT_FALSE(result.ok) << what;
        // The error must name the service that could not be reached, whichever operation was
        // tried.
        EXPECT_NE(result.error.find("org.freedesktop.login1"), std::string::npos) << what << ": " << result.error;
    }
}

TEST_F(PowerOverDbusEdges, ARefusalFromLogindIsAFailureWithItsReason)
{
    QString error;
    // Takes the place of the mock's PowerOff with the same signature, one boolean in and nothing
    // out, but raises instead of returning.
    ASSERT_TRUE(mocks.logind().addMethod(
        PowerMockEnvironment::kLogindManager, QStringLiteral("PowerOff"), QStringLiteral("b"), QString(),
        QStringLiteral("raise dbus.exceptions.DBusException('Interactive authentication required.', "
                       "name='org.freedesktop.DBus.Error.InteractiveAuthorizationRequired')"),
        error))
        << error.toStdString();
    platform::DBusPowerActions actions(mocks.systemBus(), mocks.sessionBus());

    const platform::ActionResult result = actions.powerOff(true);

    EXPECT_FALSE(result.ok);
    // Both parts of the D-Bus error have to survive: the message here and the error's name in the
    // next check.
    EXPECT_NE(result.error.find("Interactive authentication required."), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("InteractiveAuthorizationRequired"), std::string::npos) << result.error;
}

TEST_F(PowerOverDbusEdges, ASessionManagerThatCannotShutDownIsAFailureNotAForcedShutdown)
{
    ASSERT_NO_FATAL_FAILURE(startGnomeSessionManager());
    // Reset drops every method the mock was given, so Shutdown is unknown.
    QString error;
    // The session manager keeps its name on the bus, so it is still found and asked; what fails is
    // the method call.
    ASSERT_EQ(mocks.sessionManager()
                  .mockCall(QStringLiteral("/org/gnome/SessionManager"), QStringLiteral("Reset"), {}, error)
                  .type(),
              QDBusMessage::ReplyMessage)
        << error.toStdString();
    platform::DBusPowerActions actions(mocks.systemBus(), mocks.sessionBus());

    // Without force, since a forced power off would go straight to logind and not touch the
    // session manager.
    const platform::ActionResult result = actions.powerOff(false);

    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("UnknownMethod"), std::string::npos) << result.error;
    // An empty log shows that the failure was not followed by a second try through logind, which
    // would have closed programs without asking them.
    EXPECT_TRUE(mocks.logindCalls().isEmpty());
}
