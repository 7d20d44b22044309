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

QString AwaitedEventWarningText(const QString& happened, int secondsLeft, const QString& action)
{
    return QStringLiteral("%1，%2后%3。").arg(happened, SpanText(secondsLeft), action);
}

QString TriggerMissedText(const QString& action)
{
    return QStringLiteral("“%1”应在计算机休眠时执行，已错过，没有执行。").arg(action);
}
