#pragma once

#include "firing/FiringPlan.h"
#include "firing/TimerChoices.h"
#include "platform/Clock.h"

#include <QString>

#include <cstdint>
#include <functional>

class TimerModel;

// What Start would do, and when, worked out while the timer is stopped so
// that the user reads it before committing: by the plan the running title
// comes from, so the promise and the title never disagree.
struct StartPreview {
    enum class Outcome {
        At,           // a moment is known: `moment`, `msLeft`
        Awaits,       // a trigger would wait for `awaited`
        NeverDue,     // the schedule allows no day within a year
        Unreadable,   // the schedule cannot be read just now
        WontStart,    // Start would refuse: `why`
    };
    Outcome outcome = Outcome::WontStart;
    TimerChoices::Kind kind = TimerChoices::Kind::Clock;
    QString action;  // the chosen action's name, empty when none is chosen
    platform::SystemTime moment;
    std::int64_t msLeft = 0;
    bool postponed = false;  // Start brings back an action put off before
    QString awaited;         // "firefox 结束后", "无操作 30 分钟后"
    QString why;
    // A program holding the action back just now: "“软件更新”结束（正在安装更新）".
    QString heldBy;
};

// `action` is the name of the chosen action; `postponedOfKind` whether the
// timer holds a put-off action that Start of this kind brings back;
// `unavailable` says why Start would refuse a trigger of a kind (the check
// Start itself makes), or nothing, and is asked only for a trigger.
StartPreview PreviewStart(const TimerChoices& choices, const FiringPlan& plan, const QString& action,
                          bool postponedOfKind, const std::function<QString(TimerChoices::Kind)>& unavailable);

// The same, asked of the timer every face shares while it is stopped.
StartPreview PreviewStart(TimerModel& timer);

// Whether the preview changes with the clock alone (a countdown's end, the
// day of the next moment), or only when a choice changes.
bool PreviewFollowsClock(TimerChoices::Kind kind);

// "开始后: 12月16日 23:00:00 关机", "开始后: 45 分钟后关机（18:52:10）",
// "开始后: firefox 结束后关机", "开始后: 无操作 30 分钟后关机", or why nothing
// would happen.
QString StartPreviewText(const StartPreview& preview, const platform::SystemTime& today);
