#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTargets.h"
#include "timevalue/PreciseTime.h"

#include <string>

namespace fuzz {

std::string timeFormats(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    const auto ticks = static_cast<std::int64_t>(input.u64());
    const std::string format = input.rest();

    (void)PreciseTime(PreciseTimeStatus::Valid, ticks).Format(format.c_str());
    (void)PreciseTimeSpan(PreciseTimeStatus::Valid, ticks).Format(format.c_str());

    // The parts of a tick count must build that count again, within the
    // years the parts are taken in.
    const PreciseTimeParts parts = TicksToParts(ticks);
    if (ticks >= 0 && parts.year <= 29000) {
        std::int64_t back = -1;
        if (!PartsToTicks(parts, back) || back != ticks)
            return "the parts of " + std::to_string(ticks) + " ticks give " + std::to_string(back);
    }
    return {};
}

}  // namespace fuzz
