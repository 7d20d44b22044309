/*
 * Works out what Start would do with the current choices and words the answer as one line.
 * PreviewStart fills a StartPreview: the time kinds ask the plan for a moment, a trigger names
 * what it would wait for, and a refusal leaves the outcome at its default, WontStart, with a
 * reason. StartPreviewText then builds the line from that struct and today's date alone, so both
 * halves share nothing but the struct.
 */
#include "firing/StartPreview.h"

#include "firing/ExitTrigger.h"

#include "firing/FiringTexts.h"
#include "firing/StatusTexts.h"
#include "firing/TimerModel.h"
#include "firing/TriggerTexts.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("StartPreview", text);
}

}  // namespace

bool PreviewFollowsClock(TimerChoices::Kind kind)
{
    return kind == TimerChoices::Kind::Clock || kind == TimerChoices::Kind::Countdown;
}

StartPreview PreviewStart(const TimerChoices& choices, const FiringPlan& plan, const QString& action,
                          bool postponedOfKind, const std::function<QString(TimerChoices::Kind)>& unavailable)
{
    StartPreview preview;
    preview.kind = choices.Effective();
    preview.action = action;
    const TimerChoices::Hms time = choices.TimeOfDay();
    const TimerChoices::Hms length = choices.CountdownLength();

    // Turns the plan's answer into an outcome. `unknown` is tested first, so a schedule that
    // cannot be read is not reported as one that is never due.
    auto known = [&preview](const FiringPlan::Upcoming& next) {
        if (next.unknown) {
            preview.outcome = StartPreview::Outcome::Unreadable;
        } else if (!next.scheduled) {
            preview.outcome = StartPreview::Outcome::NeverDue;
        } else {
            preview.outcome = StartPreview::Outcome::At;
            preview.moment = next.moment;
            preview.msLeft = next.msLeft;
            preview.postponed = next.postponed;
        }
        return preview;
    };

    switch (preview.kind) {
    case TimerChoices::Kind::Clock:
        return known(plan.NextIfStarted(false, 0, time.TotalSeconds()));
    case TimerChoices::Kind::Countdown:
        // A length of zero is refused only when no put-off action lies ahead, since that action,
        // not the length, is what Start would bring back.
        if (length.TotalSeconds() == 0 && !(postponedOfKind && plan.PostponedAhead())) {
            preview.why = tr("倒计时为 0:00:00，请设定至少一秒");
            return preview;
        }
        return known(plan.NextIfStarted(true, length.TotalSeconds(), 0));
    case TimerChoices::Kind::AfterExit:
    case TimerChoices::Kind::AfterIdle:
    case TimerChoices::Kind::AfterNetworkIdle:
    case TimerChoices::Kind::AfterCpuIdle:
    case TimerChoices::Kind::AfterPlayback:
    case TimerChoices::Kind::AfterUpdates:
        break;
    }
    // A trigger's action put off before comes back as the countdown it had
    // become.
    if (postponedOfKind && plan.PostponedAhead())
        return known(plan.NextIfStarted(true, 0, 0));
    if (preview.kind == TimerChoices::Kind::AfterExit) {
        // Tested before `unavailable` is asked, so an empty or blank target gets the request to
        // choose a program and not some other reason.
        const QString target = choices.Program().trimmed();
        if (target.isEmpty()) {
            preview.why = tr("请先选择程序或输入进程号");
            return preview;
        }
    }
    // Start asks the same: what it would refuse, the line says first.
    if (unavailable) {
        // Reached only with a callable set, since calling an empty std::function throws.
        const QString why = unavailable(preview.kind);
        if (!why.isEmpty()) {
            preview.why = why;
            return preview;
        }
    }
    if (preview.kind == TimerChoices::Kind::AfterExit) {
        const QString target = choices.Program().trimmed();
        preview.outcome = StartPreview::Outcome::Awaits;
        preview.awaited = ExitTrigger::NamesProcessId(target) ? tr("进程 %1 结束后").arg(target) : tr("%1 结束后").arg(target);
        return preview;
    }
    // Only the triggers without a target are left. A new kind needs its own case here, or it would
    // be worded as AfterIdle, which arrives through the default.
    switch (preview.kind) {
    case TimerChoices::Kind::AfterNetworkIdle: {
        const QString interfaceName = choices.NetworkIdleInterface();
        preview.outcome = StartPreview::Outcome::Awaits;
        preview.awaited = tr("%1不超过 %2 KB/s 持续 %3 分钟后")
                              .arg(interfaceName.isEmpty() ? tr("网络") : interfaceName + QLatin1Char(' '))
                              .arg(choices.NetworkIdleKBps())
                              .arg(choices.NetworkIdleMinutes());
        return preview;
    }
    case TimerChoices::Kind::AfterCpuIdle:
        preview.outcome = StartPreview::Outcome::Awaits;
        // The percent sign after %1 stays in the text, because arg() replaces only a percent sign
        // followed by a digit: 20 and 5 give "20% 持续 5 分钟后".
        preview.awaited =
            tr("CPU 占用不超过单核的 %1% 持续 %2 分钟后").arg(choices.CpuIdlePercent()).arg(choices.CpuIdleMinutes());
        return preview;
    case TimerChoices::Kind::AfterPlayback:
        preview.outcome = StartPreview::Outcome::Awaits;
        preview.awaited = tr("播放结束 %1 分钟后").arg(choices.PlaybackIdleMinutes());
        return preview;
    case TimerChoices::Kind::AfterUpdates:
        preview.outcome = StartPreview::Outcome::Awaits;
        preview.awaited = tr("软件更新结束 %1 分钟后").arg(choices.UpdatesIdleMinutes());
        return preview;
    default:
        break;
    }
    preview.outcome = StartPreview::Outcome::Awaits;
    preview.awaited = tr("无操作 %1 分钟后").arg(choices.IdleMinutes());
    return preview;
}

StartPreview PreviewStart(TimerModel& timer)
{
    // One status supplies both the action's name and the postponed flag, so the two belong to the
    // same state of the timer.
    const TimerStatus status = timer.Status();
    return timer.Preview(status.action, status.postponed);
}

namespace {

// Declared ahead because StartPreviewText, which comes first, calls it; the unnamed namespace
// opened again below is the same one.
QString PromiseText(const StartPreview& preview, const platform::SystemTime& today);

}  // namespace

QString StartPreviewText(const StartPreview& preview, const platform::SystemTime& today)
{
    const QString text = PromiseText(preview, today);
    // Start still arms it; the moment only waits for that program.
    if (preview.heldBy.isEmpty() || preview.outcome == StartPreview::Outcome::WontStart)
        return text;
    return text + tr("，到时若仍有程序阻止，会等待%1").arg(preview.heldBy);
}

namespace {

QString PromiseText(const StartPreview& preview, const platform::SystemTime& today)
{
    const QString lead = tr("开始后: ");
    const QString action = preview.action.isEmpty() ? tr("执行动作（尚未选择）") : preview.action;
    switch (preview.outcome) {
    case StartPreview::Outcome::At: {
        const QString moment = MomentText(preview.moment, today);
        // Tested before the countdown, so a put-off countdown shows only its moment and not a span
        // that would look like the chosen length.
        if (preview.postponed)
            return lead + tr("%1 %2（推迟的动作）").arg(moment, action);
        // The time left is rounded up to whole seconds: 2699001 ms becomes 2700 s, so a 45-minute
        // countdown does not read as a second less just after it was asked.
        if (preview.kind == TimerChoices::Kind::Countdown)
            return lead + tr("%1后%2（%3）").arg(SpanText((preview.msLeft + 999) / 1000), action, moment);
        // Both texts go in through one arg() call, so a "%1" inside an action's name is not taken
        // for a placeholder.
        return lead + tr("%1 %2").arg(moment, action);
    }
    case StartPreview::Outcome::Awaits:
        // `awaited` already ends in "后", so the action follows it without a separator.
        return lead + preview.awaited + action;
    case StartPreview::Outcome::NeverDue:
        return lead + tr("所选规则一年内不执行");
    case StartPreview::Outcome::Unreadable:
        return lead + UnreadableScheduleText();
    case StartPreview::Outcome::WontStart:
        return lead + tr("不会开始，%1").arg(preview.why);
    }
    return lead;
}

}  // namespace
