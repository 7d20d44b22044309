#pragma once

#include "firing/ActivityGauges.h"
#include "firing/ExitTrigger.h"
#include "firing/IdleTrigger.h"
#include "firing/QuietTrigger.h"
#include "firing/TimerChoices.h"
#include "platform/Clock.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {
class IdleMonitor;
class MediaPlayback;
class NetworkTraffic;
class PackageActivity;
class ProcessorUsage;
class ProcessList;
class ProcessWatcher;
}  // namespace platform

// Every trigger the timer can wait on, each with what it reads, and the
// one of them that is armed. Which trigger a kind means, whether it can be
// had here and what it waits for are answered here alone, so the 执行时机
// row, the line before Start, Start and the command line all ask the same.
class TriggerSet {
public:
    struct Sources {
        platform::ProcessWatcher* watcher = nullptr;
        platform::ProcessList* processes = nullptr;
        platform::IdleMonitor* idle = nullptr;
        // May be null: that trigger is then not available.
        platform::NetworkTraffic* network = nullptr;
        platform::ProcessorUsage* processor = nullptr;
        platform::MediaPlayback* playback = nullptr;
        platform::PackageActivity* updates = nullptr;
    };

    TriggerSet(Sources sources, const platform::Clock& clock);
    TriggerSet(const TriggerSet&) = delete;
    TriggerSet& operator=(const TriggerSet&) = delete;

    // Whether a kind waits for the user, a program or the quiet rather
    // than the clock.
    static bool IsTriggerKind(TimerChoices::Kind kind);

    // Why the trigger of this kind cannot be armed with these choices now
    // (nothing chosen, no such program running, no source on this
    // computer, no such interface); empty when it can, and for the clock
    // and the countdown.
    QString Unavailable(TimerChoices::Kind kind, const TimerChoices& choices);

    // Arms the trigger of `kind` with the choices, disarming every other.
    // Returns why nothing was armed, or an empty text.
    QString Arm(TimerChoices::Kind kind, const TimerChoices& choices);
    void Disarm();
    bool IsArmed() const { return armed_ != nullptr; }

    // Called when the program ends or the user comes back between looks.
    void SetOnChange(const std::function<void()>& onChange);

    // Of the armed trigger; nothing (or empty) while none is.
    TriggerDecision Tick();
    std::optional<std::int64_t> MsLeft() const;
    QString Awaited() const;
    QString Happened() const;
    // A quiet-time trigger still counting its quiet: what it waits for (and
    // the level now) says more than a moment that may move any second.
    bool CountingQuiet() const;
    // How long until the armed trigger next needs a look.
    std::int64_t MsUntilNextLook() const;

private:
    QuietTrigger* QuietOf(TimerChoices::Kind kind);

    Sources sources_;
    ExitTrigger exit_;
    IdleTrigger idle_;
    NetworkGauge networkGauge_;
    CpuGauge cpuGauge_;
    PlaybackGauge playbackGauge_;
    UpdatesGauge updatesGauge_;
    QString interface_;
    QuietTrigger network_;
    QuietTrigger cpu_;
    QuietTrigger playback_;
    QuietTrigger updates_;
    ArmedTrigger* armed_ = nullptr;
    QuietTrigger* armedQuiet_ = nullptr;
};
