#pragma once

#include "app/NotificationIcon.h"
#include "firing/FiringPlan.h"
#include "app/ActionWarning.h"
#include "schedule/ProblemNotice.h"
#include "storage/CppSQLite3.h"

#include <QDialog>
#include <QIcon>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class ActionListEditor;
class CComboBoxSuper;
class CStaticCounter;
class CXTabCtrl;
class QCheckBox;
class QPushButton;
class QTimeEdit;
class SchedulePage;
class WarningWindow;
struct AppContext;

class LoginStart;
class LoopPace;
class TriggerChoice;

namespace platform {
class Autostart;
class IdleMonitor;
class ProcessList;
class ProcessWatcher;
class PowerActions;
class ProgramLauncher;
class SleepMonitor;
class UrlOpener;
}  // namespace platform

// The operating-system services the main window calls on; tests put fakes
// in their place.
struct VesperServices {
    platform::PowerActions* power = nullptr;
    platform::ProgramLauncher* launcher = nullptr;
    platform::UrlOpener* urlOpener = nullptr;
    platform::SleepMonitor* sleepMonitor = nullptr;  // may be null: the ticks alone notice a wake-up
    platform::Autostart* autostart = nullptr;        // may be null: no "登录时启动" to offer
    // Null takes the system's own: what a program's end and the time
    // without input are learnt from.
    platform::ProcessWatcher* processWatcher = nullptr;
    platform::ProcessList* processList = nullptr;
    platform::IdleMonitor* idleMonitor = nullptr;

    static VesperServices system();
};

// Control ids of the main window's template.
enum MainWindowControl {
    IDC_PAUSE = 1013,
    IDC_START = 1012,
    IDC_PROMOTION = 1029,
    IDC_ADD_ACTION = 1016,
    IDC_ACTIONS = 1038,
    IDC_FORCE_CLOSE = 1053,
    IDC_COUNTDOWN = 1043,
    IDC_SHUTDOWN_TIME = 1042,
    IDC_TABS = 1032,
    IDC_COUNTDOWN_TIME = 1044,
    IDC_DISPLAY = 1055,
    IDC_RUN_AT_LOGIN = 1060,
    IDC_TRIGGER_KIND = 1061,
    IDC_TRIGGER_PROGRAM = 1062,
    IDC_TRIGGER_PICK = 1063,
    IDC_TRIGGER_MINUTES = 1064,
};

// The program's one window: the schedule tabs, the two times, the mode and
// force boxes, the action list, Start and Pause, and the LED display of the
// running clock or countdown. Every choice is written to the settings file
// the moment it is made.
class CVesperDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int LoopTimerId = 101;
    static constexpr int AnimationTimerId = 102;

    explicit CVesperDlg(AppContext& app, VesperServices services = VesperServices::system(), QWidget* parent = nullptr);
    ~CVesperDlg() override;

    // Whether today satisfies the rule of schedule page `page`.
    bool IsScheduledToday(int page);
    // The same for the day of `day`, a local time.
    bool IsScheduledOn(int page, const platform::SystemTime& day);

    // The loop's timer handler; Qt's timer calls it every 100 ms.
    void OnTimer(int id);
    void OnStart();
    void OnPause();

    // The warning before the action, or null before the first one.
    WarningWindow* Warning() const { return warning_.Window(); }
    int WarnSeconds() const { return warnSeconds_; }

    // The control of the main window's template with this id.
    QWidget* Control(int id) const;
    template <class T> T* ControlAs(int id) const { return qobject_cast<T*>(Control(id)); }

    int CurrentPage() const { return currentPage_; }
    bool IsLoopRunning() const { return loopTimer_.isActive(); }
    // What decides when the action happens; the window only shows it.
    const FiringPlan& Plan() const { return plan_; }

    // Everything the window has told the user went wrong, empty when
    // nothing did.
    QString NoticeText() const { return notice_.Text(); }

    // The schedule page of a tab: 0 daily, 1 weekly, 2 monthly, 3 yearly.
    SchedulePage* Page(int index) const;
    NotificationIcon& Icon() { return icon_; }

    // The About command: the about box, modal while the loop runs on.
    void OnAbout();

    // The next moment the running loop will carry the action out, with its
    // date: the next day the schedule allows in clock mode. Nullopt when
    // the loop is stopped or no coming day is scheduled.
    std::optional<platform::SystemTime> NextFiringMoment() const;
    // Milliseconds until the running loop next has something to do: the
    // action, or opening the warning before it. Nullopt when stopped.
    std::optional<std::int64_t> MsUntilNextEvent() const;
    // The text of the action list's current entry.
    QString CurrentActionText() const;

    // What the action waits for besides the clock.
    TriggerChoice& Triggers() const { return *triggers_; }
    // "（firefox 结束后）" while such a trigger is armed, empty otherwise.
    QString AwaitedText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    // Run at login, the pace of the loop while hidden, the session's end.
    void WireBackgroundRunning();
    // Closing while the loop runs: false when the window is to stay.
    bool ConfirmClose();

    void OnInitDialog();
    void ResetLoop();
    void ReportSettingsProblems();
    bool HandleKey(int key);
    void BuildTabs();
    void ReadTimes();
    // One of the two stored times, keys <key>H, <key>M and <key>S.
    void ReadTime(const std::string& key, int defaultH, int defaultM, int defaultS, QTimeEdit* picker, int& hours,
                  int& minutes, int& seconds);
    void StoreTime(const std::string& key, const QTimeEdit* picker, int& hours, int& minutes, int& seconds);
    void FillActionList();
    void SetTabsEnabled(bool enabled);

    void OnShutdownTimeChanged();
    void OnCountdownTimeChanged();
    void OnForceCloseClicked();
    void OnCountdownClicked();
    void OnTabClicked();
    void OnActionChosen(int index);
    void OnAddAction();
    void OnPromotion();
    void PerformAction();

    // The row of table action behind a name of the list.
    struct ActionRow {
        int id = 0;
        std::string run;
        std::string description;
    };
    // False with the user told why when the row cannot be read; `found`
    // says whether there is one.
    bool LookUpAction(const std::string& name, ActionRow& row, bool& found, const QString& consequence);

    // What the title and the warning say of the coming action.
    void UpdateWarning();
    void UpdateTitle();
    void CloseWarning();
    void OnCarryOutNow();
    void OnPostpone();
    void ReportMissed(const QString& text);
    // Start and Pause, the loop timer, the icon and the tabs as a running
    // or stopped loop has them.
    void ShowLoopStarted();
    void ShowLoopStopped();
    void ShowLoopButtons(bool running);
    // Whether the selected action is one to warn of; remembers its words.
    bool ActionWarns();
    // The coming moment as the user is told it.
    QString NextMomentText(const FiringPlan::Upcoming& next) const;

    // A program's end or a time without input instead of the clock.
    void StartTrigger();
    void OnTriggerChange();
    void StopTriggerLoop();
    void OnTriggerKindChosen();

    // Tells the user without stopping anything: the loop keeps running
    // while the message is on screen.
    void ShowNotice(const QString& text) { notice_.Report(text); }
    QString DatabaseProblem(const QString& file, const CppSQLite3Exception& e) const;

    AppContext& app_;
    VesperServices services_;

    std::map<int, QWidget*> controls_;
    CXTabCtrl* tabs_ = nullptr;
    CStaticCounter* display_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QTimeEdit* shutdownPicker_ = nullptr;
    QTimeEdit* countdownPicker_ = nullptr;
    QCheckBox* countdownBox_ = nullptr;
    QCheckBox* forceBox_ = nullptr;
    CComboBoxSuper* actions_ = nullptr;

    // The schedule pages, deleted with the window in the order yearly,
    // weekly, monthly, daily.
    SchedulePage* yearlyPage_ = nullptr;
    SchedulePage* weeklyPage_ = nullptr;
    SchedulePage* monthlyPage_ = nullptr;
    SchedulePage* dailyPage_ = nullptr;

    int currentPage_ = 0;
    std::string databasePath_;
    std::string currentAction_ = "0";
    std::string isCountdown_ = "0";
    std::string isForceClose_ = "0";
    int countdownH_ = 0, countdownM_ = 0, countdownS_ = 0;
    int shutdownH_ = 0, shutdownM_ = 0, shutdownS_ = 0;

    CppSQLite3DB database_;
    CppSQLite3Query cursor_;

    FiringPlan plan_;
    ActionWarning::Action warnedAction_;
    QTimer loopTimer_;
    bool watchingSleep_ = false;

    struct TitleKey {
        bool running = false;
        bool scheduled = false;
        std::int64_t moment = 0;
        std::int64_t today = 0;
        int action = -1;
        bool operator==(const TitleKey& o) const
        {
            return running == o.running && scheduled == o.scheduled && moment == o.moment && today == o.today
                && action == o.action;
        }
    };
    TitleKey titleKey_;

    int warnSeconds_ = WarningSchedule::DefaultLeadSeconds;
    // The notification icon keeps the running, paused and icon-in-use
    // flags and the animation frame; its own timer steps the animation.
    NotificationIcon icon_;

    QIcon windowIcon_;
    // After the icon, whose notification area it uses.
    ActionWarning warning_{icon_};
    ProblemNotice notice_{this};
    ActionListEditor* actionEditor_ = nullptr;
    std::string lastMonthlyProblem_;

    LoginStart* loginStart_ = nullptr;
    LoopPace* loopPace_ = nullptr;
    TriggerChoice* triggers_ = nullptr;
};
