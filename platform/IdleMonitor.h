#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// How long the user has left keyboard and mouse alone, as the desktop
// knows it. Sources differ in what they offer (some notify, some must be
// asked), so the seam speaks in one threshold: it says when the time
// without input reaches it, and when input ends such a stretch.
class IdleMonitor {
public:
    virtual ~IdleMonitor() = default;

    // Whether a source of idle time answers on this desktop. Asks the
    // desktop each time, so it may take a moment; not for every tick.
    virtual bool available() = 0;

    // The source that answers ("GNOME", "KDE", "X11", "Wayland",
    // "Windows"), empty when none does.
    virtual std::string sourceName() = 0;

    // Starts watching: `onIdle(idleMs)` runs when the time without input
    // has reached `thresholdMs` (with that time as the source knows it, at
    // least the threshold), and `onInput()` at the first input after that;
    // then the next stretch is watched the same way. Both run on the
    // user-interface thread. False, with nothing watched, when no source
    // answers. A later call replaces the earlier watch.
    virtual bool watch(std::int64_t thresholdMs, std::function<void(std::int64_t idleMs)> onIdle,
                       std::function<void()> onInput) = 0;

    // Stops watching; neither handler runs after this.
    virtual void stop() = 0;
};

IdleMonitor& systemIdleMonitor();

}  // namespace platform
