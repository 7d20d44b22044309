/*
 * Turns the timer's choices into named rows of text in a SQLite table and back, and applies such a
 * row to the timer. Save goes through Snapshot and Encode to an upsert; ReadAll goes the other way
 * through NameRefusal and Decode, parting usable rows from damaged ones, and Find searches its
 * listing. Reading, saving and removing each open their own connection and turn a database
 * exception into text for the user, so no connection outlives a call. ApplyPreset works on a copy
 * of the stored change, gives the action its present place in the list and commits everything as
 * one request.
 */
#include "firing/Presets.h"

#include "firing/ActionList.h"
#include "firing/TimerModel.h"
#include "firing/TriggerSet.h"

#include "storage/CppSQLite3.h"
#include "storage/DatabaseProblem.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <climits>

namespace {

// Gives free functions and static methods one fixed translation context. A context that differs
// from the one in the translation files would leave the texts in their source language.
QString tr(const char* text)
{
    return QCoreApplication::translate("Presets", text);
}

using Change = TimerChoices::Change;
using Trigger = TimerChoices::Trigger;

// Decode knows a trigger only through this list. One left out here would still be written by
// Encode, but its presets would then be read as damaged.
const Trigger AllTriggers[] = {Trigger::Time,         Trigger::AfterExit,     Trigger::AfterIdle,
                               Trigger::AfterNetworkIdle, Trigger::AfterCpuIdle, Trigger::AfterPlayback,
                               Trigger::AfterUpdates};

// Made where it is first needed, so that a file of an earlier version
// takes presets without being made afresh.
const char* const CreateTable =
    "create table if not exists preset (name text primary key not null, choices text not null)";

// Serves both the stored form and the text shown, so its output has to stay readable by ParseHms.
// Hours are not padded: 7 h 5 min gives 7:05:00.
QString HmsText(const TimerChoices::Hms& t)
{
    return QStringLiteral("%1:%2:%3")
        .arg(t.hours)
        .arg(t.minutes, 2, 10, QLatin1Char('0'))
        .arg(t.seconds, 2, 10, QLatin1Char('0'));
}

// The pattern checks the shape and the last line the ranges: 24:00:00 matches but is refused. By
// then t has been overwritten, so it means nothing after false.
bool ParseHms(const QString& text, TimerChoices::Hms& t)
{
    static const QRegularExpression pattern(QStringLiteral("\\A([0-9]{1,2}):([0-9]{2}):([0-9]{2})\\z"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    t = {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    return t.hours <= 23 && t.minutes <= 59 && t.seconds <= 59;
}

bool ParseWhole(const QString& text, long long low, long long high, long long& value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    // A failed conversion yields 0, which may lie within the range, so ok has to be tested as
    // well.
    return ok && value >= low && value <= high;
}

template <class T> QString Optional(const std::optional<T>& value, const QString& fallback = {})
{
    return value ? QString::number(*value) : fallback;
}

}  // namespace

PresetStore::PresetStore(std::string databasePath) : path_(std::move(databasePath)) {}

QString PresetStore::NameRefusal(const QString& name)
{
    // Trimming is for this test only. The name itself keeps its outer spaces, so the same word
    // with and without one makes two presets.
    if (name.trimmed().isEmpty())
        return tr("常用设置的名称不能为空。");
    // QString counts UTF-16 units, so a character such as an emoji takes two or more of the 500.
    if (name.size() > MaxNameLength)
        return tr("常用设置的名称太长：%1 个字符，最多 %2 个。").arg(name.size()).arg(MaxNameLength);
    // The two separators have Unicode categories of their own and would pass a test for control
    // characters alone.
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return tr("常用设置的名称不能含有换行或控制字符。");
    return {};
}

Change PresetStore::Snapshot(const TimerChoices& c)
{
    // The minutes of all five waiting triggers are taken, whichever is chosen, so applying the
    // preset brings back the ones it does not wait for as well.
    Change change;
    change.countdown = c.IsCountdown();
    change.trigger = c.TriggerChosen();
    change.timeOfDay = c.TimeOfDay();
    change.countdownLength = c.CountdownLength();
    change.page = c.Page();
    // Only the id identifies the action. Its place in the list may change before the preset is
    // used, so -1 holds the spot until ApplyPreset looks it up.
    if (c.ActionId() >= 0)
        change.action = std::make_pair(c.ActionId(), -1);
    change.force = c.Force();
    change.program = c.Program();
    change.idleMinutes = c.IdleMinutes();
    change.networkIdleMinutes = c.NetworkIdleMinutes();
    change.cpuIdleMinutes = c.CpuIdleMinutes();
    change.playbackIdleMinutes = c.PlaybackIdleMinutes();
    change.updatesIdleMinutes = c.UpdatesIdleMinutes();
    change.message = c.Message();
    return change;
}

QString PresetStore::Encode(const Change& c)
{
    QStringList lines;
    const auto add = [&lines](const char* key, const QString& value) {
        lines << QString::fromLatin1(key) + QLatin1Char('=') + value;
    };
    // These two lines are written even when unset, with a default, because Decode refuses a text
    // that lacks either. The other keys appear only when they have a value.
    add("trigger", QString::fromLatin1(TriggerKey(c.trigger.value_or(Trigger::Time))));
    add("countdown", c.countdown.value_or(false) ? QStringLiteral("1") : QStringLiteral("0"));
    if (c.timeOfDay)
        add("time", HmsText(*c.timeOfDay));
    if (c.countdownLength)
        add("countdownLength", HmsText(*c.countdownLength));
    if (c.page)
        add("page", QString::number(*c.page));
    if (c.action)
        add("action", QString::number(c.action->first));
    if (c.force)
        add("force", *c.force ? QStringLiteral("1") : QStringLiteral("0"));
    // Texts of one line each: the names and the reminder are refused with
    // a line break before they get here.
    if (c.program)
        add("program", *c.program);
    if (c.idleMinutes)
        add("idleMinutes", Optional(c.idleMinutes));
    if (c.networkIdleMinutes)
        add("networkIdleMinutes", Optional(c.networkIdleMinutes));
    if (c.cpuIdleMinutes)
        add("cpuIdleMinutes", Optional(c.cpuIdleMinutes));
    if (c.playbackIdleMinutes)
        add("playbackIdleMinutes", Optional(c.playbackIdleMinutes));
    if (c.updatesIdleMinutes)
        add("updatesIdleMinutes", Optional(c.updatesIdleMinutes));
    if (c.message)
        add("message", *c.message);
    // The line break goes between lines only. One at the end would give Decode an empty last line,
    // which it refuses.
    return lines.join(QLatin1Char('\n'));
}

bool PresetStore::Decode(const QString& text, Change& change)
{
    // Nothing the caller had in change survives, and keys absent from the text stay unset. After
    // false it may be partly filled and must not be used.
    change = Change();
    bool sawTrigger = false;
    bool sawCountdown = false;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // The first equals sign ends the key, so program=a=b gives the value a=b. A line with no
        // sign or no key refuses the whole text, and so does an empty text, which splits into one
        // empty line.
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return false;
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 1);
        long long number = 0;
        TimerChoices::Hms hms;
        if (key == QLatin1String("trigger")) {
            bool known = false;
            for (const Trigger t : AllTriggers) {
                if (value == QLatin1String(TriggerKey(t))) {
                    change.trigger = t;
                    known = true;
                }
            }
            if (!known)
                return false;
            sawTrigger = true;
        } else if (key == QLatin1String("countdown") || key == QLatin1String("force")) {
            if (value != QLatin1String("0") && value != QLatin1String("1"))
                return false;
            (key == QLatin1String("force") ? change.force : change.countdown) = value == QLatin1String("1");
            // Both keys share this branch, but only countdown is required; a force line must not
            // count for it.
            sawCountdown = sawCountdown || key == QLatin1String("countdown");
        } else if (key == QLatin1String("time") || key == QLatin1String("countdownLength")) {
            if (!ParseHms(value, hms))
                return false;
            (key == QLatin1String("time") ? change.timeOfDay : change.countdownLength) = hms;
        } else if (key == QLatin1String("page")) {
            if (!ParseWhole(value, 0, 3, number))
                return false;
            change.page = static_cast<int>(number);
        } else if (key == QLatin1String("action")) {
            // Any whole number will do here. Whether the action still exists is found out by
            // ApplyPreset, so a preset of a deleted action is not listed as damaged.
            if (!ParseWhole(value, LLONG_MIN, LLONG_MAX, number))
                return false;
            change.action = std::make_pair(number, -1);
        } else if (key == QLatin1String("program")) {
            if (value.size() > TimerChoices::MaxProgramLength)
                return false;
            change.program = value;
        } else if (key == QLatin1String("message")) {
            // The stored reminder must pass MessageRefusal again, since the row may have been
            // changed outside the program.
            if (!TimerChoices::MessageRefusal(value).isEmpty())
                return false;
            change.message = value;
        } else {
            std::optional<int>* minutes = key == QLatin1String("idleMinutes")          ? &change.idleMinutes
                                          : key == QLatin1String("networkIdleMinutes") ? &change.networkIdleMinutes
                                          : key == QLatin1String("cpuIdleMinutes")     ? &change.cpuIdleMinutes
                                          : key == QLatin1String("playbackIdleMinutes")
                                              ? &change.playbackIdleMinutes
                                          : key == QLatin1String("updatesIdleMinutes") ? &change.updatesIdleMinutes
                                                                                       : nullptr;
            // A key of a later version is passed over; the rest still applies.
            if (!minutes)
                continue;
            // Unlike an unknown key, a known one with a bad number refuses the whole preset, so
            // that it is never applied with part of its choices dropped.
            if (!ParseWhole(value, TimerChoices::MinIdleMinutes, TimerChoices::MaxIdleMinutes, number))
                return false;
            *minutes = static_cast<int>(number);
        }
    }
    // A key given twice is no error: the later line wins.
    return sawTrigger && sawCountdown;
}

QString PresetStore::Describe(const Change& c, const QString& action)
{
    // Decode does not insist on the value a trigger needs, so each case must cope with a missing
    // one: times fall back to a default Hms, minutes and program to an empty text.
    QString when;
    switch (c.trigger.value_or(Trigger::Time)) {
    case Trigger::Time:
        when = c.countdown.value_or(false) ? tr("倒计时 %1").arg(HmsText(c.countdownLength.value_or(TimerChoices::Hms{})))
                                           : tr("时钟 %1").arg(HmsText(c.timeOfDay.value_or(TimerChoices::Hms{})));
        break;
    case Trigger::AfterExit:
        when = tr("%1 结束后").arg(c.program.value_or(QString()));
        break;
    case Trigger::AfterIdle:
        when = tr("无操作 %1 分钟后").arg(Optional(c.idleMinutes));
        break;
    case Trigger::AfterNetworkIdle:
        when = tr("网络空闲 %1 分钟后").arg(Optional(c.networkIdleMinutes));
        break;
    case Trigger::AfterCpuIdle:
        when = tr("CPU 空闲 %1 分钟后").arg(Optional(c.cpuIdleMinutes));
        break;
    case Trigger::AfterPlayback:
        when = tr("播放结束 %1 分钟后").arg(Optional(c.playbackIdleMinutes));
        break;
    case Trigger::AfterUpdates:
        when = tr("软件更新结束 %1 分钟后").arg(Optional(c.updatesIdleMinutes));
        break;
    }
    return action.isEmpty() ? when : when + QLatin1Char(' ') + action;
}

PresetStore::Listing PresetStore::ReadAll() const
{
    Listing listing;
    try {
        CppSQLite3DB database;
        database.SetBusyTimeout(InteractiveBusyTimeoutMs);
        database.Open(path_, /*mustExist=*/true);
        // Reading does not create the table. A database without it simply has no presets yet,
        // which is an empty listing and no error.
        if (database.Query("select name from sqlite_master where type = 'table' and name = 'preset'").IsAtEnd())
            return listing;
        // A text primary key leaves SQLite's rowid in place, and the upsert in Save does not
        // change it, so this is the order of first saving.
        for (CppSQLite3Query q = database.Query("select name, choices from preset order by rowid"); !q.IsAtEnd();
             q.Advance()) {
            Preset preset;
            preset.name = QString::fromStdString(q.TextOf("name").value_or(std::string()));
            const QString text = QString::fromStdString(q.TextOf("choices").value_or(std::string()));
            // A null name or null choices became an empty string above, and both tests refuse
            // that, so such a row ends among the damaged.
            if (!NameRefusal(preset.name).isEmpty() || !Decode(text, preset.change))
                listing.damaged << preset.name;
            else
                listing.presets.push_back(preset);
        }
    } catch (const CppSQLite3Exception& e) {
        // Rows read before the failure stay in the listing, so callers have to ask ok() before
        // they rely on it.
        listing.error = QString::fromStdString(DescribeDatabaseProblem(path_, e));
    }
    return listing;
}

bool PresetStore::Find(const QString& name, Preset& preset, QString& error) const
{
    const Listing listing = ReadAll();
    if (!listing.ok()) {
        error = listing.error;
        return false;
    }
    QStringList known;
    for (const Preset& p : listing.presets) {
        // The match is exact, including case and spaces, and preset is written only when it
        // succeeds.
        if (p.name == name) {
            preset = p;
            return true;
        }
        known << p.name;
    }
    // Asked before the name is called unknown, so that the user learns the entry exists but cannot
    // be read.
    if (listing.damaged.contains(name))
        error = tr("常用设置“%1”已损坏，无法使用。").arg(name);
    else if (known.isEmpty())
        error = tr("没有名为“%1”的常用设置，还没有保存任何常用设置。").arg(name);
    else
        error = tr("没有名为“%1”的常用设置。已有：%2").arg(name, known.join(QStringLiteral("、")));
    return false;
}

bool PresetStore::Save(const QString& name, const TimerChoices& choices, QString& error) const
{
    // Refused before the database is opened; a name let through here would be listed as damaged by
    // ReadAll.
    if (const QString refusal = NameRefusal(name); !refusal.isEmpty()) {
        error = refusal;
        return false;
    }
    try {
        CppSQLite3DB database;
        database.SetBusyTimeout(InteractiveBusyTimeoutMs);
        database.Open(path_, /*mustExist=*/true);
        database.Query(CreateTable);
        // Saved again under its name, it keeps its place in the list.
        database.Query("insert into preset (name, choices) values (?, ?) "
                       "on conflict (name) do update set choices = excluded.choices",
                       {name.toStdString(), Encode(Snapshot(choices)).toStdString()});
        return true;
    } catch (const CppSQLite3Exception& e) {
        error = QString::fromStdString(DescribeDatabaseProblem(path_, e));
        return false;
    }
}

bool PresetStore::Remove(const QString& name, QString& error) const
{
    try {
        CppSQLite3DB database;
        database.SetBusyTimeout(InteractiveBusyTimeoutMs);
        database.Open(path_, /*mustExist=*/true);
        // Without the table the delete would fail as an SQL error. With it, removing a name that
        // is not there changes nothing and still returns true.
        database.Query(CreateTable);
        database.Query("delete from preset where name = ?", {name.toStdString()});
        return true;
    } catch (const CppSQLite3Exception& e) {
        error = QString::fromStdString(DescribeDatabaseProblem(path_, e));
        return false;
    }
}

QString ApplyPreset(TimerModel& timer, const ActionList& actions, const Preset& preset, bool start, bool* untouched)
{
    // Holds for every return before Commit, as nothing has been changed up to there; afterwards
    // the outcome decides.
    if (untouched)
        *untouched = true;
    TimerChoices::Change change = preset.change;
    if (change.action) {
        std::vector<ActionRow> rows;
        QString error;
        if (!actions.ReadAll(rows, error))
            return error;
        // Finds where the stored id stands now: if its row is third in the list, position becomes
        // 2. It stays -1 when the row is gone, and the preset is then refused as a whole.
        int position = -1;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == change.action->first)
                position = static_cast<int>(i);
        if (position < 0)
            return tr("常用设置“%1”的动作（编号 %2）已不在动作列表中，没有应用。")
                .arg(preset.name)
                .arg(change.action->first);
        change.action->second = position;
    }
    // The change is tried on a separate set of choices first, so a trigger that cannot be used is
    // reported before anything is committed. The test looks at the resulting kind, not at the
    // preset's own trigger field.
    const TimerChoices after = timer.Choices().With(change);
    if (TriggerSet::IsTriggerKind(after.Effective())) {
        if (const QString refusal = timer.Unavailable(after); !refusal.isEmpty())
            return tr("常用设置“%1”的执行时机无法使用：%2").arg(preset.name, refusal);
    }
    TimerModel::Request request;
    request.change = change;
    request.loop = start ? TimerModel::Request::Loop::Start : TimerModel::Request::Loop::Keep;
    const TimerModel::Outcome outcome = timer.Commit(request);
    if (untouched)
        *untouched = outcome.untouched;
    // An empty text means success to the caller, so why is passed on only when the commit was not
    // done.
    return outcome.done ? QString() : outcome.why;
}
