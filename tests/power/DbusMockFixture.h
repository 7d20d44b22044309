#pragma once

// Private D-Bus buses with python-dbusmock services on them, so that tests of
// the power actions talk to mocks and never to the machine's own logind or
// session manager. Header only, so any test program can include it as
// "power/DbusMockFixture.h" without a build change.
//
// From another test folder:
//
//   #include "power/DbusMockFixture.h"
//   #include "platform/linux/DBusPowerActions.h"
//
//   class EndToEnd : public testing_support::DbusMockFixture {};
//   TEST_F(EndToEnd, ShutsDownWhenTheCountdownEnds) {
//       platform::DBusPowerActions power(mocks.systemBus(), mocks.sessionBus());
//       ... hand `power` to the window, click Start, move the clock ...
//       EXPECT_EQ(mocks.logindCalls(), QStringList{"PowerOff(true)"});
//   }
//
// or keep a testing_support::PowerMockEnvironment as a member of a fixture
// of one's own and call start() from its SetUp. The test program needs only
// vesper_platform (for Qt D-Bus). start() also points DBUS_SYSTEM_BUS_ADDRESS
// and DBUS_SESSION_BUS_ADDRESS of the test process at the private buses, so
// platform::systemPowerActions() lands on the mocks too, provided nothing in
// the process touched the default buses before; handing the window an
// instance bound to mocks.systemBus() is the sure way.
//
// Each bus is a dbus-daemon of its own with a configuration written to a
// fresh temporary folder: no service activation, so nothing real can be
// started on it. Children are told to die with the test process, so a
// crashed test leaves no daemons behind.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>

#include <sys/prctl.h>
#include <unistd.h>

namespace testing_support {

// Debian's interpreter: a python3 earlier on PATH (pyenv, a virtual
// environment) usually lacks the dbus and gi modules dbusmock needs.
inline const char* const kDbusMockPython = "/usr/bin/python3";

// Waits for something outside this process (a daemon, a started program) by
// polling, up to a deadline. Events are handled meanwhile.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (condition())
            return true;
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

namespace detail {

inline std::unique_ptr<QProcess> childProcess()
{
    auto process = std::make_unique<QProcess>();
    process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    return process;
}

inline void stop(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
    process.reset();
}

inline QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

inline bool nameHasOwner(const QDBusConnection& bus, const QString& name)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("NameHasOwner"));
    message << name;
    const QDBusMessage reply = bus.call(message, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().constFirst().toBool();
}

}  // namespace detail

// One private message bus.
class PrivateBus {
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus() { stop(); }

    // Starts the daemon with its socket in folder; false with a reason when
    // it cannot.
    bool start(const QString& folder, QString& error)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            error = QStringLiteral("dbus-daemon is not installed (Debian package dbus-daemon)");
            return false;
        }
        QDir().mkpath(folder);
        const QString config = folder + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            error = QStringLiteral("cannot write ") + config;
            return false;
        }
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>session</type>\n"
                       "  <listen>unix:path=%1/socket</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n")
                       .arg(folder)
                       .toUtf8());
        file.close();

        process_ = detail::childProcess();
        process_->setStandardErrorFile(folder + QStringLiteral("/daemon.err"));
        process_->start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"),
                                 QStringLiteral("--nofork")});
        if (!process_->waitForStarted(5000)) {
            error = QStringLiteral("cannot run dbus-daemon: ") + process_->errorString();
            return false;
        }
        const bool printed = waitUntil([this] {
            process_->waitForReadyRead(50);
            return process_->canReadLine() || process_->state() == QProcess::NotRunning;
        });
        if (!printed || !process_->canReadLine()) {
            error = QStringLiteral("dbus-daemon printed no address: ")
                + detail::readFile(folder + QStringLiteral("/daemon.err"));
            return false;
        }
        address_ = QString::fromUtf8(process_->readLine()).trimmed();

        static std::atomic<int> counter{0};
        connectionName_ = QStringLiteral("vesper-test-bus-%1").arg(++counter);
        QDBusConnection bus = QDBusConnection::connectToBus(address_, connectionName_);
        if (!bus.isConnected()) {
            error = QStringLiteral("cannot connect to the private bus: ") + bus.lastError().message();
            return false;
        }
        return true;
    }

    void stop()
    {
        if (!connectionName_.isEmpty())
            QDBusConnection::disconnectFromBus(connectionName_);
        connectionName_.clear();
        detail::stop(process_);
    }

    QString address() const { return address_; }
    // The daemon's process, for a test that stalls the bus.
    qint64 pid() const { return process_ ? process_->processId() : 0; }
    QDBusConnection connection() const { return QDBusConnection(connectionName_); }

private:
    std::unique_ptr<QProcess> process_;
    QString address_;
    QString connectionName_;
};

// A method call a mock recorded, with its arguments as Qt values (booleans,
// numbers, texts, QDBusObjectPath).
struct MockCall {
    QString method;
    QVariantList args;

    // "Logout(2)", "PowerOff(true)": short enough to compare in a table.
    QString text() const
    {
        QStringList parts;
        for (const QVariant& arg : args)
            parts << (arg.canConvert<QDBusObjectPath>() ? arg.value<QDBusObjectPath>().path() : arg.toString());
        return method + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
};

inline QStringList callTexts(const QList<MockCall>& calls)
{
    QStringList texts;
    for (const MockCall& call : calls)
        texts << call.text();
    return texts;
}

// One python-dbusmock process owning one well-known name on a private bus.
class DbusMock {
public:
    DbusMock() = default;
    DbusMock(const DbusMock&) = delete;
    DbusMock& operator=(const DbusMock&) = delete;
    ~DbusMock() { stop(); }

    // Runs "python3 -m dbusmock <arguments>" with both bus addresses in its
    // environment and waits until name is owned on bus.
    bool start(const PrivateBus& bus, const QString& systemAddress, const QString& sessionAddress,
               const QString& name, const QString& mainPath, const QStringList& arguments, const QString& logFolder,
               QString& error)
    {
        if (!QFile::exists(QString::fromLatin1(kDbusMockPython))) {
            error = QStringLiteral("%1 is missing; dbusmock needs Debian's python3").arg(kDbusMockPython);
            return false;
        }
        bus_ = bus.connection();
        name_ = name;
        mainPath_ = mainPath;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("PYTHONHOME"));
        env.remove(QStringLiteral("PYTHONPATH"));
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemAddress);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionAddress);
        const QString errFile = logFolder + QLatin1Char('/') + name + QStringLiteral(".err");
        process_ = detail::childProcess();
        process_->setProcessEnvironment(env);
        process_->setStandardOutputFile(logFolder + QLatin1Char('/') + name + QStringLiteral(".log"));
        process_->setStandardErrorFile(errFile);
        process_->start(QString::fromLatin1(kDbusMockPython), QStringList{QStringLiteral("-m"),
                                                                          QStringLiteral("dbusmock")} + arguments);
        if (!process_->waitForStarted(5000)) {
            error = QStringLiteral("cannot run %1: %2").arg(kDbusMockPython, process_->errorString());
            return false;
        }
        const bool up = waitUntil([this] {
            return process_->state() == QProcess::NotRunning || detail::nameHasOwner(bus_, name_);
        });
        if (!up || process_->state() == QProcess::NotRunning) {
            error = QStringLiteral("dbusmock for %1 did not come up (is python3-dbusmock installed?): %2")
                        .arg(name, detail::readFile(errFile));
            return false;
        }
        return true;
    }

    void stop() { detail::stop(process_); }

    // Adds or replaces a method of the object at path; code is Python run by
    // dbusmock, which may set "ret" or raise dbus.exceptions.DBusException.
    bool addMethod(const QString& path, const QString& interface, const QString& method, const QString& inSignature,
                   const QString& outSignature, const QString& code, QString& error) const
    {
        return mockCall(path, QStringLiteral("AddMethod"),
                        {interface, method, inSignature, outSignature, code}, error)
            .type() == QDBusMessage::ReplyMessage;
    }

    bool addMethod(const QString& interface, const QString& method, const QString& inSignature,
                   const QString& outSignature, const QString& code, QString& error) const
    {
        return addMethod(mainPath_, interface, method, inSignature, outSignature, code, error);
    }

    // The calls recorded on the object at path (the main object by default),
    // oldest first. Calls to dbusmock's own control interface are not among
    // them.
    QList<MockCall> calls(const QString& path = {}) const
    {
        QList<MockCall> calls;
        QString error;
        const QDBusMessage reply = mockCall(path.isEmpty() ? mainPath_ : path, QStringLiteral("GetCalls"), {}, error);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            ADD_FAILURE() << "cannot read the calls recorded by " << name_.toStdString() << ": "
                          << error.toStdString();
            return calls;
        }
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            MockCall call;
            quint64 timestamp = 0;
            list.beginStructure();
            list >> timestamp >> call.method >> call.args;
            list.endStructure();
            calls << call;
        }
        list.endArray();
        return calls;
    }

    QDBusMessage mockCall(const QString& path, const QString& method, const QVariantList& args, QString& error) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(name_, path, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                              method);
        message.setArguments(args);
        const QDBusMessage reply = bus_.call(message, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
        return reply;
    }

private:
    std::unique_ptr<QProcess> process_;
    QDBusConnection bus_{QString()};
    QString name_;
    QString mainPath_;
};

// A private "system" bus with dbusmock's logind on it and a private
// "session" bus on which a test may start a GNOME or KDE session manager.
// The logind mock knows one active session, kSessionId, which
// GetSessionByPID returns for any process.
//
// Usable on its own (as a member of another fixture) or through
// DbusMockFixture below.
class PowerMockEnvironment {
public:
    static inline const QString kSessionId = QStringLiteral("c1");
    static inline const QString kLogindName = QStringLiteral("org.freedesktop.login1");
    static inline const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
    static inline const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
    static inline const QString kGnomeName = QStringLiteral("org.gnome.SessionManager");
    static inline const QString kKdeName = QStringLiteral("org.kde.Shutdown");

    bool start(QString& error)
    {
        if (!folder_.isValid()) {
            error = QStringLiteral("cannot make a temporary folder");
            return false;
        }
        if (!systemBus_.start(folder_.filePath(QStringLiteral("system")), error)
            || !sessionBus_.start(folder_.filePath(QStringLiteral("session")), error))
            return false;

        // Anything in this process that reaches for the default buses gets
        // the private ones. Left in place afterwards on purpose: a later
        // accidental use then fails instead of reaching the real system.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus_.address().toUtf8());
        qputenv("DBUS_SESSION_BUS_ADDRESS", sessionBus_.address().toUtf8());

        if (!logind_.start(systemBus_, systemBus_.address(), sessionBus_.address(), kLogindName, kLogindPath,
                           {QStringLiteral("--template"), QStringLiteral("logind")}, folder_.path(), error))
            return false;

        // The template knows sessions but not how to find one by process.
        const QDBusMessage added = logind_.mockCall(
            kLogindPath, QStringLiteral("AddSession"),
            {kSessionId, QStringLiteral("seat0"), static_cast<quint32>(getuid()), QStringLiteral("tester"), true},
            error);
        if (added.type() != QDBusMessage::ReplyMessage)
            return false;
        if (!logind_.addMethod(kLogindManager, QStringLiteral("GetSessionByPID"), QStringLiteral("u"),
                               QStringLiteral("o"),
                               QStringLiteral("ret = dbus.ObjectPath('/org/freedesktop/login1/session/%1')")
                                   .arg(kSessionId),
                               error))
            return false;
        // The template records its own set-up helpers as calls; a test sees
        // only what happened after start.
        return logind_.mockCall(kLogindPath, QStringLiteral("ClearCalls"), {}, error).type()
            == QDBusMessage::ReplyMessage;
    }

    // GNOME's session manager: Shutdown(), Reboot(), Logout(u).
    bool startGnomeSessionManager(QString& error)
    {
        const QString iface = kGnomeName;
        if (!sessionManager_.start(sessionBus_, systemBus_.address(), sessionBus_.address(), kGnomeName,
                                   QStringLiteral("/org/gnome/SessionManager"),
                                   {QStringLiteral("--session"), kGnomeName,
                                    QStringLiteral("/org/gnome/SessionManager"), iface},
                                   folder_.path(), error))
            return false;
        sessionManagerStarted_ = true;
        return sessionManager_.addMethod(iface, QStringLiteral("Shutdown"), {}, {}, {}, error)
            && sessionManager_.addMethod(iface, QStringLiteral("Reboot"), {}, {}, {}, error)
            && sessionManager_.addMethod(iface, QStringLiteral("Logout"), QStringLiteral("u"), {}, {}, error);
    }

    // KDE Plasma's shutdown service: logout(), logoutAndShutdown(),
    // logoutAndReboot().
    bool startKdeShutdown(QString& error)
    {
        const QString iface = kKdeName;
        if (!sessionManager_.start(sessionBus_, systemBus_.address(), sessionBus_.address(), kKdeName,
                                   QStringLiteral("/Shutdown"),
                                   {QStringLiteral("--session"), kKdeName, QStringLiteral("/Shutdown"), iface},
                                   folder_.path(), error))
            return false;
        sessionManagerStarted_ = true;
        return sessionManager_.addMethod(iface, QStringLiteral("logout"), {}, {}, {}, error)
            && sessionManager_.addMethod(iface, QStringLiteral("logoutAndShutdown"), {}, {}, {}, error)
            && sessionManager_.addMethod(iface, QStringLiteral("logoutAndReboot"), {}, {}, {}, error);
    }

    // The desktop's screen saver as GNOME and KDE serve it: Lock().
    bool startScreenSaver(QString& error)
    {
        const QString name = QStringLiteral("org.freedesktop.ScreenSaver");
        screenSaverStarted_ = screenSaver_.start(sessionBus_, systemBus_.address(), sessionBus_.address(), name,
                                                 QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                 {QStringLiteral("--session"), name,
                                                  QStringLiteral("/org/freedesktop/ScreenSaver"), name},
                                                 folder_.path(), error)
            && screenSaver_.addMethod(name, QStringLiteral("Lock"), {}, {}, {}, error);
        return screenSaverStarted_;
    }
    QStringList screenSaverCalls() const
    {
        return screenSaverStarted_ ? callTexts(screenSaver_.calls()) : QStringList{};
    }

    // The desktop's notification service (dbusmock's notification_daemon),
    // which answers Notify and records it.
    bool startNotificationService(QString& error)
    {
        notificationsStarted_ = notifications_.start(
            sessionBus_, systemBus_.address(), sessionBus_.address(), QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            {QStringLiteral("--template"), QStringLiteral("notification_daemon")}, folder_.path(), error);
        return notificationsStarted_;
    }
    // "Notify(Vesper, 0, vesper, title, text, , , -1)" for each message.
    QStringList notificationCalls() const
    {
        return notificationsStarted_ ? callTexts(notifications_.calls()) : QStringList{};
    }

    QDBusConnection systemBus() const { return systemBus_.connection(); }
    QDBusConnection sessionBus() const { return sessionBus_.connection(); }
    QString systemBusAddress() const { return systemBus_.address(); }
    QString sessionBusAddress() const { return sessionBus_.address(); }
    // For a test that puts services of its own on the session bus.
    const PrivateBus& privateSessionBus() const { return sessionBus_; }

    const DbusMock& logind() const { return logind_; }
    const DbusMock& sessionManager() const { return sessionManager_; }

    // Calls on logind's manager object, e.g. "PowerOff(true)".
    QStringList logindCalls() const { return callTexts(logind_.calls()); }
    // Calls on the session manager; empty when none was started.
    QStringList sessionManagerCalls() const
    {
        return sessionManagerStarted_ ? callTexts(sessionManager_.calls()) : QStringList{};
    }

private:

    // Declared first so that it is removed last, after the processes whose
    // sockets and logs it holds.
    QTemporaryDir folder_;
    PrivateBus systemBus_;
    PrivateBus sessionBus_;
    DbusMock logind_;
    DbusMock sessionManager_;
    bool sessionManagerStarted_ = false;
    DbusMock notifications_;
    bool notificationsStarted_ = false;
    DbusMock screenSaver_;
    bool screenSaverStarted_ = false;
};

// A test whose SetUp brings up PowerMockEnvironment and fails with the
// reason when it cannot.
class DbusMockFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(mocks.start(error)) << error.toStdString();
    }

    void startGnomeSessionManager()
    {
        QString error;
        ASSERT_TRUE(mocks.startGnomeSessionManager(error)) << error.toStdString();
    }

    void startKdeShutdown()
    {
        QString error;
        ASSERT_TRUE(mocks.startKdeShutdown(error)) << error.toStdString();
    }

    PowerMockEnvironment mocks;
};

}  // namespace testing_support
