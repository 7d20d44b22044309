#pragma once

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

}  // namespace ScheduleArming
