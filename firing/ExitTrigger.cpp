#include "firing/ExitTrigger.h"

#include "firing/TriggerTexts.h"

#include <algorithm>
#include <vector>

ExitTrigger::ExitTrigger(platform::ProcessWatcher& watcher, platform::ProcessList& processes,
                         const platform::Clock& clock)
    : watcher_(watcher), processes_(processes), clock_(clock)
{
}

bool ExitTrigger::NamesProcessId(const QString& target)
{
    const QString text = target.trimmed();
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString ExitTrigger::Arm(const QString& target, int warnSeconds)
{
    const QString text = target.trimmed();
    if (NamesProcessId(text)) {
        bool ok = false;
        const qlonglong pid = text.toLongLong(&ok);
        if (!ok) {
            // Too many digits for any process id: none such can run.
            Disarm();
            return WatchRefusalText(platform::WatchRefusal::NoSuchProcess, text);
        }
        return ArmPid(pid, warnSeconds);
    }
    return ArmName(text, warnSeconds);
}

platform::WatchOutcome ExitTrigger::Watch(std::int64_t pid)
{
    const unsigned generation = generation_;
    return watcher_.watch(pid, [this, generation, pid] {
        if (generation == generation_)
            Ended(pid);
    });
}

QString ExitTrigger::ArmPid(std::int64_t pid, int warnSeconds)
{
    Disarm();
    platform::WatchOutcome outcome = Watch(pid);
    if (!outcome.watch)
        return WatchRefusalText(outcome.refusal, pid, outcome.reason);
    watches_.emplace(pid, std::move(outcome.watch));
    byName_ = false;
    pid_ = pid;
    name_ = QString::fromStdString(processes_.nameOf(pid));
    return Begin(warnSeconds);
}

QString ExitTrigger::ArmName(const QString& name, int warnSeconds)
{
    Disarm();
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return NoProgramChosenText();
    for (const std::int64_t pid : processes_.pidsNamed(wanted.toStdString())) {
        // One that ended since the list was read is simply not awaited.
        platform::WatchOutcome outcome = Watch(pid);
        if (outcome.watch)
            watches_.emplace(pid, std::move(outcome.watch));
    }
    if (watches_.empty())
        return NoProgramNamedText(wanted);
    byName_ = true;
    pid_ = 0;
    name_ = wanted;
    return Begin(warnSeconds);
}

QString ExitTrigger::Begin(int warnSeconds)
{
    leadMs_ = std::clamp(warnSeconds, 0, MaxWarnSeconds) * 1000LL;
    endedAt_ = None;
    lastLook_ = clock_.sinceBootMs();
    warningOpen_ = false;
    armed_ = true;
    return {};
}

void ExitTrigger::Disarm()
{
    ++generation_;
    watches_.clear();
    armed_ = false;
    endedAt_ = None;
    warningOpen_ = false;
}

void ExitTrigger::Ended(std::int64_t pid)
{
    if (!armed_)
        return;
    // The watch may be the caller: it allows being destroyed here.
    watches_.erase(pid);
    if (!watches_.empty())
        return;
    if (byName_)
        WatchNewcomers();
    if (!watches_.empty())
        return;
    // The last look saw it running: it ended after that, and if that look
    // was long ago, the news is late by the time the program did not run.
    const std::int64_t now = clock_.sinceBootMs();
    endedAt_ = now - lastLook_ > StallMs ? lastLook_ : now;
    lastNewcomerLook_ = now;
    if (looking_)
        return;
    if (auto onChange = onChange_)
        onChange();
}

void ExitTrigger::Look(std::int64_t now)
{
    std::vector<std::int64_t> gone;
    for (const auto& [pid, watch] : watches_)
        if (watch->ended())
            gone.push_back(pid);
    looking_ = true;
    for (const std::int64_t pid : gone)
        Ended(pid);
    looking_ = false;
    if (armed_ && endedAt_ == None)
        lastLook_ = now;
}

void ExitTrigger::WatchNewcomers()
{
    // A program of that name started while the others ran (the next file of
    // a batch, a restarted instance) keeps the wait going: the action
    // follows the last of them.
    for (const std::int64_t pid : processes_.pidsNamed(name_.toStdString())) {
        platform::WatchOutcome outcome = Watch(pid);
        if (outcome.watch)
            watches_.emplace(pid, std::move(outcome.watch));
    }
}

TriggerDecision ExitTrigger::OnTick()
{
    using Step = TriggerDecision::Step;
    if (!armed_)
        return {};
    const std::int64_t now = clock_.sinceBootMs();
    if (endedAt_ == None)
        Look(now);
    if (endedAt_ == None)
        return {};
    const std::int64_t left = endedAt_ + leadMs_ - now;
    // Until the action is carried out, a program of that name started
    // since (the next file of a batch) keeps the wait going.
    if (byName_ && (left <= 0 || now - lastNewcomerLook_ >= NewcomerLookMs)) {
        lastNewcomerLook_ = now;
        WatchNewcomers();
        if (!watches_.empty()) {
            endedAt_ = None;
            lastLook_ = now;
            if (warningOpen_) {
                warningOpen_ = false;
                return {Step::WarningClose, 0};
            }
            return {};
        }
    }
    if (left <= 0) {
        const bool late = -left > LateLimitMs();
        Disarm();
        if (late)
            return {Step::Missed, 0, -left};
        return {Step::Fire, 0};
    }
    return CountWarning(left, warningOpen_, shownSeconds_);
}

std::optional<std::int64_t> ExitTrigger::MsLeft() const
{
    if (!armed_ || endedAt_ == None)
        return std::nullopt;
    return std::max<std::int64_t>(endedAt_ + leadMs_ - clock_.sinceBootMs(), 0);
}

QString ExitTrigger::HappenedText() const
{
    return ExitHappenedText(name_, pid_);
}

QString ExitTrigger::AwaitedText() const
{
    return ExitAwaitedText(name_, pid_);
}
