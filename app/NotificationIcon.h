#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <utility>

class QAction;
class QMenu;

namespace platform {
class DesktopNotifications;
}

// Vesper's icon in the desktop's notification area: an hourglass that turns
// while the loop runs, with the time left as its tip, a menu to show the
// window again or quit, and a click to show the window (or hide it when
// it is shown).
//
// The state is kept whether or not the desktop has a notification area, so
// the window behaves the same everywhere; only where there is one is
// anything shown, and only there is the window ever hidden to it.
class NotificationIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int FrameCount = 14;
    static constexpr int FirstFrameResource = 134;
    static constexpr int AnimationPeriodMs = 500;
    // The icon shows the program's own icon rather than a frame.
    static constexpr int ProgramIconShown = -1;

    // Commands of the icon's menu.
    static constexpr int ShowWindowCommand = 32777;
    static constexpr int ExitCommand = 32771;
    static constexpr int RunAtLoginCommand = 32790;
    // Stops the timer as Pause does; only live while it runs.
    static constexpr int StopCommand = 32791;
    static inline const QString StopCaption = QStringLiteral("停止定时");
    static inline const QString RunAtLoginCaption = QStringLiteral("登录时启动");

    static inline const QString ProductTip = QStringLiteral("Vesper");
    // The tip of an icon that stays while nothing runs: nothing is armed.
    static inline const QString IdleTip = QStringLiteral("Vesper\n未开始");

    // Minutes and seconds left until the action.
    using TimeLeftSource = std::function<std::pair<int, int>()>;
    // Whether the desktop has a notification area now.
    using AvailabilityCheck = std::function<bool()>;

    explicit NotificationIcon(QObject* parent = nullptr);
    // For tests: a desktop with or without a notification area.
    NotificationIcon(AvailabilityCheck available, QObject* parent);
    ~NotificationIcon() override;

    void SetTimeLeftSource(TimeLeftSource source) { timeLeft_ = std::move(source); }
    // What happens when, added to the time left on a line of its own:
    // "Vesper - 关机 12月16日 23:00:00". With no time left to count (nothing
    // scheduled) the tip is this text alone.
    using MomentSource = std::function<QString(bool& counting)>;
    void SetMomentSource(MomentSource source) { moment_ = std::move(source); }

    // The menu's line that says what the timer is doing, asked each time the
    // menu opens; "未开始" while nothing runs.
    using StateSource = std::function<QString()>;
    void SetStateSource(StateSource source) { state_ = std::move(source); }
    QAction* StateItem() const { return stateItem_; }
    QAction* StopItem() const { return stopItem_; }

    // How often the animation steps; a running animation keeps its phase
    // when the period does not change.
    void SetAnimationPeriod(int ms);
    int AnimationPeriod() const { return animationTimer_.interval(); }

    // The menu's "登录时启动" item: checkable, ticked as `isOn` says each
    // time the menu opens, and `choose` is called when it is clicked.
    void SetRunAtLogin(std::function<bool()> isOn, std::function<void(bool)> choose);
    QAction* RunAtLoginItem() const { return runAtLogin_; }

    // What the window does, told to the icon.
    void OnStart();          // Start: icon in use, animation running
    void OnPause();          // Pause
    void OnReset();          // the loop's reset at initialisation
    void OnCountdownDone();  // the loop stopped because the countdown ran out
    void OnModeSwitched();   // the countdown box was clicked: loop stopped, icon gone
    void OnCancel();         // the window is closing

    // The window was minimised. True when it is to hide itself: the loop runs
    // and the icon, now in the notification area, can bring it back.
    bool OnMinimise();

    // The window is to wait in the notification area, running or not.
    // True when the icon is there now to bring it back.
    bool OnHideRequested();

    // A balloon message from the icon, where the desktop shows the icon;
    // the last one is kept for whoever asks. Where the desktop has no
    // notification area, the message goes to its notification service,
    // and failing that to `fallback` (the window's title).
    void ShowMessage(const QString& title, const QString& text);
    using MessageFallback = std::function<void(const QString& title, const QString& text)>;
    void SetMessageOutlets(platform::DesktopNotifications* notifications, MessageFallback fallback);
    QString LastMessage() const { return lastMessage_; }

    // One animation step; the icon's own timer calls it while the loop runs.
    void OnAnimationTimer();
    // The tip says afresh what is armed, the frame left as it is.
    void RefreshTip();

    // A command of the icon's menu, as if chosen there.
    void OnCommand(int command);
    // A click on the icon: hosts of the StatusNotifier kind send a left
    // click as Trigger and have no double click.
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    // Whether the window is on screen now, for a click to hide it.
    void SetWindowShown(std::function<bool()> shown) { windowShown_ = std::move(shown); }

    bool IsInUse() const { return inUse_; }
    bool IsRunning() const { return running_; }
    bool IsPaused() const { return paused_; }
    bool IsAnimating() const { return animationTimer_.isActive(); }
    // Added to the notification area (or would be, where there is none).
    bool IsPresent() const { return present_; }
    // Actually on screen.
    bool IsShownOnDesktop() const;
    int Frame() const { return frame_; }
    int ShownFrame() const { return shownFrame_; }
    QString Tip() const { return tip_; }

    QIcon ProgramIcon() const { return programIcon_; }
    QIcon FrameIcon(int frame) const;
    QMenu* PopupMenu() const { return menu_.get(); }
    QSystemTrayIcon* TrayIcon() const;

signals:
    void showWindowRequested();
    // A click on the icon while the window shows: to the notification area.
    void hideWindowRequested();
    void exitRequested();
    // "停止定时" was chosen while the timer runs.
    void stopRequested();

private:
    QString RunningTip() const;
    // The running state and "停止定时", below "显示界面".
    void AddTimerItems();
    void UpdateTimerItems();
    void ShowWindow();
    void Show(int frame, const QString& tip);
    void Add();
    void Delete();
    bool Available() const;

    AvailabilityCheck available_;
    TimeLeftSource timeLeft_;
    MomentSource moment_;
    StateSource state_;
    QIcon programIcon_;
    mutable std::array<QIcon, FrameCount> frames_;
    std::unique_ptr<QMenu> menu_;
    mutable std::unique_ptr<QSystemTrayIcon> tray_;
    QTimer animationTimer_;

    bool inUse_ = false;
    bool running_ = false;
    bool paused_ = false;
    bool present_ = false;
    int frame_ = 0;
    int shownFrame_ = ProgramIconShown;
    QString tip_ = ProductTip;
    QString lastMessage_;
    QAction* runAtLogin_ = nullptr;
    QAction* stateItem_ = nullptr;
    QAction* stopItem_ = nullptr;
    platform::DesktopNotifications* notifications_ = nullptr;
    MessageFallback fallback_;
    std::function<bool()> windowShown_;
};
