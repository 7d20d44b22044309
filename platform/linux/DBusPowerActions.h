#pragma once

#include "platform/PowerActions.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

namespace platform {

// Power actions over D-Bus: systemd-logind on the system bus for the power
// itself, and the desktop's session manager (GNOME or KDE Plasma) on the
// session bus whenever programs are to be asked before they close. The buses
// are handed in so that tests can point this at private ones.
class DBusPowerActions final : public PowerActions {
public:
    DBusPowerActions(QDBusConnection systemBus, QDBusConnection sessionBus, int timeoutMs = 5000);

    ActionResult powerOff(bool force) override;
    ActionResult restart(bool force) override;
    ActionResult logOff(bool force) override;
    ActionResult hibernate() override;
    ActionResult suspend() override;
    ActionResult lockScreen() override;

private:
    enum class SessionManager { None, Gnome, Kde };

    SessionManager answeringSessionManager() const;
    bool sessionHasOwner(const QString& name) const;
    ActionResult callLogind(const char* what, const QString& method, const QVariantList& args) const;
    ActionResult callSessionManager(SessionManager manager, const char* what, const QString& method,
                                    const QVariantList& args) const;
    ActionResult terminateOwnSession(const char* what) const;
    bool findOwnSessionId(QString& id, QString& error) const;
    QDBusMessage call(const QDBusConnection& bus, const QDBusMessage& message) const;

    QDBusConnection systemBus_;
    QDBusConnection sessionBus_;
    int timeoutMs_;
};

}  // namespace platform
