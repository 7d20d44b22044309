/*
 * Fills a set of pointers with the platform's own service objects, and turns such a set into the
 * one the timer model takes. The pointers are borrowed: nothing here deletes a service, and copies
 * of a set share the same objects. A null field is replaced by the system's object or passed on as
 * null, depending on the service.
 */
#include "app/VesperServices.h"

#include "platform/DesktopNotifications.h"

#include "platform/Autostart.h"
#include "platform/IdleMonitor.h"
#include "platform/MediaPlayback.h"
#include "platform/NetworkTraffic.h"
#include "platform/PackageActivity.h"
#include "platform/PowerActions.h"
#include "platform/PowerInhibitors.h"
#include "platform/ProcessList.h"
#include "platform/ProcessorUsage.h"
#include "platform/ProcessWatcher.h"
#include "platform/ProgramLauncher.h"
#include "platform/SleepMonitor.h"
#include "platform/UrlOpener.h"

VesperServices VesperServices::system()
{
    VesperServices services;
    services.power = &platform::systemPowerActions();
    services.launcher = &platform::systemProgramLauncher();
    services.urlOpener = &platform::systemUrlOpener();
    services.sleepMonitor = &platform::systemSleepMonitor();
    services.autostart = &platform::systemAutostart();
    services.notifications = &platform::systemDesktopNotifications();
    services.processWatcher = &platform::systemProcessWatcher();
    services.processList = &platform::systemProcessList();
    services.idleMonitor = &platform::systemIdleMonitor();
    services.inhibitors = &platform::systemPowerInhibitors();
    services.actionsInBackground = true;
    return services;
}

TimerModel::Services VesperServices::ForTimer() const
{
    TimerModel::Services services;
    services.power = power;
    services.launcher = launcher;
    // Each of these three falls back on its own: with only idleMonitor set, that object is kept
    // and the system's watcher and process list join it.
    services.watcher = processWatcher ? processWatcher : &platform::systemProcessWatcher();
    services.processes = processList ? processList : &platform::systemProcessList();
    services.idle = idleMonitor ? idleMonitor : &platform::systemIdleMonitor();
    services.sleep = sleepMonitor;
    // VesperServices has no field for these four, so even a set of fakes gets the system's own
    // here.
    services.network = &platform::systemNetworkTraffic();
    services.processor = &platform::systemProcessorUsage();
    services.playback = &platform::systemMediaPlayback();
    services.updates = &platform::systemPackageActivity();
    // Null stays null here, as for power, launcher and sleep.
    services.inhibitors = inhibitors;
    services.actionsInBackground = actionsInBackground;
    return services;
}
