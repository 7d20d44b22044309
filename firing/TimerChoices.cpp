/*
 * Keeps the user's timer choices in memory and in step with the [Global] section of the settings.
 * Read loads them, replaces what is invalid and collects a list of problems; ResolveAction then
 * finds the chosen action among the rows it is given. Edits travel as a Change, in which only the
 * fields present count: Store works out the final values on a copy, writes them, and only then
 * assigns them here and tells the listeners which fields really changed. Reading and assigning
 * apply matching limits to most values, so what is stored reads back as what is held.
 */
#include "firing/TimerChoices.h"

#include "firing/ActionList.h"
#include "firing/WarningSchedule.h"
#include "storage/Ini.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>

namespace {

const char* const Section = "Global";

QString tr(const char* text)
{
    return QCoreApplication::translate("TimerChoices", text);
}

// Keeps a long value from swamping the message it is quoted in: past 40 characters the rest
// becomes an ellipsis.
QString shownValue(const QString& text)
{
    return text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
}

// The text of a key when it is there and is no whole number in
// [low, high], for the list of problems; empty otherwise.
QString oddNumber(const CIni& settings, const char* key, long long low, long long high)
{
    // A number too big for long long fails the conversion and so counts as odd too. With the range
    // 0 to 23, "25" under CountdownTimeH gives "CountdownTimeH=25", while a missing key gives
    // nothing.
    const QString text = QString::fromStdString(settings.ReadText(Section, key)).trimmed();
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (text.isEmpty() || (ok && value >= low && value <= high))
        return {};
    return QStringLiteral("%1=%2").arg(QString::fromLatin1(key), shownValue(text));
}

}  // namespace

// These names are what Store writes and what Read compares with, letter for letter. A name changed
// on one side only would come back from the settings as Trigger::Time with a problem reported.
const char* TriggerKey(TimerChoices::Trigger trigger)
{
    switch (trigger) {
    case TimerChoices::Trigger::AfterExit:
        return "AfterExit";
    case TimerChoices::Trigger::AfterIdle:
        return "AfterIdle";
    case TimerChoices::Trigger::AfterNetworkIdle:
        return "AfterNetworkIdle";
    case TimerChoices::Trigger::AfterCpuIdle:
        return "AfterCpuIdle";
    case TimerChoices::Trigger::AfterPlayback:
        return "AfterPlayback";
    case TimerChoices::Trigger::AfterUpdates:
        return "AfterUpdates";
    case TimerChoices::Trigger::Time:
        break;
    }
    return "";
}

// Sets only the warning lead and the reminder text; the stored values come in when Read is called.
TimerChoices::TimerChoices(CIni& settings)
    : settings_(settings), warnSeconds_(WarningSchedule::DefaultLeadSeconds), message_(DefaultMessage())
{
}

QString TimerChoices::DefaultMessage()
{
    return tr("时间到了。");
}

// Returns the reason a text cannot be used, or an empty string when it can. Trimming serves only
// the test for blankness: spaces around the text stay and count towards the length.
QString TimerChoices::MessageRefusal(const QString& text)
{
    if (text.trimmed().isEmpty())
        return tr("提醒文字不能为空。");
    if (text.size() > MaxMessageLength)
        return tr("提醒文字太长：%1 个字符，最多 %2 个。").arg(text.size()).arg(MaxMessageLength);
    // Line feeds and tabs are control characters, but the Unicode line and paragraph separators
    // have categories of their own and must be named.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return tr("提醒文字不能含有换行或控制字符。");
    return {};
}

// A trigger takes precedence over the countdown flag, which keeps its value underneath and decides
// again once the trigger is back to Time.
TimerChoices::Kind TimerChoices::Effective() const
{
    switch (trigger_) {
    case Trigger::AfterExit:
        return Kind::AfterExit;
    case Trigger::AfterIdle:
        return Kind::AfterIdle;
    case Trigger::AfterNetworkIdle:
        return Kind::AfterNetworkIdle;
    case Trigger::AfterCpuIdle:
        return Kind::AfterCpuIdle;
    case Trigger::AfterPlayback:
        return Kind::AfterPlayback;
    case Trigger::AfterUpdates:
        return Kind::AfterUpdates;
    case Trigger::Time:
        break;
    }
    return countdown_ ? Kind::Countdown : Kind::Clock;
}

// `key` is the common start of three keys: "CountdownTime" reads CountdownTimeH, CountdownTimeM
// and CountdownTimeS, each with its own default. The clamping is silent; Read reports the odd
// values separately.
TimerChoices::Hms TimerChoices::ReadTime(const char* key, Hms defaults)
{
    const std::string base(key);
    const int h = settings_.ReadNumber(Section, (base + "H").c_str(), defaults.hours, 10);
    const int m = settings_.ReadNumber(Section, (base + "M").c_str(), defaults.minutes, 10);
    const int s = settings_.ReadNumber(Section, (base + "S").c_str(), defaults.seconds, 10);
    // A time out of range (edited by hand, say) is brought into the day, so
    // that the picker and the timer agree on what is set.
    return Hms{std::clamp(h, 0, 23), std::clamp(m, 0, 59), std::clamp(s, 0, 59)};
}

// Can be called again, since the problems start afresh each time. It tells no listener, and it
// leaves the chosen action to ResolveAction, which needs the list of rows.
void TimerChoices::Read()
{
    problems_.clear();
    storeProblem_.clear();
    std::string storeError;
    if (settings_.Path() && !settings_.CanStore(storeError))
        storeProblem_ = tr("无法在设置文件 %1 所在的文件夹保存设置：%2\n这次所做的选择不会保留。")
                            .arg(QString::fromStdString(*settings_.Path()), QString::fromStdString(storeError));
    // Only the exact text "1" means yes for both flags; a missing or garbled value means no.
    countdown_ = settings_.ReadText(Section, "isCountdown") == "1";
    force_ = settings_.ReadText(Section, "IsForceClose") == "1";
    countdownLength_ = ReadTime("CountdownTime", {0, 45, 0});
    timeOfDay_ = ReadTime("AutoShutdownTime", {23, 0, 0});
    // Unlike the times, the page is not brought into range; the check against 0 to 3 further down
    // only reports it.
    page_ = settings_.ReadNumber(Section, "TABSel", 0, 10);

    // ReadTime has already clamped these values without a word, so the raw texts are looked at
    // once more. All odd ones go into a single message.
    QStringList times;
    for (const char* key : {"CountdownTimeH", "AutoShutdownTimeH"})
        if (const QString odd = oddNumber(settings_, key, 0, 23); !odd.isEmpty())
            times << odd;
    for (const char* key : {"CountdownTimeM", "CountdownTimeS", "AutoShutdownTimeM", "AutoShutdownTimeS"})
        if (const QString odd = oddNumber(settings_, key, 0, 59); !odd.isEmpty())
            times << odd;
    if (!times.isEmpty())
        problems_ << tr("无效的时间：%1，已改用最接近的有效值。").arg(times.join(QStringLiteral("，")));

    // A lead that is no number at all, or less than none, keeps the
    // default: a garbled setting must not quietly take the warning away.
    // Only 0 turns it off, and only when written so.
    bool leadIsNumber = false;
    // Parsed as long long so that a number too large for int can still be cut to MaxLeadSeconds
    // before the cast. "-5" and "abc" both end up as the default.
    const long long lead =
        QString::fromStdString(settings_.ReadText(Section, "WarnSeconds")).trimmed().toLongLong(&leadIsNumber);
    warnSeconds_ = leadIsNumber && lead >= 0
                       ? static_cast<int>(std::min<long long>(lead, WarningSchedule::MaxLeadSeconds))
                       : WarningSchedule::DefaultLeadSeconds;
    // Has to follow the assignment above, because the message names the lead now in use. It also
    // covers a lead above the maximum, which was cut and not replaced.
    if (const QString odd = oddNumber(settings_, "WarnSeconds", 0, WarningSchedule::MaxLeadSeconds); !odd.isEmpty())
        problems_ << tr("无效的提前提醒秒数：%1，已改用 %2 秒。").arg(odd).arg(warnSeconds_);
    if (const QString odd = oddNumber(settings_, "TABSel", 0, 3); !odd.isEmpty())
        problems_ << tr("%1 不是任何标签页；在点击一个标签页之前，时钟模式不会执行动作。").arg(odd);

    const QString kind = QString::fromStdString(settings_.ReadText(Section, "Trigger")).trimmed();
    // Set first, so that a missing or unknown name leaves the timer going by time; only the
    // unknown one is reported.
    trigger_ = Trigger::Time;
    if (kind == QLatin1String("AfterExit"))
        trigger_ = Trigger::AfterExit;
    else if (kind == QLatin1String("AfterIdle"))
        trigger_ = Trigger::AfterIdle;
    else if (kind == QLatin1String("AfterNetworkIdle"))
        trigger_ = Trigger::AfterNetworkIdle;
    else if (kind == QLatin1String("AfterCpuIdle"))
        trigger_ = Trigger::AfterCpuIdle;
    else if (kind == QLatin1String("AfterPlayback"))
        trigger_ = Trigger::AfterPlayback;
    else if (kind == QLatin1String("AfterUpdates"))
        trigger_ = Trigger::AfterUpdates;
    else if (!kind.isEmpty())
        problems_ << tr("无效的执行时机：Trigger=%1，已改为按时间执行。").arg(shownValue(kind));

    // Cut to the maximum length without a report, the same way Assign treats it.
    program_ = QString::fromStdString(settings_.ReadText(Section, "AfterExitTarget")).trimmed().left(MaxProgramLength);

    const QString minutesText = QString::fromStdString(settings_.ReadText(Section, "AfterIdleMinutes")).trimmed();
    bool ok = false;
    const long long minutes = minutesText.toLongLong(&ok);
    // A value outside the range falls back to the default and not to the nearest limit. The range
    // is checked on the long long, so the cast to int loses nothing.
    idleMinutes_ = DefaultIdleMinutes;
    if (ok && minutes >= MinIdleMinutes && minutes <= MaxIdleMinutes)
        idleMinutes_ = static_cast<int>(minutes);
    else if (!minutesText.isEmpty())
        problems_ << tr("无效的无操作分钟数：AfterIdleMinutes=%1，已改用 %2 分钟。")
                         .arg(shownValue(minutesText))
                         .arg(DefaultIdleMinutes);

    networkIdleMinutes_ = ReadWhole("NetworkIdleMinutes", DefaultQuietMinutes, MinIdleMinutes, MaxIdleMinutes,
                                    tr("网络空闲分钟数"));
    networkIdleKBps_ = ReadWhole("NetworkIdleKBps", DefaultNetworkIdleKBps, MinNetworkIdleKBps, MaxNetworkIdleKBps,
                                 tr("网络空闲速率 (KB/s)"));
    networkIdleInterface_ =
        QString::fromStdString(settings_.ReadText(Section, "NetworkIdleInterface")).trimmed().left(MaxInterfaceLength);
    cpuIdleMinutes_ =
        ReadWhole("CpuIdleMinutes", DefaultQuietMinutes, MinIdleMinutes, MaxIdleMinutes, tr("CPU 空闲分钟数"));
    cpuIdlePercent_ = ReadWhole("CpuIdlePercent", DefaultCpuIdlePercent, MinCpuIdlePercent, MaxCpuIdlePercent,
                                tr("CPU 空闲占用 (%)"));
    playbackIdleMinutes_ =
        ReadWhole("PlaybackIdleMinutes", DefaultQuietMinutes, MinIdleMinutes, MaxIdleMinutes, tr("播放结束分钟数"));

    updatesIdleMinutes_ = ReadWhole("UpdatesIdleMinutes", DefaultQuietMinutes, MinIdleMinutes, MaxIdleMinutes,
                                    tr("软件更新结束分钟数"));

    const QString message = QString::fromStdString(settings_.ReadText(Section, "RemindText"));
    // The default stands unless the stored text passes the same check an edit must pass. An empty
    // text takes the default silently; a refused one is reported.
    message_ = DefaultMessage();
    if (MessageRefusal(message).isEmpty())
        message_ = message;
    else if (!message.isEmpty())
        problems_ << tr("无效的提醒文字：RemindText=%1，已改用“%2”。").arg(shownValue(message), message_);
}

// Reads a whole number in [low, high]; `what` is its translated name for the problem list.
// Anything else gives the default, not the nearest limit: with the range 1 to 99 and the default
// 20, "150" gives 20.
int TimerChoices::ReadWhole(const char* key, int defaultValue, int low, int high, const QString& what)
{
    const QString text = QString::fromStdString(settings_.ReadText(Section, key)).trimmed();
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (ok && value >= low && value <= high)
        return static_cast<int>(value);
    // A missing or blank value is normal and not worth a report.
    if (!text.isEmpty())
        problems_ << tr("无效的%1：%2=%3，已改用 %4。")
                         .arg(what, QString::fromLatin1(key), shownValue(text))
                         .arg(defaultValue);
    return defaultValue;
}

// Finds the chosen action by its id, then by its position in `rows`, then by its name, and returns
// its id, or -1 when nothing is selected. Only the members change; the settings are not rewritten.
long long TimerChoices::ResolveAction(const std::vector<ActionRow>& rows)
{
    actionUnknown_ = false;
    actionId_ = -1;
    const QString idText = QString::fromStdString(settings_.ReadText(Section, "CurrentActionId")).trimmed();
    bool ok = false;
    const long long id = idText.toLongLong(&ok);
    // An id that no row has any more falls through to the position. With rows 4, 7 and 9, a stored
    // id of 8 and a position of 1, the result is 7.
    if (ok) {
        for (const ActionRow& row : rows)
            if (row.id == id)
                return actionId_ = id;
    }
    const QString stored = QString::fromStdString(settings_.ReadText(Section, "CurrentAction")).trimmed();
    // Nothing was ever chosen: the first row is taken, or -1 stays when there are no rows.
    if (stored.isEmpty()) {
        if (!rows.empty())
            actionId_ = rows.front().id;
        return actionId_;
    }
    // A number is taken as a position and nothing else, so an action whose name is "3" cannot be
    // found by that name here.
    const long long position = stored.toLongLong(&ok);
    if (ok) {
        // A position past the end selects nothing, as an empty list does;
        // the user sees an empty choice and picks one.
        if (position >= 0 && position < static_cast<long long>(rows.size()))
            return actionId_ = rows[static_cast<size_t>(position)].id;
        return actionId_;
    }
    // Written by hand, or by a version that kept the entry's name.
    for (const ActionRow& row : rows)
        if (row.name == stored)
            return actionId_ = row.id;
    // Tells a stored name that matches no row apart from an empty selection, as both return -1.
    actionUnknown_ = true;
    return actionId_;
}

// Lists the fields a change mentions, even where the value equals the one held; Assign returns the
// ones that really differ.
TimerChoices::Fields TimerChoices::Change::Given() const
{
    Fields given;
    const auto note = [&given](bool has, Field field) {
        if (has)
            given |= field;
    };
    note(countdown.has_value(), Field::Countdown);
    note(trigger.has_value(), Field::Trigger);
    note(timeOfDay.has_value(), Field::TimeOfDay);
    note(countdownLength.has_value(), Field::CountdownLength);
    note(page.has_value(), Field::Page);
    note(action.has_value(), Field::Action);
    note(force.has_value(), Field::Force);
    note(program.has_value(), Field::Program);
    note(idleMinutes.has_value(), Field::IdleMinutes);
    // Three members share one field, and two do for the CPU. The test is whether a value is
    // present, so a given 0 counts as well.
    note(networkIdleMinutes || networkIdleKBps || networkIdleInterface, Field::NetworkIdle);
    note(cpuIdleMinutes || cpuIdlePercent, Field::CpuIdle);
    note(playbackIdleMinutes.has_value(), Field::PlaybackIdle);
    note(message.has_value(), Field::Message);
    note(updatesIdleMinutes.has_value(), Field::UpdatesIdle);
    return given;
}

namespace {

// The same limits as in ReadTime: 24:60:00 becomes 23:59:00.
TimerChoices::Hms inDay(TimerChoices::Hms t)
{
    return {std::clamp(t.hours, 0, 23), std::clamp(t.minutes, 0, 59), std::clamp(t.seconds, 0, 59)};
}

// Reports whether the value was different, which is what keeps listeners quiet about an edit that
// changes nothing. Both arguments must have the same type, or T cannot be deduced.
template <class T> bool assign(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

}  // namespace

// Brings the given values into range and puts them in the members, without writing or telling
// anyone. Store runs it twice, on a copy through With and then on this object, and it must give
// the same result both times, or the settings and the memory would drift apart.
TimerChoices::Fields TimerChoices::Assign(const Change& c)
{
    Fields changed;
    const auto set = [&changed](auto& member, const auto& value, Field field) {
        if (assign(member, value))
            changed |= field;
    };
    if (c.countdown)
        set(countdown_, *c.countdown, Field::Countdown);
    if (c.trigger)
        set(trigger_, *c.trigger, Field::Trigger);
    if (c.timeOfDay)
        set(timeOfDay_, inDay(*c.timeOfDay), Field::TimeOfDay);
    if (c.countdownLength)
        set(countdownLength_, inDay(*c.countdownLength), Field::CountdownLength);
    // Taken as given, with no range check.
    if (c.page)
        set(page_, *c.page, Field::Page);
    if (c.action) {
        // Any choice settles an unknown name, even when the id stays the same. Only the id is kept
        // in memory; the position that comes with it matters to Store alone.
        actionUnknown_ = false;
        set(actionId_, c.action->first, Field::Action);
    }
    if (c.force)
        set(force_, *c.force, Field::Force);
    if (c.program)
        set(program_, c.program->trimmed().left(MaxProgramLength), Field::Program);
    if (c.idleMinutes)
        set(idleMinutes_, std::clamp(*c.idleMinutes, MinIdleMinutes, MaxIdleMinutes), Field::IdleMinutes);
    if (c.networkIdleMinutes)
        set(networkIdleMinutes_, std::clamp(*c.networkIdleMinutes, MinIdleMinutes, MaxIdleMinutes),
            Field::NetworkIdle);
    if (c.networkIdleKBps)
        set(networkIdleKBps_, std::clamp(*c.networkIdleKBps, MinNetworkIdleKBps, MaxNetworkIdleKBps),
            Field::NetworkIdle);
    if (c.networkIdleInterface)
        set(networkIdleInterface_, c.networkIdleInterface->trimmed().left(MaxInterfaceLength), Field::NetworkIdle);
    if (c.cpuIdleMinutes)
        set(cpuIdleMinutes_, std::clamp(*c.cpuIdleMinutes, MinIdleMinutes, MaxIdleMinutes), Field::CpuIdle);
    if (c.cpuIdlePercent)
        set(cpuIdlePercent_, std::clamp(*c.cpuIdlePercent, MinCpuIdlePercent, MaxCpuIdlePercent), Field::CpuIdle);
    if (c.playbackIdleMinutes)
        set(playbackIdleMinutes_, std::clamp(*c.playbackIdleMinutes, MinIdleMinutes, MaxIdleMinutes),
            Field::PlaybackIdle);
    // Checked by whoever asks for it; a text that slipped through is not kept.
    if (c.updatesIdleMinutes)
        set(updatesIdleMinutes_, std::clamp(*c.updatesIdleMinutes, MinIdleMinutes, MaxIdleMinutes),
            Field::UpdatesIdle);
    // A refused text leaves the old one in place and its field out of the result, with no error.
    if (c.message && MessageRefusal(*c.message).isEmpty())
        set(message_, *c.message, Field::Message);
    return changed;
}

// Returns the choices as they would be after `change`, with this object untouched. The copy gives
// up the listeners and the write check, so later edits to it do not call them.
TimerChoices TimerChoices::With(const Change& change) const
{
    TimerChoices after(*this);
    after.listeners_.clear();
    after.writeCheck_ = nullptr;
    after.Assign(change);
    return after;
}

// All or nothing: when the write fails, the members stay as they were, no listener is called, and
// `why`, if given, receives the reason.
bool TimerChoices::Apply(const Change& change, QString* why)
{
    return Store(change, why, false);
}

// With `keepUnstored` a failed write still takes effect in memory and reaches the listeners, but
// the result remains false and `why` is filled, so the caller can tell that the choice was not
// saved.
bool TimerChoices::Store(const Change& change, QString* why, bool keepUnstored)
{
    // The values as they will be stored, brought into range first.
    const TimerChoices after = With(change);
    // Gathered first, so that one call writes the whole change.
    std::vector<std::pair<std::string, std::string>> values;
    // The key is copied into a std::string here, which is why addTime can pass pointers into
    // temporary strings.
    const auto add = [&values](const char* key, const std::string& value) { values.emplace_back(key, value); };
    const auto addTime = [&add](const std::string& base, Hms t) {
        add((base + "H").c_str(), std::to_string(t.hours));
        add((base + "M").c_str(), std::to_string(t.minutes));
        add((base + "S").c_str(), std::to_string(t.seconds));
    };
    // From here on `change` decides which keys are written and `after` supplies the values,
    // already in range. A given value is written even when it equals the one held.
    if (change.countdown)
        add("isCountdown", after.countdown_ ? "1" : "0");
    if (change.trigger)
        add("Trigger", TriggerKey(after.trigger_));
    if (change.timeOfDay)
        addTime("AutoShutdownTime", after.timeOfDay_);
    if (change.countdownLength)
        addTime("CountdownTime", after.countdownLength_);
    if (change.page)
        add("TABSel", std::to_string(after.page_));
    if (change.action) {
        // Both are written because ResolveAction tries the id first and falls back to the
        // position. The position comes from the change itself, as no member holds it.
        add("CurrentAction", std::to_string(change.action->second));
        add("CurrentActionId", std::to_string(after.actionId_));
    }
    if (change.force)
        add("IsForceClose", after.force_ ? "1" : "0");
    if (change.program)
        add("AfterExitTarget", after.program_.toStdString());
    if (change.idleMinutes)
        add("AfterIdleMinutes", std::to_string(after.idleMinutes_));
    if (change.networkIdleMinutes)
        add("NetworkIdleMinutes", std::to_string(after.networkIdleMinutes_));
    if (change.networkIdleKBps)
        add("NetworkIdleKBps", std::to_string(after.networkIdleKBps_));
    if (change.networkIdleInterface)
        add("NetworkIdleInterface", after.networkIdleInterface_.toStdString());
    if (change.cpuIdleMinutes)
        add("CpuIdleMinutes", std::to_string(after.cpuIdleMinutes_));
    if (change.cpuIdlePercent)
        add("CpuIdlePercent", std::to_string(after.cpuIdlePercent_));
    if (change.playbackIdleMinutes)
        add("PlaybackIdleMinutes", std::to_string(after.playbackIdleMinutes_));
    // If the new text was refused, `after` still holds the old one, and that is what gets written.
    if (change.message)
        add("RemindText", after.message_.toStdString());
    if (change.updatesIdleMinutes)
        add("UpdatesIdleMinutes", std::to_string(after.updatesIdleMinutes_));

    const bool stored = settings_.WriteTexts(Section, values);
    // Runs after a failed write as well as a good one, and before the members change.
    if (writeCheck_)
        writeCheck_(settings_);
    if (!stored) {
        if (why)
            *why = QString::fromStdString(settings_.LastWriteFailure());
        if (!keepUnstored)
            return false;
    }
    // Applied again here, not copied from `after`, which has no listeners and cannot say which
    // fields differ.
    const Fields changed = Assign(change);
    // By now every member has its new value, so a listener called for the first field already sees
    // the whole change. A new Field must be added to this list, or its listeners would never be
    // told.
    for (const Field field : {Field::Countdown, Field::Trigger, Field::TimeOfDay, Field::CountdownLength, Field::Page,
                              Field::Action, Field::Force, Field::Program, Field::IdleMinutes, Field::NetworkIdle,
                              Field::CpuIdle, Field::PlaybackIdle, Field::Message,
                              Field::UpdatesIdle})
        if (changed.Has(field))
            Changed(field);
    return stored;
}

void TimerChoices::Changed(Field field)
{
    // A copy: a listener may add another.
    const std::vector<Listener> listeners = listeners_;
    // A listener added during this round is first called at the next change; adding it to the list
    // being walked could move the elements under the loop.
    for (const Listener& listener : listeners)
        listener(field);
}

namespace {

// Builds a change with a single field given. T is deduced from the member and from the value, so
// the two types must match exactly.
template <class T> TimerChoices::Change only_(std::optional<T> TimerChoices::Change::*member, T value)
{
    TimerChoices::Change change;
    change.*member = std::move(value);
    return change;
}

}  // namespace

// The setters all hand a one-field change to Edit and return nothing. A caller that sets several
// values together, or must know whether they were stored, can pass one Change to Apply.
void TimerChoices::SetCountdown(bool countdown) { Edit(only_(&Change::countdown, countdown)); }
void TimerChoices::SetTrigger(Trigger trigger) { Edit(only_(&Change::trigger, trigger)); }
void TimerChoices::SetTimeOfDay(Hms time) { Edit(only_(&Change::timeOfDay, time)); }
void TimerChoices::SetCountdownLength(Hms length) { Edit(only_(&Change::countdownLength, length)); }
void TimerChoices::SetPage(int page) { Edit(only_(&Change::page, page)); }
void TimerChoices::SetAction(long long id, int position)
{
    // The id comes first and the position second, the order in which Assign and Store read the
    // pair.
    Edit(only_(&Change::action, std::make_pair(id, position)));
}
void TimerChoices::SetForce(bool force) { Edit(only_(&Change::force, force)); }
void TimerChoices::SetProgram(const QString& program) { Edit(only_(&Change::program, program)); }
void TimerChoices::SetIdleMinutes(int minutes) { Edit(only_(&Change::idleMinutes, minutes)); }
void TimerChoices::SetNetworkIdleMinutes(int minutes) { Edit(only_(&Change::networkIdleMinutes, minutes)); }
void TimerChoices::SetNetworkIdleKBps(int kbps) { Edit(only_(&Change::networkIdleKBps, kbps)); }
void TimerChoices::SetNetworkIdleInterface(const QString& name)
{
    Edit(only_(&Change::networkIdleInterface, name));
}
// The minutes and the percentage are separate edits, yet listeners hear of both as Field::CpuIdle.
// Given together in one Change they are written once and announced once.
void TimerChoices::SetCpuIdleMinutes(int minutes) { Edit(only_(&Change::cpuIdleMinutes, minutes)); }
void TimerChoices::SetCpuIdlePercent(int percent) { Edit(only_(&Change::cpuIdlePercent, percent)); }
void TimerChoices::SetPlaybackIdleMinutes(int minutes) { Edit(only_(&Change::playbackIdleMinutes, minutes)); }
void TimerChoices::SetMessage(const QString& text) { Edit(only_(&Change::message, text)); }
void TimerChoices::SetUpdatesIdleMinutes(int minutes) { Edit(only_(&Change::updatesIdleMinutes, minutes)); }
