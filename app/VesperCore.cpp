#include "app/VesperCore.h"

#include "platform/ExecutablePath.h"
#include "schedule/AppContext.h"
#include "schedule/ScheduleCheck.h"

#include <QObject>

VesperCore::VesperCore(AppContext& app, TimerModel::Services services)
    : app_(app), choices_(app.Settings), actions_(app.Folder + platform::pathSeparator() + "d.db3")
{
    choices_.Read();
    std::vector<ActionRow> rows;
    QString error;
    // A file that cannot take them is told where the list is read.
    actions_.AddMissingBuiltIns(error);
    actions_.ReadAll(rows, error);
    choices_.ResolveAction(rows);
    // The schedule pages grey themselves by this choice.
    app_.CountdownChosen = [this] { return choices_.IsCountdown(); };
    const auto scheduledOn = [this](const platform::SystemTime& day) { return ScheduledOn(choices_.Page(), day); };
    timer_ = std::make_unique<TimerModel>(choices_, actions_, scheduledOn, services);
    login_ = std::make_unique<LoginArming>(choices_, services.clock ? *services.clock : platform::localClock(),
                                           scheduledOn);
}

VesperCore::~VesperCore()
{
    // The folder's context may outlive this model.
    app_.CountdownChosen = nullptr;
}

FiringPlan::Answer VesperCore::ScheduledOn(int page, const platform::SystemTime& day)
{
    // Built afresh on each call, so MonthlyError speaks of this check alone.
    ScheduleCheck check(app_.Settings, app_.Folder);
    const bool scheduled = check.IsScheduledToday(page, day);
    const std::string& problem = check.MonthlyError();
    // Told once, however often the timer asks again.
    if (!problem.empty() && problem != lastMonthlyProblem_)
        emit timer_->notice(QObject::tr("暂时无法读取按月计划的日期，稍后会再试。\n%1").arg(QString::fromStdString(problem)));
    // Stored even when empty, so a good read rearms the notice: failure A, A, none, A is told
    // twice.
    lastMonthlyProblem_ = problem;
    if (!problem.empty())
        return FiringPlan::Answer::Unknown;
    // Reached only without a problem, so an unreadable plan never counts as No.
    return scheduled ? FiringPlan::Answer::Yes : FiringPlan::Answer::No;
}
