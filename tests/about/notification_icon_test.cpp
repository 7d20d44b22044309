#include "app/NotificationIcon.h"

#include "platform/DesktopNotifications.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The icon as a desktop without a notification area has it (the offscreen
// test platform has none), unless a test says otherwise.
class NotificationIconTest : public testing::Test {
protected:
    NotificationIconTest()
    {
        icon.SetTimeLeftSource([this] { return timeLeft; });
    }

    // What the notification area is asked to show now.
    qint64 trayIconKey() const { return icon.TrayIcon()->icon().cacheKey(); }

    QAction* menuAction(int command) const
    {
        for (QAction* action : icon.PopupMenu()->actions()) {
            if (action->data().toInt() == command)
                return action;
        }
        return nullptr;
    }

    NotificationIcon icon;
    std::pair<int, int> timeLeft{44, 59};
};

TEST_F(NotificationIconTest, RunningStepsTurnTheHourglassAndTellTheTimeLeft)
{
    icon.OnReset();
    icon.OnStart();
    EXPECT_TRUE(icon.IsInUse());
    EXPECT_TRUE(icon.IsPresent());
    EXPECT_TRUE(icon.IsAnimating());

    // One turn and a little more, to see frame 13 give way to frame 0.
    for (int step = 0; step < NotificationIcon::FrameCount + 2; ++step) {
        timeLeft = {44 - step / 60, 59 - step % 60};
        icon.OnAnimationTimer();
        const int shown = step % NotificationIcon::FrameCount;
        const QString tip = QStringLiteral("Min: %1, Sec: %2").arg(timeLeft.first).arg(timeLeft.second);
        EXPECT_EQ(icon.ShownFrame(), shown) << "step " << step;
        EXPECT_EQ(icon.Frame(), (shown + 1) % NotificationIcon::FrameCount) << "step " << step;
        EXPECT_EQ(trayIconKey(), icon.FrameIcon(shown).cacheKey()) << "step " << step;
        EXPECT_EQ(icon.Tip(), tip);
        EXPECT_EQ(icon.TrayIcon()->toolTip(), tip);
    }
}

TEST_F(NotificationIconTest, FramesAreFourteenDistinctPicturesOfTheirOwn)
{
    QImage programImage = icon.ProgramIcon().pixmap(32, 32).toImage();
    ASSERT_FALSE(programImage.isNull());
    QImage previous;
    for (int frame = 0; frame < NotificationIcon::FrameCount; ++frame) {
        const QImage image = icon.FrameIcon(frame).pixmap(32, 32).toImage();
        ASSERT_FALSE(image.isNull()) << "frame " << frame;
        EXPECT_NE(image, programImage) << "frame " << frame;
        EXPECT_NE(image, previous) << "frame " << frame;
        previous = image;
    }
    // Anything else is the program's icon, never an empty one.
    EXPECT_EQ(icon.FrameIcon(NotificationIcon::FrameCount).cacheKey(), icon.ProgramIcon().cacheKey());
}

TEST_F(NotificationIconTest, StepFollowsTheInUseAndRunningFlags)
{
    struct Case {
        const char* name;
        std::function<void(NotificationIcon&)> arrange;
        bool advances;
        int shownAfter;  // the frame shown after the step; ProgramIconShown for the program's icon
        QString tipAfter;
    };
    // Every case first runs two steps, so the icon shows frame 1 and the next
    // frame is 2.
    const Case cases[] = {
        {"in use, running", [](NotificationIcon&) {}, true, 2, "Min: 44, Sec: 59"},
        {"in use, stopped", [](NotificationIcon& i) { i.OnPause(); }, false, NotificationIcon::ProgramIconShown,
         NotificationIcon::IdleTip},
        // Show window took the icon away while the loop goes on: the frame
        // keeps turning unseen, so the icon comes back where it would be.
        {"not in use, running", [](NotificationIcon& i) { i.OnCommand(NotificationIcon::ShowWindowCommand); }, true,
         1, "Min: 44, Sec: 59"},
        {"not in use, stopped", [](NotificationIcon& i) { i.OnReset(); }, false,
         NotificationIcon::ProgramIconShown, "Vesper"},
    };
    for (const Case& c : cases) {
        NotificationIcon subject;
        subject.SetTimeLeftSource([] { return std::pair(44, 59); });
        subject.OnStart();
        subject.OnAnimationTimer();
        subject.OnAnimationTimer();
        c.arrange(subject);
        const int before = subject.Frame();

        subject.OnAnimationTimer();

        EXPECT_EQ(subject.Frame(), c.advances ? (before + 1) % NotificationIcon::FrameCount : before) << c.name;
        EXPECT_EQ(subject.ShownFrame(), c.shownAfter) << c.name;
        EXPECT_EQ(subject.Tip(), c.tipAfter) << c.name;
        EXPECT_EQ(subject.TrayIcon()->icon().cacheKey(), subject.FrameIcon(c.shownAfter).cacheKey()) << c.name;
    }
}

TEST_F(NotificationIconTest, PauseResetAndStopsPutBackTheProgramIconOrTakeTheIconAway)
{
    icon.OnStart();
    for (int i = 0; i < 5; ++i)
        icon.OnAnimationTimer();

    icon.OnPause();
    EXPECT_FALSE(icon.IsAnimating());
    EXPECT_TRUE(icon.IsPaused());
    EXPECT_FALSE(icon.IsRunning());
    EXPECT_TRUE(icon.IsPresent());
    EXPECT_EQ(icon.ShownFrame(), NotificationIcon::ProgramIconShown);
    EXPECT_EQ(trayIconKey(), icon.ProgramIcon().cacheKey());
    // The icon stays, saying that nothing is armed.
    EXPECT_EQ(icon.TrayIcon()->toolTip(), "Vesper\n未开始");

    // Start again turns on from where the hourglass stopped.
    icon.OnStart();
    EXPECT_TRUE(icon.IsAnimating());
    icon.OnAnimationTimer();
    EXPECT_EQ(icon.ShownFrame(), 5);

    // A countdown that has run out leaves no hourglass that looks armed.
    icon.OnCountdownDone();
    EXPECT_FALSE(icon.IsAnimating());
    EXPECT_TRUE(icon.IsPresent());
    EXPECT_EQ(icon.ShownFrame(), NotificationIcon::ProgramIconShown);
    EXPECT_EQ(icon.Tip(), NotificationIcon::IdleTip);

    icon.OnStart();
    icon.OnModeSwitched();
    EXPECT_FALSE(icon.IsAnimating());
    EXPECT_FALSE(icon.IsPresent());

    icon.OnStart();
    icon.OnAnimationTimer();
    icon.OnReset();
    EXPECT_FALSE(icon.IsInUse());
    EXPECT_FALSE(icon.IsRunning());
    EXPECT_FALSE(icon.IsPaused());
    EXPECT_FALSE(icon.IsAnimating());
    EXPECT_EQ(icon.Frame(), 0);
    EXPECT_EQ(icon.Tip(), "Vesper");
    EXPECT_EQ(trayIconKey(), icon.ProgramIcon().cacheKey());

    icon.OnStart();
    icon.OnCancel();
    EXPECT_FALSE(icon.IsPresent());
}

TEST_F(NotificationIconTest, MenuShowsTheWindowOrEndsTheProgram)
{
    ASSERT_EQ(icon.TrayIcon()->contextMenu(), icon.PopupMenu());
    QList<QAction*> actions = icon.PopupMenu()->actions();
    actions.removeIf([](QAction* action) { return action->isSeparator(); });
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "显示界面");
    EXPECT_EQ(actions[0]->data().toInt(), NotificationIcon::ShowWindowCommand);
    EXPECT_EQ(actions[1], icon.StateItem());
    EXPECT_EQ(actions[2]->text(), "停止定时");
    EXPECT_EQ(actions[2]->data().toInt(), NotificationIcon::StopCommand);
    EXPECT_EQ(actions[3]->text(), "退出");
    EXPECT_EQ(actions[3]->data().toInt(), NotificationIcon::ExitCommand);

    QSignalSpy shown(&icon, &NotificationIcon::showWindowRequested);
    QSignalSpy exited(&icon, &NotificationIcon::exitRequested);

    icon.OnStart();
    menuAction(NotificationIcon::ShowWindowCommand)->trigger();
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(exited.count(), 0);
    EXPECT_FALSE(icon.IsInUse());
    EXPECT_FALSE(icon.IsPresent());
    // Showing the window leaves the loop alone.
    EXPECT_TRUE(icon.IsRunning());
    EXPECT_TRUE(icon.IsAnimating());

    menuAction(NotificationIcon::ExitCommand)->trigger();
    EXPECT_EQ(exited.count(), 1);
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(NotificationIconTest, StopIsLiveOnlyWhileTheLoopRunsAndTheStateSaysSo)
{
    QSignalSpy stops(&icon, &NotificationIcon::stopRequested);
    QString state;
    icon.SetStateSource([&state] { return state; });
    struct Step {
        const char* name;
        std::function<void()> act;
        bool stopLive;
        const char* stateShown;
    };
    const Step steps[] = {
        {"before Start", [] {}, false, "未开始"},
        {"running", [this, &state] { state = "Vesper - 关机 23:00:00"; icon.OnStart(); }, true, "Vesper - 关机 23:00:00"},
        {"paused", [this, &state] { state.clear(); icon.OnPause(); }, false, "未开始"},
        {"again", [this] { icon.OnStart(); }, true, "定时中"},
        {"run out", [this] { icon.OnCountdownDone(); }, false, "未开始"},
    };
    for (const Step& step : steps) {
        step.act();
        emit icon.PopupMenu()->aboutToShow();
        EXPECT_EQ(icon.StopItem()->isEnabled(), step.stopLive) << step.name;
        EXPECT_EQ(icon.StateItem()->text().toStdString(), std::string(step.stateShown)) << step.name;
        EXPECT_FALSE(icon.StateItem()->isEnabled()) << step.name;
    }
    // Chosen while nothing runs (a menu left open), it asks nothing.
    icon.OnCommand(NotificationIcon::StopCommand);
    EXPECT_EQ(stops.count(), 0);
    icon.OnStart();
    menuAction(NotificationIcon::StopCommand)->trigger();
    EXPECT_EQ(stops.count(), 1);
}

TEST_F(NotificationIconTest, AClickShowsOrHidesTheWindowAndADoubleClickOnlyShows)
{
    QSignalSpy shown(&icon, &NotificationIcon::showWindowRequested);
    QSignalSpy hidden(&icon, &NotificationIcon::hideWindowRequested);
    bool windowShown = false;
    icon.SetWindowShown([&] { return windowShown; });
    icon.OnStart();
    for (auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick})
        emit icon.TrayIcon()->activated(reason);
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(hidden.count(), 0);
    EXPECT_TRUE(icon.IsInUse());

    // A left click on a StatusNotifier host: the window comes back.
    emit icon.TrayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_FALSE(icon.IsInUse());
    EXPECT_FALSE(icon.IsPresent());

    // Shown, a click sends it to the notification area; a double click
    // never does.
    windowShown = true;
    icon.OnStart();
    emit icon.TrayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_EQ(shown.count(), 1);
    emit icon.TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_EQ(shown.count(), 2);
}

TEST_F(NotificationIconTest, WithoutANotificationAreaNothingIsShownAndTheWindowStays)
{
    icon.OnStart();
    icon.OnAnimationTimer();
    EXPECT_TRUE(icon.IsPresent());
    EXPECT_FALSE(icon.IsShownOnDesktop());
    EXPECT_FALSE(icon.OnMinimise());
}

TEST_F(NotificationIconTest, MinimisingHidesTheWindowOnlyWhileTheLoopRuns)
{
    NotificationIcon withArea([] { return true; }, nullptr);
    EXPECT_FALSE(withArea.OnMinimise()) << "before Start";

    withArea.OnStart();
    EXPECT_TRUE(withArea.OnMinimise());

    // After Show window took the icon away, minimising brings it back, so
    // the hidden window can always be found again.
    withArea.OnCommand(NotificationIcon::ShowWindowCommand);
    EXPECT_FALSE(withArea.IsPresent());
    EXPECT_TRUE(withArea.OnMinimise());
    EXPECT_TRUE(withArea.IsPresent());
    EXPECT_TRUE(withArea.IsInUse());

    withArea.OnPause();
    EXPECT_FALSE(withArea.OnMinimise()) << "paused";

    withArea.OnStart();
    withArea.OnCountdownDone();
    EXPECT_FALSE(withArea.OnMinimise()) << "countdown done";

    withArea.OnStart();
    withArea.OnModeSwitched();
    EXPECT_FALSE(withArea.OnMinimise()) << "mode switched";
}

TEST_F(NotificationIconTest, AWindowAskedToWaitHiddenKeepsTheIconRunningOrNot)
{
    // Without a notification area the window must stay in sight.
    EXPECT_FALSE(icon.OnHideRequested());
    EXPECT_FALSE(icon.IsInUse());

    NotificationIcon withArea([] { return true; }, nullptr);
    EXPECT_TRUE(withArea.OnHideRequested()) << "idle";
    EXPECT_TRUE(withArea.IsPresent());
    EXPECT_TRUE(withArea.IsInUse());
    // Show window brings the window back and takes the icon away.
    withArea.OnCommand(NotificationIcon::ShowWindowCommand);
    EXPECT_FALSE(withArea.IsPresent());
}

// Stock GNOME has no notification area: a message still reaches the user
// through the desktop's notification service, and where that answers
// nobody either, through the window's title. With an area, it never goes
// anywhere but there.
TEST_F(NotificationIconTest, WithoutANotificationAreaMessagesGoToTheDesktopOrTheTitle)
{
    struct Recorder : platform::DesktopNotifications {
        void notify(const std::string& title, const std::string& text, std::function<void()> failed) override
        {
            sent << QString::fromStdString(title + "|" + text);
            if (refuse)
                failed();
        }
        QStringList sent;
        bool refuse = false;
    } desktop;
    QStringList inTitle;
    icon.SetMessageOutlets(&desktop, [&](const QString& title, const QString& text) { inTitle << title + "|" + text; });

    icon.ShowMessage("Vesper", "not in use yet");
    EXPECT_TRUE(desktop.sent.isEmpty()) << "a window that never started has nothing to tell";

    icon.OnStart();
    icon.ShowMessage("Vesper", "missed");
    EXPECT_EQ(desktop.sent, QStringList{"Vesper|missed"});
    EXPECT_TRUE(inTitle.isEmpty());

    desktop.refuse = true;
    icon.ShowMessage("Vesper", "nobody listens");
    EXPECT_EQ(inTitle, QStringList{"Vesper|nobody listens"});

    NotificationIcon withArea([] { return true; }, nullptr);
    withArea.SetMessageOutlets(&desktop, [&](const QString&, const QString&) { inTitle << "wrong"; });
    withArea.OnStart();
    withArea.ShowMessage("Vesper", "balloon");
    EXPECT_EQ(desktop.sent.size(), 2);
    EXPECT_EQ(inTitle.size(), 1);
}

}  // namespace
