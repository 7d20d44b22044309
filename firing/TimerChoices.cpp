/*
 * Keeps the timer's choices in memory in step with their text in the settings. Read() takes the
 * stored values, replaces those it cannot use and notes them as problems; the action is settled
 * apart from it by ResolveAction(), which needs the rows of the list. The setters go the other
 * way: they store first, then update the field, then tell the listeners. Loading tells the
 * listeners nothing, so whoever calls Read() or ResolveAction() has to look at the values
 * afterwards.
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

// Cut to 40 characters, so that a long garbled value does not swamp the message it is quoted in.
QString shownValue(const QString& text)
{
    return text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
}

// The text of a key when it is there and is no whole number in
// [low, high], for the list of problems; empty otherwise.
QString oddNumber(const CIni& settings, const char* key, long long low, long long high)
{
    const QString text = QString::fromStdString(settings.ReadText(Section, key)).trimmed();
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    // A missing or blank key is no problem, its default simply applies. A number too large for
    // long long fails to convert and is reported like other text. For hours, "24" comes back as
    // "AutoShutdownTimeH=24".
    if (text.isEmpty() || (ok && value >= low && value <= high))
        return {};
    return QStringLiteral("%1=%2").arg(QString::fromLatin1(key), shownValue(text));
}

}  // namespace

// Read() compares against these same words and takes an empty text for Trigger::Time, so a change
// here must be made there too.
const char* TriggerKey(TimerChoices::Trigger trigger)
{
    switch (trigger) {
    case TimerChoices::Trigger::AfterExit:
        return "AfterExit";
    case TimerChoices::Trigger::AfterIdle:
        return "AfterIdle";
    case TimerChoices::Trigger::Time:
        break;
    }
    return "";
}

// Holds a reference, so the settings must outlive this object. Nothing is read yet: until Read()
// the fields keep their defaults.
TimerChoices::TimerChoices(CIni& settings) : settings_(settings), warnSeconds_(WarningSchedule::DefaultLeadSeconds) {}

// A trigger outranks the countdown box, which keeps its value meanwhile and counts again once the
// trigger is back to Time.
TimerChoices::Kind TimerChoices::Effective() const
{
    switch (trigger_) {
    case Trigger::AfterExit:
        return Kind::AfterExit;
    case Trigger::AfterIdle:
        return Kind::AfterIdle;
    case Trigger::Time:
        break;
    }
    return countdown_ ? Kind::Countdown : Kind::Clock;
}

// `key` is only the stem: "CountdownTime" reads CountdownTimeH, CountdownTimeM and CountdownTimeS.
// Each part is limited by itself with no carry, so 25:70:00 becomes 23:59:00.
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

void TimerChoices::Read()
{
    // Cleared first, so that reading again does not repeat the problems of the time before.
    problems_.clear();
    storeProblem_.clear();
    std::string storeError;
    if (settings_.Path() && !settings_.CanStore(storeError))
        storeProblem_ = tr("无法在设置文件 %1 所在的文件夹保存设置：%2\n这次所做的选择不会保留。")
                            .arg(QString::fromStdString(*settings_.Path()), QString::fromStdString(storeError));
    countdown_ = settings_.ReadText(Section, "isCountdown") == "1";
    force_ = settings_.ReadText(Section, "IsForceClose") == "1";
    countdownLength_ = ReadTime("CountdownTime", {0, 45, 0});
    timeOfDay_ = ReadTime("AutoShutdownTime", {23, 0, 0});
    page_ = settings_.ReadNumber(Section, "TABSel", 0, 10);

    // The times were already brought into range above; this only gathers the odd ones from the raw
    // text, so that they share one line.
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
    // Read as long long and capped before it is narrowed, so that 99999999999 becomes
    // MaxLeadSeconds and does not overflow an int.
    const long long lead =
        QString::fromStdString(settings_.ReadText(Section, "WarnSeconds")).trimmed().toLongLong(&leadIsNumber);
    warnSeconds_ = leadIsNumber && lead >= 0
                       ? static_cast<int>(std::min<long long>(lead, WarningSchedule::MaxLeadSeconds))
                       : WarningSchedule::DefaultLeadSeconds;
    // Comes after warnSeconds_ is set, because the message names the value now in use: the maximum
    // for a lead too long, the default for "abc" or "-5".
    if (const QString odd = oddNumber(settings_, "WarnSeconds", 0, WarningSchedule::MaxLeadSeconds); !odd.isEmpty())
        problems_ << tr("无效的提前提醒秒数：%1，已改用 %2 秒。").arg(odd).arg(warnSeconds_);
    // The odd page number is only reported; page_ keeps it.
    if (const QString odd = oddNumber(settings_, "TABSel", 0, 3); !odd.isEmpty())
        problems_ << tr("%1 不是任何标签页；在点击一个标签页之前，时钟模式不会执行动作。").arg(odd);

    const QString kind = QString::fromStdString(settings_.ReadText(Section, "Trigger")).trimmed();
    // Set back first, so that a file without the key, or with an unknown word, ends at Time
    // whatever was chosen before.
    trigger_ = Trigger::Time;
    if (kind == QLatin1String("AfterExit"))
        trigger_ = Trigger::AfterExit;
    else if (kind == QLatin1String("AfterIdle"))
        trigger_ = Trigger::AfterIdle;
    else if (!kind.isEmpty())
        problems_ << tr("无效的执行时机：Trigger=%1，已改为按时间执行。").arg(shownValue(kind));

    program_ = QString::fromStdString(settings_.ReadText(Section, "AfterExitTarget")).trimmed().left(MaxProgramLength);

    const QString minutesText = QString::fromStdString(settings_.ReadText(Section, "AfterIdleMinutes")).trimmed();
    bool ok = false;
    const long long minutes = minutesText.toLongLong(&ok);
    // Out of range means the default here, not the nearest limit: a stored 2000 gives 30, while
    // SetIdleMinutes(2000) gives 1440.
    idleMinutes_ = DefaultIdleMinutes;
    if (ok && minutes >= MinIdleMinutes && minutes <= MaxIdleMinutes)
        idleMinutes_ = static_cast<int>(minutes);
    else if (!minutesText.isEmpty())
        problems_ << tr("无效的无操作分钟数：AfterIdleMinutes=%1，已改用 %2 分钟。")
                         .arg(shownValue(minutesText))
                         .arg(DefaultIdleMinutes);
}

// Tries the stored id, then the position, then the name. The result is kept in actionId_ but not
// written back.
long long TimerChoices::ResolveAction(const std::vector<ActionRow>& rows)
{
    actionUnknown_ = false;
    actionId_ = -1;
    const QString idText = QString::fromStdString(settings_.ReadText(Section, "CurrentActionId")).trimmed();
    bool ok = false;
    const long long id = idText.toLongLong(&ok);
    // An id that no row has is not the end: the search goes on with CurrentAction.
    if (ok) {
        for (const ActionRow& row : rows)
            if (row.id == id)
                return actionId_ = id;
    }
    const QString stored = QString::fromStdString(settings_.ReadText(Section, "CurrentAction")).trimmed();
    // Nothing stored selects the first row, or leaves -1 when the list is empty.
    if (stored.isEmpty()) {
        if (!rows.empty())
            actionId_ = rows.front().id;
        return actionId_;
    }
    // A number is taken as a position counted from 0, so a row whose name is a number cannot be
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
    // Set only for a name that no row has; a position past the end returned earlier without it.
    actionUnknown_ = true;
    return actionId_;
}

void TimerChoices::Write(const char* key, const std::string& value)
{
    settings_.WriteText(Section, key, value.c_str());
    if (writeCheck_)
        writeCheck_(settings_);
}

// Writes the three parts directly and runs the check once after them, not once for each part as
// Write() would.
void TimerChoices::WriteTime(const char* key, Hms time)
{
    const std::string base(key);
    settings_.WriteNumber(Section, (base + "H").c_str(), time.hours, 10);
    settings_.WriteNumber(Section, (base + "M").c_str(), time.minutes, 10);
    settings_.WriteNumber(Section, (base + "S").c_str(), time.seconds, 10);
    if (writeCheck_)
        writeCheck_(settings_);
}

// Called once the field holds its new value, so a listener that asks back reads the new one. A
// listener added meanwhile first hears of the next change.
void TimerChoices::Changed(Field field)
{
    // A copy: a listener may add another.
    const std::vector<Listener> listeners = listeners_;
    for (const Listener& listener : listeners)
        listener(field);
}

// Stores even an unchanged value, so that the file holds the key from then on, but returns before
// the listeners hear of it. The other setters keep the same order.
void TimerChoices::SetCountdown(bool countdown)
{
    Write("isCountdown", countdown ? "1" : "0");
    if (countdown_ == countdown)
        return;
    countdown_ = countdown;
    Changed(Field::Countdown);
}

void TimerChoices::SetTrigger(Trigger trigger)
{
    Write("Trigger", TriggerKey(trigger));
    if (trigger_ == trigger)
        return;
    trigger_ = trigger;
    Changed(Field::Trigger);
}

void TimerChoices::SetTimeOfDay(Hms time)
{
    WriteTime("AutoShutdownTime", time);
    if (timeOfDay_ == time)
        return;
    timeOfDay_ = time;
    Changed(Field::TimeOfDay);
}

void TimerChoices::SetCountdownLength(Hms length)
{
    WriteTime("CountdownTime", length);
    if (countdownLength_ == length)
        return;
    countdownLength_ = length;
    Changed(Field::CountdownLength);
}

void TimerChoices::SetPage(int page)
{
    Write("TABSel", std::to_string(page));
    if (page_ == page)
        return;
    page_ = page;
    Changed(Field::Page);
}

void TimerChoices::SetAction(long long id, int position)
{
    // Written without the check, which then runs once, after the id is stored too.
    settings_.WriteText(Section, "CurrentAction", std::to_string(position).c_str());
    Write("CurrentActionId", std::to_string(id));
    actionUnknown_ = false;
    // A row that only moved in the list has its new position stored above, but the listeners are
    // not told, since the action is the same.
    if (actionId_ == id)
        return;
    actionId_ = id;
    Changed(Field::Action);
}

void TimerChoices::SetForce(bool force)
{
    Write("IsForceClose", force ? "1" : "0");
    if (force_ == force)
        return;
    force_ = force;
    Changed(Field::Force);
}

void TimerChoices::SetProgram(const QString& program)
{
    // Trimmed and cut just as Read() does it, so that the comparison below and the next reading
    // see the same text.
    const QString trimmed = program.trimmed().left(MaxProgramLength);
    Write("AfterExitTarget", trimmed.toStdString());
    if (program_ == trimmed)
        return;
    program_ = trimmed;
    Changed(Field::Program);
}

void TimerChoices::SetIdleMinutes(int minutes)
{
    // Limited before it is stored, so that Read() accepts what was written: 0 is stored as 1.
    minutes = std::clamp(minutes, MinIdleMinutes, MaxIdleMinutes);
    Write("AfterIdleMinutes", std::to_string(minutes));
    if (idleMinutes_ == minutes)
        return;
    idleMinutes_ = minutes;
    Changed(Field::IdleMinutes);
}
