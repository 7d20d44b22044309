/*
 * Holds the action a timer was armed with and carries it out when asked. Take stores the id and a
 * copy of the row's name and description; CarryOut reads the row afresh by that id and either
 * emits a reminder or hands the row to the runner, whose outcome comes back through OnFinished.
 * Trouble on the way is told through `notice`.
 */
#include "firing/ArmedAction.h"

#include "firing/ActionRunner.h"
#include "firing/PowerDispatch.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("TimerModel", text);
}

}  // namespace

ArmedAction::ArmedAction(ActionList& actions, platform::PowerActions& power, platform::ProgramLauncher& launcher,
                         bool inBackground, QObject* parent)
    : QObject(parent), actions_(actions), runner_(new ActionRunner(power, launcher, inBackground, this))
{
    // For a program `finished` is emitted inside Run, so OnFinished runs before CarryOut returns;
    // for a power action in the background it comes later.
    connect(runner_, &ActionRunner::finished, this, &ArmedAction::OnFinished);
}

void ArmedAction::Take(long long id, bool force, const QString& message)
{
    id_ = id;
    force_ = force;
    message_ = message;
    // Cleared first, so that an id below 0 or a missing row keeps nothing of the action taken
    // before.
    name_.clear();
    description_.clear();
    warns_ = false;
    if (id < 0)
        return;
    ActionRow row;
    QString error;
    switch (actions_.Find(id, row, error)) {
    case ActionList::Lookup::Found:
        name_ = row.name;
        description_ = row.description;
        warns_ = WarnsBeforeAction(row.id);
        break;
    case ActionList::Lookup::Missing:
        break;
    case ActionList::Lookup::Failed:
        // Still armed: the row is looked up again when the moment comes.
        warns_ = true;
        emit notice(tr("无法使用数据库 %1").arg(error) + tr("\n无法提前提醒。"));
        break;
    }
}

QString ArmedAction::NameOf(long long id) const
{
    // The armed row goes by the name it had at Take, even if the list has renamed it since.
    if (id == id_ && !name_.isEmpty())
        return name_;
    return actions_.NameOf(id);
}

void ArmedAction::CarryOut()
{
    if (id_ < 0) {
        emit notice(tr("没有选择动作，未执行任何操作。"));
        return;
    }
    ActionRow row;
    QString error;
    switch (actions_.Find(id_, row, error)) {
    case ActionList::Lookup::Found:
        // Nothing of the system's is asked: the text is for the user.
        if (row.id == ActionRemind) {
            emit reminder(message_);
            break;
        }
        runner_->Run(row, force_);
        break;
    case ActionList::Lookup::Missing:
        emit notice(tr("动作列表中已没有“%1”，未执行任何操作。").arg(name_));
        break;
    case ActionList::Lookup::Failed:
        emit notice(tr("无法使用数据库 %1").arg(error) + tr("\n未执行任何操作。"));
        break;
    }
}

void ArmedAction::OnFinished(const QString& name, const platform::ActionResult& result)
{
    if (result.ok)
        return;
    // No answer is not a refusal: the request may still take effect, so it gets a text of its own.
    if (result.noAnswer)
        emit notice(tr("已请求“%1”，但系统没有回答；它可能仍会执行。\n%2").arg(name, QString::fromStdString(result.error)));
    else
        emit notice(tr("无法执行“%1”：%2").arg(name, QString::fromStdString(result.error)));
}
