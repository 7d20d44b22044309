#pragma once

#include <QString>

class NotificationIcon;
class QWidget;
class TimerModel;

// What closing the window while the loop runs should do: closing used to
// end the program, and the schedule with it, without a word.
namespace CloseQuestion {

enum class Choice {
    KeepRunning,  // hide to the notification area (or minimise) and go on
    Quit,         // stop the timer and end the program
    Stay,         // changed their mind: nothing happens
};

inline const QString Title = QStringLiteral("Vesper");
inline const QString Text = QStringLiteral("计时正在进行。退出后，到时不会执行动作。");
inline const QString KeepRunningInTray = QStringLiteral("在通知区域继续运行");
inline const QString KeepRunningMinimised = QStringLiteral("最小化并继续运行");
inline const QString Quit = QStringLiteral("停止并退出");
inline const QString Stay = QStringLiteral("取消");

// Asks with a modal box over parent. `trayAvailable` says where the window
// would go to keep running.
Choice Ask(QWidget* parent, bool trayAvailable);

// Closing `window` while the timer runs: asks, and does what was chosen
// (hides it to the icon or minimises it, or stops the timer). False when
// the window is to stay.
bool Confirm(QWidget& window, TimerModel& timer, NotificationIcon& icon);

}  // namespace CloseQuestion
