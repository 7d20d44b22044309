/*
 * Drives the main window in process, by clicks, keys and commands sent straight to its
 * notification icon, and checks the icon, title and display and the recorded power and opener
 * calls. Tests advance the countdown with tick(), ten ticks to the second, instead of waiting for
 * it. Where a box, a menu or the window's own run would block the test, the step that ends it is
 * queued beforehand and runs inside that nested event loop.
 */
#include "VesperDlgFixture.h"
#include "app/AboutDlg.h"
#include "controls/HyperLink.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class WindowCommandsTest : public VesperDlgTest {
protected:
    // Leaves the window open with the countdown set but not started. The settings are written
    // before open() brings up the window that uses them; "1" and "5" give 65 seconds.
    void countdown(const QByteArray& minutes, const QByteArray& seconds)
    {
        withInstalledActions();
        withSettings("[Global]\nisCountdown=1\nCountdownTimeM=" + minutes + "\nCountdownTimeS=" + seconds + "\n");
        open();
    }
};

TEST_F(WindowCommandsTest, TheIconStepsThroughItsFramesWithTheTimeLeftAsTip)
{
    countdown("1", "5");
    NotificationIcon& icon = dialog_->Icon();
    QTest::mouseClick(start(), Qt::LeftButton);
    EXPECT_TRUE(icon.IsInUse());
    EXPECT_TRUE(icon.IsAnimating());

    // The time left, then what happens when, as the title says it.
    icon.OnAnimationTimer();
    EXPECT_EQ(icon.ShownFrame(), 0);
    EXPECT_EQ(icon.Tip(), "Min: 1, Sec: 5\n" + dialog_->windowTitle());
    tick(10);  // one second of the countdown
    icon.OnAnimationTimer();
    EXPECT_EQ(icon.ShownFrame(), 1);
    EXPECT_EQ(icon.Tip(), "Min: 1, Sec: 4\n" + dialog_->windowTitle());

    QTest::mouseClick(pause(), Qt::LeftButton);
    EXPECT_FALSE(icon.IsAnimating());
    EXPECT_EQ(icon.Tip(), NotificationIcon::IdleTip);
    EXPECT_EQ(icon.ShownFrame(), NotificationIcon::ProgramIconShown);
}

TEST_F(WindowCommandsTest, TheIconsStopItemStopsTheTimerAsPauseDoes)
{
    countdown("1", "5");
    NotificationIcon& icon = dialog_->Icon();
    QTest::mouseClick(start(), Qt::LeftButton);
    // The menu is not popped up: emitting aboutToShow by hand brings its items up to date. It is
    // emitted again after the stop for the same reason.
    emit icon.PopupMenu()->aboutToShow();
    EXPECT_EQ(icon.StateItem()->text(), dialog_->windowTitle());
    ASSERT_TRUE(icon.StopItem()->isEnabled());

    icon.StopItem()->trigger();
    EXPECT_FALSE(timer().IsRunning());
    EXPECT_TRUE(start()->isEnabled());
    EXPECT_FALSE(pause()->isEnabled());
    EXPECT_EQ(dialog_->windowTitle(), "Vesper");
    EXPECT_EQ(icon.Tip(), NotificationIcon::IdleTip);
    emit icon.PopupMenu()->aboutToShow();
    EXPECT_EQ(icon.StateItem()->text(), "未开始");
    EXPECT_FALSE(icon.StopItem()->isEnabled());
    // Nothing fires where the countdown would have run out.
    tick(700);
    // 700 ticks are 70 seconds, past the 65 that were set, so a timer still running would have
    // made its power call by now.
    EXPECT_TRUE(power_.calls.empty());
}

TEST_F(WindowCommandsTest, SwitchingTheModeRemovesTheIcon)
{
    countdown("1", "0");
    QTest::mouseClick(start(), Qt::LeftButton);
    QTest::mouseClick(pause(), Qt::LeftButton);
    // The settings began with isCountdown=1, so this click turns countdown mode off. Pausing gives
    // the icon its idle look; changing the mode must remove it.
    QTest::mouseClick(control<QCheckBox>(IDC_COUNTDOWN), Qt::LeftButton);
    EXPECT_FALSE(dialog_->Icon().IsPresent());
    EXPECT_FALSE(dialog_->Icon().IsAnimating());
}

// GNOME without an AppIndicator extension has no notification area: a
// window hidden there could never be brought back, so minimising leaves it
// on the task bar, counting.
TEST_F(WindowCommandsTest, WithoutANotificationAreaAMinimisedRunningWindowStaysOnTheTaskBar)
{
    // Tests have no session bus, and so no notification area.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    countdown("1", "0");
    QTest::mouseClick(start(), Qt::LeftButton);
    ASSERT_TRUE(dialog_->Icon().IsAnimating());

    dialog_->showMinimized();
    QCoreApplication::processEvents();  // where a hide would have been queued
    EXPECT_TRUE(dialog_->isMinimized());
    EXPECT_TRUE(dialog_->isVisible());
    // The icon keeps its state and animation even when the desktop shows none, so IsAnimating()
    // does not prove that the user can reach it.
    EXPECT_FALSE(dialog_->Icon().IsShownOnDesktop());
    EXPECT_TRUE(dialog_->IsLoopRunning());

    dialog_->showNormal();
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_FALSE(dialog_->isMinimized());
}

TEST_F(WindowCommandsTest, ShowWindowBringsTheWindowBackAndExitEndsTheRun)
{
    countdown("1", "0");
    dialog_->show();
    QTest::mouseClick(start(), Qt::LeftButton);
    dialog_->setVisible(false);

    dialog_->Icon().OnCommand(NotificationIcon::ShowWindowCommand);
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_FALSE(dialog_->Icon().IsInUse());

    // Exit ends the window's modal run, which ends the program.
    QTimer::singleShot(0, [this] { dialog_->Icon().OnCommand(NotificationIcon::ExitCommand); });
    // exec() blocks until the queued command runs in its event loop, so the command must be queued
    // first. If exit did not end the run, the test would hang here.
    EXPECT_EQ(dialog_->exec(), QDialog::Rejected);
    EXPECT_FALSE(dialog_->Icon().IsPresent());
}

TEST_F(WindowCommandsTest, ExitEndsTheProgramEvenWithTheWindowHidden)
{
    countdown("1", "0");
    QTest::mouseClick(start(), Qt::LeftButton);
    QTimer::singleShot(0, [this] {
        // Hidden to the notification area, as a minimised running window is.
        dialog_->setVisible(false);
        dialog_->Icon().OnCommand(NotificationIcon::ExitCommand);
    });
    dialog_->exec();
    EXPECT_FALSE(dialog_->Icon().IsPresent());
    EXPECT_TRUE(power_.calls.empty());
}

TEST_F(WindowCommandsTest, F1OpensTheAboutBoxWhileTheCountdownGoesOn)
{
    countdown("0", "5");
    dialog_->show();
    QTest::mouseClick(start(), Qt::LeftButton);
    bool aboutShown = false;
    QString linkTarget;
    QTimer::singleShot(0, [&] {
        // If no modal widget is active, or a different one is, the cast gives null and aboutShown
        // stays false, which fails the test below.
        if (auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
            aboutShown = true;
            linkTarget = about->Link()->LinkTarget();
            // The loop's timer keeps running under the box.
            tick(3);
            about->accept();
        }
    });
    QTest::keyClick(dialog_.get(), Qt::Key_F1);
    EXPECT_TRUE(aboutShown);
    EXPECT_TRUE(dialog_->IsLoopRunning());
    // Three ticks take 0.3 seconds off the 5 that were set, leaving 4.7; the expected text is one
    // millisecond below that.
    EXPECT_EQ(display()->ShownText(), "00:00:04.699");
    EXPECT_EQ(linkTarget, PromotionAddress(app_.Folder));
}

TEST_F(WindowCommandsTest, TheContextMenuOffersAbout)
{
    withInstalledActions();
    open().show();
    QString item;
    QTimer::singleShot(0, [&] {
        if (auto* menu = dialog_->findChild<QMenu*>()) {
            if (!menu->actions().isEmpty())
                item = menu->actions().first()->text();
            // The open menu holds up sendEvent(), so the queued function has to close it. With no
            // menu found, item stays empty and the comparison below fails.
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), dialog_->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(dialog_.get(), &event);
    EXPECT_EQ(item, "关于 Vesper...");
}

TEST_F(WindowCommandsTest, ThePromotionButtonOpensTheGuideOnlyWhenItIsThere)
{
    withInstalledActions();
    open();
    QPushButton* promotion = control<QPushButton>(IDC_PROMOTION);
    EXPECT_EQ(promotion->text(), PromotionCaption + "(&U)");
    QTest::mouseClick(promotion, Qt::LeftButton);
    EXPECT_TRUE(opener_.opened.empty());

    QDir(folder_.path()).mkdir("guide");
    ASSERT_TRUE(folder_.write("guide/index.html", "<html></html>"));
    // The window has stayed open since the first click, so the guide must be looked for at the
    // click and not once at opening.
    QTest::mouseClick(promotion, Qt::LeftButton);
    ASSERT_EQ(opener_.opened.size(), 1u);
    EXPECT_EQ(QString::fromStdString(opener_.opened[0]), QDir::toNativeSeparators(folder_.file("guide/index.html")));
}

}  // namespace
