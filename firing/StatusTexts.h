#pragma once

#include "firing/TimerModel.h"

#include <QString>

// The words every face uses for the timer's one status, so that the title,
// the tray's tip, --status and the login message never disagree.

// "Vesper" while stopped; "Vesper - 关机 23:00:00", "Vesper - 关机 12月16日
// 23:00:00", "Vesper - 关机 未安排", "Vesper - 关机 计划暂时无法读取" or
// "Vesper - 关机（firefox 结束后）" while armed.
QString TitleOf(const TimerStatus& status, const platform::SystemTime& today);

// One line for --status: the state, the action and, where one is known,
// the coming moment as "yyyy-MM-dd HH:mm:ss".
QString StatusLineOf(const TimerStatus& status);

// What the start at login tells: "Vesper 在后台运行：12月16日 23:00:00 关机".
QString LoginMessageOf(const TimerStatus& status);

// Shown where no moment can be named because the schedule cannot be read.
QString UnreadableScheduleText();

// Whether the tray shows a time left: only while a moment is known.
inline bool CountsDown(const TimerStatus& status)
{
    return status.state == TimerStatus::State::Running && status.scheduled;
}
