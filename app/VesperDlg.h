#pragma once

#include "app/NotificationIcon.h"
#include "app/TitleMessage.h"
#include "app/VesperCore.h"
#include "app/VesperServices.h"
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
class QLabel;
class QPushButton;
class QTimeEdit;
class SchedulePage;
class WarningWindow;
struct AppContext;

class LoginStart;
class LoopPace;
class TriggerRow;
class PresetMenu;
class TrayBinding;
class WindowKeyboard;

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
    IDC_TRIGGER_THRESHOLD = 1065,
    IDC_START_PREVIEW = 1066,
    IDC_PRESETS = 1067,
};

// The program's one window: the schedule tabs, the two times, the mode and
// force boxes, the action list, Start and Pause, and the LED display of the
// running clock or countdown. It shows the choices and the timer of the
// model it is given and hands every edit to them; it decides nothing.
class PlacementKeeper;
class CVesperDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int LoopTimerId = 101;
    static constexpr int AnimationTimerId = 102;

    // The window of the program, on the model every face shares.
    CVesperDlg(VesperCore& core, VesperServices services, QWidget* parent = nullptr);
    // A window with a model of its own, for the folder of `app`.
    explicit CVesperDlg(AppContext& app, VesperServices services = VesperServices::system(), QWidget* parent = nullptr);
    ~CVesperDlg() override;

    // The loop's timer handler.
    void OnTimer(int id);
    void OnStart();
    void OnPause();

    VesperCore& Core() const { return core_; }
    TimerModel& Timer() const { return core_.Timer(); }
    TimerChoices& Choices() const { return core_.Choices(); }

    // The warning before the action, or null before the first one.
    WarningWindow* Warning() const { return warning_.Window(); }
    int WarnSeconds() const;

    // The control of the main window's template with this id.
    QWidget* Control(int id) const;
    template <class T> T* ControlAs(int id) const { return qobject_cast<T*>(Control(id)); }

    int CurrentPage() const;
    bool IsLoopRunning() const;

    // Everything the window has told the user went wrong, empty when
    // nothing did.
    QString NoticeText() const { return notice_.Text(); }
    // Tells the user without stopping anything: the timer keeps running
    // while the message is on screen.
    void ShowNotice(const QString& text) { notice_.Report(text); }

    // The schedule page of a tab: 0 daily, 1 weekly, 2 monthly, 3 yearly.
    SchedulePage* Page(int index) const;
    NotificationIcon& Icon() { return icon_; }

    // The About command: the about box, modal while the timer runs on.
    void OnAbout();
    // The text of the action list's current entry.
    QString CurrentActionText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void Build();
    void BindChoices();
    void BindTimer();
    // Run at login, the pace of the loop while hidden, the session's end.
    void WireBackgroundRunning();
    // Where the user left the window: put back at start and after a trip
    // to the notification area, kept in config.ini when it moves.

    void OnInitDialog();
    void BuildTabs();

    // The choices as they are now, on the controls.
    void ShowChoices();
    void ShowTimes();
    void ShowAction();
    // Buttons, locks, title and icon for the timer's status.
    void RenderStatus();
    void RenderDisplay();
    // What Start would do, while the timer is stopped.
    void RenderPreview();
    void SetTabsEnabled(bool enabled);

    void OnActionChosen(int index);
    void OnPromotion();

    std::unique_ptr<VesperCore> ownCore_;
    VesperCore& core_;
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

    std::string databasePath_;
    // The window's own connection, for adding and removing programs.
    CppSQLite3DB database_;

    // The notification icon keeps the running, paused and icon-in-use
    // flags and the animation frame; its own timer steps the animation.
    NotificationIcon icon_;
    // A message that neither a notification area nor the desktop's
    // notification service took; shown in the title until the window is
    // next used.
    TitleMessage titleMessage_;
    PlacementKeeper* placement_ = nullptr;
    bool shownRunning_ = false;

    QIcon windowIcon_;
    // After the icon, whose notification area it uses.
    ActionWarning warning_{icon_};
    ProblemNotice notice_{this};
    ActionListEditor* actionEditor_ = nullptr;

    LoginStart* loginStart_ = nullptr;
    LoopPace* loopPace_ = nullptr;
    TriggerRow* triggerRow_ = nullptr;
    TrayBinding* tray_ = nullptr;
    PresetMenu* presets_ = nullptr;
    WindowKeyboard* keyboard_ = nullptr;
    QLabel* preview_ = nullptr;
    TimerStatus shownStatus_;
    // A countdown's end and the next moment's day move with the clock:
    // looked at once a second while the window shows and the timer stops.
    QTimer previewClock_{this};
    // A drag moves the window many times a second: it is written once it
    // rests.
};
