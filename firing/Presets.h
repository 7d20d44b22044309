#pragma once

#include "firing/TimerChoices.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class ActionList;
class TimerModel;

// The user's saved sets of choices ("常用"): a kind of timer with its moment
// or what its trigger waits for, the schedule tab, the action, force and
// the reminder's text, kept under a name in table preset of d.db3, which a
// new version never replaces. Applying one is a single change of the
// choices, as a command line is.
struct Preset {
    QString name;
    TimerChoices::Change change;
};

class PresetStore {
public:
    static constexpr int MaxNameLength = 500;

    explicit PresetStore(std::string databasePath);

    struct Listing {
        std::vector<Preset> presets;  // in the order they were first saved
        // Entries that cannot be read (edited by hand, or of a later
        // version), by name: told and passed over.
        QStringList damaged;
        QString error;  // the table could not be read at all
        bool ok() const { return error.isEmpty(); }
    };
    Listing ReadAll() const;
    // The preset of that name, or false with `error` (in the window's
    // words) naming the presets known.
    bool Find(const QString& name, Preset& preset, QString& error) const;

    // Stores what `choices` hold under `name`, in place of any of that name.
    bool Save(const QString& name, const TimerChoices& choices, QString& error) const;
    bool Remove(const QString& name, QString& error) const;

    // Why `name` cannot name a preset (empty, too long, a line break or a
    // control character); empty when it can.
    static QString NameRefusal(const QString& name);

    // Everything a preset keeps, as the choices hold it now.
    static TimerChoices::Change Snapshot(const TimerChoices& choices);
    // The stored form: one "key=value" a line. Decode gives false for a
    // text it cannot read whole.
    static QString Encode(const TimerChoices::Change& change);
    static bool Decode(const QString& text, TimerChoices::Change& change);

    // "倒计时 0:45:00 关机", "每天 23:00:00 休眠", "firefox 结束后 关机": for the
    // list and the menus. `action` is the name of the preset's action.
    static QString Describe(const TimerChoices::Change& change, const QString& action);

private:
    std::string path_;
};

// Applies the preset as one change of the choices, then starts the timer
// with it when `start` says so. Its action must still be in the list and
// the program its trigger waits for still running: otherwise nothing is
// stored. Returns why it could not be done, empty when it was; `untouched`
// tells whether the choices are as they were.
QString ApplyPreset(TimerModel& timer, const ActionList& actions, const Preset& preset, bool start,
                    bool* untouched = nullptr);
