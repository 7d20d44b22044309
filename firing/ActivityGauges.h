#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class MediaPlayback;
class NetworkTraffic;
class PackageActivity;
class ProcessorUsage;
}  // namespace platform

// How busy the computer is at one thing, read from the system's counters:
// the level between the last reading and this one. A quiet-time trigger
// reads one of these about once a second while it is armed.
class ActivityGauge {
public:
    virtual ~ActivityGauge() = default;
    // Why this cannot be measured here, for the user; empty when it can.
    virtual QString Unavailable() { return {}; }
    // Armed and disarmed: a gauge that follows something starts and stops.
    virtual void Begin() {}
    virtual void End() {}
    // The level since the last reading, at `nowMs` on the time since boot.
    // Nothing when it cannot be told this time (the first reading, a
    // counter that could not be read or went back).
    virtual std::optional<double> Read(std::int64_t nowMs) = 0;
};

// The processor's work, in percent of one core: 100 is one core kept
// busy, 200 two of them, on any number of cores.
class CpuGauge final : public ActivityGauge {
public:
    explicit CpuGauge(platform::ProcessorUsage* usage) : usage_(usage) {}
    QString Unavailable() override;
    void Begin() override { known_ = false; }
    std::optional<double> Read(std::int64_t nowMs) override;

private:
    platform::ProcessorUsage* usage_;
    bool known_ = false;
    std::uint64_t busy_ = 0, total_ = 0;
};

// Traffic in and out, in KB/s (1 KB = 1024 bytes).
class NetworkGauge final : public ActivityGauge {
public:
    explicit NetworkGauge(platform::NetworkTraffic* traffic) : traffic_(traffic) {}
    // Empty: every interface but loopback.
    void SetInterface(const QString& name) { interface_ = name.toStdString(); }
    QString Unavailable() override { return UnavailableFor(QString::fromStdString(interface_)); }
    // The same for another interface, the counted one left as it is.
    QString UnavailableFor(const QString& name) const;
    void Begin() override { known_ = false; }
    std::optional<double> Read(std::int64_t nowMs) override;

private:
    platform::NetworkTraffic* traffic_;
    std::string interface_;
    bool known_ = false;
    std::uint64_t bytes_ = 0;
    std::int64_t at_ = 0;
};

// 1 while a package manager installs, 0 while none does.
class UpdatesGauge final : public ActivityGauge {
public:
    explicit UpdatesGauge(platform::PackageActivity* activity) : activity_(activity) {}
    QString Unavailable() override;
    std::optional<double> Read(std::int64_t nowMs) override;

private:
    platform::PackageActivity* activity_;
};

// 1 while a media player plays, 0 while none does.
class PlaybackGauge final : public ActivityGauge {
public:
    explicit PlaybackGauge(platform::MediaPlayback* playback) : playback_(playback) {}
    QString Unavailable() override;
    void Begin() override;
    void End() override;
    std::optional<double> Read(std::int64_t nowMs) override;

private:
    platform::MediaPlayback* playback_;
    bool started_ = false;
};
