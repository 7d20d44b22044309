#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Why a process cannot be waited for.
enum class WatchRefusal {
    None,
    NoSuchProcess,  // no such process id, or it has already ended
    OtherUser,      // it belongs to another user
    OwnProcess,     // the program itself: it would never see its own end
    Failed,         // the system would not say; `reason` tells more
};

// One process being waited for. Destroying it stops the wait: the handler
// given to ProcessWatcher::watch is not called after that.
class ProcessWatch {
public:
    virtual ~ProcessWatch() = default;

    // Whether the process has ended by now, asked without waiting. The
    // handler may run a little later than the end (the event loop was busy,
    // the computer slept); a look that finds it still running tells the
    // owner that the end came after that look.
    virtual bool ended() const = 0;
};

struct WatchOutcome {
    std::unique_ptr<ProcessWatch> watch;  // null when refused
    WatchRefusal refusal = WatchRefusal::None;
    std::string reason;                   // the system's own words, for Failed
};

// Tells the program when a process has ended, the moment it ends, without
// asking again and again where the system can notify.
class ProcessWatcher {
public:
    virtual ~ProcessWatcher() = default;

    // Starts waiting for process `pid`. `onEnded` runs once, on the
    // user-interface thread, after the process has ended; it may destroy the
    // watch. A process that is already gone or not this user's is refused
    // and nothing is watched.
    virtual WatchOutcome watch(std::int64_t pid, std::function<void()> onEnded) = 0;
};

ProcessWatcher& systemProcessWatcher();

}  // namespace platform
