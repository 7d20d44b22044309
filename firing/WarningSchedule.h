#pragma once

#include <cstdint>
#include <functional>
#include <limits>

// When the warning before an action opens, counts and closes. It only
// decides; the window shows. The warning never holds the action up: it
// opens a set number of seconds ahead, or at once when less is left, and
// the action happens on time whatever the user does with it.
class WarningSchedule {
public:
    // Lead times outside this range are brought into it.
    static constexpr int MaxLeadSeconds = 3600;
    static constexpr int DefaultLeadSeconds = 30;

    // Hold: the action is off for now (the user is back), and the warning
    // stays a moment for an answer with its buttons.
    enum class Change { None, Open, Count, Hold, Close };

    struct Decision {
        Change change = Change::None;
        int secondsLeft = 0;  // for Open and Count
    };

    // Called on every tick the loop goes on after, with the real time left
    // until the coming action and a key that tells it from the next one.
    // `willHappen` is asked once per coming action, and only when it is
    // close: whether the action does anything at all.
    Decision OnTick(std::int64_t msLeft, std::int64_t key, int leadSeconds, const std::function<bool()>& willHappen);

    // The loop stopped, or the action was carried out: any warning closes
    // and the next action gets one of its own.
    Decision Stop();

    bool IsOpen() const { return openFor_ != None; }

private:
    Decision Close();

    static constexpr std::int64_t None = std::numeric_limits<std::int64_t>::min();

    std::int64_t openFor_ = None;
    // The coming action last asked about, so the question is asked once.
    std::int64_t askedFor_ = None;
    bool askedAnswer_ = false;
};
