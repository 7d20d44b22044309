/*
 * Builds the Chinese sentences shown while a trigger waits, when it comes due and when it is
 * refused. Most refusals come from one table that pairs each Chinese text with its English. The
 * refusal functions pick a row by its index and fill its blanks, while RefusalInEnglish goes the
 * other way: it recognises a finished Chinese text and carries the filled-in words over. Callers
 * can therefore pass a single text around and still get the English from it later. Nothing here
 * keeps state between calls.
 */
#include "firing/TriggerTexts.h"

#include "firing/FiringTexts.h"

#include <QRegularExpression>

namespace {

// Why a trigger was not armed: the window says it in Chinese, a terminal
// in both languages, so each text has its English beside it.
struct Refusal {
    // The blanks must appear in the Chinese as %1, then %2, because RefusalInEnglish numbers what
    // it captures by position. The English may place them in any order.
    const char16_t* chinese;
    const char16_t* english;
};
// The functions below address rows 0 to 10 by index, so a new row belongs at the end; inserting or
// moving one would change the words of other refusals. The last row has no function here and is
// reached just by matching its text.
const Refusal Refusals[] = {
    {u"进程 %1 不存在或已经结束，没有开始等待。", u"process %1 does not exist or has ended; nothing is awaited"},
    {u"进程 %1 属于另一个用户，无法等待它结束。", u"process %1 belongs to another user and cannot be awaited"},
    {u"进程 %1 是 Vesper 自己，无法等待它结束。", u"process %1 is Vesper itself and cannot be awaited"},
    {u"无法等待进程 %1 结束：%2", u"cannot await the end of process %1: %2"},
    {u"没有找到正在运行的程序“%1”，没有开始等待。", u"no running program is called \"%1\"; nothing is awaited"},
    {u"这个桌面不提供键盘和鼠标的空闲时间，无法在无操作后执行。",
     u"this desktop does not tell how long there was no input, so Vesper cannot act after it"},
    {u"无法读取处理器的使用时间，无法在 CPU 空闲后执行。",
     u"the processor's usage cannot be read, so Vesper cannot act when it is idle"},
    {u"没有名为“%1”的网络接口，或无法读取它的流量，无法在网络空闲后执行。",
     u"there is no network interface \"%1\", or its traffic cannot be read, so Vesper cannot act when it is idle"},
    {u"无法读取网络流量，无法在网络空闲后执行。",
     u"the network traffic cannot be read, so Vesper cannot act when it is idle"},
    {u"无法得知媒体播放器是否在播放，无法在播放结束后执行。",
     u"whether a media player plays cannot be told, so Vesper cannot act when playback ends"},
    {u"无法得知软件包管理器是否在安装，无法在软件更新结束后执行。",
     u"whether a package manager is installing cannot be told, so Vesper cannot act when the updates end"},
    // The timer's own, for a countdown of nothing.
    {u"倒计时为 0:00:00，动作会立即执行，没有开始计时：请设定至少一秒的时长。",
     u"a countdown of 0:00:00 would act at once, so the timer did not start: set at least one second"},
};

}  // namespace

// Turns each row into a pattern and takes the first that fits. For “进程 4242 不存在或已经结束，没有开始等待。” row
// 0 captures 4242, which then replaces %1 in its English text.
QString RefusalInEnglish(const QString& text)
{
    for (const Refusal& refusal : Refusals) {
        // The Chinese text with its blanks as groups, so that what filled
        // them fills the English one too.
        const QString chinese = QString::fromUtf16(refusal.chinese);
        QString pattern;
        for (int i = 0; i < chinese.size(); ++i) {
            const QChar c = chinese.at(i);
            if (c == QLatin1Char('%') && i + 1 < chinese.size() && chinese.at(i + 1).isDigit()) {
                pattern += QStringLiteral("(.*)");
                // Steps over the digit of the blank, which would otherwise have to appear in the
                // text.
                ++i;
            } else {
                // ASCII signs and spaces are escaped so that they match themselves: 0:00:00
                // becomes 0\:00\:00. Letters and digits must stay bare, since a backslash would
                // give many of them a special meaning.
                if (c.unicode() < 0x80 && !c.isLetterOrNumber())
                    pattern += QLatin1Char('\\');
                pattern += c;
            }
        }
        // The pattern is anchored, so the whole text must be the refusal, not merely contain it.
        // The dot also matches line breaks, because a system's reason may span several lines.
        const QRegularExpressionMatch match =
            QRegularExpression(QRegularExpression::anchoredPattern(pattern), QRegularExpression::DotMatchesEverythingOption)
                .match(text);
        if (!match.hasMatch())
            continue;
        QString english = QString::fromUtf16(refusal.english);
        // A row without blanks has a last index of 0, so its English is returned unchanged.
        for (int group = 1; group <= match.lastCapturedIndex(); ++group)
            english.replace(QStringLiteral("%") + QString::number(group), match.captured(group));
        return english;
    }
    return {};
}

QString ExitAwaitedText(const QString& name, std::int64_t pid)
{
    // The id is only a stand-by for a missing name. With an empty name and no id given, the
    // default 0 would be shown.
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
    // Leaves the wording to the overload below, which takes text so that input that could not be
    // converted to a number can be shown too.
    return WatchRefusalText(refusal, QString::number(pid), reason);
}

QString WatchRefusalText(platform::WatchRefusal refusal, const QString& pid, const std::string& reason)
{
    switch (refusal) {
    // None is no refusal and gives an empty text. Leaving out a default lets compilers that check
    // enum switches point out a value without words.
    case platform::WatchRefusal::None:
        break;
    case platform::WatchRefusal::NoSuchProcess:
        return QString::fromUtf16(Refusals[0].chinese).arg(pid);
    case platform::WatchRefusal::OtherUser:
        return QString::fromUtf16(Refusals[1].chinese).arg(pid);
    case platform::WatchRefusal::OwnProcess:
        return QString::fromUtf16(Refusals[2].chinese).arg(pid);
    case platform::WatchRefusal::Failed:
        // The one row with a second blank; for the other refusals the reason is dropped.
        return QString::fromUtf16(Refusals[3].chinese).arg(pid, QString::fromStdString(reason));
    }
    return {};
}

QString NoProgramNamedText(const QString& name)
{
    return QString::fromUtf16(Refusals[4].chinese).arg(name);
}

QString NoProgramChosenText()
{
    // Not in the table, so RefusalInEnglish answers this text with an empty one.
    return QStringLiteral("请选择一个正在运行的程序，或输入进程号。");
}

QString NoIdleSourceText()
{
    return QString::fromUtf16(Refusals[5].chinese);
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

QString UpdatesEndedHappenedText(int minutes)
{
    return QStringLiteral("软件更新已结束 %1 分钟").arg(minutes);
}

QString PlaybackEndedHappenedText(int minutes)
{
    return QStringLiteral("播放已停止 %1 分钟").arg(minutes);
}

QString AwaitedEventWarningText(const QString& happened, int secondsLeft, const QString& action)
{
    // All three go in with one arg call, so a program name that happens to contain %2 is not taken
    // for a blank.
    return QStringLiteral("%1，%2后%3。").arg(happened, SpanText(secondsLeft), action);
}

QString TriggerMissedText(const QString& action, const platform::SystemTime& moment, std::int64_t lateMs)
{
    // Arguments follow the numbers, not the sentence: the moment is %1 although the action, %2, is
    // read first.
    return QStringLiteral("“%2”本应在 %1 执行，但那时电脑在睡眠或程序没有运行，现已晚了 %3。\n"
                          "为免意外，未执行该动作，等待已结束。")
        .arg(DateTimeText(moment), action, DurationText(lateMs));
}

namespace {

QString LevelText(std::optional<double> level, const QString& unit)
{
    if (!level)
        return QStringLiteral("当前 —");
    // Adding a half and cutting off the fraction rounds levels of zero and above: 22.6 gives 23
    // and 0.4 gives 0.
    return QStringLiteral("当前 %1%2").arg(static_cast<long long>(*level + 0.5)).arg(unit);
}

QString NumberText(double value)
{
    // Ten significant digits without trailing zeros: 10.0 reads 10 and 12.5 stays 12.5.
    return QString::number(value, 'g', 10);
}

}  // namespace

QString CpuAwaitedText(int minutes, double percent, std::optional<double> level)
{
    // The sign after %1 is a plain percent sign, as no digit follows it. A limit of 10, 5 minutes
    // and a level of 22.6 read as 10%, 5 分钟 and 当前 23%.
    return QStringLiteral("（CPU 占用不超过单核的 %1% 持续 %2 分钟后，%3）")
        .arg(NumberText(percent))
        .arg(minutes)
        .arg(LevelText(level, QStringLiteral("%")));
}

QString NetworkAwaitedText(int minutes, double kbps, const QString& interfaceName, std::optional<double> level)
{
    const QString where = interfaceName.isEmpty() ? QStringLiteral("网络") : interfaceName + QLatin1Char(' ');
    // The limit keeps its fraction while the level is rounded, so a limit of 2.5 and a level of
    // 2.6 show as 2.5 KB/s and 当前 3 KB/s.
    return QStringLiteral("（%1不超过 %2 KB/s 持续 %3 分钟后，%4）")
        .arg(where, NumberText(kbps))
        .arg(minutes)
        .arg(LevelText(level, QStringLiteral(" KB/s")));
}

QString PlaybackAwaitedText(int minutes, std::optional<double> level)
{
    // A missing reading is kept apart from a level of zero, so the text does not claim that
    // nothing plays before anything was measured.
    const QString now = !level ? QStringLiteral("当前 —")
                               : *level > 0 ? QStringLiteral("当前正在播放") : QStringLiteral("当前没有播放");
    return QStringLiteral("（播放结束 %1 分钟后，%2）").arg(minutes).arg(now);
}

QString UpdatesAwaitedText(int minutes, std::optional<double> level)
{
    const QString now = !level ? QStringLiteral("当前 —")
                               : *level > 0 ? QStringLiteral("当前正在安装") : QStringLiteral("当前没有安装");
    return QStringLiteral("（软件更新结束 %1 分钟后，%2）").arg(minutes).arg(now);
}

QString NoUpdatesSourceText()
{
    return QString::fromUtf16(Refusals[10].chinese);
}

QString NoCpuSourceText()
{
    return QString::fromUtf16(Refusals[6].chinese);
}

QString NoNetworkSourceText(const QString& interfaceName)
{
    // An empty name means that no particular interface was chosen, so the general sentence is used
    // instead of one with an empty pair of quotes.
    if (!interfaceName.isEmpty())
        return QString::fromUtf16(Refusals[7].chinese).arg(interfaceName);
    return QString::fromUtf16(Refusals[8].chinese);
}

QString NoPlaybackSourceText(const QString& reason)
{
    // A reason is passed on word for word, so it has an English form only if it matches a row of
    // the table.
    if (!reason.isEmpty())
        return reason;
    return QString::fromUtf16(Refusals[9].chinese);
}

QString QuietMinutesRangeText(int minMinutes, int maxMinutes)
{
    return QStringLiteral("持续的时间须在 %1 到 %2 分钟之间。").arg(minMinutes).arg(maxMinutes);
}
