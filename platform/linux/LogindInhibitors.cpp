/*
 * Asks logind over D-Bus which inhibitors are held and hands the caller those that block one kind
 * of action. The question returns at once and the answer comes later from the event loop. An
 * unconnected bus, an error reply and a timeout all give an empty list, so the caller cannot tell
 * them from nothing being held.
 */
#include "platform/linux/LogindInhibitors.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>
#include <QtGlobal>

namespace platform {

LogindInhibitors::LogindInhibitors(QDBusConnection systemBus, int timeoutMs)
    : bus_(std::move(systemBus)), timeoutMs_(timeoutMs)
{
}

void LogindInhibitors::ask(const std::string& what, std::function<void(std::vector<Inhibitor>)> answer)
{
    // The zero timer keeps this path asynchronous too: the callback does not run before ask has
    // returned.
    if (!bus_.isConnected()) {
        // No logind to ask: nothing holds the action, as before Vesper asked.
        QTimer::singleShot(0, [answer] { answer({}); });
        return;
    }
    const QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, timeoutMs_));
    const QString wanted = QString::fromStdString(what);
    // Captures no this, so a pending answer does not depend on this object.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, wanted, answer] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        std::vector<Inhibitor> blocks;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            // A logind that is slow or absent is no reason to wait forever.
            qWarning("vesper: logind did not list its inhibitors (%s); carrying on as if none were held",
                     qPrintable(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()));
            answer(blocks);
            return;
        }
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString kinds, who, why, mode;
            uint uid = 0, pid = 0;
            list.beginStructure();
            // The fields must be read in the order of the reply's structure, including the unused
            // uid and pid.
            list >> kinds >> who >> why >> mode >> uid >> pid;
            list.endStructure();
            // Kinds are joined by colons: "shutdown:sleep" matches "sleep" but not "shut". Locks
            // in "delay" mode only postpone the action and are left out.
            if (mode == QLatin1String("block") && kinds.split(QLatin1Char(':')).contains(wanted))
                blocks.push_back({who.toStdString(), why.toStdString()});
        }
        list.endArray();
        answer(blocks);
    });
}

PowerInhibitors& systemPowerInhibitors()
{
    // Connected on first use; never destroyed, as the bus outlives no static.
    static auto* inhibitors = new LogindInhibitors(QDBusConnection::systemBus());
    return *inhibitors;
}

}  // namespace platform
