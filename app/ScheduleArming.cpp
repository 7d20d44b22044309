#include "app/ScheduleArming.h"

#include "storage/Ini.h"

#include <string>

namespace ScheduleArming {

bool IsArmed(const CIni& settings);

namespace {

void Store(CIni& settings, bool armed)
{
    // Written only when it changes: Pause pressed on a stopped loop must
    // not touch the file. Only "1" counts as armed, so anything else is
    // already off.
    if (IsArmed(settings) != armed)
        settings.WriteText("Global", Key, armed ? "1" : "0");
}

}  // namespace

void Started(CIni& settings, bool countdown)
{
    Store(settings, !countdown);
}

void Stopped(CIni& settings)
{
    Store(settings, false);
}

bool IsArmed(const CIni& settings)
{
    return settings.ReadText("Global", Key) == "1";
}

}  // namespace ScheduleArming
