#pragma once

#include "firing/TimerModel.h"

namespace platform {
class Autostart;
class DesktopNotifications;
class IdleMonitor;
class ProcessList;
class ProcessWatcher;
class PowerActions;
class PowerInhibitors;
class ProgramLauncher;
class SleepMonitor;
class UrlOpener;
}  // namespace platform

// The operating-system services the main window and its timer call on;
// tests put fakes in their place.
struct VesperServices {
    platform::PowerActions* power = nullptr;
    platform::ProgramLauncher* launcher = nullptr;
    platform::UrlOpener* urlOpener = nullptr;
    platform::SleepMonitor* sleepMonitor = nullptr;  // may be null: the ticks alone notice a wake-up
    platform::Autostart* autostart = nullptr;        // may be null: no "登录时启动" to offer
    // May be null: without a notification area, messages go to the title.
    platform::DesktopNotifications* notifications = nullptr;
    // Null takes the system's own: what a program's end and the time
    // without input are learnt from.
    platform::ProcessWatcher* processWatcher = nullptr;
    platform::ProcessList* processList = nullptr;
    platform::IdleMonitor* idleMonitor = nullptr;
    // May be null: no program is asked whether it holds a power action back.
    platform::PowerInhibitors* inhibitors = nullptr;
    // The real power actions wait on logind and polkit, so they run away
    // from the window; fakes answer at once.
    bool actionsInBackground = false;

    static VesperServices system();
    // What the timer model takes of these.
    TimerModel::Services ForTimer() const;
};

