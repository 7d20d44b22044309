/*
 * Drives the main window on a fake clock and checks when its action is carried out, what the
 * warning and the title say before it, and what Start, Pause and the warning's buttons change. A
 * test writes its settings, opens the window, clicks Start and then moves time. tick() moves the
 * clock by 100 ms and runs the loop once, while advanceMs() moves the clock alone and so plays a
 * freeze or a sleep. What was carried out is read from power_.calls, which keeps its entries until
 * a test clears them. Settings have to be written before open(), since the window under test
 * starts from them.
 */
#include "VesperDlgFixture.h"
#include "app/VesperApp.h"
#include "app/WarningWindow.h"
#include "schedule/SchedulePage.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testing_support;

namespace {

// The window firing its action on real time, and the warning before it.
// The clock starts on Monday 2025-12-15 at 10:00:00.
class FiringTest : public VesperDlgTest {
protected:
    // Opens the window in countdown mode with the given H:mm:ss length split into the three stored
    // fields. The text in `extra` lands at the end of [Global], so it can add keys there, each
    // ended by its own newline.
    void countdown(const char* length, const char* extra = "")
    {
        withInstalledActions();
        const QTime time = QTime::fromString(QString::fromLatin1(length), QStringLiteral("H:mm:ss"));
        withSettings(QStringLiteral("[Global]\nisCountdown=1\nCountdownTimeH=%1\nCountdownTimeM=%2\n"
                                    "CountdownTimeS=%3\n%4")
                         .arg(time.hour())
                         .arg(time.minute())
                         .arg(time.second())
                         .arg(QString::fromLatin1(extra))
                         .toUtf8());
        open();
    }

    // Opens the window for 23:00:00 each day. `extra` follows the [Global] keys and may open a
    // section of its own, as "TABSel=1\n[Weekly]\nW3=1\n" does; the [Daily] rule still comes after
    // it, but then the stored tab decides which rule counts.
    void clockModeAtElevenPm(const char* extra = "")
    {
        withInstalledActions();
        withSettings(QByteArray("[Global]\nAutoShutdownTimeH=23\nAutoShutdownTimeM=0\nAutoShutdownTimeS=0\n") + extra
                     + "\n[Daily]\nType=EveryDay\n");
        open();
    }

    // Ticks until the action is carried out or `limit` ticks have gone;
    // returns the number of ticks.
    int tickUntilFired(int limit)
    {
        // Calls are looked at before the first tick, so an action already recorded gives 0. A
        // result equal to `limit` can also mean that nothing fired, which is why callers pass a
        // limit well above the count they expect.
        int ticks = 0;
        while (power_.calls.empty() && ticks < limit) {
            tick();
            ++ticks;
        }
        return ticks;
    }

    // Warning() is tested for null first, as a window that has not warned may have none to ask.
    bool warningShown() { return dialog_->Warning() && dialog_->Warning()->isVisible(); }

    // For a table of cases: the next case opens a window of its own on
    // fresh files.
    void closeWindow()
    {
        // The window goes before its files, so that it is not open while they are taken away.
        // Removing a file that does not exist just returns false, which lets a loop call this
        // ahead of its first case too. The clock is not set back: a case that needs a certain time
        // has to set it.
        dialog_.reset();
        power_.calls.clear();
        QFile::remove(folder_.file("d.db3"));
        QFile::remove(folder_.file("config.ini"));
    }
};

TEST_F(FiringTest, ACountdownFrozenForTenSecondsShowsTheTrueTimeLeftAndFiresAtTheDeadline)
{
    // A lead of 0 keeps the warning out, so the ticks up to the deadline meet nothing but the
    // countdown.
    countdown("0:01:00", "WarnSeconds=0\n");
    QTest::mouseClick(start(), Qt::LeftButton);
    tick(5);
    clock_.advanceMs(10000);
    tick();
    // Five ticks, the 10 s freeze and one more tick make 10.6 s, which leaves 49.4 s of the
    // minute. The display shows one millisecond less, hence .399.
    EXPECT_EQ(display()->ShownText(), "00:00:49.399");
    // 49.4 s are left: the action comes on the 494th tick from here.
    EXPECT_EQ(tickUntilFired(1000), 494);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"});
    EXPECT_FALSE(dialog_->IsLoopRunning());
}

TEST_F(FiringTest, AClockModeStallAcrossTheConfiguredSecondFiresOnceOnResume)
{
    clockModeAtElevenPm("WarnSeconds=0");
    clock_.set(2025, 12, 15, 22, 59, 58, 0);
    QTest::mouseClick(start(), Qt::LeftButton);
    // The times seen by the loop are 22:59:58.1 and then 23:00:04.2, so no tick falls into
    // 23:00:00 itself. The action has to come from having passed the moment, not from meeting it.
    tick();
    clock_.advanceMs(6000);
    tick();
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"});
    // Three more seconds show that the passed moment is used up. Unlike a countdown, clock mode
    // keeps its loop running after the action.
    tick(30);
    EXPECT_EQ(power_.calls.size(), 1u);
    EXPECT_TRUE(dialog_->IsLoopRunning());
}

TEST_F(FiringTest, AnActionOverdueBeyondTheGraceIsNotCarriedOutAndTheUserIsTold)
{
    // Both modes wake half an hour late and tell the user the missed moment, but they part on the
    // loop: a countdown is over, while clock mode goes on.
    struct Case {
        bool countdown;
        bool loopRunsOn;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.countdown ? "countdown" : "clock mode");
        closeWindow();
        if (c.countdown) {
            // The countdown would end at 22:10:00, and 40 minutes of sleep bring the clock to
            // 22:40. In the other case the clock goes from 22:50 to 23:30, past 23:00:00.
            clock_.set(2025, 12, 15, 22, 0, 0, 0);
            countdown("0:10:00", "WarnSeconds=0\n");
        } else {
            clockModeAtElevenPm("WarnSeconds=0");
            clock_.set(2025, 12, 15, 22, 50, 0, 0);
        }
        QTest::mouseClick(start(), Qt::LeftButton);
        tick();
        // The laptop sleeps until half past eleven.
        clock_.advanceMs(40 * 60000);
        tick();
        EXPECT_TRUE(power_.calls.empty());
        EXPECT_EQ(dialog_->IsLoopRunning(), c.loopRunsOn);
        const QString when = c.countdown ? QStringLiteral("2025-12-15 22:10:00") : QStringLiteral("2025-12-15 23:00:00");
        EXPECT_TRUE(dialog_->NoticeText().contains(when)) << dialog_->NoticeText().toStdString();
        // The missed moment is named twice, in the window's notice and in the icon's message, so a
        // hidden window does not hide it.
        EXPECT_TRUE(dialog_->Icon().LastMessage().contains(when));
        if (!c.loopRunsOn) {
            EXPECT_TRUE(start()->isEnabled());
            EXPECT_FALSE(pause()->isEnabled());
            EXPECT_EQ(dialog_->windowTitle(), "Vesper");
        }
    }
}

TEST_F(FiringTest, AWakeUpIsLookedAtAtOnce)
{
    countdown("0:00:05", "WarnSeconds=0\n");
    EXPECT_FALSE(sleepMonitor_.IsWatched());  // nothing is watched until Start
    QTest::mouseClick(start(), Qt::LeftButton);
    ASSERT_TRUE(sleepMonitor_.IsWatched());
    tick();
    // After one tick and 20 s the 5 s countdown is 15.1 s overdue, still near enough to be carried
    // out. No tick follows the sleep, so the call can come from wake() alone.
    clock_.advanceMs(20000);
    sleepMonitor_.wake();
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"});

    // A wake-up while the loop stands still does nothing.
    power_.calls.clear();
    sleepMonitor_.wake();
    EXPECT_TRUE(power_.calls.empty());
}

TEST_F(FiringTest, StartPressedAgainInTheFiringSecondDoesNotCarryTheActionOutTwice)
{
    clockModeAtElevenPm("WarnSeconds=0");
    // One tick leads to 23:00:00.050, where the action fires. The nine ticks after the second
    // click end at 23:00:00.950, still inside the same second, where a plan that forgot its firing
    // would match again.
    clock_.set(2025, 12, 15, 22, 59, 59, 950);
    QTest::mouseClick(start(), Qt::LeftButton);
    tick();
    ASSERT_EQ(power_.calls.size(), 1u);
    QTest::mouseClick(start(), Qt::LeftButton);
    tick(9);
    EXPECT_EQ(power_.calls.size(), 1u);
}

TEST_F(FiringTest, TheTitleNamesTheActionAndItsTimeWhileTheLoopRuns)
{
    countdown("0:45:00", "WarnSeconds=0\nCurrentAction=1\n");
    EXPECT_EQ(dialog_->windowTitle(), "Vesper");
    QTest::mouseClick(start(), Qt::LeftButton);
    // Started at 10:00:00, a 45-minute countdown ends at 10:45:00. The title names that end and
    // not the time left, so the ticks below leave it as it is.
    EXPECT_EQ(dialog_->windowTitle(), "Vesper - 重新启动 10:45:00");
    tick(3);
    EXPECT_EQ(dialog_->windowTitle(), "Vesper - 重新启动 10:45:00");
    QTest::mouseClick(pause(), Qt::LeftButton);
    EXPECT_EQ(dialog_->windowTitle(), "Vesper");
}

// The warning of a one-minute countdown that ends at 10:01:00, opened 30
// seconds ahead.
class WarningTest : public FiringTest {
protected:
    // Brings each test to 10:00:30 with the warning just opened. The asserts are fatal, and
    // GoogleTest skips the test body after a fatal failure in SetUp, so the tests may use
    // Warning() without checking it for null.
    void SetUp() override
    {
        FiringTest::SetUp();
        // No WarnSeconds is stored, so the default lead of 30 s holds. The warning is due after 30
        // s, or 300 ticks: the 299th must not show it and the 300th must.
        countdown("0:01:00");
        QTest::mouseClick(start(), Qt::LeftButton);
        tick(299);
        ASSERT_FALSE(warningShown());
        tick();
        ASSERT_TRUE(warningShown());
    }
};

TEST_F(WarningTest, SaysWhatHappensWhenAndCountsTheSecondsDown)
{
    WarningWindow* warning = dialog_->Warning();
    EXPECT_TRUE(warning->ActionText().contains("关机"));
    EXPECT_TRUE(warning->ActionText().contains("关闭计算机并切断电源"));
    EXPECT_TRUE(warning->MomentText().contains("10:01:00"));
    EXPECT_EQ(warning->CountText(), "还剩 30 秒");
    EXPECT_TRUE(warning->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog_->Icon().LastMessage().contains("关机"));
    // Everything of it lies inside the window.
    const QRect inside = warning->rect();
    for (QWidget* part : std::initializer_list<QWidget*>{warning->CarryOutNowButton(), warning->PostponeButton(),
                                                         warning->CancelButton()}) {
        // Each button's rectangle is mapped into the warning's own coordinates, because its
        // position is relative to its direct parent, which need not be the warning.
        const QRect placed(part->mapTo(warning, QPoint(0, 0)), part->size());
        EXPECT_TRUE(inside.contains(placed)) << part->objectName().toStdString();
    }
    // Seconds are rounded up: 29.9 s left still reads 30, and after ten more ticks 28.9 s reads
    // 29. The count thus reaches 0 no sooner than the deadline does.
    tick();
    EXPECT_EQ(warning->CountText(), "还剩 30 秒");
    tick(10);
    EXPECT_EQ(warning->CountText(), "还剩 29 秒");
}

TEST_F(FiringTest, ALongLeadCountsInMinutesAndSeconds)
{
    // 49:55 is 2995 s, less than the lead of 3600 s, so the warning is due at once and opens with
    // Start.
    countdown("0:49:55", "CurrentAction=0\nWarnSeconds=3600\n");
    QTest::mouseClick(start(), Qt::LeftButton);
    ASSERT_TRUE(warningShown());
    EXPECT_EQ(dialog_->Warning()->CountText(), "还剩 49 分 55 秒");
    EXPECT_TRUE(dialog_->Icon().LastMessage().endsWith("还剩 49 分 55 秒。")) << dialog_->Icon().LastMessage().toStdString();
    // 55 s later exactly 49 minutes are left and the seconds drop out of the text. The next step
    // runs through those 49 minutes except for ten ticks, which leaves one second.
    tick(10 * 55);
    EXPECT_EQ(dialog_->Warning()->CountText(), "还剩 49 分钟");
    tick(10 * 49 * 60 - 10);
    EXPECT_EQ(dialog_->Warning()->CountText(), "还剩 1 秒");
}

TEST_F(WarningTest, LeftAloneTheActionHappensOnTime)
{
    EXPECT_EQ(tickUntilFired(1000), 300);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"});
    EXPECT_FALSE(warningShown());
}

TEST_F(WarningTest, CarryOutNowDoesSoAtOnce)
{
    QTest::mouseClick(dialog_->Warning()->CarryOutNowButton(), Qt::LeftButton);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"});
    EXPECT_FALSE(dialog_->IsLoopRunning());
    EXPECT_FALSE(warningShown());
    // 40 s reach beyond the original deadline, 30 s away, and show that carrying the action out
    // early also ended the countdown.
    tick(400);
    EXPECT_EQ(power_.calls.size(), 1u);
}

TEST_F(WarningTest, PostponeCarriesTheActionOutTenMinutesAfterTheClickWithAWarningAgain)
{
    // Clicked at 10:00:30.
    QTest::mouseClick(dialog_->Warning()->PostponeButton(), Qt::LeftButton);
    EXPECT_FALSE(warningShown());
    EXPECT_EQ(dialog_->windowTitle(), "Vesper - 关机 10:10:30");
    // The new deadline is 10:10:30 and its warning is due 30 s earlier, at 10:10:00. From 10:00:30
    // that is 570 s or 5700 ticks, so the last but one must still show nothing.
    tick(5700 - 1);
    EXPECT_FALSE(warningShown());
    tick();
    EXPECT_TRUE(warningShown());
    EXPECT_TRUE(dialog_->Warning()->MomentText().contains("10:10:30"));
    EXPECT_TRUE(power_.calls.empty());
    // The second warning opens 30 s ahead as the first did, which makes 300 ticks up to the
    // action.
    EXPECT_EQ(tickUntilFired(1000), 300);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"});
}

TEST_F(WarningTest, CancelStopsTheLoopAsPauseDoes)
{
    QTest::mouseClick(dialog_->Warning()->CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(warningShown());
    EXPECT_FALSE(dialog_->IsLoopRunning());
    EXPECT_TRUE(start()->isEnabled());
    EXPECT_FALSE(pause()->isEnabled());
    EXPECT_EQ(dialog_->windowTitle(), "Vesper");
    clock_.advanceMs(120000);
    EXPECT_TRUE(power_.calls.empty());
}

TEST_F(FiringTest, TheWarningsLeadComesFromTheSettingsAndIsKeptInRange)
{
    // `stored` is the settings line, `lead` the seconds the window goes by, and `told` whether its
    // notice names the setting.
    struct Case {
        const char* stored;
        int lead;
        bool told;
    };
    // A missing value gives 30 without a word. Values from 0 to 3600 stand as they are; 5000 is
    // cut to 3600, while a negative number or a word falls back to 30, and in these three cases
    // the user is told.
    const Case cases[] = {
        {"", 30, false},
        {"WarnSeconds=0\n", 0, false},
        {"WarnSeconds=3600\n", 3600, false},
        {"WarnSeconds=5000\n", 3600, true},
        {"WarnSeconds=-4\n", 30, true},
        {"WarnSeconds=soon\n", 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        closeWindow();
        countdown("0:45:00", c.stored);
        EXPECT_EQ(dialog_->WarnSeconds(), c.lead);
        EXPECT_EQ(dialog_->NoticeText().contains("WarnSeconds"), c.told) << dialog_->NoticeText().toStdString();
        QTest::mouseClick(start(), Qt::LeftButton);
        // Less time left than the lead: the warning opens with Start.
        EXPECT_EQ(warningShown(), c.lead == 3600);
        QTest::mouseClick(pause(), Qt::LeftButton);
    }
}

TEST_F(FiringTest, TheTrialRowGetsNoWarning)
{
    // With the default lead of 30 s, a 10 s countdown would open its warning at Start. Halfway
    // through, with 5 s left, there is still none for this action.
    countdown("0:00:10", "CurrentAction=5\n");
    QTest::mouseClick(start(), Qt::LeftButton);
    tick(50);
    EXPECT_FALSE(warningShown());
}

TEST_F(FiringTest, AFreshInstallFiresEveryDayInClockMode)
{
    withInstalledActions();
    // Takes the settings file from the source tree instead of writing one, so the test follows the
    // defaults that are shipped. VESPER_SOURCE_DIR has to name that tree, or the copy fails and
    // the test ends here.
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("VESPER_SOURCE_DIR") + "/resources/config.ini",
                            folder_.file("config.ini")));
    open();
    auto* everyDay = dialog_->Page(0)->findChild<QRadioButton*>(QStringLiteral("control1049"));
    ASSERT_NE(everyDay, nullptr);
    EXPECT_TRUE(everyDay->isChecked());
    EXPECT_EQ(dialog_->WarnSeconds(), 30);

    // A weekend day tells a daily rule from one for working days. The clock stands 50 ms before
    // 23:00:00, so the first tick crosses it.
    clock_.set(2025, 12, 20, 22, 59, 59, 950);  // a Saturday
    QTest::mouseClick(start(), Qt::LeftButton);
    tick(3);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"});
}

// The window as the program runs it, not as a test opens it: a warning
// before the action must answer the mouse and the keyboard while the main
// window is up.
TEST_F(FiringTest, TheWarningAnswersTheMouseAndTheKeyboardWhenTheProgramRunsTheWindow)
{
    enum class Answer { CancelClicked, Escape, CloseBox };
    for (const Answer answer : {Answer::CancelClicked, Answer::Escape, Answer::CloseBox}) {
        SCOPED_TRACE(static_cast<int>(answer));
        closeWindow();
        withInstalledActions();
        withSettings("[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=0\nCountdownTimeS=40\n"
                     "WarnSeconds=30\nCurrentAction=0\n");
        CVesperApp app;
        app.Configure(folder_.filePath("vesper"), '/');
        VesperServices services;
        services.power = &power_;
        services.launcher = &launcher_;
        services.urlOpener = &opener_;
        services.sleepMonitor = &sleepMonitor_;

        // Each flag starts with the value that fails the test, so a callback that returns early
        // cannot pass unnoticed.
        bool warned = false, blocked = true, runningAfter = true;
        // Run() holds this thread until the window is done, so the steps are queued beforehand and
        // carried out by its event loop. The captured locals and fakes outlive the callback
        // because Run() returns before they go out of scope.
        QTimer::singleShot(0, [&] {
            CVesperDlg* window = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<CVesperDlg*>(top))
                    window = found;
            if (!window)
                return;
            QTest::mouseClick(window->ControlAs<QPushButton>(IDC_START), Qt::LeftButton);
            // With 40 s to go and a lead of 30 s, the warning is due after 10 s or 100 ticks; the
            // last round goes one past it. The window belongs to the application here, so the
            // clock and OnTimer are driven by hand.
            for (int i = 0; i < 101; ++i) {
                clock_.advanceMs(100);
                window->OnTimer(CVesperDlg::LoopTimerId);
            }
            WarningWindow* warning = window->Warning();
            warned = warning && warning->isVisible();
            if (warned) {
                // Input reaches a window only when no modal one blocks it.
                blocked = QGuiApplication::modalWindow() != nullptr;
                QPushButton* cancel = warning->CancelButton();
                switch (answer) {
                case Answer::CancelClicked:
                    // Through the window system, where a modal window
                    // would swallow the click.
                    QTest::mouseClick(warning->windowHandle(), Qt::LeftButton, {},
                                      cancel->mapTo(warning, cancel->rect().center()));
                    break;
                case Answer::Escape:
                    QTest::keyClick(warning->windowHandle(), Qt::Key_Escape);
                    break;
                case Answer::CloseBox:
                    warning->close();
                    break;
                }
            }
            // Read before the main window closes, so that a stopped loop is the work of the answer
            // and not of the closing.
            runningAfter = window->IsLoopRunning();
            window->close();
        });
        app.Run(CommandLineOptions(), nullptr, &services);
        EXPECT_TRUE(warned);
        EXPECT_FALSE(blocked);
        EXPECT_FALSE(runningAfter);
        EXPECT_TRUE(power_.calls.empty());
    }
}

TEST_F(FiringTest, TheTitleNamesTheDayOfTheNextAllowedMomentOrSaysNothingIsScheduled)
{
    // `rule` picks a tab and fills its section, and `told` says whether Start has to change the
    // notice.
    struct Case {
        const char* rule;
        const char* title;
        bool told;
    };
    // Monday 15 December 2025, 10:00.
    const Case cases[] = {
        {"TABSel=1\n[Weekly]\nW3=1\n", "Vesper - 关机 12月17日 23:00:00", false},
        {"TABSel=1\n[Weekly]\nW1=1\n", "Vesper - 关机 23:00:00", false},
        {"TABSel=1\n[Weekly]\n", "Vesper - 关机 未安排", true},
        {"TABSel=3\n[Yearly]\ndate=12-16-2024\n", "Vesper - 关机 12月16日 23:00:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        closeWindow();
        clockModeAtElevenPm((std::string("WarnSeconds=0\n") + c.rule).c_str());
        const QString before = dialog_->NoticeText();
        QTest::mouseClick(start(), Qt::LeftButton);
        EXPECT_EQ(dialog_->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(dialog_->NoticeText() != before, c.told) << dialog_->NoticeText().toStdString();
        // The loop runs even where nothing is scheduled; the title and the notice tell the user
        // so.
        EXPECT_TRUE(dialog_->IsLoopRunning());
    }
}

TEST_F(FiringTest, TheTitleOfACountdownNamesTheSecondItEndsInAndFollowsTheClock)
{
    // The end falls at 10:45:00.600, and the title drops the fraction instead of rounding up to
    // the next second.
    clock_.set(2025, 12, 15, 10, 0, 0, 600);
    countdown("0:45:00", "WarnSeconds=0\n");
    QTest::mouseClick(start(), Qt::LeftButton);
    EXPECT_EQ(dialog_->windowTitle(), "Vesper - 关机 10:45:00");
    // jumpMs() sets the clock on by an hour without using up the countdown. The time left stays as
    // it was, so the end moves from 10:45:00 to 11:45:00, and the title follows at the next tick.
    clock_.jumpMs(3600000);
    tick();
    EXPECT_EQ(dialog_->windowTitle(), "Vesper - 关机 11:45:00");
}

TEST_F(FiringTest, PauseStopsTheLoopAfterAClockModeActionHasFired)
{
    clockModeAtElevenPm("WarnSeconds=0\nCurrentAction=5\n");
    clock_.set(2025, 12, 15, 22, 59, 59, 950);
    QTest::mouseClick(start(), Qt::LeftButton);
    tick(3);
    // The action has fired, yet clock mode waits for its next moment, so Pause has to stay usable
    // and Start disabled.
    ASSERT_TRUE(dialog_->IsLoopRunning());
    EXPECT_FALSE(start()->isEnabled());
    ASSERT_TRUE(pause()->isEnabled());
    QTest::mouseClick(pause(), Qt::LeftButton);
    EXPECT_FALSE(dialog_->IsLoopRunning());
    EXPECT_EQ(dialog_->windowTitle(), "Vesper");
}

TEST_F(FiringTest, TheTrayTipNamesTheNextMomentWithItsDay)
{
    clockModeAtElevenPm("WarnSeconds=0\nTABSel=1\n[Weekly]\nW3=1\n");
    QTest::mouseClick(start(), Qt::LeftButton);
    // The tip is renewed by the icon's own timer, called by hand here. No tick has moved the
    // clock, so it is exactly 2 days and 13 hours to go: 2880 + 780 = 3660 minutes and 0 seconds.
    dialog_->Icon().OnAnimationTimer();
    // Monday 10:00 to Wednesday 23:00.
    EXPECT_EQ(dialog_->Icon().Tip(), QStringLiteral("Min: %1, Sec: 0\nVesper - 关机 12月17日 23:00:00").arg(2 * 1440 + 13 * 60));

    QTest::mouseClick(pause(), Qt::LeftButton);
    closeWindow();
    clockModeAtElevenPm("WarnSeconds=0\nTABSel=1\n[Weekly]\n");
    QTest::mouseClick(start(), Qt::LeftButton);
    dialog_->Icon().OnAnimationTimer();
    // With no moment to count towards, the line of minutes and seconds is left out.
    EXPECT_EQ(dialog_->Icon().Tip(), QStringLiteral("Vesper - 关机 未安排"));
}

}  // namespace
