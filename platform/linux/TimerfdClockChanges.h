#pragma once

#include "platform/ClockChangeMonitor.h"

#include <QObject>

class QSocketNotifier;

namespace platform {

// A timerfd on the real-time clock, set for a moment that never comes, with
// TFD_TIMER_CANCEL_ON_SET: the kernel cancels it, and so wakes the program,
// whenever the clock is set, and on resume, when the real-time clock has
// moved on without the monotonic one. Nothing is polled.
class TimerfdClockChanges final : public QObject, public ClockChangeMonitor {
    Q_OBJECT
public:
    TimerfdClockChanges() = default;
    ~TimerfdClockChanges() override;

    bool watch(std::function<void()> onChange) override;

private:
    bool Arm();
    void OnReadable();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::function<void()> onChange_;
};

}  // namespace platform
