#include "app/LoopPace.h"

#include "app/NotificationIcon.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

LoopPace::LoopPace(QWidget& window, QWidget& display, QTimer& loopTimer, NotificationIcon& icon,
                   TimeToNext timeToNext)
    : QObject(&window), window_(window), display_(display), loopTimer_(loopTimer), icon_(icon),
      timeToNext_(std::move(timeToNext))
{
    window_.installEventFilter(this);
    // After the loop's own handler, which was connected first.
    connect(&loopTimer_, &QTimer::timeout, this, &LoopPace::Apply);
}

int LoopPace::IntervalMs(bool windowShown, std::optional<std::int64_t> msToNext)
{
    if (windowShown)
        return ShownIntervalMs;
    if (!msToNext)
        return HiddenIntervalMs;
    return static_cast<int>(std::clamp<std::int64_t>(*msToNext, 1, HiddenIntervalMs));
}

bool LoopPace::WindowShown() const
{
    return window_.isVisible() && !window_.isMinimized();
}

void LoopPace::Apply()
{
    const bool shown = WindowShown();
    if (display_.updatesEnabled() != shown)
        display_.setUpdatesEnabled(shown);
    icon_.SetAnimationPeriod(shown ? ShownAnimationMs : HiddenAnimationMs);
    const int interval = IntervalMs(shown, shown ? std::nullopt : timeToNext_());
    // Setting the interval restarts the timer: only when it changes, so a
    // shown window keeps the even 100 ms cadence of its ticks.
    if (interval != loopTimer_.interval())
        loopTimer_.setInterval(interval);
}

bool LoopPace::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            // After the event has done its work: a window hidden on being
            // minimised is only hidden a moment later.
            QTimer::singleShot(0, this, &LoopPace::Apply);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
