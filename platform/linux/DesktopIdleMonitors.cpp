/*
 * Puts several idle sources behind one IdleMonitor. Questions and watches go through the list in
 * order until one source answers or accepts, and the source that accepted is remembered so that
 * stop() reaches it. The shared monitor is built on first use, with its sources in order of
 * preference.
 */
#include "platform/linux/DesktopIdleMonitors.h"

#include "platform/linux/DBusIdleMonitors.h"

#include <QDBusConnection>

namespace platform {

DesktopIdleMonitor::DesktopIdleMonitor(std::vector<std::unique_ptr<IdleMonitor>> sources)
    : sources_(std::move(sources))
{
}

bool DesktopIdleMonitor::available()
{
    for (auto& source : sources_)
        if (source->available())
            return true;
    return false;
}

std::string DesktopIdleMonitor::sourceName()
{
    for (auto& source : sources_) {
        std::string name = source->sourceName();
        if (!name.empty())
            return name;
    }
    return {};
}

bool DesktopIdleMonitor::watch(std::int64_t thresholdMs, std::function<void(std::int64_t)> onIdle,
                               std::function<void()> onInput)
{
    // Ends the earlier watch first; otherwise its source would go on reporting once current_
    // points elsewhere.
    stop();
    for (auto& source : sources_) {
        // The callbacks are passed as copies, so a source that declines leaves them intact for the
        // next one.
        if (source->watch(thresholdMs, onIdle, onInput)) {
            current_ = source.get();
            return true;
        }
    }
    return false;
}

void DesktopIdleMonitor::stop()
{
    if (current_)
        current_->stop();
    current_ = nullptr;
}

IdleMonitor& systemIdleMonitor()
{
    // Never destroyed: its bus connection must not outlive Qt's bus
    // manager, which goes away before static objects do.
    static IdleMonitor* monitor = [] {
        // The order decides: a later source is tried only when those before it decline.
        std::vector<std::unique_ptr<IdleMonitor>> sources;
        sources.push_back(std::make_unique<MutterIdleMonitor>(QDBusConnection::sessionBus()));
        sources.push_back(std::make_unique<ScreenSaverIdleMonitor>(QDBusConnection::sessionBus()));
        sources.push_back(std::make_unique<X11IdleMonitor>());
        sources.push_back(std::make_unique<WaylandIdleMonitor>());
        return new DesktopIdleMonitor(std::move(sources));
    }();
    return *monitor;
}

}  // namespace platform
