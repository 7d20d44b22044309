/*
 * Shows a desktop notification by calling Notify on the session bus and reports failure through an
 * optional callback. The call is sent without waiting, and a watcher that lives until the reply
 * arrives carries the callback.
 */
#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace platform {

namespace {

class FreedesktopNotifications final : public DesktopNotifications {
public:
    void notify(const QString& title, const QString& text, std::function<void()> failed) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            // Without a bus the callback runs at once, before notify() returns; a failed call
            // reports later, from the event loop.
            if (failed)
                failed();
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        // The 0 replaces no earlier notification, and -1 leaves the display time to the
        // notification service.
        call << QStringLiteral("Vesper") << 0u << QStringLiteral("vesper") << title << text << QStringList()
             << QVariantMap() << -1;
        // Asynchronous: a desktop slow to answer must not hold up the window
        // or the timer. Ten seconds is ample for a service that is there.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [failed = std::move(failed)](QDBusPendingCallWatcher* done) {
                             // A time-out counts as an error too, so a silent service also ends in
                             // failed().
                             if (done->isError() && failed)
                                 failed();
                             // The watcher has no parent, so it must free itself; deleteLater
                             // because it is still emitting this signal.
                             done->deleteLater();
                         });
    }
};

}  // namespace

DesktopNotifications& systemDesktopNotifications()
{
    static FreedesktopNotifications notifications;
    return notifications;
}

}  // namespace platform
