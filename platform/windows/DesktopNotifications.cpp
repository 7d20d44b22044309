#include "platform/DesktopNotifications.h"

namespace platform {

namespace {

// Windows always has a notification area, whose balloons carry every
// message; there is no second service to ask.
class NoDesktopNotifications final : public DesktopNotifications {
public:
    void notify(const QString&, const QString&, std::function<void()> failed) override
    {
        if (failed)
            failed();
    }
};

}  // namespace

DesktopNotifications& systemDesktopNotifications()
{
    static NoDesktopNotifications notifications;
    return notifications;
}

}  // namespace platform
