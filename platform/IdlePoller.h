#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace platform {

// Drives an idle-time source that can only be asked, never notifies. Until
// the threshold is reached it asks no sooner than the time without input
// could first reach it (input in between only sets the time back); after
// that once a second, to notice the input that ends the stretch.
class IdlePoller {
public:
    // The source's answer: the time without input in milliseconds, or
    // nothing when it could not tell this time.
    using Answer = std::function<void(std::optional<std::int64_t> idleMs)>;
    // Asks the source; the answer may come at once or later.
    using Query = std::function<void(Answer)>;

    static constexpr std::int64_t MinIntervalMs = 1000;
    // After a failed answer: the source may come back (a restarted desktop
    // service), but there is no hurry.
    static constexpr std::int64_t RetryMs = 5000;

    explicit IdlePoller(Query query);
    ~IdlePoller();
    IdlePoller(const IdlePoller&) = delete;
    IdlePoller& operator=(const IdlePoller&) = delete;

    void start(std::int64_t thresholdMs, std::function<void(std::int64_t)> onIdle, std::function<void()> onInput);
    void stop();
    bool running() const { return running_; }

    // Asks the source now instead of when the timer says.
    void pollNow();

    // How long until the next question, as last set; 0 when none is due.
    std::int64_t nextPollMs() const;

private:
    void answered(unsigned generation, std::optional<std::int64_t> idleMs);
    void schedule(std::int64_t ms);

    Query query_;
    std::unique_ptr<QTimer> timer_;
    std::function<void(std::int64_t)> onIdle_;
    std::function<void()> onInput_;
    std::int64_t thresholdMs_ = 0;
    std::int64_t lastIdleMs_ = 0;
    bool reported_ = false;
    bool running_ = false;
    // Answers to a question asked before the last start or stop are
    // dropped; `alive_` does the same for answers after destruction.
    unsigned generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
