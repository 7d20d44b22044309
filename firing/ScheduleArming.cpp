/*
 * Keeps in the settings what a later login needs to take up a schedule again: an armed flag and
 * two moments stored as text. LookBackFrom picks the moment to search from, and MissedSince walks
 * back from now towards a given start, asking the caller which days count. The moments are written
 * by DateTimeText and parsed by ReadMoment, so the two must keep to one format.
 */
#include "firing/ScheduleArming.h"

#include "firing/FiringTexts.h"
#include "storage/Ini.h"
#include "timevalue/CivilCalendar.h"

#include <QDateTime>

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
    // Starting a countdown stores "off", which also clears the flag of an earlier clock-mode run.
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

void SessionEnded(CIni& settings, const platform::SystemTime& now)
{
    if (IsArmed(settings))
        settings.WriteText("Global", EndedKey, DateTimeText(now).toStdString().c_str());
}

namespace {

std::optional<platform::SystemTime> ReadMoment(const CIni& settings, const char* key)
{
    const QDateTime at = QDateTime::fromString(QString::fromStdString(settings.ReadText("Global", key)),
                                               QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Text that does not parse, empty text included, counts as no moment at all.
    if (!at.isValid())
        return std::nullopt;
    platform::SystemTime t;
    t.wYear = static_cast<std::uint16_t>(at.date().year());
    t.wMonth = static_cast<std::uint16_t>(at.date().month());
    t.wDay = static_cast<std::uint16_t>(at.date().day());
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 and leaves the other days
    // alone.
    t.wDayOfWeek = static_cast<std::uint16_t>(at.date().dayOfWeek() % 7);
    t.wHour = static_cast<std::uint16_t>(at.time().hour());
    t.wMinute = static_cast<std::uint16_t>(at.time().minute());
    t.wSecond = static_cast<std::uint16_t>(at.time().second());
    return t;
}

std::int64_t SecondsOf(const platform::SystemTime& t)
{
    return civil::daysFromCivil(t.wYear, t.wMonth, t.wDay) * 86400 + t.wHour * 3600LL + t.wMinute * 60LL + t.wSecond;
}

}  // namespace

std::optional<platform::SystemTime> EndedAt(const CIni& settings)
{
    return ReadMoment(settings, EndedKey);
}

void Handled(CIni& settings, const platform::SystemTime& moment)
{
    settings.WriteText("Global", HandledKey, DateTimeText(moment).toStdString().c_str());
}

std::optional<platform::SystemTime> LookBackFrom(const CIni& settings)
{
    const std::optional<platform::SystemTime> ended = EndedAt(settings);
    if (!ended)
        return std::nullopt;
    const std::optional<platform::SystemTime> handled = ReadMoment(settings, HandledKey);
    // A handled moment wins only when it is later: handled 23:00:00 and ended 23:00:01 gives the
    // end.
    if (handled && SecondsOf(*handled) > SecondsOf(*ended))
        return handled;
    return ended;
}

std::optional<platform::SystemTime> MissedSince(const platform::SystemTime& since, const platform::SystemTime& now,
                                                int hours, int minutes, int seconds,
                                                const std::function<bool(const platform::SystemTime& day)>& scheduledOn)
{
    const auto secondsOf = [](const platform::SystemTime& t) {
        return civil::daysFromCivil(t.wYear, t.wMonth, t.wDay) * 86400 + t.wHour * 3600LL + t.wMinute * 60LL + t.wSecond;
    };
    const std::int64_t from = secondsOf(since);
    const std::int64_t to = secondsOf(now);
    const std::int64_t timeOfDay = hours * 3600LL + minutes * 60LL + seconds;
    // A year back at most: whatever lies further was missed long ago.
    for (int back = 0; back <= 366; ++back) {
        // At 08:00 with 23:00 configured, back 0 lies ahead and is skipped; back 1 gives yesterday
        // 23:00.
        const std::int64_t days = civil::floorDiv(to, 86400) - back;
        const std::int64_t moment = days * 86400 + timeOfDay;
        if (moment > to)
            continue;
        // Moments only get earlier from here, so the search can stop. One equal to `since` is not
        // reported.
        if (moment <= from)
            break;
        const civil::Date date = civil::civilFromDays(days);
        platform::SystemTime t;
        t.wYear = static_cast<std::uint16_t>(date.year);
        t.wMonth = static_cast<std::uint16_t>(date.month);
        t.wDay = static_cast<std::uint16_t>(date.day);
        t.wDayOfWeek = static_cast<std::uint16_t>(civil::weekdayFromDays(days));
        t.wHour = static_cast<std::uint16_t>(hours);
        t.wMinute = static_cast<std::uint16_t>(minutes);
        t.wSecond = static_cast<std::uint16_t>(seconds);
        // Going backwards, the first day accepted is the latest one; older missed days are not
        // looked at.
        if (scheduledOn(t))
            return t;
    }
    return std::nullopt;
}

}  // namespace ScheduleArming
