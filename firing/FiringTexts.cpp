/*
 * Builds the Chinese wording shown for moments, lengths of time, missed actions and empty
 * schedules. The functions keep no state and read no clock, so callers pass in the moment and,
 * where it matters, today's date. TimeOfDayText supplies the clock part of every longer form, and
 * the message builders insert those finished pieces into translatable sentences.
 */
#include "firing/FiringTexts.h"

#include <QObject>
#include <QStringList>

QString TimeOfDayText(const platform::SystemTime& t)
{
    return QStringLiteral("%1:%2:%3")
        .arg(t.wHour, 2, 10, QLatin1Char('0'))
        .arg(t.wMinute, 2, 10, QLatin1Char('0'))
        .arg(t.wSecond, 2, 10, QLatin1Char('0'));
}

QString DateTimeText(const platform::SystemTime& t)
{
    return QStringLiteral("%1-%2-%3 ")
               .arg(t.wYear, 4, 10, QLatin1Char('0'))
               .arg(t.wMonth, 2, 10, QLatin1Char('0'))
               .arg(t.wDay, 2, 10, QLatin1Char('0'))
        + TimeOfDayText(t);
}

// Coarse by design: seconds appear only when no larger unit does, and minutes are dropped once
// there are days. 3725000 ms is 3725 s and gives "1 小时2 分钟", without the 5 s.
QString DurationText(std::int64_t ms)
{
    const std::int64_t seconds = ms / 1000;
    const std::int64_t days = seconds / 86400, hours = seconds / 3600 % 24, minutes = seconds / 60 % 60;
    QString text;
    if (days > 0)
        text += QObject::tr("%1 天").arg(days);
    if (hours > 0)
        text += QObject::tr("%1 小时").arg(hours);
    if (minutes > 0 && days == 0)
        text += QObject::tr("%1 分钟").arg(minutes);
    if (text.isEmpty())
        text = QObject::tr("%1 秒").arg(seconds);
    return text;
}

// Unlike DurationText this keeps every nonzero unit, so 2995 s gives "49 分 55 秒". Zero and
// negative lengths both give "0 秒".
QString SpanText(std::int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    const std::int64_t days = seconds / 86400, hours = seconds / 3600 % 24, minutes = seconds / 60 % 60,
                       secs = seconds % 60;
    QStringList parts;
    if (days > 0)
        parts << QObject::tr("%1 天").arg(days);
    if (hours > 0)
        parts << QObject::tr("%1 小时").arg(hours);
    // "45 分钟" alone, "49 分 55 秒" with seconds after it.
    if (minutes > 0)
        parts << (secs > 0 ? QObject::tr("%1 分").arg(minutes) : QObject::tr("%1 分钟").arg(minutes));
    if (secs > 0 || parts.isEmpty())
        parts << QObject::tr("%1 秒").arg(secs);
    return parts.join(QLatin1Char(' '));
}

QString MissedActionText(bool countdown, const QString& action, const platform::SystemTime& moment,
                         std::int64_t lateMs)
{
    const QString when = DateTimeText(moment);
    const QString late = DurationText(lateMs);
    // One arg call with all three strings fills the places in a single pass, so a "%1" inside the
    // action's name is not replaced in turn.
    return countdown
        ? QObject::tr("倒计时本应在 %1 结束并执行“%2”，但那时电脑在睡眠或程序没有运行，现已晚了 %3。\n"
                      "为免意外，未执行该动作，倒计时已停止。")
              .arg(when, action, late)
        : QObject::tr("“%2”本应在 %1 执行，但那时电脑在睡眠、程序没有运行或时钟被调快了，现已晚了 %3。\n"
                      "为免意外，这一次未执行该动作；之后的计划照常执行。")
              .arg(when, action, late);
}

QString MomentText(const platform::SystemTime& moment, const platform::SystemTime& today)
{
    // The year is compared too, so the same date in another year still gets its month and day.
    const bool sameDay = moment.wYear == today.wYear && moment.wMonth == today.wMonth && moment.wDay == today.wDay;
    if (sameDay)
        return TimeOfDayText(moment);
    return QObject::tr("%1月%2日 ").arg(moment.wMonth).arg(moment.wDay) + TimeOfDayText(moment);
}

QString RunningTitle(const QString& action, const platform::SystemTime* moment, const platform::SystemTime& today)
{
    // A null moment means nothing is scheduled.
    return QStringLiteral("Vesper - %1 %2").arg(action, moment ? MomentText(*moment, today) : QObject::tr("未安排"));
}

QString UnscheduledText(int page)
{
    // The reasons the user can see on the page chosen, not those of another.
    QString why;
    switch (page) {
    case 0:
        why = QObject::tr("按天页上没有选择任何一项");
        break;
    case 1:
        why = QObject::tr("按周页上没有勾选任何一天");
        break;
    case 2:
        why = QObject::tr("按月页上没有选中日期，或选中的日期都已过去");
        break;
    // Page 3 and any number outside 0 to 2 end here.
    default:
        why = QObject::tr("按年页上还没有选择日期，或所选日期已经过去");
        break;
    }
    return QObject::tr("按所选标签页的计划，今后一年内没有哪一天会执行动作（%1）。\n"
                       "计时仍在运行，但在修改计划之前不会执行任何动作。")
        .arg(why);
}
