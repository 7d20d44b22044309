#pragma once

#include "platform/ProcessWatcher.h"

#include <sys/types.h>

namespace platform {

// Waits on a pidfd: the kernel makes it readable when the process ends, so
// a socket notifier hears of it at once and nothing is polled. Kernels
// without pidfd_open (before 5.3) get a look at the process once a second
// instead.
class PidfdProcessWatcher final : public ProcessWatcher {
public:
    enum class Mode { Pidfd, Polling };

    // `ownUid` is whose processes may be watched; tests pretend to be
    // someone else with it.
    explicit PidfdProcessWatcher(Mode mode = Mode::Pidfd);
    PidfdProcessWatcher(Mode mode, uid_t ownUid);

    WatchOutcome watch(std::int64_t pid, std::function<void()> onEnded) override;

    static constexpr int PollIntervalMs = 1000;

private:
    Mode mode_;
    uid_t ownUid_;
};

}  // namespace platform
