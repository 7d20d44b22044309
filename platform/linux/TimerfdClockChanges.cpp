#include "platform/linux/TimerfdClockChanges.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace platform {

TimerfdClockChanges::~TimerfdClockChanges()
{
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

bool TimerfdClockChanges::watch(std::function<void()> onChange)
{
    onChange_ = std::move(onChange);
    if (fd_ >= 0)
        return true;
    fd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0)
        return false;
    if (!Arm()) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    return true;
}

bool TimerfdClockChanges::Arm()
{
    // An absolute moment far beyond any real date: the timer only ever ends
    // by being cancelled.
    itimerspec never{};
    never.it_value.tv_sec = static_cast<time_t>(std::int64_t{1} << 34);  // the year 2514
    return ::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr) == 0;
}

void TimerfdClockChanges::OnReadable()
{
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(fd_, &expirations, sizeof expirations);
    // ECANCELED is the news; anything else (a spurious wake-up) is not.
    if (got < 0 && errno != ECANCELED)
        return;
    // Once cancelled the timer stays cancelled until it is set again.
    Arm();
    if (onChange_)
        onChange_();
}

ClockChangeMonitor& systemClockChangeMonitor()
{
    // Made on first use, on the user-interface thread, and kept for the
    // life of the program like the other system services.
    static auto* monitor = new TimerfdClockChanges();
    return *monitor;
}

}  // namespace platform
