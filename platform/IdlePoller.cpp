/*
 * Asks an idle-time source through a chain in which each answer arms a single-shot timer for the
 * next question. A start asks at once; the answer is compared with the threshold or, once idleness
 * was reported, with the previous reading. Each start or stop opens a new generation, which
 * outdates questions still in flight.
 */
#include "platform/IdlePoller.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace platform {

IdlePoller::IdlePoller(Query query) : query_(std::move(query)), timer_(std::make_unique<QTimer>())
{
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { pollNow(); });
}

IdlePoller::~IdlePoller()
{
    *alive_ = false;
}

void IdlePoller::start(std::int64_t thresholdMs, std::function<void(std::int64_t)> onIdle,
                       std::function<void()> onInput)
{
    ++generation_;
    thresholdMs_ = std::max<std::int64_t>(thresholdMs, 0);
    onIdle_ = std::move(onIdle);
    onInput_ = std::move(onInput);
    reported_ = false;
    lastIdleMs_ = 0;
    running_ = true;
    pollNow();
}

void IdlePoller::stop()
{
    ++generation_;
    running_ = false;
    timer_->stop();
    onIdle_ = nullptr;
    onInput_ = nullptr;
}

void IdlePoller::pollNow()
{
    if (!running_)
        return;
    // An early question replaces the one the timer had pending.
    timer_->stop();
    const unsigned generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    query_([this, generation, alive](std::optional<std::int64_t> idleMs) {
        if (alive.lock())
            answered(generation, idleMs);
    });
}

void IdlePoller::answered(unsigned generation, std::optional<std::int64_t> idleMs)
{
    if (generation != generation_ || !running_)
        return;
    // A failed answer leaves the reported state and last reading alone, so an outage does not end
    // the stretch.
    if (!idleMs) {
        schedule(RetryMs);
        return;
    }
    const std::int64_t idle = std::max<std::int64_t>(*idleMs, 0);
    if (!reported_) {
        if (idle < thresholdMs_) {
            // With a threshold of 60000 and 45000 idle, the next question comes after 15000 ms; at
            // 59900 the one-second floor applies.
            schedule(std::max(MinIntervalMs, thresholdMs_ - idle));
            return;
        }
        reported_ = true;
        lastIdleMs_ = idle;
        // Armed before the handler runs, so that a stop() inside it is not undone.
        schedule(MinIntervalMs);
        // A copy: the handler may stop or restart this poller.
        if (auto onIdle = onIdle_)
            onIdle(idle);
        return;
    }
    // Idle time only shrinks through input: 61000 followed by 300 ends the stretch.
    if (idle < lastIdleMs_) {
        reported_ = false;
        lastIdleMs_ = 0;
        schedule(std::max(MinIntervalMs, thresholdMs_ - idle));
        if (auto onInput = onInput_)
            onInput();
        return;
    }
    lastIdleMs_ = idle;
    schedule(MinIntervalMs);
}

std::int64_t IdlePoller::nextPollMs() const
{
    return timer_->isActive() ? timer_->interval() : 0;
}

void IdlePoller::schedule(std::int64_t ms)
{
    // QTimer takes an int; a longer wait is cut short and the early answer schedules the
    // remainder.
    const std::int64_t most = std::numeric_limits<int>::max();
    timer_->start(static_cast<int>(std::min(ms, most)));
}

}  // namespace platform
