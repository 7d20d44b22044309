#include "firing/FiringPlan.h"

#include "timevalue/CivilCalendar.h"

#include <algorithm>
#include <cstdlib>

namespace {

const char* const DisplayFormat = "%H:%M:%S.%s";
constexpr std::int64_t StepMs = 100;
constexpr std::int64_t DaySeconds = 86400;
// A tick the timer delivers a few milliseconds early still counts as the
// tick it was meant to be, so an undisturbed countdown shows its even
// tenths and fires on the tick that reaches the deadline.
constexpr std::int64_t EarlyTickMs = 5;
// Local time and time since boot drift apart by a few milliseconds between
// two readings; more than this means the clock was set.
constexpr std::int64_t ClockSetMs = 1000;
// Keys of postponed actions, kept apart from those of configured moments.
constexpr std::int64_t PostponedKeyBit = std::int64_t(1) << 62;

// The display shows every value 1 ms below its tenth (00:44:59.899 after
// 00:45:00.000), which reads better than a display that seems to lag.
PreciseTimeSpan displayOffset()
{
    return PreciseTimeSpan(PreciseTimeStatus::Valid, 200);
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b)
{
    return -civil::floorDiv(-a, b);
}

std::int64_t secondOf(std::int64_t localMs)
{
    return civil::floorDiv(localMs, 1000);
}

// The latest second at or before `second` whose time of day is `timeOfDay`.
std::int64_t latestMoment(std::int64_t second, std::int64_t timeOfDay)
{
    const std::int64_t moment = civil::floorDiv(second, DaySeconds) * DaySeconds + timeOfDay;
    return moment > second ? moment - DaySeconds : moment;
}

}  // namespace

FiringPlan::FiringPlan(const platform::Clock& clock, ScheduleQuestion scheduledOn)
    : clock_(clock),
      scheduledOn_([question = std::move(scheduledOn)](const platform::SystemTime& day) {
          return question(day) ? Answer::Yes : Answer::No;
      })
{
}

FiringPlan::FiringPlan(const platform::Clock& clock, ScheduleAnswer scheduledOn)
    : clock_(clock), scheduledOn_(std::move(scheduledOn))
{
}

FiringPlan::Answer FiringPlan::Ask(const platform::SystemTime& day) const
{
    return scheduledOn_ ? scheduledOn_(day) : Answer::No;
}

void FiringPlan::SetTimeOfDay(int hours, int minutes, int seconds)
{
    timeOfDay_ = hours * 3600LL + minutes * 60LL + seconds;
}

std::string FiringPlan::Start(bool countdown, int hours, int minutes, int seconds)
{
    const platform::SystemTime now = clock_.localTime();
    const std::int64_t bootNow = clock_.sinceBootMs();
    startTime_.FromSystemTime(now);
    warning_.Stop();
    if (postponedBootMs_ != None && postponedBootMs_ <= bootNow)
        postponedBootMs_ = None;
    if (countdown) {
        localMinusBoot_ = platform::LocalMs(now) - bootNow;
        running_ = true;
        countdown_ = true;
        if (postponedBootMs_ != None) {
            deadlineMs_ = postponedBootMs_;
            return CountdownTick().text;
        }
        deadlineMs_ = bootNow + (hours * 3600LL + minutes * 60LL + seconds) * 1000;
        return PreciseTimeSpan(0, hours, minutes, seconds, 0, 0, 0).Format(DisplayFormat);
    }
    // Started again while running (the command line's --start), the loop
    // keeps the seconds it has not looked at yet, so a moment due in them
    // still fires. Otherwise the second of Start is the first one it looks
    // at.
    const bool restart = running_ && !countdown_ && lastSeenSecond_ != None;
    if (!restart)
        lastSeenSecond_ = secondOf(platform::LocalMs(now)) - 1;
    running_ = true;
    countdown_ = false;
    return startTime_.Format(DisplayFormat);
}

std::string FiringPlan::StartPostponed()
{
    const std::int64_t bootNow = clock_.sinceBootMs();
    startTime_.FromSystemTime(clock_.localTime());
    warning_.Stop();
    postponedBootMs_ = bootNow + PostponeMs;
    deadlineMs_ = postponedBootMs_;
    localMinusBoot_ = platform::LocalMs(clock_.localTime()) - bootNow;
    running_ = true;
    countdown_ = true;
    return CountdownTick().text;
}

void FiringPlan::Stop()
{
    running_ = false;
    warning_.Stop();
}

FiringPlan::Tick FiringPlan::OnTick()
{
    // A tick already queued when the loop stopped finds nothing to do.
    if (!running_)
        return {};
    return countdown_ ? CountdownTick() : ClockTick();
}

FiringPlan::Tick FiringPlan::CountdownTick()
{
    Tick tick;
    const std::int64_t left = deadlineMs_ - clock_.sinceBootMs();
    if (left > EarlyTickMs) {
        // Whole tenths, so that on-time ticks show 00:44:59.899, .799, ...;
        // after a late tick the display jumps to the true time left.
        const std::int64_t shown = ceilDiv(left - EarlyTickMs, StepMs) * StepMs;
        tick.step = Step::Show;
        tick.text = (PreciseTimeSpan(PreciseTimeStatus::Valid, shown * 10000) - displayOffset()).Format(DisplayFormat);
        return tick;
    }
    tick.lateMs = std::max<std::int64_t>(0, -left);
    tick.moment = CountdownNext().moment;
    tick.step = tick.lateMs > GraceMs() ? Step::Missed : Step::CountdownDone;
    running_ = false;
    postponedBootMs_ = None;
    warning_.Stop();
    return tick;
}

FiringPlan::Tick FiringPlan::ClockTick()
{
    Tick tick;
    const platform::SystemTime now = clock_.localTime();
    const std::int64_t nowMs = platform::LocalMs(now);
    const std::int64_t bootNow = clock_.sinceBootMs();

    if (postponedBootMs_ != None && bootNow >= postponedBootMs_) {
        // The schedule allowed this action before it was put off.
        tick.lateMs = bootNow - postponedBootMs_;
        tick.moment = platform::FromLocalMs(nowMs - tick.lateMs);
        tick.step = tick.lateMs > GraceMs() ? Step::Missed : Step::Fire;
        postponedBootMs_ = None;
        return tick;
    }

    const std::int64_t nowSecond = secondOf(nowMs);
    const std::int64_t moment = latestMoment(nowSecond, timeOfDay_);
    const bool inConfiguredSecond = moment == nowSecond;
    // A moment counts when no earlier tick has seen it, or while its second
    // lasts, since the schedule's answer may change within it. The loop
    // follows the clock back as well as forward; the moment last handled
    // never fires twice.
    // One whose day could not be asked about stays due until it can be.
    const bool due = (moment > lastSeenSecond_ || inConfiguredSecond || moment == unsureMoment_)
        && moment != handledMoment_ && moment != firedMoment_;
    lastSeenSecond_ = nowSecond;
    if (unsureMoment_ != None && unsureMoment_ != moment)
        unsureMoment_ = None;

    bool ask = due;
    if (due && moment == unsureMoment_ && unsureAskedBootMs_ != None && bootNow - unsureAskedBootMs_ < RetryUnknownMs)
        ask = false;
    if (ask) {
        const platform::SystemTime momentTime = platform::FromLocalMs(moment * 1000);
        const Answer answer = Ask(momentTime);
        if (answer == Answer::Unknown) {
            unsureMoment_ = moment;
            unsureAskedBootMs_ = bootNow;
        } else {
            unsureMoment_ = None;
        }
        if (answer == Answer::Yes) {
            handledMoment_ = moment;
            firedMoment_ = moment;
            tick.moment = momentTime;
            // Late in real time: the latest real time the moment had, which
            // is the second one where the clocks went back. A moment in the
            // hour that summer time skips never came; it counts as jumped
            // over, however close the clock now is to it.
            const std::vector<std::int64_t> times = clock_.utcTimesOf(moment * 1000);
            const std::int64_t utcNow = clock_.utcMs();
            std::int64_t real = None;
            for (std::int64_t t : times) {
                if (t <= utcNow)
                    real = t;
            }
            if (times.empty()) {
                tick.lateMs = nowMs - moment * 1000;
                tick.step = Step::Missed;
            } else {
                tick.lateMs = real == None ? 0 : utcNow - real;
                tick.step = tick.lateMs > GraceMs() ? Step::Missed : Step::Fire;
            }
            return tick;
        }
    }
    if (inConfiguredSecond) {
        // The display stands still for the configured second.
        tick.step = Step::Hold;
        return tick;
    }
    tick.step = Step::Show;
    tick.text = PreciseTimeSpan(0, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, 0, 0).Format(DisplayFormat);
    return tick;
}

FiringPlan::Upcoming FiringPlan::Next() const
{
    return countdown_ ? CountdownNext() : ClockNext();
}

FiringPlan::Upcoming FiringPlan::CountdownNext() const
{
    const std::int64_t bootNow = clock_.sinceBootMs();
    // The deadline is a point on the time since boot; its time of day
    // follows the clock when someone sets it, and holds still otherwise,
    // so the shown second does not flicker between two readings.
    const std::int64_t localMinusBoot = platform::LocalMs(clock_.localTime()) - bootNow;
    if (std::llabs(localMinusBoot - localMinusBoot_) > ClockSetMs)
        localMinusBoot_ = localMinusBoot;
    Upcoming next;
    next.scheduled = true;
    next.msLeft = deadlineMs_ - bootNow;
    next.moment = platform::FromLocalMs(deadlineMs_ + localMinusBoot_);
    next.key = deadlineMs_;
    return next;
}

FiringPlan::Upcoming FiringPlan::ClockNext() const
{
    const std::int64_t nowMs = platform::LocalMs(clock_.localTime());
    Upcoming next;
    auto consider = [&next](const Upcoming& candidate) {
        if (!next.scheduled || candidate.msLeft < next.msLeft)
            next = candidate;
    };

    if (postponedBootMs_ != None) {
        Upcoming postponed;
        postponed.scheduled = true;
        postponed.postponed = true;
        postponed.msLeft = postponedBootMs_ - clock_.sinceBootMs();
        postponed.moment = platform::FromLocalMs(LocalAtBoot(postponedBootMs_));
        postponed.key = postponedBootMs_ | PostponedKeyBit;
        consider(postponed);
    }

    std::int64_t moment = DueUnseen();
    if (moment == None)
        moment = SearchFrom(latestMoment(secondOf(nowMs), timeOfDay_) + DaySeconds);
    if (moment == Unreadable) {
        // Whatever was postponed still comes; otherwise nothing is known.
        if (!next.scheduled)
            next.unknown = true;
        return next;
    }
    if (moment != None) {
        Upcoming configured;
        configured.scheduled = true;
        configured.msLeft = RealMsUntil(moment * 1000);
        configured.moment = platform::FromLocalMs(moment * 1000);
        configured.key = moment * 1000;
        consider(configured);
    }
    return next;
}

std::int64_t FiringPlan::DueUnseen() const
{
    if (!running_ || countdown_ || lastSeenSecond_ == None)
        return None;
    const std::int64_t nowSecond = secondOf(platform::LocalMs(clock_.localTime()));
    const std::int64_t moment = latestMoment(nowSecond, timeOfDay_);
    if (moment == unsureMoment_ && moment != handledMoment_)
        return Unreadable;
    if ((moment <= lastSeenSecond_ && moment != nowSecond) || moment == handledMoment_ || moment == firedMoment_)
        return None;
    if (dueAskedFor_ != moment) {
        const Answer answer = Ask(platform::FromLocalMs(moment * 1000));
        if (answer == Answer::Unknown)
            return Unreadable;
        dueAskedFor_ = moment;
        dueAnswer_ = answer == Answer::Yes;
    }
    return dueAnswer_ ? moment : None;
}

std::int64_t FiringPlan::SearchFrom(std::int64_t fromSecond, SearchCache& cache) const
{
    const std::int64_t bootNow = clock_.sinceBootMs();
    if (cache.valid && cache.from == fromSecond && cache.handled == handledMoment_
        && cache.generation == scheduleGeneration_
        && (!cache.unknown || bootNow - cache.askedBootMs < RetryUnknownMs))
        return cache.found;
    std::int64_t found = None;
    for (int day = 0; day < LookAheadDays && found == None; ++day) {
        const std::int64_t moment = fromSecond + day * DaySeconds;
        if (moment == handledMoment_)
            continue;
        // An unreadable rule is not "no day": the search stops here and is
        // made again a moment later.
        const Answer answer = Ask(platform::FromLocalMs(moment * 1000));
        if (answer == Answer::Yes)
            found = moment;
        else if (answer == Answer::Unknown)
            found = Unreadable;
    }
    cache.unknown = found == Unreadable;
    cache.askedBootMs = bootNow;
    cache.valid = true;
    cache.from = fromSecond;
    cache.handled = handledMoment_;
    cache.generation = scheduleGeneration_;
    cache.found = found;
    return found;
}

FiringPlan::Upcoming FiringPlan::NextIfStarted(bool countdown, std::int64_t lengthSeconds,
                                              std::int64_t timeOfDaySeconds) const
{
    const platform::SystemTime now = clock_.localTime();
    const std::int64_t nowMs = platform::LocalMs(now);
    const std::int64_t bootNow = clock_.sinceBootMs();
    const bool postponedAhead = postponedBootMs_ != None && postponedBootMs_ > bootNow;
    Upcoming postponed;
    if (postponedAhead) {
        postponed.scheduled = true;
        postponed.postponed = true;
        postponed.msLeft = postponedBootMs_ - bootNow;
        postponed.moment = platform::FromLocalMs(nowMs + postponed.msLeft);
        postponed.key = postponedBootMs_ | PostponedKeyBit;
    }
    if (countdown) {
        if (postponedAhead)
            return postponed;
        Upcoming next;
        next.scheduled = true;
        next.msLeft = lengthSeconds * 1000;
        next.moment = platform::FromLocalMs(nowMs + next.msLeft);
        next.key = bootNow + next.msLeft;
        return next;
    }

    const std::int64_t nowSecond = secondOf(nowMs);
    const std::int64_t latest = latestMoment(nowSecond, timeOfDaySeconds);
    std::int64_t moment = None;
    // Start looks at its own second first: a moment that is now fires.
    if (latest == nowSecond && latest != handledMoment_ && latest != firedMoment_) {
        const Answer answer = Ask(platform::FromLocalMs(latest * 1000));
        if (answer == Answer::Yes)
            moment = latest;
        else if (answer == Answer::Unknown)
            moment = Unreadable;
    }
    if (moment == None)
        moment = SearchFrom(latest + DaySeconds, previewSearch_);

    Upcoming next = postponed;
    if (moment == Unreadable) {
        if (!next.scheduled)
            next.unknown = true;
        return next;
    }
    if (moment != None) {
        const std::int64_t msLeft = RealMsUntil(moment * 1000);
        if (!next.scheduled || msLeft < next.msLeft) {
            next = Upcoming{};
            next.scheduled = true;
            next.msLeft = msLeft;
            next.moment = platform::FromLocalMs(moment * 1000);
            next.key = moment * 1000;
        }
    }
    return next;
}

std::int64_t FiringPlan::RealMsUntil(std::int64_t localMs) const
{
    const std::vector<std::int64_t> times = clock_.utcTimesOf(localMs);
    if (times.empty())
        return localMs - platform::LocalMs(clock_.localTime());
    const std::int64_t utcNow = clock_.utcMs();
    for (std::int64_t t : times) {
        if (t >= utcNow)
            return t - utcNow;
    }
    return times.back() - utcNow;
}

std::int64_t FiringPlan::LocalAtBoot(std::int64_t bootMs) const
{
    return platform::LocalMs(clock_.localTime()) + (bootMs - clock_.sinceBootMs());
}

std::optional<std::int64_t> FiringPlan::MsUntilNextChange() const
{
    if (!running_)
        return std::nullopt;
    const Upcoming next = Next();
    if (!next.scheduled)
        return std::nullopt;
    const std::int64_t leadMs = std::int64_t{leadSeconds_} * 1000;
    // Before the warning opens, the next thing is its opening.
    if (leadMs > 0 && next.msLeft > leadMs)
        return next.msLeft - leadMs;
    return next.msLeft;
}

WarningSchedule::Decision FiringPlan::Warning()
{
    if (!running_)
        return warning_.Stop();
    const Upcoming next = Next();
    if (!next.scheduled)
        return warning_.Stop();
    return warning_.OnTick(next.msLeft, next.key, leadSeconds_,
                           [this] { return !warnQuestion_ || warnQuestion_(); });
}

bool FiringPlan::CarryOutNow()
{
    if (!running_)
        return false;
    const Upcoming next = Next();
    warning_.Stop();
    if (countdown_) {
        running_ = false;
        postponedBootMs_ = None;
        return true;
    }
    if (!next.scheduled)
        return false;
    // Whatever was put off is this same action, now carried out: it does
    // not come again.
    postponedBootMs_ = None;
    if (!next.postponed)
        handledMoment_ = secondOf(platform::LocalMs(next.moment));
    return true;
}

void FiringPlan::Postpone()
{
    if (!running_)
        return;
    const std::int64_t until = clock_.sinceBootMs() + PostponeMs;
    if (countdown_) {
        deadlineMs_ = until;
        postponedBootMs_ = until;
        return;
    }
    const Upcoming next = Next();
    if (!next.scheduled)
        return;
    if (!next.postponed)
        handledMoment_ = secondOf(platform::LocalMs(next.moment));
    postponedBootMs_ = until;
}
