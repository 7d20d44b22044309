// Vesper waiting in the background: the armed schedule across the end of a
// session and the next login, what --status reports, the question on
// closing while the timer runs, run at login, and the loop's pace while
// nobody sees the window.
#include "VesperDlgFixture.h"

#include "app/CloseQuestion.h"
#include "app/CommandLineChoices.h"
#include "app/VesperApp.h"
#include "firing/StatusTexts.h"
#include "app/LoopPace.h"
#include "firing/ScheduleArming.h"
#include "app/SessionEnd.h"
#include "timevalue/CivilCalendar.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Clock mode at 23:00 every day; the first action of the list powers off.
// Clock mode at 23:00 by a daily rule; more keys of [Global] may follow.
QByteArray ClockAt(const char* global = "", const char* daily = "EveryDay")
{
    return QByteArray("[Global]\nAutoShutdownTimeH=23\nAutoShutdownTimeM=0\nAutoShutdownTimeS=0\n"
                      "CurrentAction=0\nTABSel=0\n")
        + global + "\n[Daily]\nType=" + daily + "\n";
}
const QByteArray ClockAtElevenPm = ClockAt();

class BackgroundTest : public VesperDlgTest {
protected:
    void TearDown() override { SessionEnd::Reset(); }

    std::string armed() { return setting("Global", ScheduleArming::Key); }

    // Clicks the button of this caption in the question that the next
    // close opens, and records whether there was one.
    void answerCloseQuestion(const QString& caption)
    {
        asked_ = false;
        QTimer::singleShot(0, [this, caption] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked_ = true;
            for (QAbstractButton* button : box->buttons())
                if (button->text() == caption)
                    QTest::mouseClick(button, Qt::LeftButton);
        });
    }

    // The window's close button.
    void closeWindow() { dialog_->close(); }

    bool asked_ = false;
};

TEST_F(BackgroundTest, OnlyStartInClockModeArmsAndEveryStopOfTheUserDisarms)
{
    withInstalledActions();
    withSettings(ClockAtElevenPm);
    open();
    EXPECT_EQ(armed(), "");

    start()->click();
    EXPECT_EQ(armed(), "1");
    pause()->click();
    EXPECT_EQ(armed(), "0");

    // The warning's "取消" is Pause.
    start()->click();
    dialog_->OnPause();
    EXPECT_EQ(armed(), "0");

    // The mode cannot change while the timer runs; a countdown is never
    // armed.
    start()->click();
    control<QCheckBox>(IDC_COUNTDOWN)->click();
    EXPECT_TRUE(dialog_->IsLoopRunning());
    EXPECT_EQ(armed(), "1");
    pause()->click();
    control<QCheckBox>(IDC_COUNTDOWN)->click();
    EXPECT_EQ(armed(), "0");
    start()->click();
    EXPECT_TRUE(dialog_->IsLoopRunning());
    EXPECT_EQ(armed(), "0");
    pause()->click();
    control<QCheckBox>(IDC_COUNTDOWN)->click();

    // Exit from the icon's menu.
    start()->click();
    EXPECT_EQ(armed(), "1");
    dialog_->Icon().OnCommand(NotificationIcon::ExitCommand);
    EXPECT_EQ(armed(), "0");
}

TEST_F(BackgroundTest, TheEndOfTheSessionLeavesTheScheduleArmedAndTheNextLoginArmsItAgain)
{
    withInstalledActions();
    withSettings(ClockAtElevenPm);
    open();
    start()->click();
    ASSERT_EQ(armed(), "1");

    // The session ends: the window is closed without a question.
    SessionEnd::Begin();
    QSignalSpy finished(dialog_.get(), &QDialog::finished);
    answerCloseQuestion(CloseQuestion::Quit);
    closeWindow();
    QTest::qWait(0);
    EXPECT_FALSE(asked_);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(armed(), "1");
    dialog_.reset();
    SessionEnd::Reset();

    // The next morning's login.
    clock_.set(2025, 12, 16, 8, 30, 0);
    CVesperDlg& window = open();
    const QString message = ApplyLogin(window);
    EXPECT_TRUE(window.IsLoopRunning());
    EXPECT_EQ(message, "Vesper 在后台运行：12月16日 23:00:00 关机");
    EXPECT_TRUE(window.Icon().LastMessage().contains(message));
    // Out of the way: hidden in the notification area, or minimised where
    // there is none.
    EXPECT_TRUE(!window.isVisible() || window.isMinimized());

    // It fires at the moment, once.
    clock_.set(2025, 12, 16, 22, 59, 59);
    tick(20);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"});
}

// The session manager's "die" reaches Qt's application object as a Quit
// event; closing the windows for it would ask the user the close question
// and could stop the schedule.
TEST_F(BackgroundTest, TheSessionManagersWordToQuitEndsAtOnceLeavingTheScheduleArmedAndOnRecord)
{
    withInstalledActions();
    withSettings(ClockAtElevenPm);
    open();
    start()->click();
    ASSERT_EQ(armed(), "1");
    int ended = 0;
    SessionEnd::Watch(dialog_.get(), [&ended] { ++ended; });

    answerCloseQuestion(CloseQuestion::Quit);
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    QTest::qWait(0);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(SessionEnd::IsEnding());
    EXPECT_FALSE(asked_);
    EXPECT_TRUE(dialog_->IsLoopRunning());
    EXPECT_EQ(armed(), "1");
}

// Qt ends the process with exit() when the X server goes away, and libICE
// does when the session manager does: only an exit handler is left to
// record the end. A run that ended the ordinary way records nothing.
TEST(SessionEndAtExit, AnExitInTheMiddleOfTheRunRecordsTheEndAndAnOrdinaryEndDoesNot)
{
    // The default style forks without running the program again, so the
    // child writes where this test looks.
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    const std::string marker = folder.filePath("ended");
    const auto record = [marker] {
        if (std::FILE* file = std::fopen(marker.c_str(), "w"))
            std::fclose(file);
    };
    EXPECT_EXIT(
        {
            SessionEnd::WatchExit(record);
            std::exit(1);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(marker)));
    QFile::remove(QString::fromStdString(marker));

    EXPECT_EXIT(
        {
            SessionEnd::WatchExit(record);
            SessionEnd::EndOfRun();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(marker)));
}

TEST_F(BackgroundTest, ALoginArmsNeitherACountdownNorAStoppedScheduleNorAMomentThatPassedWhileOff)
{
    withInstalledActions();
    struct Case {
        const char* what;
        QByteArray settings;
        bool running;
    };
    const Case cases[] = {
        {"never armed", ClockAtElevenPm, false},
        {"stopped", ClockAt("Armed=0"), false},
        {"countdown", "[Global]\nisCountdown=1\nCountdownTimeM=1\nArmed=1\nCurrentAction=0\n", false},
        {"armed", ClockAt("Armed=1"), true},
    };
    for (const Case& c : cases) {
        withSettings(c.settings);
        CVesperDlg& window = open();
        ApplyLogin(window);
        EXPECT_EQ(window.IsLoopRunning(), c.running) << c.what;
        dialog_.reset();
    }

    // Logged in at 23:30: today's 23:00 passed while the computer was off.
    // Nothing happens now; the next firing is tomorrow's, and the user is
    // told what was missed.
    withSettings(ClockAt("Armed=1\nSessionEndedAt=2025-12-15 22:10:00"));
    clock_.set(2025, 12, 15, 23, 30, 0);
    CVesperDlg& window = open();
    const QString message = ApplyLogin(window);
    EXPECT_TRUE(message.startsWith("Vesper 在后台运行：12月16日 23:00:00 关机\n")) << message.toStdString();
    EXPECT_TRUE(message.contains("2025-12-15 23:00:00")) << message.toStdString();
    tick(50);
    EXPECT_TRUE(power_.calls.empty());
    dialog_.reset();

    // Vesper's own power-off at 23:00 ended the session just after: that
    // moment was not missed.
    withSettings(ClockAt("Armed=1\nSessionEndedAt=2025-12-15 23:00:01"));
    EXPECT_EQ(ApplyLogin(open()), "Vesper 在后台运行：12月16日 23:00:00 关机");
}

TEST_F(BackgroundTest, WhatWasMissedWhileOffIsTheLatestScheduledMomentSinceTheSessionEnded)
{
    const auto at = [](int day, int hour, int minute) {
        platform::SystemTime t;
        t.wYear = 2025;
        t.wMonth = 12;
        t.wDay = static_cast<std::uint16_t>(day);
        t.wHour = static_cast<std::uint16_t>(hour);
        t.wMinute = static_cast<std::uint16_t>(minute);
        return t;
    };
    const auto weekdaysOnly = [](const platform::SystemTime& t) {
        const int weekday = static_cast<int>(civil::weekdayFromDays(civil::daysFromCivil(t.wYear, t.wMonth, t.wDay)));
        return weekday != 0 && weekday != 6;
    };
    struct Case {
        const char* what;
        platform::SystemTime ended, now;
        int missedDay;  // 0: nothing missed
    };
    // December 2025: the 15th is a Monday, the 20th and 21st a weekend.
    const Case cases[] = {
        {"off over the moment", at(15, 22, 0), at(16, 8, 0), 15},
        {"ended after the moment", at(15, 23, 5), at(16, 8, 0), 0},
        {"back before the moment", at(16, 9, 0), at(16, 22, 0), 0},
        {"off for days: the latest", at(15, 22, 0), at(18, 8, 0), 17},
        {"only weekend moments in between", at(19, 23, 30), at(22, 8, 0), 0},
        {"a weekend and Monday", at(19, 23, 30), at(22, 23, 30), 22},
        {"the very second counts", at(15, 22, 0), at(15, 23, 0), 15},
    };
    for (const Case& c : cases) {
        const std::optional<platform::SystemTime> missed =
            ScheduleArming::MissedSince(c.ended, c.now, 23, 0, 0, weekdaysOnly);
        ASSERT_EQ(missed.has_value(), c.missedDay != 0) << c.what;
        if (missed) {
            EXPECT_EQ(missed->wDay, c.missedDay) << c.what;
            EXPECT_EQ(missed->wHour, 23) << c.what;
        }
    }

    // Kept in config.ini only while armed, and read back to the second.
    CIni settings;
    testing_support::TempFolder folder;
    settings.SetPath(folder.filePath("config.ini"));
    ScheduleArming::SessionEnded(settings, at(15, 22, 10));
    EXPECT_FALSE(ScheduleArming::EndedAt(settings));
    ScheduleArming::Started(settings, false);
    ScheduleArming::SessionEnded(settings, at(15, 22, 10));
    ASSERT_TRUE(ScheduleArming::EndedAt(settings));
    EXPECT_EQ(ScheduleArming::EndedAt(settings)->wDay, 15);
    EXPECT_EQ(ScheduleArming::EndedAt(settings)->wMinute, 10);
}

TEST_F(BackgroundTest, StatusSaysWhatRunsAndWhen)
{
    platform::SystemTime moment;
    moment.wYear = 2026;
    moment.wMonth = 12;
    moment.wDay = 16;
    moment.wHour = 23;
    const std::tuple<bool, bool, const platform::SystemTime*, const char*> cases[] = {
        {false, false, nullptr, "已停止 / stopped: 关机"},
        {true, false, &moment, "时钟模式 / clock: 关机 2026-12-16 23:00:00"},
        {true, true, &moment, "倒计时 / countdown: 关机 2026-12-16 23:00:00"},
        {true, false, nullptr, "时钟模式 / clock: 关机, 按计划没有要执行的日子 / no coming day is scheduled"},
    };
    for (const auto& [running, countdown, next, line] : cases) {
        TimerStatus status;
        status.state = running ? TimerStatus::State::Running : TimerStatus::State::Stopped;
        status.kind = countdown ? TimerChoices::Kind::Countdown : TimerChoices::Kind::Clock;
        status.action = QStringLiteral("关机");
        status.scheduled = next != nullptr;
        if (next)
            status.moment = *next;
        EXPECT_EQ(StatusLineOf(status), QString::fromUtf8(line));
    }

    // Through the running window, as a later start asks it.
    withInstalledActions();
    withSettings(ClockAt("", "No67"));
    clock_.set(2025, 12, 19, 23, 30, 0);  // a Friday, after the moment
    open();
    const auto status = [this] {
        return CommandLineChoices::HandleRequest(dialog_->Core(), {"--status"}, {});
    };
    EXPECT_EQ(status().output, "已停止 / stopped: 关机\n");
    start()->click();
    // The weekend is skipped: Monday's 23:00.
    EXPECT_EQ(status().output, "时钟模式 / clock: 关机 2025-12-22 23:00:00\n");
    EXPECT_EQ(status().status, ExitOk);
    // A login handed over to a running Vesper changes nothing.
    const std::string before = app_.Settings.ReadText("Global", "Armed");
    EXPECT_EQ(CommandLineChoices::HandleRequest(dialog_->Core(), {"--login"}, {}).status, ExitOk);
    EXPECT_TRUE(dialog_->IsLoopRunning());
    EXPECT_EQ(app_.Settings.ReadText("Global", "Armed"), before);
}

TEST_F(BackgroundTest, ATimerStoppedWhileTheCloseQuestionIsOpenLeavesNothingToKeepRunning)
{
    withInstalledActions();
    withSettings(ClockAtElevenPm);
    open();
    QSignalSpy finished(dialog_.get(), &QDialog::finished);
    start()->click();

    // --stop arrives from a terminal while the question waits; the answer
    // "keep running" then has nothing to keep, and the window closes as it
    // would have without a timer.
    QTimer::singleShot(0, [this] {
        dialog_->Timer().Stop();
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked_ = true;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == CloseQuestion::KeepRunningInTray || button->text() == CloseQuestion::KeepRunningMinimised)
                QTest::mouseClick(button, Qt::LeftButton);
    });
    closeWindow();
    QTest::qWait(0);
    EXPECT_TRUE(asked_);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(dialog_->IsLoopRunning());
}

TEST_F(BackgroundTest, ClosingWhileTheTimerRunsAsksFirst)
{
    withInstalledActions();
    withSettings(ClockAtElevenPm);
    open();
    QSignalSpy finished(dialog_.get(), &QDialog::finished);

    // Stopped: closing simply closes.
    answerCloseQuestion(CloseQuestion::Stay);
    closeWindow();
    QTest::qWait(0);
    EXPECT_FALSE(asked_);
    EXPECT_EQ(finished.count(), 1);

    dialog_->show();
    start()->click();
    answerCloseQuestion(CloseQuestion::Stay);
    closeWindow();
    EXPECT_TRUE(asked_);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_TRUE(dialog_->IsLoopRunning());

    // Kept running out of sight: the loop goes on, armed as before.
    answerCloseQuestion(dialog_->Icon().IsShownOnDesktop() || QSystemTrayIcon::isSystemTrayAvailable()
                            ? CloseQuestion::KeepRunningInTray
                            : CloseQuestion::KeepRunningMinimised);
    closeWindow();
    QTest::qWait(0);
    EXPECT_TRUE(asked_);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(dialog_->IsLoopRunning());
    EXPECT_TRUE(!dialog_->isVisible() || dialog_->isMinimized());
    EXPECT_EQ(armed(), "1");

    dialog_->showNormal();
    answerCloseQuestion(CloseQuestion::Quit);
    closeWindow();
    QTest::qWait(0);
    EXPECT_TRUE(asked_);
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(armed(), "0");
}

TEST_F(BackgroundTest, RunAtLoginShowsTheDesktopsEntryInTheWindowAndInTheMenu)
{
    withInstalledActions();
    autostart_.enabled = true;
    open();
    auto* box = control<QCheckBox>(IDC_RUN_AT_LOGIN);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "登录时启动(&L)");
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isChecked());

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(autostart_.enabled);
    EXPECT_FALSE(box->isChecked());

    // Switched on in the desktop's settings: seen when the window comes
    // back to the front, and when the menu opens.
    autostart_.enabled = true;
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(dialog_.get(), &activate);
    EXPECT_TRUE(box->isChecked());
    QAction* item = dialog_->Icon().RunAtLoginItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "登录时启动");
    autostart_.enabled = false;
    emit dialog_->Icon().PopupMenu()->aboutToShow();
    EXPECT_FALSE(item->isChecked());

    item->trigger();
    EXPECT_TRUE(autostart_.enabled);
    EXPECT_TRUE(box->isChecked());

    // A failure is told and the box shows what is really there.
    autostart_.failWith = "cannot write";
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(autostart_.enabled);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(dialog_->NoticeText().contains("cannot write")) << dialog_->NoticeText().toStdString();
}

TEST_F(BackgroundTest, TheRunAtLoginBoxTakesTheRoomNextToTheButtonsAndCoversNothing)
{
    withInstalledActions();
    open();
    const QRect box = control<QCheckBox>(IDC_RUN_AT_LOGIN)->geometry();
    EXPECT_TRUE(dialog_->rect().contains(box));
    for (const auto& [id, widget] : std::map<int, QWidget*>{{IDC_START, start()}, {IDC_PAUSE, pause()},
                                                           {IDC_PROMOTION, control<QWidget>(IDC_PROMOTION)},
                                                           {IDC_ACTIONS, actions()},
                                                           {IDC_FORCE_CLOSE, control<QWidget>(IDC_FORCE_CLOSE)}})
        EXPECT_FALSE(widget->geometry().intersects(box)) << id;
    // Its caption fits.
    EXPECT_GE(box.width(), control<QCheckBox>(IDC_RUN_AT_LOGIN)->sizeHint().width());
}

TEST_F(BackgroundTest, OutOfSightTheLoopSleepsUntilItHasSomethingToDo)
{
    const std::tuple<bool, std::optional<std::int64_t>, int> intervals[] = {
        {true, std::int64_t{3600000}, TimerModel::LoopIntervalMs},
        {true, std::int64_t{5}, TimerModel::LoopIntervalMs},
        {false, std::nullopt, 1000},
        {false, std::int64_t{3600000}, 1000},
        {false, std::int64_t{437}, 437},
        {false, std::int64_t{0}, 1},
        {false, std::int64_t{-20}, 1},
    };
    for (const auto& [shown, next, interval] : intervals)
        EXPECT_EQ(LoopPace::IntervalMs(shown, next), interval) << shown << " " << next.value_or(-1);

    // The window's own answer: the warning (30 s ahead) comes first, then
    // the action.
    withInstalledActions();
    withSettings(ClockAtElevenPm);
    clock_.set(2025, 12, 15, 22, 59, 0);
    open();
    EXPECT_EQ(dialog_->Timer().MsUntilNextEvent(), std::nullopt);
    start()->click();
    EXPECT_EQ(dialog_->Timer().MsUntilNextEvent(), 30000);
    clock_.set(2025, 12, 15, 22, 59, 45);
    EXPECT_EQ(dialog_->Timer().MsUntilNextEvent(), 15000);

    // Hidden: nothing is repainted, the animation slows down, and the timer
    // is set for the moment, not for every tenth.
    dialog_->QWidget::setVisible(false);
    QTest::qWait(0);
    EXPECT_FALSE(display()->updatesEnabled());
    EXPECT_EQ(dialog_->Icon().AnimationPeriod(), LoopPace::HiddenAnimationMs);
    dialog_->show();
    QTest::qWait(0);
    EXPECT_TRUE(display()->updatesEnabled());
    EXPECT_EQ(dialog_->Icon().AnimationPeriod(), LoopPace::ShownAnimationMs);
}

}  // namespace
