#include "firing/TriggerTexts.h"

#include "firing/FiringTexts.h"

QString ExitAwaitedText(const QString& name, std::int64_t pid)
{
    if (name.isEmpty())
        return QStringLiteral("（进程 %1 结束后）").arg(pid);
    return QStringLiteral("（%1 结束后）").arg(name);
}

QString IdleAwaitedText(int minutes)
{
    return QStringLiteral("（无操作 %1 分钟后）").arg(minutes);
}

QString AwaitingTitle(const QString& action, const QString& awaited)
{
    return QStringLiteral("Vesper - %1%2").arg(action, awaited);
}

QString WatchRefusalText(platform::WatchRefusal refusal, std::int64_t pid, const std::string& reason)
{
    return WatchRefusalText(refusal, QString::number(pid), reason);
}

QString WatchRefusalText(platform::WatchRefusal refusal, const QString& pid, const std::string& reason)
{
    switch (refusal) {
    case platform::WatchRefusal::None:
        break;
    case platform::WatchRefusal::NoSuchProcess:
        return QStringLiteral("进程 %1 不存在或已经结束，没有开始等待。").arg(pid);
    case platform::WatchRefusal::OtherUser:
        return QStringLiteral("进程 %1 属于另一个用户，无法等待它结束。").arg(pid);
    case platform::WatchRefusal::OwnProcess:
        return QStringLiteral("进程 %1 是 Vesper 自己，无法等待它结束。").arg(pid);
    case platform::WatchRefusal::Failed:
        return QStringLiteral("无法等待进程 %1 结束：%2").arg(pid, QString::fromStdString(reason));
    }
    return {};
}

QString NoProgramNamedText(const QString& name)
{
    return QStringLiteral("没有找到正在运行的程序“%1”，没有开始等待。").arg(name);
}

QString NoProgramChosenText()
{
    return QStringLiteral("请选择一个正在运行的程序，或输入进程号。");
}

QString NoIdleSourceText()
{
    return QStringLiteral("这个桌面不提供键盘和鼠标的空闲时间，无法在无操作后执行。");
}

QString IdleMinutesRangeText(int minMinutes, int maxMinutes)
{
    return QStringLiteral("无操作的时间须在 %1 到 %2 分钟之间。").arg(minMinutes).arg(maxMinutes);
}

QString ExitHappenedText(const QString& name, std::int64_t pid)
{
    if (name.isEmpty())
        return QStringLiteral("进程 %1 已退出").arg(pid);
    return QStringLiteral("%1 已退出").arg(name);
}

QString IdleHappenedText()
{
    return QStringLiteral("键盘和鼠标已很久没有操作");
}

QString NetworkIdleHappenedText(int minutes)
{
    return QStringLiteral("网络已空闲 %1 分钟").arg(minutes);
}

QString CpuIdleHappenedText(int minutes)
{
    return QStringLiteral("处理器已空闲 %1 分钟").arg(minutes);
}

QString PlaybackEndedHappenedText(int minutes)
{
    return QStringLiteral("播放已停止 %1 分钟").arg(minutes);
}

QString AwaitedEventWarningText(const QString& happened, int secondsLeft, const QString& action)
{
    return QStringLiteral("%1，%2后%3。").arg(happened, SpanText(secondsLeft), action);
}

QString TriggerMissedText(const QString& action, const platform::SystemTime& moment, std::int64_t lateMs)
{
    return QStringLiteral("“%2”本应在 %1 执行，但那时电脑在睡眠或程序没有运行，现已晚了 %3。\n"
                          "为免意外，未执行该动作，等待已结束。")
        .arg(DateTimeText(moment), action, DurationText(lateMs));
}

namespace {

QString LevelText(std::optional<double> level, const QString& unit)
{
    if (!level)
        return QStringLiteral("当前 —");
    return QStringLiteral("当前 %1%2").arg(static_cast<long long>(*level + 0.5)).arg(unit);
}

QString NumberText(double value)
{
    return QString::number(value, 'g', 10);
}

}  // namespace

QString CpuAwaitedText(int minutes, double percent, std::optional<double> level)
{
    return QStringLiteral("（CPU 占用不超过单核的 %1% 持续 %2 分钟后，%3）")
        .arg(NumberText(percent))
        .arg(minutes)
        .arg(LevelText(level, QStringLiteral("%")));
}

QString NetworkAwaitedText(int minutes, double kbps, const QString& interfaceName, std::optional<double> level)
{
    const QString where = interfaceName.isEmpty() ? QStringLiteral("网络") : interfaceName + QLatin1Char(' ');
    return QStringLiteral("（%1不超过 %2 KB/s 持续 %3 分钟后，%4）")
        .arg(where, NumberText(kbps))
        .arg(minutes)
        .arg(LevelText(level, QStringLiteral(" KB/s")));
}

QString PlaybackAwaitedText(int minutes, std::optional<double> level)
{
    const QString now = !level ? QStringLiteral("当前 —")
                               : *level > 0 ? QStringLiteral("当前正在播放") : QStringLiteral("当前没有播放");
    return QStringLiteral("（播放结束 %1 分钟后，%2）").arg(minutes).arg(now);
}

QString NoCpuSourceText()
{
    return QStringLiteral("无法读取处理器的使用时间，无法在 CPU 空闲后执行。");
}

QString NoNetworkSourceText(const QString& interfaceName)
{
    if (!interfaceName.isEmpty())
        return QStringLiteral("没有名为“%1”的网络接口，或无法读取它的流量，无法在网络空闲后执行。").arg(interfaceName);
    return QStringLiteral("无法读取网络流量，无法在网络空闲后执行。");
}

QString NoPlaybackSourceText(const QString& reason)
{
    if (!reason.isEmpty())
        return reason;
    return QStringLiteral("无法得知媒体播放器是否在播放，无法在播放结束后执行。");
}

QString QuietMinutesRangeText(int minMinutes, int maxMinutes)
{
    return QStringLiteral("持续的时间须在 %1 到 %2 分钟之间。").arg(minMinutes).arg(maxMinutes);
}
