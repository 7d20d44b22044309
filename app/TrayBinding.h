#pragma once

#include <QObject>

class NotificationIcon;
class TimerModel;

// The notification icon driven by the timer itself: it turns, stops and
// says what is armed however the timer was started or stopped (the window,
// the command line, a login, a warning's button), and its own stop item
// stops the timer.
class TrayBinding : public QObject {
    Q_OBJECT
public:
    TrayBinding(NotificationIcon& icon, TimerModel& timer, QObject* parent = nullptr);

private:
    NotificationIcon& icon_;
    TimerModel& timer_;
};
