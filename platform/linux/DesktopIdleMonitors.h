#pragma once

#include "platform/IdleMonitor.h"
#include "platform/IdlePoller.h"

#include <QObject>

#include <memory>
#include <vector>

namespace platform {

// The first of several sources that answers.
class DesktopIdleMonitor final : public IdleMonitor {
public:
    explicit DesktopIdleMonitor(std::vector<std::unique_ptr<IdleMonitor>> sources);

    bool available() override;
    std::string sourceName() override;
    bool watch(std::int64_t thresholdMs, std::function<void(std::int64_t)> onIdle,
               std::function<void()> onInput) override;
    void stop() override;

private:
    std::vector<std::unique_ptr<IdleMonitor>> sources_;
    IdleMonitor* current_ = nullptr;
};

// The X11 screen saver extension of the display in DISPLAY; it must be
// asked. Not used in a Wayland session: there it sees only the input that
// goes to the few X11 programs, and would call a busy user idle.
class X11IdleMonitor final : public IdleMonitor {
public:
    X11IdleMonitor();
    ~X11IdleMonitor() override;

    bool available() override;
    std::string sourceName() override;
    bool watch(std::int64_t thresholdMs, std::function<void(std::int64_t)> onIdle,
               std::function<void()> onInput) override;
    void stop() override;

    // Asks now rather than when the next look is due.
    void pollNow() { poller_.pollNow(); }

private:
    std::optional<std::int64_t> query();

    struct Connection;
    std::unique_ptr<Connection> connection_;
    IdlePoller poller_;
};

// The ext-idle-notify-v1 protocol, where the Wayland compositor offers it
// (wlroots desktops, KDE): the compositor calls back, nothing is polled.
class WaylandIdleMonitor final : public IdleMonitor {
public:
    WaylandIdleMonitor();
    ~WaylandIdleMonitor() override;

    bool available() override;
    std::string sourceName() override;
    bool watch(std::int64_t thresholdMs, std::function<void(std::int64_t)> onIdle,
               std::function<void()> onInput) override;
    void stop() override;

    struct Connection;

private:
    std::unique_ptr<Connection> connection_;
};

}  // namespace platform
