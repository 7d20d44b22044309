#include "app/NotificationIcon.h"

#include "app/SizedFilesIcon.h"
#include "platform/DesktopNotifications.h"

#include <QAction>
#include <QMenu>

static void initResources()
{
    // Registers the compiled-in icons explicitly, since a linker may drop a resource's own
    // initialiser from a static library; it has to run before the first ":/vesper" path is used.
    // The macro must be expanded outside any namespace, hence the free function.
    Q_INIT_RESOURCE(vesper);
}

NotificationIcon::NotificationIcon(QObject* parent)
    : NotificationIcon(&QSystemTrayIcon::isSystemTrayAvailable, parent)
{
}

NotificationIcon::NotificationIcon(AvailabilityCheck available, QObject* parent)
    : QObject(parent), available_(std::move(available))
{
    initResources();
    // The face of the window and of the menu entry, at every size a
    // notification area asks for.
    QList<std::pair<int, QString>> sizes;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        sizes.append({size, QStringLiteral(":/vesper/icons/vesper-%1.png").arg(size)});
    programIcon_ = SizedFilesIcon(sizes);

    menu_ = std::make_unique<QMenu>(QStringLiteral("PopUp"));
    const std::pair<int, QString> items[] = {
        {ShowWindowCommand, QStringLiteral("显示界面")},
        {ExitCommand, QStringLiteral("退出")},
    };
    for (const auto& [command, caption] : items) {
        QAction* action = menu_->addAction(caption);
        action->setData(command);
        const int id = command;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    AddTimerItems();

    animationTimer_.setInterval(AnimationPeriodMs);
    connect(&animationTimer_, &QTimer::timeout, this, &NotificationIcon::OnAnimationTimer);
}

NotificationIcon::~NotificationIcon()
{
    // The tray icon refers to the menu; it must go first.
    tray_.reset();
}

void NotificationIcon::SetAnimationPeriod(int ms)
{
    if (animationTimer_.interval() != ms)
        animationTimer_.setInterval(ms);
}

void NotificationIcon::SetRunAtLogin(std::function<bool()> isOn, std::function<void(bool)> choose)
{
    if (!runAtLogin_) {
        // Between the two items of the menu, where it cannot be hit by
        // mistake for either.
        QAction* exit = menu_->actions().constLast();
        runAtLogin_ = new QAction(RunAtLoginCaption, menu_.get());
        runAtLogin_->setData(RunAtLoginCommand);
        runAtLogin_->setCheckable(true);
        menu_->insertSeparator(exit);
        menu_->insertAction(exit, runAtLogin_);
        menu_->insertSeparator(exit);
    }
    connect(menu_.get(), &QMenu::aboutToShow, runAtLogin_, [this, isOn] { runAtLogin_->setChecked(isOn()); });
    // triggered comes from a user's choice and not from setChecked, so refreshing the tick when
    // the menu opens never calls choose.
    connect(runAtLogin_, &QAction::triggered, runAtLogin_, [choose](bool checked) { choose(checked); });
    runAtLogin_->setChecked(isOn());
}

void NotificationIcon::AddTimerItems()
{
    QAction* exit = menu_->actions().constLast();
    menu_->insertSeparator(exit);
    stateItem_ = new QAction(menu_.get());
    // Says, it does nothing: greyed as a label.
    stateItem_->setEnabled(false);
    menu_->insertAction(exit, stateItem_);
    stopItem_ = new QAction(StopCaption, menu_.get());
    stopItem_->setData(StopCommand);
    menu_->insertAction(exit, stopItem_);
    menu_->insertSeparator(exit);
    connect(stopItem_, &QAction::triggered, this, [this] { OnCommand(StopCommand); });
    connect(menu_.get(), &QMenu::aboutToShow, this, &NotificationIcon::UpdateTimerItems);
    UpdateTimerItems();
}

void NotificationIcon::UpdateTimerItems()
{
    const QString state = state_ ? state_() : QString();
    // The hourglass turns exactly while the loop runs; the running flag
    // stays set after a countdown has run out.
    const bool running = running_ && IsAnimating();
    // Text from the state source wins; the two fixed captions serve only when there is no source
    // or it returns nothing.
    stateItem_->setText(state.isEmpty() ? (running ? tr("定时中") : tr("未开始")) : state);
    stopItem_->setEnabled(running);
}

QIcon NotificationIcon::FrameIcon(int frame) const
{
    if (frame < 0 || frame >= FrameCount)
        return programIcon_;
    // The hourglass turns only while a timer runs: its pictures are read
    // when it first does.
    QIcon& icon = frames_[static_cast<std::size_t>(frame)];
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/vesper/icons/%1.png").arg(FirstFrameResource + frame));
    return icon;
}

bool NotificationIcon::Available() const
{
    return available_ && available_();
}

QSystemTrayIcon* NotificationIcon::TrayIcon() const
{
    // Made when first needed: making one talks to the desktop's session
    // bus, which would only slow the window's start.
    if (!tray_) {
        // Built from the recorded frame and tip, so whatever Show was given before the tray object
        // existed is not lost.
        tray_ = std::make_unique<QSystemTrayIcon>(FrameIcon(shownFrame_));
        tray_->setToolTip(tip_);
        tray_->setContextMenu(menu_.get());
        connect(tray_.get(), &QSystemTrayIcon::activated, const_cast<NotificationIcon*>(this),
                &NotificationIcon::OnActivated);
    }
    return tray_.get();
}

bool NotificationIcon::IsShownOnDesktop() const
{
    return tray_ && tray_->isVisible();
}

void NotificationIcon::Show(int frame, const QString& tip)
{
    shownFrame_ = frame;
    tip_ = tip;
    if (tray_) {
        tray_->setIcon(FrameIcon(frame));
        tray_->setToolTip(tip);
    }
}

void NotificationIcon::Add()
{
    // Set even without a notification area, because ShowMessage relies on it to let messages
    // through to the other outlets.
    present_ = true;
    if (Available())
        TrayIcon()->show();
}

void NotificationIcon::SetMessageOutlets(platform::DesktopNotifications* notifications, MessageFallback fallback)
{
    notifications_ = notifications;
    fallback_ = std::move(fallback);
}

void NotificationIcon::ShowMessage(const QString& title, const QString& text)
{
    // Kept before the presence check, so LastMessage also returns a message that was not shown.
    lastMessage_ = title + QLatin1Char('\n') + text;
    if (!present_)
        return;
    if (Available()) {
        TrayIcon()->showMessage(title, text, programIcon_);
        return;
    }
    // Stock GNOME has no notification area: without this, what was missed
    // at login or a warning while minimised would reach nobody.
    if (notifications_) {
        // The callback holds copies of the fallback and both texts, so it stays valid after this
        // call returns or the outlets are replaced.
        notifications_->notify(title.toStdString(), text.toStdString(), [fallback = fallback_, title, text] {
            if (fallback)
                fallback(title, text);
        });
    } else if (fallback_) {
        fallback_(title, text);
    }
}

void NotificationIcon::Delete()
{
    present_ = false;
    // The tray object is only hidden, and the next Add shows the same one again.
    if (tray_)
        tray_->hide();
}

void NotificationIcon::OnStart()
{
    running_ = true;
    inUse_ = true;
    Add();
    // The flag and the timer both have to be set before UpdateTimerItems, which reads them to
    // enable the stop item.
    animationTimer_.start();
    UpdateTimerItems();
}

void NotificationIcon::OnPause()
{
    // Stopped first, so that no further tick replaces the idle tip. The icon itself stays in the
    // notification area.
    animationTimer_.stop();
    if (inUse_)
        Show(ProgramIconShown, IdleTip);
    paused_ = true;
    running_ = false;
    UpdateTimerItems();
}

void NotificationIcon::OnReset()
{
    paused_ = false;
    running_ = false;
    animationTimer_.stop();
    Show(ProgramIconShown, ProductTip);
    inUse_ = false;
    frame_ = 0;
}

void NotificationIcon::OnCountdownDone()
{
    // running_ stays true here, so the stopped animation is what makes OnMinimise and the stop
    // command treat the loop as ended.
    animationTimer_.stop();
    // A still hourglass would look as if something were still armed.
    if (inUse_)
        Show(ProgramIconShown, IdleTip);
    UpdateTimerItems();
}

void NotificationIcon::OnModeSwitched()
{
    animationTimer_.stop();
    Delete();
}

void NotificationIcon::OnCancel()
{
    Delete();
}

bool NotificationIcon::OnMinimise()
{
    // Hidden with no icon to bring it back, the window would be lost.
    if (!running_ || !IsAnimating())
        return false;
    // Show window took the icon away; a later minimise brings it back.
    return OnHideRequested();
}

bool NotificationIcon::OnHideRequested()
{
    // Checked before anything changes, so a refusal leaves the flags as they were.
    if (!Available())
        return false;
    inUse_ = true;
    Add();
    return true;
}

QString NotificationIcon::RunningTip() const
{
    const auto [minutes, seconds] = timeLeft_ ? timeLeft_() : std::pair<int, int>(0, 0);
    bool counting = true;
    const QString moment = moment_ ? moment_(counting) : QString();
    const QString left = QStringLiteral("Min: %1, Sec: %2").arg(minutes).arg(seconds);
    return !counting ? moment : moment.isEmpty() ? left : left + QLatin1Char('\n') + moment;
}

void NotificationIcon::RefreshTip()
{
    if (inUse_ && running_ && IsAnimating())
        Show(shownFrame_, RunningTip());
    UpdateTimerItems();
}

void NotificationIcon::OnAnimationTimer()
{
    if (inUse_ && running_) {
        const int shown = frame_;
        frame_ = (frame_ + 1) % FrameCount;
        Show(shown, RunningTip());
    } else if (inUse_) {
        Show(ProgramIconShown, tip_);
    } else if (running_) {
        frame_ = (frame_ + 1) % FrameCount;
    }
}

void NotificationIcon::OnCommand(int command)
{
    // The stop command is checked again here because the loop may have ended since the menu item
    // was last updated. The login item has its own connection and does not pass through here.
    if (command == ShowWindowCommand)
        ShowWindow();
    else if (command == ExitCommand)
        emit exitRequested();
    else if (command == StopCommand && running_ && IsAnimating())
        emit stopRequested();
}

void NotificationIcon::ShowWindow()
{
    // running_ and the animation timer are left alone, so the loop's state survives and a later
    // OnMinimise can put the icon back.
    inUse_ = false;
    Delete();
    emit showWindowRequested();
}

void NotificationIcon::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A double click also arrives as a click first: it only ever shows the
    // window, so the pair cannot end with the window hidden again.
    if (reason == QSystemTrayIcon::DoubleClick) {
        OnCommand(ShowWindowCommand);
    } else if (reason == QSystemTrayIcon::Trigger) {
        if (windowShown_ && windowShown_())
            emit hideWindowRequested();
        else
            OnCommand(ShowWindowCommand);
    }
}
