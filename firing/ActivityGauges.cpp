/*
 * Turns system readings into levels. The processor and network gauges make rates out of growing
 * counters, so each keeps its last reading as a base and gives nothing until a second usable one
 * arrives; Begin drops that base. The playback and update gauges need no base and report 1 or 0
 * from a single reading. Without a source, a gauge says it is unavailable and its readings are
 * empty.
 */
#include "firing/ActivityGauges.h"

#include "platform/PackageActivity.h"

#include "firing/TriggerTexts.h"
#include "platform/MediaPlayback.h"
#include "platform/NetworkTraffic.h"
#include "platform/ProcessorUsage.h"

#include <algorithm>

QString CpuGauge::Unavailable()
{
    return usage_ && usage_->read() ? QString() : NoCpuSourceText();
}

// 50 busy out of 400 total since the last reading, on 4 cores, gives 100 * 50 * 4 / 400 = 50
// percent of one core.
std::optional<double> CpuGauge::Read(std::int64_t)
{
    const std::optional<platform::ProcessorTimes> times = usage_ ? usage_->read() : std::nullopt;
    if (!times) {
        // The next good reading then only sets the base, rather than averaging across the gap.
        known_ = false;
        return std::nullopt;
    }
    const bool had = known_ && times->total > total_ && times->busy >= busy_;
    // Unsigned: a counter that went back wraps here, and `had` keeps the result from being used.
    const std::uint64_t busy = times->busy - busy_, total = times->total - total_;
    known_ = true;
    busy_ = times->busy;
    total_ = times->total;
    if (!had)
        return std::nullopt;
    // In shares of one core: one job keeping one core busy is busy
    // however many cores the computer has.
    return 100.0 * static_cast<double>(busy) * std::max(1u, times->cores) / static_cast<double>(total);
}

QString NetworkGauge::UnavailableFor(const QString& name) const
{
    if (traffic_ && traffic_->bytes(name.toStdString()))
        return {};
    return NoNetworkSourceText(name);
}

std::optional<double> NetworkGauge::Read(std::int64_t nowMs)
{
    const std::optional<std::uint64_t> bytes = traffic_ ? traffic_->bytes(interface_) : std::nullopt;
    if (!bytes) {
        known_ = false;
        return std::nullopt;
    }
    // Counters start again when an interface comes back: that reading
    // only sets the base.
    const bool had = known_ && *bytes >= bytes_ && nowMs > at_;
    const std::uint64_t moved = *bytes - bytes_;
    const std::int64_t ms = nowMs - at_;
    known_ = true;
    bytes_ = *bytes;
    at_ = nowMs;
    if (!had)
        return std::nullopt;
    // 1048576 bytes in 2000 ms are 1024 KB in 2 s: 512 KB/s.
    return static_cast<double>(moved) / 1024.0 / (static_cast<double>(ms) / 1000.0);
}

QString PlaybackGauge::Unavailable()
{
    if (!playback_)
        return NoPlaybackSourceText(QString());
    const std::string why = playback_->unavailable();
    return why.empty() ? QString() : QString::fromStdString(why);
}

void PlaybackGauge::Begin()
{
    // `started_` pairs the calls: a repeated Begin does not start the source again, and End stops
    // only what Begin started.
    if (playback_ && !started_) {
        playback_->start();
        started_ = true;
    }
}

void PlaybackGauge::End()
{
    if (playback_ && started_) {
        playback_->stop();
        started_ = false;
    }
}

std::optional<double> PlaybackGauge::Read(std::int64_t)
{
    const std::optional<bool> playing = playback_ ? playback_->anyPlaying() : std::nullopt;
    if (!playing)
        return std::nullopt;
    return *playing ? 1.0 : 0.0;
}

QString UpdatesGauge::Unavailable()
{
    if (!activity_)
        return NoUpdatesSourceText();
    const std::string why = activity_->unavailable();
    return why.empty() ? QString() : QString::fromStdString(why);
}

std::optional<double> UpdatesGauge::Read(std::int64_t)
{
    const std::optional<bool> installing = activity_ ? activity_->installing() : std::nullopt;
    // Not known stays apart from 0, which would say that nothing installs.
    if (!installing)
        return std::nullopt;
    return *installing ? 1.0 : 0.0;
}
