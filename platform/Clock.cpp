#include "platform/Clock.h"

namespace platform {

namespace {
const Clock* g_override = nullptr;
}

const Clock& localClock()
{
    return g_override ? *g_override : systemClock();
}

void setLocalClock(const Clock* clock)
{
    g_override = clock;
}

}  // namespace platform
