/*
 * Tells a caller when a process ends. watch() opens a handle for the pid and gives it to a
 * HandleWatch, which owns it and runs the callback at most once, from Qt's event loop; destroying
 * the watch first cancels the callback.
 */
#include "platform/ProcessWatcher.h"

#include "platform/windows/WinProcesses.h"

#include <QObject>
#include <QWinEventNotifier>

namespace platform {

namespace {

// The process handle is signalled when the process ends; the notifier
// waits on it without polling.
class HandleWatch final : public ProcessWatch {
public:
    HandleWatch(void* handle, std::function<void()> onEnded) : handle_(handle), onEnded_(std::move(onEnded))
    {
        notifier_ = new QWinEventNotifier(static_cast<Qt::HANDLE>(handle_));
        QObject::connect(notifier_, &QWinEventNotifier::activated, notifier_, [this] {
            notifier_->setEnabled(false);
            // The handler may destroy this watch: nothing of it is touched
            // afterwards.
            auto handler = std::move(onEnded_);
            // A moved-from std::function has no defined content, so it is emptied by hand.
            onEnded_ = nullptr;
            if (handler)
                handler();
        });
    }

    ~HandleWatch() override
    {
        // The notifier has to stop waiting before its handle is closed. It is deleted later, by
        // the event loop, because this destructor may run inside the notifier's own signal.
        notifier_->setEnabled(false);
        notifier_->disconnect();
        notifier_->deleteLater();
        win::closeHandle(handle_);
    }

    bool ended() const override { return win::isSignalled(handle_); }

private:
    void* handle_;
    std::function<void()> onEnded_;
    QWinEventNotifier* notifier_;
};

class WindowsProcessWatcher final : public ProcessWatcher {
public:
    WatchOutcome watch(std::int64_t pid, std::function<void()> onEnded) override
    {
        WatchOutcome outcome;
        void* handle = win::openForWatch(pid, outcome.refusal, outcome.reason);
        // Without a handle the outcome carries no watch.
        if (handle)
            outcome.watch = std::make_unique<HandleWatch>(handle, std::move(onEnded));
        return outcome;
    }
};

}  // namespace

ProcessWatcher& systemProcessWatcher()
{
    static WindowsProcessWatcher watcher;
    return watcher;
}

}  // namespace platform
