#include "app/LoopPace.h"

#include "app/NotificationIcon.h"
#include "firing/TimerModel.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

LoopPace::LoopPace(QWidget& window, QWidget& display, TimerModel& timer, NotificationIcon& icon)
    : QObject(&window), window_(window), display_(display), timer_(timer), icon_(icon)
{
    window_.installEventFilter(this);
}

int LoopPace::IntervalMs(bool windowShown, std::optional<std::int64_t> msToNext)
{
    return TimerModel::LoopIntervalFor(windowShown, msToNext);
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
    timer_.SetWatched(shown);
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
