#include "platform/linux/PidfdProcessWatcher.h"

#include "platform/linux/ProcFiles.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434  // the same number on every architecture
#endif

namespace platform {

namespace {

// Calls the handler at most once. It may destroy the watch, so nothing of
// the watch is touched after it.
void callOnce(std::function<void()>& onEnded)
{
    auto handler = std::move(onEnded);
    onEnded = nullptr;
    if (handler)
        handler();
}

class PidfdWatch final : public ProcessWatch {
public:
    PidfdWatch(int fd, std::function<void()> onEnded) : fd_(fd), onEnded_(std::move(onEnded))
    {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] {
            notifier_->setEnabled(false);
            callOnce(onEnded_);
        });
    }

    ~PidfdWatch() override
    {
        // The notifier may be the sender of the signal being handled: it
        // goes once the event loop is back.
        notifier_->setEnabled(false);
        notifier_->disconnect();
        notifier_->deleteLater();
        ::close(fd_);
    }

    bool ended() const override
    {
        pollfd ended{fd_, POLLIN, 0};
        return ::poll(&ended, 1, 0) > 0;
    }

private:
    int fd_;
    std::function<void()> onEnded_;
    QSocketNotifier* notifier_;
};

class PollingWatch final : public ProcessWatch {
public:
    PollingWatch(std::int64_t pid, std::uint64_t startTime, std::function<void()> onEnded)
        : pid_(pid), startTime_(startTime), onEnded_(std::move(onEnded))
    {
        timer_ = new QTimer();
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
            if (proc::isRunning(pid_, startTime_))
                return;
            timer_->stop();
            callOnce(onEnded_);
        });
        timer_->start(PidfdProcessWatcher::PollIntervalMs);
    }

    ~PollingWatch() override
    {
        timer_->stop();
        timer_->disconnect();
        timer_->deleteLater();
    }

    bool ended() const override { return !proc::isRunning(pid_, startTime_); }

private:
    std::int64_t pid_;
    std::uint64_t startTime_;
    std::function<void()> onEnded_;
    QTimer* timer_;
};

WatchOutcome refused(WatchRefusal refusal, std::string reason = {})
{
    WatchOutcome outcome;
    outcome.refusal = refusal;
    outcome.reason = std::move(reason);
    return outcome;
}

// Whose process it is, and whether it is still there.
WatchRefusal check(std::int64_t pid, uid_t ownUid, std::uint64_t* startTime)
{
    const std::optional<proc::Status> status = proc::readStatus(pid);
    if (!status || status->zombie)
        return WatchRefusal::NoSuchProcess;
    if (status->uid != ownUid)
        return WatchRefusal::OtherUser;
    if (startTime)
        *startTime = status->startTime;
    return WatchRefusal::None;
}

}  // namespace

PidfdProcessWatcher::PidfdProcessWatcher(Mode mode) : PidfdProcessWatcher(mode, ::getuid()) {}

PidfdProcessWatcher::PidfdProcessWatcher(Mode mode, uid_t ownUid) : mode_(mode), ownUid_(ownUid) {}

WatchOutcome PidfdProcessWatcher::watch(std::int64_t pid, std::function<void()> onEnded)
{
    // Ids beyond pid_t would be cut down to someone else's process.
    if (pid <= 0 || pid > 0x7fffffff)
        return refused(WatchRefusal::NoSuchProcess);
    if (pid == ::getpid())
        return refused(WatchRefusal::OwnProcess);

    if (mode_ == Mode::Pidfd) {
        const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
        if (fd >= 0) {
            // The pidfd holds on to this very process, so a look at it from
            // here on cannot land on another one that got the same id:
            // if it ended meanwhile the pidfd is already readable.
            const WatchRefusal refusal = check(pid, ownUid_, nullptr);
            pollfd ended{static_cast<int>(fd), POLLIN, 0};
            if (refusal == WatchRefusal::None && ::poll(&ended, 1, 0) == 0) {
                WatchOutcome outcome;
                outcome.watch = std::make_unique<PidfdWatch>(static_cast<int>(fd), std::move(onEnded));
                return outcome;
            }
            ::close(static_cast<int>(fd));
            return refused(refusal == WatchRefusal::None ? WatchRefusal::NoSuchProcess : refusal);
        }
        const int error = errno;
        if (error == ESRCH)
            return refused(WatchRefusal::NoSuchProcess);
        if (error != ENOSYS)
            return refused(WatchRefusal::Failed, std::strerror(error));
        // A kernel older than 5.3: look now and then.
    }

    std::uint64_t startTime = 0;
    const WatchRefusal refusal = check(pid, ownUid_, &startTime);
    if (refusal != WatchRefusal::None)
        return refused(refusal);
    WatchOutcome outcome;
    outcome.watch = std::make_unique<PollingWatch>(pid, startTime, std::move(onEnded));
    return outcome;
}

ProcessWatcher& systemProcessWatcher()
{
    static PidfdProcessWatcher watcher;
    return watcher;
}

}  // namespace platform
