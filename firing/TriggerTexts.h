#pragma once

#include "platform/ProcessWatcher.h"

#include <QString>

#include <cstdint>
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

// What the user is told when the awaited moment passed while the computer
// slept: the action was not carried out.
QString TriggerMissedText(const QString& action);

// What happened, for the warning that follows an awaited event:
// "kshutdown 已退出", "进程 4242 已退出".
QString ExitHappenedText(const QString& name, std::int64_t pid = 0);
// The warning of a time without input opens before the time is up.
QString IdleHappenedText();
// "kshutdown 已退出，25 秒后关机。": what happened and what comes.
QString AwaitedEventWarningText(const QString& happened, int secondsLeft, const QString& action);

// The minutes without input are outside what the trigger takes.
QString IdleMinutesRangeText(int minMinutes, int maxMinutes);
