#pragma once

#include "platform/Clock.h"

#include <QString>

#include <cstdint>

// The words the window uses about when an action happens or was missed.

// "23:00:00".
QString TimeOfDayText(const platform::SystemTime& t);

// "2025-12-15 23:00:00".
QString DateTimeText(const platform::SystemTime& t);

// A length of time as a person says it: "3 秒", "2 小时5 分", "1 天3 小时".
QString DurationText(std::int64_t ms);

// A length as a person says it, to the second: "25 秒", "45 分钟",
// "49 分 55 秒", "1 小时 30 分钟", "1 天 2 小时".
QString SpanText(std::int64_t seconds);

// What the user is told of an action that was not carried out because it
// came due `lateMs` ago, at `moment`.
QString MissedActionText(bool countdown, const QString& action, const platform::SystemTime& moment,
                         std::int64_t lateMs);

// A coming moment as the user is told it: "23:00:00" on the day of
// `today`, "12月16日 23:00:00" on any other.
QString MomentText(const platform::SystemTime& moment, const platform::SystemTime& today);

// The window's title while the loop runs: "Vesper - 关机 23:00:00",
// "Vesper - 关机 12月16日 23:00:00" when the moment is not today, and
// "Vesper - 关机 未安排" when the schedule allows no day at all.
QString RunningTitle(const QString& action, const platform::SystemTime* moment, const platform::SystemTime& today);

// What the user is told when Start finds that the schedule allows no day
// within the coming year, with the reasons that fit the page chosen
// (0 daily, 1 weekly, 2 monthly, 3 yearly).
QString UnscheduledText(int page);
