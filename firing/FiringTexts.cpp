#include "firing/FiringTexts.h"

#include <QObject>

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
        text += QObject::tr("%1 分").arg(minutes);
    if (text.isEmpty())
        text = QObject::tr("%1 秒").arg(seconds);
    return text;
}

QString MissedActionText(bool countdown, const QString& action, const platform::SystemTime& moment,
                         std::int64_t lateMs)
{
    const QString when = DateTimeText(moment);
    const QString late = DurationText(lateMs);
    return countdown
        ? QObject::tr("倒计时本应在 %1 结束并执行“%2”，但那时电脑在睡眠或程序没有运行，现已晚了 %3。\n"
                      "为免意外，未执行该动作，倒计时已停止。")
              .arg(when, action, late)
        : QObject::tr("“%2”本应在 %1 执行，但那时电脑在睡眠、程序没有运行或时钟被调快了，现已晚了 %3。\n"
                      "为免意外，这一次未执行该动作；之后的计划照常执行。")
              .arg(when, action, late);
}

QString RunningTitle(const QString& action, platform::SystemTime moment, bool countdown)
{
    if (countdown) {
        platform::SystemTime& t = moment;
        const int rounded = (t.wHour * 3600 + t.wMinute * 60 + t.wSecond + (t.wMilliseconds >= 500 ? 1 : 0)) % 86400;
        t.wHour = static_cast<std::uint16_t>(rounded / 3600);
        t.wMinute = static_cast<std::uint16_t>(rounded / 60 % 60);
        t.wSecond = static_cast<std::uint16_t>(rounded % 60);
    }
    return QStringLiteral("Vesper - %1 %2").arg(action, TimeOfDayText(moment));
}
