#pragma once

#include "platform/Clock.h"
#include "platform/ProcessWatcher.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The words about the triggers that wait for something other than the
// clock: what the title, the tray and the status say is awaited, and why a
// trigger was not armed.

// "（firefox 结束后）"; "（进程 4242 结束后）" when the program's name is not known.
QString ExitAwaitedText(const QString& name, std::int64_t pid = 0);

// "（无操作 30 分钟后）".
QString IdleAwaitedText(int minutes);

// The window's title while a trigger waits: "Vesper - 关机（firefox 结束后）".
QString AwaitingTitle(const QString& action, const QString& awaited);

// Why process `pid` cannot be waited for; `pid` as the user gave it.
QString WatchRefusalText(platform::WatchRefusal refusal, const QString& pid, const std::string& reason = {});
QString WatchRefusalText(platform::WatchRefusal refusal, std::int64_t pid, const std::string& reason = {});

// No running program of this user's is called `name`.
QString NoProgramNamedText(const QString& name);

// Neither a process id nor a name was given.
QString NoProgramChosenText();

// No source of idle time answers on this desktop.
QString NoIdleSourceText();

// The English of one of the refusals above, for a terminal; empty when
// text is none of them.
QString RefusalInEnglish(const QString& text);

// What the user is told when the action came due at `moment`, `lateMs`
// ago, while the computer slept: it was not carried out.
QString TriggerMissedText(const QString& action, const platform::SystemTime& moment, std::int64_t lateMs);

// "（CPU 占用不超过 10% 持续 5 分钟后，当前 23%）"; "当前 —" before the
// first reading.
QString CpuAwaitedText(int minutes, double percent, std::optional<double> level);
// "（网络不超过 20 KB/s 持续 5 分钟后，当前 3 KB/s）", naming the interface
// when one was chosen.
QString NetworkAwaitedText(int minutes, double kbps, const QString& interfaceName, std::optional<double> level);
// "（播放结束 5 分钟后，当前正在播放）".
QString PlaybackAwaitedText(int minutes, std::optional<double> level);
// "（软件更新结束 10 分钟后，当前正在安装）".
QString UpdatesAwaitedText(int minutes, std::optional<double> level);
QString NoUpdatesSourceText();

// Why a quiet-time trigger cannot be armed here.
QString NoCpuSourceText();
QString NoNetworkSourceText(const QString& interfaceName);
QString NoPlaybackSourceText(const QString& reason);
QString QuietMinutesRangeText(int minMinutes, int maxMinutes);

// What happened, for the warning that follows an awaited event:
// "kshutdown 已退出", "进程 4242 已退出".
QString ExitHappenedText(const QString& name, std::int64_t pid = 0);
// The warning of a time without input opens before the time is up.
QString IdleHappenedText();
// The same for the quiet triggers, after their quiet time.
QString NetworkIdleHappenedText(int minutes);
QString CpuIdleHappenedText(int minutes);
QString PlaybackEndedHappenedText(int minutes);
QString UpdatesEndedHappenedText(int minutes);
// "kshutdown 已退出，25 秒后关机。": what happened and what comes.
QString AwaitedEventWarningText(const QString& happened, int secondsLeft, const QString& action);

// The minutes without input are outside what the trigger takes.
QString IdleMinutesRangeText(int minMinutes, int maxMinutes);
