#pragma once

#include "firing/ActionList.h"
#include "platform/ActionResult.h"

#include <QObject>
#include <QString>

class ActionRunner;

namespace platform {
class PowerActions;
class ProgramLauncher;
}  // namespace platform

// The action a running timer will carry out: taken by its row id when the
// timer is armed, so that a later edit of the list cannot swap it, looked
// up again when its moment comes, run, and whatever went wrong told.
class ArmedAction : public QObject {
    Q_OBJECT
public:
    ArmedAction(ActionList& actions, platform::PowerActions& power, platform::ProgramLauncher& launcher,
                bool inBackground, QObject* parent = nullptr);

    // The row `id` (or none for -1), carried out with `force`; `message`
    // is what a reminder says.
    void Take(long long id, bool force, const QString& message = QString());
    long long Id() const { return id_; }
    bool Force() const { return force_; }
    // Empty while the row is not known (none chosen, or not in the list).
    QString Name() const { return name_; }
    QString Description() const { return description_; }
    // The rows that do nothing are how a user tries the timer out: no
    // warning for them.
    bool Warns() const { return warns_; }

    // The name of row `id` as the list has it now, for a timer that is not
    // armed; the armed name where that is the row.
    QString NameOf(long long id) const;

    // Looks the row up again and runs it; what stopped it is told.
    void CarryOut();

signals:
    // Something the user must be told; nothing stops for it.
    void notice(const QString& text);
    // The reminder's moment came: `text` is to be shown.
    void reminder(const QString& text);

private:
    void OnFinished(const QString& name, const platform::ActionResult& result);

    ActionList& actions_;
    ActionRunner* runner_ = nullptr;
    long long id_ = -1;
    bool force_ = false;
    bool warns_ = false;
    QString message_;
    QString name_;
    QString description_;
};
