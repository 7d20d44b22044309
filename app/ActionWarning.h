#pragma once

#include "firing/ShutdownLoop.h"
#include "firing/WarningSchedule.h"

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class NotificationIcon;
class WarningWindow;

// The warning before an action as the user meets it: the schedule that says
// when, the window that shows it and the notification area's message. The
// main window hands it the coming action on every tick and acts on its
// buttons.
class ActionWarning : public QObject {
    Q_OBJECT
public:
    struct Action {
        QString name;
        QString description;
    };
    // Asked once per coming action, when it is close: the action to warn of,
    // or nothing when it will not happen or does nothing.
    using ActionSource = std::function<std::optional<Action>()>;

    explicit ActionWarning(NotificationIcon& icon, QObject* parent = nullptr);

    void SetWindowIcon(const QIcon& icon) { windowIcon_ = icon; }
    ~ActionWarning() override;

    void Update(const ShutdownLoop::Upcoming& next, int leadSeconds, const ActionSource& action);
    void Close();

    // The window, or null before the first warning.
    WarningWindow* Window() const { return window_.get(); }

signals:
    void carryOutNowClicked();
    void postponeClicked();
    void cancelClicked();

private:
    WarningSchedule schedule_;
    std::unique_ptr<WarningWindow> window_;
    NotificationIcon& icon_;
    QIcon windowIcon_;
    Action shown_;
};
