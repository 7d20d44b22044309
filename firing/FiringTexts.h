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

// What the user is told of an action that was not carried out because it
// came due `lateMs` ago, at `moment`.
QString MissedActionText(bool countdown, const QString& action, const platform::SystemTime& moment,
                         std::int64_t lateMs);

// The window's title while the loop runs: "Vesper - 关机 23:00:00". A
// countdown's moment is rounded to the nearest second: it is worked out
// from two clocks and may sit a millisecond either side.
QString RunningTitle(const QString& action, platform::SystemTime moment, bool countdown);
