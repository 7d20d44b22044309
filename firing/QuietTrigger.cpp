#include "firing/QuietTrigger.h"

#include "firing/TriggerTexts.h"

#include <algorithm>

QuietTrigger::QuietTrigger(ActivityGauge& gauge, const platform::Clock& clock, Words words)
    : gauge_(gauge), clock_(clock), words_(std::move(words))
{
}

QuietTrigger::~QuietTrigger()
{
    if (armed_)
        gauge_.End();
}

QString QuietTrigger::Arm(int minutes, double threshold, int warnSeconds)
{
    Disarm();
    if (minutes < MinMinutes || minutes > MaxMinutes)
        return QuietMinutesRangeText(MinMinutes, MaxMinutes);
    const QString why = gauge_.Unavailable();
    if (!why.isEmpty())
        return why;
    minutes_ = minutes;
    threshold_ = threshold;
    limitMs_ = minutes * platform::timeLimits().minuteMs;
    leadMs_ = std::min<std::int64_t>(std::clamp(warnSeconds, 0, MaxWarnSeconds) * 1000LL, limitMs_ / 2);
    gauge_.Begin();
    // The first reading only sets the base: the quiet time counts from it.
    const std::int64_t now = clock_.sinceBootMs();
    gauge_.Read(now);
    lastSample_ = now;
    quietSince_ = None;
    level_.reset();
    warningOpen_ = false;
    armed_ = true;
    return {};
}

void QuietTrigger::Disarm()
{
    if (armed_)
        gauge_.End();
    armed_ = false;
    quietSince_ = None;
    level_.reset();
    warningOpen_ = false;
}

TriggerDecision QuietTrigger::OnTick()
{
    using Step = TriggerDecision::Step;
    if (!armed_)
        return {};
    const std::int64_t now = clock_.sinceBootMs();
    if (now - lastSample_ > GapMs) {
        // The computer slept or the program stalled: what the counters say
        // about the gap is no evidence of quiet (a download cut off by the
        // sleep goes on after it). The quiet time starts again from here.
        lastSample_ = now;
        gauge_.Read(now);
        quietSince_ = None;
        level_.reset();
        if (warningOpen_) {
            warningOpen_ = false;
            return {Step::WarningClose, 0};
        }
        return {};
    }
    if (now - lastSample_ >= SampleMs) {
        const std::int64_t from = lastSample_;
        lastSample_ = now;
        level_ = gauge_.Read(now);
        // The reading covers the time since the last one: quiet from its
        // start, if it was quiet.
        if (level_ && *level_ <= threshold_) {
            if (quietSince_ == None)
                quietSince_ = from;
        } else {
            quietSince_ = None;
            if (warningOpen_) {
                warningOpen_ = false;
                return {Step::WarningClose, 0};
            }
        }
    }
    if (quietSince_ == None)
        return {};
    const std::int64_t left = quietSince_ + limitMs_ - now;
    if (left <= 0) {
        Disarm();
        if (-left > LateLimitMs())
            return {Step::Missed, 0, -left};
        return {Step::Fire, 0};
    }
    if (left <= leadMs_)
        return CountWarning(left, warningOpen_, shownSeconds_);
    return {};
}

std::optional<std::int64_t> QuietTrigger::MsLeft() const
{
    if (!armed_ || quietSince_ == None)
        return std::nullopt;
    return std::max<std::int64_t>(quietSince_ + limitMs_ - clock_.sinceBootMs(), 0);
}

std::int64_t QuietTrigger::MsUntilNextSample() const
{
    if (!armed_)
        return SampleMs;
    return std::clamp<std::int64_t>(lastSample_ + SampleMs - clock_.sinceBootMs(), 0, SampleMs);
}
