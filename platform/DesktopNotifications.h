#pragma once

#include <QString>

#include <functional>

namespace platform {

// The desktop's own notifications (a bubble that needs no icon of ours):
// where there is no notification area, this is how a message still reaches
// the user. Tests put a recording fake in its place.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;

    // Sends the message without waiting for the desktop; `failed` is called
    // later (or at once) when nobody took it, so that the caller can say it
    // some other way.
    virtual void notify(const QString& title, const QString& text, std::function<void()> failed) = 0;
};

// The notification service of the running desktop.
DesktopNotifications& systemDesktopNotifications();

}  // namespace platform
