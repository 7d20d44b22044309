#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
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
    // In the order of the 执行时机 list.
    enum class Trigger { Time, AfterExit, AfterIdle, AfterNetworkIdle, AfterCpuIdle, AfterPlayback, AfterUpdates };
    enum class Kind {
        Clock,
        Countdown,
        AfterExit,
        AfterIdle,
        AfterNetworkIdle,
        AfterCpuIdle,
        AfterPlayback,
        AfterUpdates,
    };
    enum class Field {
        Countdown,
        Trigger,
        TimeOfDay,
        CountdownLength,
        Page,
        Action,
        Force,
        Program,
        IdleMinutes,
        NetworkIdle,  // its minutes, rate or interface
        CpuIdle,      // its minutes or share
        PlaybackIdle,
        Message,  // the reminder's text
        UpdatesIdle,
    };

    struct Hms {
        int hours = 0, minutes = 0, seconds = 0;
        bool operator==(const Hms& o) const
        {
            return hours == o.hours && minutes == o.minutes && seconds == o.seconds;
        }
        long long TotalSeconds() const { return hours * 3600LL + minutes * 60LL + seconds; }
    };

    // A set of fields, one bit each.
    class Fields {
    public:
        Fields() = default;
        Fields(Field field) : bits_(Bit(field)) {}
        Fields& operator|=(Fields o)
        {
            bits_ |= o.bits_;
            return *this;
        }
        bool Has(Field field) const { return (bits_ & Bit(field)) != 0; }
        bool Empty() const { return bits_ == 0; }
        bool operator==(const Fields& o) const { return bits_ == o.bits_; }

    private:
        static unsigned Bit(Field field) { return 1u << static_cast<unsigned>(field); }
        unsigned bits_ = 0;
    };

    // Choices made together: every one given is stored in one write and
    // heard of only after all of them have their new values, so nobody
    // sees (or arms) a mix of old and new.
    struct Change {
        std::optional<bool> countdown;
        std::optional<Trigger> trigger;
        std::optional<Hms> timeOfDay;
        std::optional<Hms> countdownLength;
        std::optional<int> page;
        // The row id and its place in the list.
        std::optional<std::pair<long long, int>> action;
        std::optional<bool> force;
        std::optional<QString> program;
        std::optional<int> idleMinutes;
        std::optional<int> networkIdleMinutes;
        std::optional<int> networkIdleKBps;
        std::optional<QString> networkIdleInterface;
        std::optional<int> cpuIdleMinutes;
        std::optional<int> cpuIdlePercent;
        std::optional<int> playbackIdleMinutes;
        std::optional<QString> message;
        std::optional<int> updatesIdleMinutes;

        // The fields this change gives a value, changed or not.
        Fields Given() const;
    };

    static constexpr int DefaultIdleMinutes = 30;
    static constexpr int MinIdleMinutes = 1;
    static constexpr int MaxIdleMinutes = 1440;
    static constexpr int MaxProgramLength = 260;
    // The quiet-time triggers share the idle trigger's range of minutes.
    static constexpr int DefaultQuietMinutes = 10;
    static constexpr int DefaultNetworkIdleKBps = 20;
    static constexpr int MinNetworkIdleKBps = 1;
    static constexpr int MaxNetworkIdleKBps = 1000000;
    static constexpr int DefaultCpuIdlePercent = 10;
    static constexpr int MinCpuIdlePercent = 1;
    // In shares of one core: more than 100 lets several busy cores count as quiet.
    static constexpr int MaxCpuIdlePercent = 6400;
    static constexpr int MaxInterfaceLength = 256;
    static constexpr int MaxMessageLength = 500;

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
    int NetworkIdleMinutes() const { return networkIdleMinutes_; }
    int NetworkIdleKBps() const { return networkIdleKBps_; }
    // Empty: every interface but loopback.
    QString NetworkIdleInterface() const { return networkIdleInterface_; }
    int CpuIdleMinutes() const { return cpuIdleMinutes_; }
    int CpuIdlePercent() const { return cpuIdlePercent_; }
    int PlaybackIdleMinutes() const { return playbackIdleMinutes_; }
    int UpdatesIdleMinutes() const { return updatesIdleMinutes_; }
    int WarnSeconds() const { return warnSeconds_; }
    // What the reminder says; never empty.
    QString Message() const { return message_; }
    static QString DefaultMessage();
    // Why a reminder's text cannot be kept (empty, too long, a control
    // character that would break the line it is kept on); empty when it can.
    static QString MessageRefusal(const QString& text);

    // Stores every value of the change in one write, then tells the
    // listeners of each field whose value changed. False, with the reason,
    // when nothing could be stored: then nothing has changed either.
    bool Apply(const Change& change, QString* why = nullptr);
    // What the choices would be after the change, stored nowhere and heard
    // by nobody: for checking a request before it is committed.
    TimerChoices With(const Change& change) const;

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
    void SetNetworkIdleMinutes(int minutes);
    void SetNetworkIdleKBps(int kbps);
    void SetNetworkIdleInterface(const QString& name);
    void SetCpuIdleMinutes(int minutes);
    void SetCpuIdlePercent(int percent);
    void SetPlaybackIdleMinutes(int minutes);
    void SetMessage(const QString& text);
    void SetUpdatesIdleMinutes(int minutes);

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
    // The values only, brought into range as the setters bring them.
    Fields Assign(const Change& change);
    // A setter's edit: the window's control shows the new value whatever
    // the disk says, so the value is kept for this run even where it could
    // not be stored (the write check tells the user).
    void Edit(const Change& change) { Store(change, nullptr, true); }
    bool Store(const Change& change, QString* why, bool keepUnstored);
    void Changed(Field field);
    Hms ReadTime(const char* key, Hms defaults);
    // A whole number in [low, high], or the default and a line in Problems().
    int ReadWhole(const char* key, int defaultValue, int low, int high, const QString& what);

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
    int networkIdleMinutes_ = DefaultQuietMinutes;
    int networkIdleKBps_ = DefaultNetworkIdleKBps;
    QString networkIdleInterface_;
    int cpuIdleMinutes_ = DefaultQuietMinutes;
    int cpuIdlePercent_ = DefaultCpuIdlePercent;
    int playbackIdleMinutes_ = DefaultQuietMinutes;
    int updatesIdleMinutes_ = DefaultQuietMinutes;
    int warnSeconds_ = 0;
    QString message_;
    QStringList problems_;
    std::vector<Listener> listeners_;
    std::function<void(const CIni&)> writeCheck_;
    QString storeProblem_;
};

// The config.ini value of each trigger: "", "AfterExit", "AfterIdle",
// "AfterNetworkIdle", "AfterCpuIdle", "AfterPlayback", "AfterUpdates".
const char* TriggerKey(TimerChoices::Trigger trigger);
