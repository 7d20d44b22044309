#pragma once

#include "firing/ExitTrigger.h"
#include "firing/IdleTrigger.h"
#include "firing/TriggerStep.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class CIni;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

// What the action waits for besides the clock: a program's end or a time
// without input. Holds the row of the main window that chooses it, stores
// every choice in config.ini at once, and arms the chosen trigger; the
// window only hands the trigger's decisions on to the warning and the
// action.
class TriggerChoice : public QObject {
    Q_OBJECT
public:
    // The order of the list's entries.
    enum class Kind { Time, AfterExit, AfterIdle };

    static constexpr int DefaultIdleMinutes = 30;

    struct Controls {
        QComboBox* kind = nullptr;
        QLineEdit* program = nullptr;
        QSpinBox* minutes = nullptr;
        QPushButton* pick = nullptr;
    };
    struct Services {
        platform::ProcessWatcher* watcher = nullptr;
        platform::ProcessList* processes = nullptr;
        platform::IdleMonitor* idle = nullptr;
    };
    using Notice = std::function<void(const QString&)>;

    // `wrote` runs after every write to the settings file, so that the
    // window can tell the user when one failed.
    TriggerChoice(CIni& settings, Controls controls, Services services, const platform::Clock& clock,
                  Notice notice, std::function<void()> wrote, QWidget* window);

    // What the settings file held that could not be used, one line each
    // ("Trigger=Soon"), after the defaults took its place.
    QStringList SettingsProblems() const { return problems_; }

    Kind Chosen() const { return kind_; }
    bool IsChosen() const { return kind_ != Kind::Time; }
    // Chooses as the user's click on the list would, storing it.
    void Choose(Kind kind);
    // The program or process id awaited; stored at once.
    void SetProgram(const QString& target);
    QString Program() const;
    // Minutes without input, 1 to 1440; stored at once.
    void SetMinutes(int minutes);
    int Minutes() const;
    // Lets the user pick one of the running programs.
    void OnPick();

    // Arms the chosen trigger; why nothing was armed, or an empty text.
    QString Arm(int warnSeconds);
    // Waits for the same thing again from now.
    QString Rearm() { return Arm(warnSeconds_); }
    void Disarm();
    bool IsArmed() const;
    // Why the last Arm armed nothing, empty when it armed.
    QString LastRefusal() const { return lastRefusal_; }

    // One look at the clock for the armed trigger.
    TriggerDecision OnTick();
    // Until the armed trigger's action, where it is known.
    std::optional<std::int64_t> MsLeft() const;
    // "（firefox 结束后）", "（无操作 30 分钟后）"; empty when nothing is armed.
    QString AwaitedText() const;

    // The time without input, for tests of the window.
    IdleTrigger& Idle() { return idle_; }
    ExitTrigger& Exit() { return exit_; }

signals:
    // The user changed what is chosen: anything running must stop.
    void kindChosen();
    // The armed trigger has something to say: look at it now.
    void changed();

private:
    void Read();
    void ShowKind();
    void OnKindActivated(int index);
    void Store(const char* key, const QString& value);

    CIni& settings_;
    Controls controls_;
    platform::ProcessList& processes_;
    ExitTrigger exit_;
    IdleTrigger idle_;
    Notice notice_;
    std::function<void()> wrote_;
    QWidget* window_;
    Kind kind_ = Kind::Time;
    Kind armedKind_ = Kind::Time;
    int warnSeconds_ = 0;
    QString lastRefusal_;
    QStringList problems_;
};

// The config.ini value of each kind: "", "AfterExit", "AfterIdle".
const char* TriggerKey(TriggerChoice::Kind kind);
