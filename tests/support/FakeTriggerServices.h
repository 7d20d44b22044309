#pragma once

#include "platform/IdleMonitor.h"
#include "platform/MediaPlayback.h"
#include "platform/NetworkTraffic.h"
#include "platform/ProcessList.h"
#include "platform/ProcessWatcher.h"
#include "platform/ProcessorUsage.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// A process table the test writes: programs start, end and belong to users
// when the test says so. Serves as both the list and the watcher.
class FakeProcesses final : public platform::ProcessWatcher, public platform::ProcessList {
public:
    struct Process {
        std::string name;
        std::string title;
        bool otherUser = false;
    };

    void start(std::int64_t pid, const std::string& name, bool otherUser = false, const std::string& title = {})
    {
        table_[pid] = Process{name, title, otherUser};
    }

    // Ends the process and tells everyone waiting for it.
    void end(std::int64_t pid)
    {
        table_.erase(pid);
        deliver(pid);
    }

    // Ends the process without telling anyone yet, as when the computer
    // went to sleep before the news was handed on: a look finds it gone.
    void endUnnoticed(std::int64_t pid) { table_.erase(pid); }

    // Hands on the news of an end that came earlier.
    void deliver(std::int64_t pid)
    {
        const std::vector<Watch*> waiting = watches_[pid];
        for (Watch* watch : waiting) {
            auto& live = watches_[pid];
            if (std::find(live.begin(), live.end(), watch) == live.end())
                continue;  // destroyed by an earlier handler
            auto handler = std::move(watch->onEnded);
            watch->onEnded = nullptr;
            if (handler)
                handler();
        }
    }

    // How many watches wait on this process now.
    std::size_t watching(std::int64_t pid) const
    {
        const auto found = watches_.find(pid);
        return found == watches_.end() ? 0 : found->second.size();
    }

    std::size_t watchingAny() const
    {
        std::size_t count = 0;
        for (const auto& entry : watches_)
            count += entry.second.size();
        return count;
    }

    platform::WatchOutcome watch(std::int64_t pid, std::function<void()> onEnded) override
    {
        platform::WatchOutcome outcome;
        const auto found = table_.find(pid);
        if (found == table_.end())
            outcome.refusal = platform::WatchRefusal::NoSuchProcess;
        else if (found->second.otherUser)
            outcome.refusal = platform::WatchRefusal::OtherUser;
        else
            outcome.watch = std::make_unique<Watch>(*this, pid, std::move(onEnded));
        return outcome;
    }

    std::vector<platform::ProcessInfo> running() override
    {
        std::vector<platform::ProcessInfo> list;
        for (const auto& [pid, process] : table_)
            if (!process.otherUser)
                list.push_back({pid, process.name, process.title});
        return list;
    }

    std::vector<std::int64_t> pidsNamed(const std::string& name) override
    {
        std::vector<std::int64_t> pids;
        for (const auto& [pid, process] : table_)
            if (!process.otherUser && process.name == name)
                pids.push_back(pid);
        return pids;
    }

    std::string nameOf(std::int64_t pid) override
    {
        const auto found = table_.find(pid);
        return found == table_.end() || found->second.otherUser ? std::string() : found->second.name;
    }

    bool knowsTitles() override { return true; }

private:
    struct Watch final : platform::ProcessWatch {
        Watch(FakeProcesses& owner, std::int64_t pid, std::function<void()> handler)
            : owner(owner), pid(pid), onEnded(std::move(handler))
        {
            owner.watches_[pid].push_back(this);
        }
        ~Watch() override
        {
            auto& live = owner.watches_[pid];
            live.erase(std::remove(live.begin(), live.end(), this), live.end());
            if (live.empty())
                owner.watches_.erase(pid);
        }
        bool ended() const override { return owner.table_.count(pid) == 0; }
        FakeProcesses& owner;
        std::int64_t pid;
        std::function<void()> onEnded;
    };

    std::map<std::int64_t, Process> table_;
    std::map<std::int64_t, std::vector<Watch*>> watches_;
};

// A desktop whose idle time the test reports by hand.
class FakeIdleMonitor final : public platform::IdleMonitor {
public:
    bool answers = true;

    bool available() override { return answers; }
    std::string sourceName() override { return answers ? "Fake" : std::string(); }

    bool watch(std::int64_t thresholdMs, std::function<void(std::int64_t)> onIdle,
               std::function<void()> onInput) override
    {
        stop();
        if (!answers)
            return false;
        threshold = thresholdMs;
        onIdle_ = std::move(onIdle);
        onInput_ = std::move(onInput);
        return true;
    }

    void stop() override
    {
        onIdle_ = nullptr;
        onInput_ = nullptr;
    }

    bool watching() const { return static_cast<bool>(onIdle_); }

    // The stretch without input has reached the threshold: it is `idleMs` long.
    void idle(std::int64_t idleMs)
    {
        if (auto onIdle = onIdle_)
            onIdle(idleMs);
    }
    void idle() { idle(threshold); }

    void input()
    {
        if (auto onInput = onInput_)
            onInput();
    }

    std::int64_t threshold = -1;

private:
    std::function<void(std::int64_t)> onIdle_;
    std::function<void()> onInput_;
};

// Processor time the test spends by hand.
class FakeProcessorUsage final : public platform::ProcessorUsage {
public:
    bool answers = true;
    // `ms` of time on every core, `percent` of it at work.
    void spend(std::uint64_t ms, double percent)
    {
        times.total += ms;
        times.busy += static_cast<std::uint64_t>(static_cast<double>(ms) * percent / 100.0);
    }
    std::optional<platform::ProcessorTimes> read() override
    {
        ++reads;
        if (!answers)
            return std::nullopt;
        return times;
    }
    platform::ProcessorTimes times{1000, 100000};
    int reads = 0;
};

// Traffic counters the test moves by hand.
class FakeNetworkTraffic final : public platform::NetworkTraffic {
public:
    // False: the interface is unplugged, its counters cannot be read.
    bool answers = true;
    std::optional<std::uint64_t> bytes(const std::string& interfaceName) override
    {
        ++reads;
        asked = interfaceName;
        if (!answers || (!interfaceName.empty() && interfaceName != "eth0"))
            return std::nullopt;
        return counter;
    }
    std::uint64_t counter = 5000000;
    std::string asked;
    int reads = 0;
};

// Players the test starts and stops by hand.
class FakeMediaPlayback final : public platform::MediaPlayback {
public:
    std::string reason;
    bool playing = false;
    bool following = false;
    // False: the players could not be listed.
    bool answers = true;
    std::string unavailable() override { return reason; }
    void start() override { following = true; }
    void stop() override { following = false; }
    std::optional<bool> anyPlaying() override
    {
        if (!following || !answers)
            return std::nullopt;
        return playing;
    }
};

}  // namespace testing_support
