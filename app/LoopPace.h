#pragma once

#include <QObject>

#include <cstdint>
#include <optional>

class NotificationIcon;
class QWidget;
class TimerModel;

// Tells the timer whether anyone sees its digits. While the window is on
// screen the loop looks every 100 ms, so that the display's digits run
// smoothly. While it is hidden in the notification area or minimised
// nobody sees them: the display is not repainted, the loop sleeps until
// the next moment, warning or whole second, whichever comes first, and the
// icon's animation steps every two seconds, so a Vesper waiting all day
// costs next to nothing and still fires on time.
class LoopPace : public QObject {
    Q_OBJECT
public:
    static constexpr int ShownAnimationMs = 500;
    static constexpr int HiddenAnimationMs = 2000;

    LoopPace(QWidget& window, QWidget& display, TimerModel& timer, NotificationIcon& icon);

    // The loop timer's interval for a window shown or not.
    static int IntervalMs(bool windowShown, std::optional<std::int64_t> msToNext);

    bool WindowShown() const;
    // Sets the timer, the display and the animation for now; called
    // whenever the window is shown, hidden or minimised.
    void Apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    QWidget& display_;
    TimerModel& timer_;
    NotificationIcon& icon_;
};
