#pragma once

#include "platform/Clock.h"

#include <functional>
#include <optional>

class CIni;

// Whether clock mode was left running ("armed") when Vesper last ended, so
// that a start at login can arm it again. Only the user's own stop clears
// it: a session that ends, a shutdown Vesper itself carried out or a
// SIGTERM leave it as it was. A countdown is never armed again, since its
// length means nothing after a restart.
namespace ScheduleArming {

// The key in [Global] of config.ini: "1" while clock mode is armed.
inline constexpr const char* Key = "Armed";

// Start was pressed, in clock mode or not.
void Started(CIni& settings, bool countdown);
// The loop was stopped by the user: Pause, "取消", --stop, a change of
// mode, Exit, or closing the window.
void Stopped(CIni& settings);
bool IsArmed(const CIni& settings);

// When the session ended with the schedule armed, as "2026-12-16 23:00:01"
// in [Global]; the login that follows looks for what it missed since.
inline constexpr const char* EndedKey = "SessionEndedAt";
void SessionEnded(CIni& settings, const platform::SystemTime& now);
std::optional<platform::SystemTime> EndedAt(const CIni& settings);

// The moment of the last clock-mode action carried out or reported missed,
// as "2026-12-16 23:00:00": a run that ended without a word (killed, a
// crash, a power cut) leaves no session end behind, and a login must never
// call a moment missed that was carried out.
inline constexpr const char* HandledKey = "LastActionAt";
void Handled(CIni& settings, const platform::SystemTime& moment);
// Where a login starts looking for what it missed: the later of the
// session's end and the last moment handled. Nullopt without a session end.
std::optional<platform::SystemTime> LookBackFrom(const CIni& settings);

// The latest moment at the configured time of day after `since` and not
// after `now` on a day the schedule allowed: what the computer was off for.
// Nullopt when there was none.
std::optional<platform::SystemTime> MissedSince(const platform::SystemTime& since, const platform::SystemTime& now,
                                                int hours, int minutes, int seconds,
                                                const std::function<bool(const platform::SystemTime& day)>& scheduledOn);

}  // namespace ScheduleArming
