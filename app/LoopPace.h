#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

class NotificationIcon;
class QTimer;
class QWidget;

// How often the loop looks at the clock. While the window is on screen,
// every 100 ms, so that the display's digits run smoothly. While it is
// hidden in the notification area or minimised nobody sees the digits:
// the display is not repainted, the loop sleeps until the next moment,
// warning or whole second, whichever comes first, and the icon's animation
// steps every two seconds, so a Vesper waiting all day costs next to nothing
// and still fires on time.
class LoopPace : public QObject {
    Q_OBJECT
public:
    static constexpr int ShownIntervalMs = 100;
    static constexpr int HiddenIntervalMs = 1000;
    static constexpr int ShownAnimationMs = 500;
    static constexpr int HiddenAnimationMs = 2000;

    // Milliseconds until the loop next has something to do (the action, or
    // opening the warning), or nullopt when it waits for nothing.
    using TimeToNext = std::function<std::optional<std::int64_t>()>;

    LoopPace(QWidget& window, QWidget& display, QTimer& loopTimer, NotificationIcon& icon, TimeToNext timeToNext);

    // The loop timer's interval for a window shown or not.
    static int IntervalMs(bool windowShown, std::optional<std::int64_t> msToNext);

    bool WindowShown() const;
    // Sets the timer, the display and the animation for now; called after
    // every tick and whenever the window is shown, hidden or minimised.
    void Apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    QWidget& display_;
    QTimer& loopTimer_;
    NotificationIcon& icon_;
    TimeToNext timeToNext_;
};
