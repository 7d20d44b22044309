#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class CIni;
struct ActionRow;

// Everything the user chose about the timer, in one place: the mode, the
// two times, the schedule tab, the action, force, what a trigger waits for
// and the warning's lead. Each choice is written to config.ini the moment
// it is made; whoever shows or arms it asks here, and hears of a change
// through a listener.
class TimerChoices {
public:
    // What decides the moment, as the 执行时机 list and the 倒计时 box
    // choose it together.
    enum class Trigger { Time, AfterExit, AfterIdle };
    enum class Kind { Clock, Countdown, AfterExit, AfterIdle };
    enum class Field { Countdown, Trigger, TimeOfDay, CountdownLength, Page, Action, Force, Program, IdleMinutes };

    struct Hms {
        int hours = 0, minutes = 0, seconds = 0;
        bool operator==(const Hms& o) const
        {
            return hours == o.hours && minutes == o.minutes && seconds == o.seconds;
        }
        long long TotalSeconds() const { return hours * 3600LL + minutes * 60LL + seconds; }
    };

    static constexpr int DefaultIdleMinutes = 30;
    static constexpr int MinIdleMinutes = 1;
    static constexpr int MaxIdleMinutes = 1440;
    static constexpr int MaxProgramLength = 260;

    explicit TimerChoices(CIni& settings);

    // Reads every choice from config.ini afresh; values that cannot be used
    // give their defaults and a line in Problems().
    void Read();
    // "Trigger=Soon" and the like, after the defaults took their place.
    QStringList Problems() const { return problems_; }
    // Why nothing chosen from now on would be kept (a read-only or full
    // folder), as found by the latest Read(); empty when it can be.
    QString StoreProblem() const { return storeProblem_; }

    bool IsCountdown() const { return countdown_; }
    Trigger TriggerChosen() const { return trigger_; }
    // What Start would arm.
    Kind Effective() const;
    Hms TimeOfDay() const { return timeOfDay_; }
    Hms CountdownLength() const { return countdownLength_; }
    int Page() const { return page_; }
    // The row id of the chosen action, or -1 for none.
    long long ActionId() const { return actionId_; }
    bool Force() const { return force_; }
    QString Program() const { return program_; }
    int IdleMinutes() const { return idleMinutes_; }
    int WarnSeconds() const { return warnSeconds_; }

    // Each stores at once, and tells the listeners when the value changed.
    void SetCountdown(bool countdown);
    void SetTrigger(Trigger trigger);
    void SetTimeOfDay(Hms time);
    void SetCountdownLength(Hms length);
    void SetPage(int page);
    // The row, and its place in the list, which is what CurrentAction has
    // always held.
    void SetAction(long long id, int position);
    void SetForce(bool force);
    void SetProgram(const QString& program);
    void SetIdleMinutes(int minutes);

    // The stored action among the rows of d.db3, in their order: by its id
    // where one was stored, else by the position CurrentAction holds, or
    // by its name where a file holds a name there. -1 when none matches.
    long long ResolveAction(const std::vector<ActionRow>& rows);
    // Whether CurrentAction named something that is not in the list.
    bool ActionUnknown() const { return actionUnknown_; }

    using Listener = std::function<void(Field)>;
    void Listen(Listener listener) { listeners_.push_back(std::move(listener)); }
    // Runs after every write, so that a failed one can be told.
    void SetWriteCheck(std::function<void(const CIni&)> check) { writeCheck_ = std::move(check); }

    CIni& Settings() const { return settings_; }

private:
    void Write(const char* key, const std::string& value);
    void Changed(Field field);
    Hms ReadTime(const char* key, Hms defaults);
    void WriteTime(const char* key, Hms time);

    CIni& settings_;
    bool countdown_ = false;
    Trigger trigger_ = Trigger::Time;
    Hms timeOfDay_{23, 0, 0};
    Hms countdownLength_{0, 45, 0};
    int page_ = 0;
    long long actionId_ = -1;
    bool actionUnknown_ = false;
    bool force_ = false;
    QString program_;
    int idleMinutes_ = DefaultIdleMinutes;
    int warnSeconds_ = 0;
    QStringList problems_;
    std::vector<Listener> listeners_;
    std::function<void(const CIni&)> writeCheck_;
    QString storeProblem_;
};

// The config.ini value of each trigger: "", "AfterExit", "AfterIdle".
const char* TriggerKey(TimerChoices::Trigger trigger);
