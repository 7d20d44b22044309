/*
 * Puts one TimerStatus into words for the title, the status line and the login message. The texts
 * rest on the status passed in and ask the timer nothing. Each tests `unreadable` before
 * `scheduled`, so that a schedule that cannot be read is not reported as having no day, and uses
 * `moment` only once `scheduled` is known to be set.
 */
#include "firing/StatusTexts.h"

#include "firing/FiringTexts.h"
#include "firing/TriggerTexts.h"

#include <QObject>

QString UnreadableScheduleText()
{
    return QObject::tr("计划暂时无法读取");
}

QString TitleOf(const TimerStatus& status, const platform::SystemTime& today)
{
    switch (status.state) {
    case TimerStatus::State::Stopped:
        return QStringLiteral("Vesper");
    case TimerStatus::State::Waiting:
        return AwaitingTitle(status.action, status.awaited);
    case TimerStatus::State::Running:
        break;
    }
    if (status.unreadable)
        return QStringLiteral("Vesper - %1 %2").arg(status.action, UnreadableScheduleText());
    // A null moment stands for a schedule with no coming day.
    return RunningTitle(status.action, status.scheduled ? &status.moment : nullptr, today);
}

QString StatusLineOf(const TimerStatus& status)
{
    const QString action = status.action.isEmpty() ? QStringLiteral("（未选择动作）") : status.action;
    switch (status.state) {
    case TimerStatus::State::Stopped:
        return QStringLiteral("已停止 / stopped: %1").arg(action);
    case TimerStatus::State::Waiting:
        return QStringLiteral("等待 / waiting: %1%2").arg(action, status.awaited);
    case TimerStatus::State::Running:
        break;
    }
    // Postponed comes first, because a put-off action keeps the kind it was armed with. The last
    // branch is left for a trigger whose awaited event has come, so that its action now has a
    // moment.
    QString state;
    if (status.postponed)
        state = QStringLiteral("推迟 / postponed");
    else if (status.kind == TimerChoices::Kind::Countdown)
        state = QStringLiteral("倒计时 / countdown");
    else if (status.kind == TimerChoices::Kind::Clock)
        state = QStringLiteral("时钟模式 / clock");
    else
        state = QStringLiteral("即将执行 / due");
    if (status.unreadable)
        return QStringLiteral("%1: %2, 计划暂时无法读取 / the schedule cannot be read just now").arg(state, action);
    if (!status.scheduled)
        return QStringLiteral("%1: %2, 按计划没有要执行的日子 / no coming day is scheduled").arg(state, action);
    return QStringLiteral("%1: %2 %3").arg(state, action, DateTimeText(status.moment));
}

// Does not look at the state: it expects a timer armed in clock mode, the only kind ArmForLogin
// starts.
QString LoginMessageOf(const TimerStatus& status)
{
    if (status.unreadable)
        return QStringLiteral("Vesper 在后台运行：%1，%2").arg(status.action, UnreadableScheduleText());
    if (!status.scheduled)
        return QStringLiteral("Vesper 在后台运行：按计划没有要执行“%1”的日子").arg(status.action);
    // The time and the action go in with one call, so that a "%1" inside an action's name is not
    // taken for a place to fill.
    return QStringLiteral("Vesper 在后台运行：%1月%2日 %3 %4")
        .arg(status.moment.wMonth)
        .arg(status.moment.wDay)
        .arg(TimeOfDayText(status.moment), status.action);
}
