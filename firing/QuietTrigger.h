#pragma once

#include "firing/ActivityGauges.h"
#include "firing/TriggerStep.h"
#include "platform/Clock.h"
#include "platform/TimeLimits.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

// Carries out the action once something the computer does has stayed quiet
// for a number of minutes: the processor below a share, the network below
// a rate, no media player playing. It reads its gauge once a second while
// armed, and never otherwise; a reading above the threshold (or one
// that cannot be told) starts the time again, and closes the warning if it
// is open. The warning opens ahead of the end of the quiet time, as for
// the other triggers. A gap between looks (the computer slept, the program
// stalled) is no evidence of quiet: the quiet time starts again after it.
class QuietTrigger final : public ArmedTrigger {
public:
    static constexpr int MinMinutes = 1;
    static constexpr int MaxMinutes = 1440;
    static constexpr int MaxWarnSeconds = 3600;
    static constexpr std::int64_t SampleMs = 1000;
    static std::int64_t LateLimitMs() { return platform::timeLimits().lateMs; }
    // Looks further apart than this leave a gap that counts as no reading.
    static constexpr std::int64_t GapMs = 5000;

    // What the title says is awaited: the minutes, the threshold and the
    // last reading (nothing before the first).
    using Words = std::function<QString(int minutes, double threshold, std::optional<double> level)>;

    QuietTrigger(ActivityGauge& gauge, const platform::Clock& clock, Words words);
    ~QuietTrigger();
    QuietTrigger(const QuietTrigger&) = delete;
    QuietTrigger& operator=(const QuietTrigger&) = delete;

    // Why it cannot be armed here, for the user; empty when it can.
    QString Unavailable() const { return gauge_.Unavailable(); }

    // Starts waiting for `minutes` with the gauge below `threshold`, with
    // the warning `warnSeconds` ahead (at most half the time). Returns why
    // nothing was armed, or an empty text.
    QString Arm(int minutes, double threshold, int warnSeconds);
    void Disarm() override;

    bool IsArmed() const override { return armed_; }
    bool IsWarningOpen() const { return warningOpen_; }
    // The last reading, while armed.
    std::optional<double> Level() const { return level_; }

    // One look at the clock, and at the gauge when a second has passed.
    TriggerDecision OnTick() override;

    // Until the action, if it stays quiet; nothing while it is not.
    std::optional<std::int64_t> MsLeft() const override;
    // Until the next reading is due.
    std::int64_t MsUntilNextSample() const;

    QString AwaitedText() const override { return words_(minutes_, threshold_, level_); }
    QString HappenedText() const override { return happened_ ? happened_(minutes_) : QString(); }
    // What the warning says happened: "网络已空闲 10 分钟".
    void SetHappenedWords(std::function<QString(int minutes)> happened) { happened_ = std::move(happened); }

private:
    static constexpr std::int64_t None = std::numeric_limits<std::int64_t>::min();

    ActivityGauge& gauge_;
    const platform::Clock& clock_;
    Words words_;
    std::function<QString(int minutes)> happened_;
    bool armed_ = false;
    int minutes_ = 0;
    double threshold_ = 0;
    std::int64_t limitMs_ = 0;
    std::int64_t leadMs_ = 0;
    std::int64_t lastSample_ = None;
    // Since when the gauge has read quiet, or None.
    std::int64_t quietSince_ = None;
    std::optional<double> level_;
    bool warningOpen_ = false;
    int shownSeconds_ = 0;
};
