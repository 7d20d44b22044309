/*
 * Ties the timer and the notification icon together, all in the constructor. The timer's signals
 * start, stop and refresh the icon, the icon's stop request goes back to the timer, and three
 * callbacks let the icon read the status and the time left whenever it needs them. Those callbacks
 * use this object, so it must live as long as the icon may call them.
 */
#include "app/TrayBinding.h"

#include "app/NotificationIcon.h"
#include "firing/StatusTexts.h"
#include "firing/TimerModel.h"
#include "platform/Clock.h"

#include <algorithm>

TrayBinding::TrayBinding(NotificationIcon& icon, TimerModel& timer, QObject* parent)
    : QObject(parent), icon_(icon), timer_(timer)
{
    connect(&timer_, &TimerModel::armed, &icon_, &NotificationIcon::OnStart);
    connect(&timer_, &TimerModel::stopped, &icon_, [this](bool byUser) {
        if (byUser)
            icon_.OnPause();
        else
            icon_.OnCountdownDone();
    });
    // A put-off or cancelled action must not linger in the tip until the
    // next animation step.
    connect(&timer_, &TimerModel::statusChanged, &icon_, &NotificationIcon::RefreshTip);
    connect(&timer_, &TimerModel::missed, &icon_,
            [this](const QString& text) { icon_.ShowMessage(tr("Vesper：已错过动作"), text); });
    connect(&icon_, &NotificationIcon::stopRequested, &timer_, &TimerModel::Stop);

    icon_.SetStateSource([this] {
        return timer_.IsRunning() ? TitleOf(timer_.Status(), platform::localClock().localTime()) : QString();
    });
    icon_.SetMomentSource([this](bool& counting) {
        const TimerStatus status = timer_.Status();
        counting = CountsDown(status);
        return TitleOf(status, platform::localClock().localTime());
    });
    icon_.SetTimeLeftSource([this] {
        // An unknown or overdue time becomes zero, and fractions of a second are dropped: 125900
        // ms gives 2 minutes and 5 seconds.
        const std::int64_t left = std::max<std::int64_t>(0, timer_.MsLeft().value_or(0) / 1000);
        return std::make_pair(static_cast<int>(left / 60), static_cast<int>(left % 60));
    });
    // Started before the icon was bound (at login, by a hand-over).
    if (timer_.IsRunning())
        icon_.OnStart();
}
