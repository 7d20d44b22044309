#include "platform/linux/DBusPowerActions.h"

#include <QDBusObjectPath>
#include <QDBusVariant>

#include <mutex>

#include <unistd.h>

namespace platform {

namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLogindSession = QStringLiteral("org.freedesktop.login1.Session");

const QString kGnomeService = QStringLiteral("org.gnome.SessionManager");
const QString kGnomePath = QStringLiteral("/org/gnome/SessionManager");
const QString kGnomeInterface = QStringLiteral("org.gnome.SessionManager");

// GNOME, KDE Plasma and most other desktops answer the freedesktop name;
// KDE has long served it at /ScreenSaver as well.
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kScreenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");

const QString kKdeService = QStringLiteral("org.kde.Shutdown");
const QString kKdePath = QStringLiteral("/Shutdown");
const QString kKdeInterface = QStringLiteral("org.kde.Shutdown");

// GNOME's Logout modes. Mode 1 logs off without asking the user yet still
// lets programs hold the session open, which is what an unattended timer
// wants; mode 2 ignores them.
constexpr quint32 kGnomeLogoutNoConfirmation = 1;
constexpr quint32 kGnomeLogoutForce = 2;

// logind may have polkit ask for a password; without it a user who needs
// to authenticate would just see the action refused.
const QVariantList kInteractive{QVariant(true)};

std::string describe(const char* what, const QDBusMessage& reply)
{
    std::string text = std::string(what) + " failed: ";
    const QString message = reply.errorMessage();
    text += message.isEmpty() ? std::string("no reason given") : message.toStdString();
    if (!reply.errorName().isEmpty())
        text += " (" + reply.errorName().toStdString() + ")";
    return text;
}

ActionResult failureOf(const char* what, const QDBusMessage& reply)
{
    ActionResult result = ActionResult::failure(describe(what, reply));
    // Past the time-out, logind may still carry the request out once polkit
    // has its answer: that is no refusal.
    result.noAnswer = reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply");
    return result;
}

}  // namespace

DBusPowerActions::DBusPowerActions(QDBusConnection systemBus, QDBusConnection sessionBus, int timeoutMs)
    : systemBus_(std::move(systemBus)), sessionBus_(std::move(sessionBus)), timeoutMs_(timeoutMs)
{
}

ActionResult DBusPowerActions::powerOff(bool force)
{
    if (!force) {
        switch (answeringSessionManager()) {
        case SessionManager::Gnome:
            return callSessionManager(SessionManager::Gnome, "Power off", QStringLiteral("Shutdown"), {});
        case SessionManager::Kde:
            return callSessionManager(SessionManager::Kde, "Power off", QStringLiteral("logoutAndShutdown"), {});
        case SessionManager::None:
            break;
        }
    }
    return callLogind("Power off", QStringLiteral("PowerOff"), kInteractive);
}

ActionResult DBusPowerActions::restart(bool force)
{
    if (!force) {
        switch (answeringSessionManager()) {
        case SessionManager::Gnome:
            return callSessionManager(SessionManager::Gnome, "Restart", QStringLiteral("Reboot"), {});
        case SessionManager::Kde:
            return callSessionManager(SessionManager::Kde, "Restart", QStringLiteral("logoutAndReboot"), {});
        case SessionManager::None:
            break;
        }
    }
    return callLogind("Restart", QStringLiteral("Reboot"), kInteractive);
}

ActionResult DBusPowerActions::logOff(bool force)
{
    switch (answeringSessionManager()) {
    case SessionManager::Gnome:
        return callSessionManager(SessionManager::Gnome, "Log off", QStringLiteral("Logout"),
                                  {QVariant::fromValue(force ? kGnomeLogoutForce : kGnomeLogoutNoConfirmation)});
    case SessionManager::Kde:
        // Plasma has no forced logout of its own; ending the session through
        // logind is what closes programs regardless.
        if (!force)
            return callSessionManager(SessionManager::Kde, "Log off", QStringLiteral("logout"), {});
        break;
    case SessionManager::None:
        break;
    }
    return terminateOwnSession("Log off");
}

ActionResult DBusPowerActions::hibernate()
{
    return callLogind("Hibernate", QStringLiteral("Hibernate"), kInteractive);
}

ActionResult DBusPowerActions::suspend()
{
    return callLogind("Suspend", QStringLiteral("Suspend"), kInteractive);
}

ActionResult DBusPowerActions::lockScreen()
{
    // The desktop's locker knows its own screen best; logind only asks the
    // session's locker to act, which the desktop may not have registered.
    if (sessionHasOwner(kScreenSaverService)) {
        const QDBusMessage reply = call(sessionBus_, QDBusMessage::createMethodCall(
                                                         kScreenSaverService, kScreenSaverPath, kScreenSaverInterface,
                                                         QStringLiteral("Lock")));
        if (reply.type() == QDBusMessage::ReplyMessage)
            return ActionResult::success();
    }
    QString id;
    QString error;
    if (!findOwnSessionId(id, error))
        return ActionResult::failure("Lock the screen failed: " + error.toStdString());
    return callLogind("Lock the screen", QStringLiteral("LockSession"), {id});
}

bool DBusPowerActions::sessionHasOwner(const QString& name) const
{
    if (!sessionBus_.isConnected())
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    message << name;
    const QDBusMessage reply = call(sessionBus_, message);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().constFirst().toBool();
}

DBusPowerActions::SessionManager DBusPowerActions::answeringSessionManager() const
{
    const auto hasOwner = [this](const QString& name) { return sessionHasOwner(name); };
    if (hasOwner(kGnomeService))
        return SessionManager::Gnome;
    if (hasOwner(kKdeService))
        return SessionManager::Kde;
    return SessionManager::None;
}

ActionResult DBusPowerActions::callLogind(const char* what, const QString& method, const QVariantList& args) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager, method);
    message.setArguments(args);
    message.setInteractiveAuthorizationAllowed(true);
    const QDBusMessage reply = call(systemBus_, message);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return failureOf(what, reply);
    return ActionResult::success();
}

ActionResult DBusPowerActions::callSessionManager(SessionManager manager, const char* what, const QString& method,
                                                  const QVariantList& args) const
{
    const bool gnome = manager == SessionManager::Gnome;
    QDBusMessage message = QDBusMessage::createMethodCall(gnome ? kGnomeService : kKdeService,
                                                          gnome ? kGnomePath : kKdePath,
                                                          gnome ? kGnomeInterface : kKdeInterface, method);
    message.setArguments(args);
    const QDBusMessage reply = call(sessionBus_, message);
    // A refusal here is final: falling back to logind would close the very
    // programs that just objected.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return failureOf(what, reply);
    return ActionResult::success();
}

ActionResult DBusPowerActions::terminateOwnSession(const char* what) const
{
    QString id;
    QString error;
    if (!findOwnSessionId(id, error))
        return ActionResult::failure(std::string(what) + " failed: " + error.toStdString());
    return callLogind(what, QStringLiteral("TerminateSession"), {id});
}

bool DBusPowerActions::findOwnSessionId(QString& id, QString& error) const
{
    // The login session exports its id to everything started in it; a
    // program started by a systemd user unit may not sit in the session's
    // process group, so asking by process id comes second.
    id = qEnvironmentVariable("XDG_SESSION_ID");
    if (!id.isEmpty())
        return true;

    QDBusMessage byPid = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager,
                                                        QStringLiteral("GetSessionByPID"));
    byPid << static_cast<quint32>(getpid());
    const QDBusMessage pathReply = call(systemBus_, byPid);
    if (pathReply.type() != QDBusMessage::ReplyMessage || pathReply.arguments().isEmpty()) {
        error = QStringLiteral("cannot find the login session of this program: %1")
                    .arg(pathReply.errorMessage().isEmpty() ? QStringLiteral("no answer")
                                                            : pathReply.errorMessage());
        return false;
    }
    const QString path = pathReply.arguments().constFirst().value<QDBusObjectPath>().path();

    QDBusMessage get = QDBusMessage::createMethodCall(kLogindService, path,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kLogindSession << QStringLiteral("Id");
    const QDBusMessage idReply = call(systemBus_, get);
    if (idReply.type() == QDBusMessage::ReplyMessage && !idReply.arguments().isEmpty())
        id = idReply.arguments().constFirst().value<QDBusVariant>().variant().toString();
    if (id.isEmpty()) {
        error = QStringLiteral("cannot read the id of login session %1: %2")
                    .arg(path, idReply.errorMessage().isEmpty() ? QStringLiteral("empty id")
                                                                : idReply.errorMessage());
        return false;
    }
    return true;
}

QDBusMessage DBusPowerActions::call(const QDBusConnection& bus, const QDBusMessage& message) const
{
    // Blocking on purpose: the action runs on a thread of its own, and its
    // result decides what the window says.
    return bus.call(message, QDBus::Block, timeoutMs_);
}

namespace {

// Connects to the buses only when an action is carried out. The window asks
// for the power actions as it opens, and connecting then would hold its
// first appearance back on two bus handshakes (on a display without a
// session bus, on libdbus launching one) for an action that may never run.
class OnDemandPowerActions final : public PowerActions {
public:
    // A person typing a password into polkit's prompt may take minutes;
    // the calls run away from the window, so waiting costs nothing.
    static constexpr int PolkitPatienceMs = 15 * 60 * 1000;

    ActionResult powerOff(bool force) override { return actions().powerOff(force); }
    ActionResult restart(bool force) override { return actions().restart(force); }
    ActionResult logOff(bool force) override { return actions().logOff(force); }
    ActionResult hibernate() override { return actions().hibernate(); }
    ActionResult suspend() override { return actions().suspend(); }
    ActionResult lockScreen() override { return actions().lockScreen(); }

private:
    PowerActions& actions()
    {
        // Never destroyed: the connections must not outlive Qt's bus
        // manager, which goes away before static objects do. Made once,
        // whichever thread carries the first action out.
        std::call_once(made_, [this] {
            actions_ = new DBusPowerActions(QDBusConnection::systemBus(), QDBusConnection::sessionBus(),
                                            PolkitPatienceMs);
        });
        return *actions_;
    }

    std::once_flag made_;
    DBusPowerActions* actions_ = nullptr;
};

}  // namespace

PowerActions& systemPowerActions()
{
    static auto* actions = new OnDemandPowerActions();
    return *actions;
}

}  // namespace platform
