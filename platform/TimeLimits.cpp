#include "platform/TimeLimits.h"

#include <cstdlib>
#include <sstream>

namespace platform {

namespace {

// A whole number of seconds from 1 up to `usualMs`, in milliseconds; the
// usual value for anything else.
template <class T> T Shortened(const std::string& text, T usualMs)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return usualMs;
    const long long ms = std::stoll(text) * 1000;
    return ms >= 1000 && ms <= usualMs ? static_cast<T>(ms) : usualMs;
}

TimeLimits& current()
{
    static TimeLimits limits = TimeLimits::From(std::getenv("VESPER_TIME_LIMITS"));
    return limits;
}

}  // namespace

TimeLimits TimeLimits::From(const char* text)
{
    TimeLimits limits;
    if (!text)
        return limits;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const std::string::size_type equals = item.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = item.substr(0, equals), value = item.substr(equals + 1);
        if (key == "late")
            limits.lateMs = Shortened(value, UsualLateMs);
        else if (key == "answer")
            limits.answerMs = Shortened(value, UsualAnswerMs);
        else if (key == "starting")
            limits.startingMs = Shortened(value, UsualStartingMs);
        else if (key == "minute")
            limits.minuteMs = Shortened(value, UsualMinuteMs);
        else if (key == "held")
            limits.heldMs = Shortened(value, UsualHeldMs);
    }
    return limits;
}

const TimeLimits& timeLimits()
{
    return current();
}

void setTimeLimits(const TimeLimits& limits)
{
    current() = limits;
}

}  // namespace platform
