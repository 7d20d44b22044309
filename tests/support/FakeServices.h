#pragma once

#include "platform/Autostart.h"
#include "platform/PackageActivity.h"
#include "platform/PowerActions.h"
#include "platform/PowerInhibitors.h"
#include "platform/ProgramLauncher.h"
#include "platform/SleepMonitor.h"
#include "platform/UrlOpener.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// The desktop's login entry as a flag; the desktop's own settings change it
// by setting `enabled`.
class FakeAutostart final : public platform::Autostart {
public:
    bool isEnabled() const override { return enabled; }
    bool setEnabled(bool on, std::string& error) override
    {
        // A refused change leaves both the flag and the count as they were.
        if (!failWith.empty()) {
            error = failWith;
            return false;
        }
        enabled = on;
        // Counts each accepted call, even one that sets the value already there.
        ++changes;
        return true;
    }
    bool enabled = false;
    int changes = 0;
    std::string failWith;
};

// Records what would have been powered off, started or opened.
class FakePowerActions final : public platform::PowerActions {
public:
    platform::ActionResult powerOff(bool force) override { return record(force ? "powerOff force" : "powerOff"); }
    platform::ActionResult restart(bool force) override { return record(force ? "restart force" : "restart"); }
    platform::ActionResult logOff(bool force) override { return record(force ? "logOff force" : "logOff"); }
    platform::ActionResult hibernate() override { return record("hibernate"); }
    platform::ActionResult suspend() override { return record("suspend"); }
    platform::ActionResult lockScreen() override { return record("lockScreen"); }

    std::vector<std::string> calls;
    std::string failWith;  // when set, every call fails with this text

private:
    platform::ActionResult record(const char* call)
    {
        // Noted before the outcome is chosen, so a failing call appears in the list too. With
        // failWith set, powerOff(true) still adds "powerOff force".
        calls.emplace_back(call);
        return failWith.empty() ? platform::ActionResult::success() : platform::ActionResult::failure(failWith);
    }
};

// A package manager that installs while the test says so; nothing (a
// reading that cannot be had) when `installing` is empty.
class FakePackageActivity final : public platform::PackageActivity {
public:
    std::optional<bool> installing() override { return state; }
    std::optional<bool> state = false;
};

// Programs that hold power actions back, as the test sets them; answers at
// once unless `later` is set, when the test calls answer() itself.
class FakePowerInhibitors final : public platform::PowerInhibitors {
public:
    void ask(const std::string& what, std::function<void(std::vector<platform::Inhibitor>)> reply) override
    {
        asked.push_back(what);
        if (later)
            pending = std::move(reply);
        else
            reply(blocks);
    }
    void answer()
    {
        auto reply = std::move(pending);
        pending = nullptr;
        if (reply)
            reply(blocks);
    }
    std::vector<platform::Inhibitor> blocks;
    std::vector<std::string> asked;
    bool later = false;
    std::function<void(std::vector<platform::Inhibitor>)> pending;
};

class FakeProgramLauncher final : public platform::ProgramLauncher {
public:
    // Reports success for whatever text it gets, an empty one included; the command line is kept
    // unparsed.
    platform::ActionResult start(const std::string& commandLine) override
    {
        started.push_back(commandLine);
        return platform::ActionResult::success();
    }
    std::vector<std::string> started;
};

class FakeUrlOpener final : public platform::UrlOpener {
public:
    bool open(const std::string& address) override
    {
        opened.push_back(address);
        return true;
    }
    std::vector<std::string> opened;
};

// A computer that wakes when the test says so.
class FakeSleepMonitor final : public platform::SleepMonitor {
public:
    // Holds one handler: a second watch() replaces the first, and an empty function ends the
    // watching.
    void watch(std::function<void()> onWake) override { onWake_ = std::move(onWake); }
    bool IsWatched() const { return static_cast<bool>(onWake_); }
    void wake()
    {
        // Runs the handler before wake() returns and keeps it, so a test can wake the computer
        // several times. Without a handler nothing happens.
        if (onWake_)
            onWake_();
    }

private:
    std::function<void()> onWake_;
};

}  // namespace testing_support
