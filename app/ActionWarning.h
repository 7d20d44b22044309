#pragma once

#include "firing/WarningSchedule.h"

#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

class NotificationIcon;
class WarningWindow;

// The warning before an action as the user meets it: the window that shows
// it and the notification area's message. When it opens and counts is the
// firing plan's to say; the main window hands that on and acts on the
// buttons.
class ActionWarning : public QObject {
    Q_OBJECT
public:
    struct Action {
        QString name;
        QString description;
        QString happened;  // what an awaited event was, see TimerModel::Warned
    };

    explicit ActionWarning(NotificationIcon& icon, QObject* parent = nullptr);
    ~ActionWarning() override;

    void SetWindowIcon(const QIcon& icon) { windowIcon_ = icon; }

    // `moment` is the coming action's time as the user is told it; `action`
    // is shown when the warning opens.
    void Apply(const WarningSchedule::Decision& decision, const QString& moment, const Action& action);
    void Close();

    // The window, or null before the first warning.
    WarningWindow* Window() const { return window_.get(); }

signals:
    void carryOutNowClicked();
    void postponeClicked();
    void cancelClicked();

private:
    std::unique_ptr<WarningWindow> window_;
    NotificationIcon& icon_;
    QIcon windowIcon_;
};
