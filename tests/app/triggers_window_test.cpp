// The main window waiting for a program's end or for a time without input
// instead of the clock: arming, refusing, firing, the warning and what the
// window says is awaited.
#include "VesperDlgFixture.h"
#include "app/CommandLineChoices.h"
#include "firing/ScheduleArming.h"
#include "app/WarningWindow.h"
#include "firing/TriggerTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The tests press the window's own controls, while the fixture's fakes play the system: processes_
// and idle_ report events when told to, and power_ records what was carried out. A typical test
// stores settings, presses Start, reports an event and then looks at power_.calls.
class TriggerWindowTest : public VesperDlgTest {
protected:
    // The settings are written before open() because the window takes its stored choices when it
    // opens. The text in globals joins the [Global] section, so it must hold whole lines ending in
    // a newline.
    void openWith(const QByteArray& globals)
    {
        withInstalledActions();
        withSettings("[Global]\nCurrentAction=0\n" + globals);
        open();
    }

    // The control is looked up at each call, so a test can destroy dialog_ and open another window
    // without holding a pointer into the old one.
    QComboBox* kind() { return control<QComboBox>(IDC_TRIGGER_KIND); }
    QLineEdit* program() { return control<QLineEdit>(IDC_TRIGGER_PROGRAM); }
    QSpinBox* minutes() { return control<QSpinBox>(IDC_TRIGGER_MINUTES); }
    QSpinBox* threshold() { return control<QSpinBox>(IDC_TRIGGER_THRESHOLD); }

    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the signal is
    // sent by hand. The enumerator's number serves as the row, so the enum and the list must keep
    // the same order.
    void choose(TimerChoices::Trigger chosen)
    {
        const int index = static_cast<int>(chosen);
        kind()->setCurrentIndex(index);
        emit kind()->activated(index);
    }

    // The first operand keeps a null Warning() from being used; no warning and a hidden one both
    // count as not shown.
    bool warningShown() { return dialog_->Warning() && dialog_->Warning()->isVisible(); }

    // Seconds pass with the window's loop ticking, as its timer would.
    void seconds(int count) { tick(count * 10); }
};

TEST_F(TriggerWindowTest, EveryChoiceIsStoredAtOnceAndReadBack)
{
    openWith("");
    EXPECT_EQ(kind()->currentIndex(), 0) << "the time decides until something else is chosen";
    EXPECT_FALSE(program()->isEnabled());
    EXPECT_FALSE(minutes()->isVisible());

    choose(TimerChoices::Trigger::AfterExit);
    EXPECT_EQ(setting("Global", "Trigger"), "AfterExit");
    ASSERT_TRUE(program()->isEnabled());
    program()->setFocus();
    QTest::keyClicks(program(), "firefox");
    EXPECT_EQ(setting("Global", "AfterExitTarget"), "firefox");

    choose(TimerChoices::Trigger::AfterIdle);
    EXPECT_EQ(setting("Global", "Trigger"), "AfterIdle");
    ASSERT_TRUE(minutes()->isVisible());
    EXPECT_EQ(minutes()->value(), TimerChoices::DefaultIdleMinutes);
    minutes()->setValue(45);
    EXPECT_EQ(setting("Global", "AfterIdleMinutes"), "45");

    // The second window starts from what was stored. The program's name comes back although idle
    // time is the chosen trigger, so a kind's value outlives the choice of another kind.
    dialog_.reset();
    open();
    EXPECT_EQ(kind()->currentIndex(), static_cast<int>(TimerChoices::Trigger::AfterIdle));
    EXPECT_EQ(minutes()->value(), 45);
    EXPECT_EQ(program()->text(), "firefox");
    EXPECT_TRUE(dialog_->NoticeText().isEmpty()) << dialog_->NoticeText().toStdString();

    choose(TimerChoices::Trigger::Time);
    // The clock reads back as an empty Trigger, which fits the start of this test, where settings
    // without the key opened at row 0.
    EXPECT_EQ(setting("Global", "Trigger"), "");
}

// Each quiet-time trigger's row: its own minutes, and the rate or share
// with its unit where it has one, each stored under its own key.
TEST_F(TriggerWindowTest, TheQuietTriggersRowsShowAndStoreTheirValuesWithUnits)
{
    openWith("");
    // The clock, a program's end, idle time and the four quiet kinds below make seven rows, 0 to
    // 6.
    EXPECT_EQ(kind()->count(), 7);
    EXPECT_EQ(kind()->itemText(6), "软件更新结束后");
    EXPECT_FALSE(threshold()->isVisible());
    // A null thresholdKey marks a row without a rate or share: the field must then be hidden, and
    // the checks on its unit and value are skipped.
    struct Case {
        TimerChoices::Trigger trigger;
        const char* key;
        const char* minutesKey;
        const char* thresholdKey;  // none for playback and the updates
        const char* suffix;
        int value;
    };
    const Case cases[] = {
        {TimerChoices::Trigger::AfterNetworkIdle, "AfterNetworkIdle", "NetworkIdleMinutes", "NetworkIdleKBps", " KB/s", 50},
        {TimerChoices::Trigger::AfterCpuIdle, "AfterCpuIdle", "CpuIdleMinutes", "CpuIdlePercent", "%", 15},
        {TimerChoices::Trigger::AfterPlayback, "AfterPlayback", "PlaybackIdleMinutes", nullptr, "", 0},
        {TimerChoices::Trigger::AfterUpdates, "AfterUpdates", "UpdatesIdleMinutes", nullptr, "", 0},
    };
    for (const Case& c : cases) {
        choose(c.trigger);
        EXPECT_EQ(setting("Global", "Trigger"), c.key);
        ASSERT_TRUE(minutes()->isVisible()) << c.key;
        EXPECT_FALSE(program()->isVisible()) << c.key;
        // From the second round on, this same field still held 7 from the kind before, so the
        // default shows that it was reloaded for the new kind.
        EXPECT_EQ(minutes()->value(), TimerChoices::DefaultQuietMinutes) << c.key;
        minutes()->setValue(7);
        EXPECT_EQ(setting("Global", c.minutesKey), "7") << c.key;
        EXPECT_EQ(threshold()->isVisible(), c.thresholdKey != nullptr) << c.key;
        if (c.thresholdKey) {
            EXPECT_EQ(threshold()->suffix(), QString::fromUtf8(c.suffix));
            // The unit is for display: 50 shown with KB/s is stored as plain 50.
            threshold()->setValue(c.value);
            EXPECT_EQ(setting("Global", c.thresholdKey), std::to_string(c.value)) << c.key;
        }
    }
    EXPECT_EQ(setting("Global", "AfterIdleMinutes"), "") << "each kind keeps its own minutes";

    choose(TimerChoices::Trigger::AfterCpuIdle);
    EXPECT_EQ(minutes()->value(), 7);
    // The network's 50 and the CPU's 15 went in through one field, so 15 coming back shows that
    // the value is read from the chosen kind's own key.
    EXPECT_EQ(threshold()->value(), 15);
    QTest::mouseClick(start(), Qt::LeftButton);
    ASSERT_TRUE(dialog_->IsLoopRunning()) << dialog_->NoticeText().toStdString();
    EXPECT_FALSE(threshold()->isEnabled()) << "locked while it runs";
    EXPECT_TRUE(dialog_->windowTitle().contains(QStringLiteral("CPU 占用不超过单核的 15% 持续 7 分钟后")))
        << dialog_->windowTitle().toStdString();
}

// An unknown trigger name falls back to the clock and 99999 minutes to the default. The notice
// quotes both pairs as stored, so the user can find them in the file.
TEST_F(TriggerWindowTest, DamagedValuesAreToldAndGiveWayToDefaults)
{
    openWith("Trigger=Soon\nAfterIdleMinutes=99999\n");
    EXPECT_EQ(kind()->currentIndex(), 0);
    EXPECT_EQ(minutes()->value(), TimerChoices::DefaultIdleMinutes);
    const QString notice = dialog_->NoticeText();
    EXPECT_TRUE(notice.contains("Trigger=Soon")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("AfterIdleMinutes=99999")) << notice.toStdString();
    EXPECT_EQ(setting("Global", "Trigger"), "Soon") << "the file is not changed behind the user's back";
}

// Two processes share the name, so a target given by name is met when the last of them ends.
// WarnSeconds=0 leaves the warning out.
TEST_F(TriggerWindowTest, AProgramsEndCarriesTheActionOutAndTheTitleSaysWhatIsAwaited)
{
    processes_.start(4242, "firefox");
    processes_.start(4243, "firefox");
    openWith("Trigger=AfterExit\nAfterExitTarget=firefox\nWarnSeconds=0\nArmed=1\n");
    QTest::mouseClick(start(), Qt::LeftButton);
    ASSERT_TRUE(dialog_->IsLoopRunning()) << dialog_->NoticeText().toStdString();
    // This shows that the window uses the shared title text; the literal in the next check fixes
    // the wording, which a comparison with the same function could not do.
    EXPECT_EQ(dialog_->windowTitle(), AwaitingTitle(actions()->currentText(), QStringLiteral("（firefox 结束后）")));
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Vesper - 关机（firefox 结束后）"));
    EXPECT_TRUE(CommandLineChoices::StatusLine(dialog_->Core()).contains(QStringLiteral("（firefox 结束后）")));
    EXPECT_EQ(dialog_->Timer().MsUntilNextEvent(), 1000) << "nothing is known yet: a look a second at most";
    // Armed=1 stood in the settings before Start, so the stored mark must not count once a trigger
    // has been started.
    EXPECT_FALSE(ScheduleArming::IsArmed(app_.Settings)) << "a trigger is never armed again at login";
    EXPECT_FALSE(start()->isEnabled());

    seconds(60);
    processes_.end(4242);
    EXPECT_TRUE(power_.calls.empty()) << "another firefox still runs";
    processes_.end(4243);
    // No tick lies between the last end and this check: the report of the end carries the action
    // out itself, without the window's timer.
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"});
    EXPECT_FALSE(dialog_->IsLoopRunning());
    EXPECT_TRUE(start()->isEnabled());
    EXPECT_FALSE(pause()->isEnabled());
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Vesper"));
}

// A target made of digits is taken as a process id, yet the texts show the name found for it: 77
// appears as render.
TEST_F(TriggerWindowTest, TheWarningOpensWhenTheProgramEndsAndTheActionFollowsItsSeconds)
{
    processes_.start(77, "render");
    openWith("Trigger=AfterExit\nAfterExitTarget=77\nWarnSeconds=10\n");
    QTest::mouseClick(start(), Qt::LeftButton);
    ASSERT_TRUE(dialog_->IsLoopRunning());
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Vesper - 关机（render 结束后）"));
    EXPECT_FALSE(warningShown());

    processes_.end(77);
    ASSERT_TRUE(warningShown());
    // What happened, in the past, and what comes.
    EXPECT_EQ(dialog_->Warning()->MomentText(), QStringLiteral("render 已退出，10 秒后关机。"));
    EXPECT_TRUE(dialog_->Icon().LastMessage().endsWith(QStringLiteral("render 已退出，10 秒后关机。")))
        << dialog_->Icon().LastMessage().toStdString();
    seconds(1);
    EXPECT_EQ(dialog_->Warning()->MomentText(), QStringLiteral("render 已退出，9 秒后关机。"));
    seconds(8);
    // 1 + 8 = 9 of the ten seconds have passed, so one is left and nothing may have fired yet.
    EXPECT_TRUE(power_.calls.empty());
    EXPECT_TRUE(dialog_->Warning()->CountText().contains("1")) << dialog_->Warning()->CountText().toStdString();
    seconds(1);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"});
    EXPECT_FALSE(warningShown());
}

// Three waits in one window, one for each button. Each wait gets a new process id, because the
// process before it has already ended.
TEST_F(TriggerWindowTest, TheWarningsButtonsCarryOutStopOrPutOff)
{
    processes_.start(77, "render");
    openWith("Trigger=AfterExit\nAfterExitTarget=77\nWarnSeconds=30\n");

    // "取消" stops the wait as Pause does.
    QTest::mouseClick(start(), Qt::LeftButton);
    processes_.end(77);
    ASSERT_TRUE(warningShown());
    QTest::mouseClick(dialog_->Warning()->CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog_->IsLoopRunning());
    EXPECT_TRUE(start()->isEnabled());
    // This is twice the 30 seconds of warning, so a count still running behind the closed warning
    // would show up as a power-off.
    seconds(60);
    EXPECT_TRUE(power_.calls.empty());

    // "立即执行" does it now.
    processes_.start(78, "render");
    dialog_->Choices().SetProgram("78");
    QTest::mouseClick(start(), Qt::LeftButton);
    processes_.end(78);
    ASSERT_TRUE(warningShown());
    QTest::mouseClick(dialog_->Warning()->CarryOutNowButton(), Qt::LeftButton);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"});
    EXPECT_FALSE(dialog_->IsLoopRunning());

    // "推迟 10 分钟": the program is gone for good, so ten minutes from now
    // count down in the display.
    power_.calls.clear();
    // The record was emptied just before, since the power-off of the second wait would fail the
    // check for no calls further down.
    processes_.start(79, "render");
    dialog_->Choices().SetProgram("79");
    QTest::mouseClick(start(), Qt::LeftButton);
    processes_.end(79);
    ASSERT_TRUE(warningShown());
    QTest::mouseClick(dialog_->Warning()->PostponeButton(), Qt::LeftButton);
    EXPECT_FALSE(warningShown());
    EXPECT_TRUE(dialog_->IsLoopRunning());
    EXPECT_TRUE(dialog_->Timer().Status().postponed);
    EXPECT_TRUE(display()->isVisible());
    // 9 * 60 + 31 = 571 of the 600 seconds leaves 29, which lies within the 30 of WarnSeconds, so
    // the warning is open again. The 30 seconds after that reach 601, just past the end.
    seconds(9 * 60 + 31);
    EXPECT_TRUE(power_.calls.empty());
    EXPECT_TRUE(warningShown()) << "the countdown warns as every countdown does";
    seconds(30);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"});
}

// The expected reasons come from the shared text functions, so the test checks which reason is
// given and stays valid when its wording changes.
TEST_F(TriggerWindowTest, WhatCannotBeAwaitedIsRefusedWithItsReasonAndNothingArms)
{
    processes_.start(500, "sshd", /*otherUser=*/true);
    struct Case {
        const char* settings;
        // True where the program is at fault, so that each refusal has a single cause.
        bool idleAnswers;
        QString reason;
    };
    const Case cases[] = {
        {"Trigger=AfterExit\nAfterExitTarget=31337\n", true,
         WatchRefusalText(platform::WatchRefusal::NoSuchProcess, 31337)},
        {"Trigger=AfterExit\nAfterExitTarget=500\n", true, WatchRefusalText(platform::WatchRefusal::OtherUser, 500)},
        {"Trigger=AfterExit\nAfterExitTarget=blender\n", true, NoProgramNamedText("blender")},
        {"Trigger=AfterExit\n", true, NoProgramChosenText()},
        {"Trigger=AfterIdle\nAfterIdleMinutes=5\n", false, NoIdleSourceText()},
    };
    withInstalledActions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        idle_.answers = c.idleAnswers;
        withSettings(QByteArray("[Global]\nCurrentAction=0\n") + c.settings);
        open();
        QTest::mouseClick(start(), Qt::LeftButton);
        EXPECT_FALSE(dialog_->IsLoopRunning());
        EXPECT_TRUE(start()->isEnabled());
        EXPECT_FALSE(pause()->isEnabled());
        EXPECT_TRUE(dialog_->NoticeText().contains(c.reason)) << dialog_->NoticeText().toStdString();
        // A refused start must leave no watch behind, because a later report from it could still
        // carry the action out.
        EXPECT_EQ(processes_.watchingAny(), 0u);
        EXPECT_FALSE(idle_.watching());
        EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Vesper"));
        tick(10);
        EXPECT_TRUE(power_.calls.empty());
        // The window goes before the next case stores its settings, so a notice left from this
        // case cannot satisfy the next one.
        dialog_.reset();
    }
}

// Start is not pressed: the choice alone brings the reason, and without a running wait nothing is
// watching.
TEST_F(TriggerWindowTest, ChoosingNoInputWhereNoSourceAnswersSaysSoAtOnce)
{
    idle_.answers = false;
    openWith("");
    choose(TimerChoices::Trigger::AfterIdle);
    EXPECT_TRUE(dialog_->NoticeText().contains(NoIdleSourceText())) << dialog_->NoticeText().toStdString();
    EXPECT_FALSE(idle_.watching());
}

// Reaching for the warning's buttons is input: the action is put off, but
// the warning stays so the click lands on it; left alone it goes.
TEST_F(TriggerWindowTest, InputPutsTheActionOffAndTheWarningStaysForTheClick)
{
    openWith("Trigger=AfterIdle\nAfterIdleMinutes=1\nWarnSeconds=10\n");
    QTest::mouseClick(start(), Qt::LeftButton);
    ASSERT_TRUE(dialog_->IsLoopRunning()) << dialog_->NoticeText().toStdString();
    ASSERT_TRUE(idle_.watching());
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Vesper - 关机（无操作 1 分钟后）"));

    // 50 s without input: the warning opens 10 s before the limit.
    seconds(50);
    // The limit of 60,000 ms less 10,000 ms of warning gives the 50,000 ms that the fake source
    // reports here.
    idle_.idle(50000);
    ASSERT_TRUE(warningShown());
    EXPECT_EQ(dialog_->Warning()->MomentText(), QStringLiteral("键盘和鼠标已很久没有操作，10 秒后关机。"));
    seconds(5);
    // Input comes with five of the ten seconds left, so without a restart the action would fire
    // during the waits that follow.
    idle_.input();
    seconds(1);
    ASSERT_TRUE(warningShown()) << "the pointer on its way to the buttons must find them";
    EXPECT_EQ(dialog_->Warning()->CountText(), QStringLiteral("有操作，已推迟"));
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Vesper - 关机（无操作 1 分钟后）")) << "it waits again";
    // AnswerMs is in milliseconds and seconds() takes whole seconds. The one second ticked above
    // makes up for what the integer division may drop.
    seconds(IdleTrigger::AnswerMs / 1000);
    EXPECT_FALSE(warningShown()) << "left alone, it goes";
    seconds(20);
    EXPECT_TRUE(power_.calls.empty()) << "the input started the minute again";

    // A new report of 50 idle seconds opens a fresh warning with its full ten seconds: nine pass
    // quietly and the tenth fires.
    idle_.idle(50000);
    ASSERT_TRUE(warningShown());
    seconds(9);
    EXPECT_TRUE(power_.calls.empty());
    seconds(1);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"});
    EXPECT_FALSE(dialog_->IsLoopRunning());
    EXPECT_FALSE(idle_.watching());
}

// The input has put the action off, but the warning is still open for a click. Cancel must then
// end the whole wait and not merely close the warning over a wait that goes on.
TEST_F(TriggerWindowTest, CancelClickedAfterInputStopsTheTimer)
{
    openWith("Trigger=AfterIdle\nAfterIdleMinutes=1\nWarnSeconds=10\n");
    QTest::mouseClick(start(), Qt::LeftButton);
    seconds(50);
    idle_.idle(50000);
    ASSERT_TRUE(warningShown());
    idle_.input();
    seconds(2);
    ASSERT_TRUE(warningShown());
    QTest::mouseClick(dialog_->Warning()->CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog_->IsLoopRunning());
    EXPECT_FALSE(warningShown());
    // Two minutes are twice the idle limit, enough for a wait that had survived the click to show
    // itself.
    seconds(120);
    EXPECT_TRUE(power_.calls.empty());
}

// The watches are counted in the fake processes, so a wait that ends in the window but keeps its
// watch is caught.
TEST_F(TriggerWindowTest, PauseAndAnotherChoiceStopTheWait)
{
    processes_.start(4242, "firefox");
    openWith("Trigger=AfterExit\nAfterExitTarget=4242\nWarnSeconds=0\n");
    QTest::mouseClick(start(), Qt::LeftButton);
    ASSERT_EQ(processes_.watching(4242), 1u);
    QTest::mouseClick(pause(), Qt::LeftButton);
    EXPECT_EQ(processes_.watchingAny(), 0u);
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Vesper"));

    // While it waits, nothing that defines the wait can be changed: the
    // row is greyed until Pause.
    QTest::mouseClick(start(), Qt::LeftButton);
    ASSERT_TRUE(dialog_->IsLoopRunning());
    EXPECT_FALSE(kind()->isEnabled());
    EXPECT_FALSE(program()->isEnabled());
    EXPECT_FALSE(control<QCheckBox>(IDC_COUNTDOWN)->isEnabled());
    EXPECT_FALSE(actions()->isEnabled());
    QTest::mouseClick(pause(), Qt::LeftButton);
    EXPECT_TRUE(kind()->isEnabled());
    choose(TimerChoices::Trigger::AfterIdle);
    EXPECT_FALSE(dialog_->IsLoopRunning());
    EXPECT_EQ(processes_.watchingAny(), 0u);
    // The process ends when nothing waits for it any more, and its end must have no effect.
    processes_.end(4242);
    EXPECT_TRUE(power_.calls.empty());
}

// The requests act on the core of the open window, so their effects are checked in its loop and in
// the stored settings.
TEST_F(TriggerWindowTest, TheCommandLineChoosesATriggerAndSaysWhyOneCannotStart)
{
    processes_.start(4242, "firefox");
    openWith("");
    const auto request = [this](const QStringList& arguments) {
        return CommandLineChoices::HandleRequest(dialog_->Core(), arguments, {});
    };
    const auto answer = request({"--after-exit", "4242", "--action", "poweroff", "--start"});
    ASSERT_EQ(answer.status, ExitOk) << answer.error.toStdString();
    EXPECT_EQ(setting("Global", "Trigger"), "AfterExit");
    EXPECT_EQ(setting("Global", "AfterExitTarget"), "4242");
    EXPECT_TRUE(dialog_->IsLoopRunning());
    EXPECT_EQ(request({"--status"}).output.trimmed(), QStringLiteral("等待 / waiting: 关机（firefox 结束后）"));

    // Refused whole: the trigger armed before still waits, stored as it was.
    const auto gone = request({"--after-exit", "31337", "--start"});
    // No process 31337 runs. The refusal must come without touching the running wait, so 4242
    // stays both awaited and stored.
    EXPECT_EQ(gone.status, ExitFailed);
    EXPECT_TRUE(gone.error.contains("31337")) << gone.error.toStdString();
    EXPECT_TRUE(dialog_->IsLoopRunning());
    EXPECT_EQ(setting("Global", "AfterExitTarget"), "4242");
    EXPECT_EQ(request({"--status"}).output.trimmed(), QStringLiteral("等待 / waiting: 关机（firefox 结束后）"));

    ASSERT_EQ(request({"--after-idle", "20"}).status, ExitOk);
    EXPECT_EQ(setting("Global", "Trigger"), "AfterIdle");
    EXPECT_EQ(setting("Global", "AfterIdleMinutes"), "20");
    ASSERT_EQ(request({"--countdown", "5"}).status, ExitOk);
    EXPECT_EQ(setting("Global", "Trigger"), "") << "a time given means the time decides";

    // A wrong value changes nothing.
    EXPECT_EQ(request({"--after-idle", "0", "--action", "restart"}).status, ExitBadRequest);
    EXPECT_EQ(setting("Global", "Trigger"), "");
    // The action restart was valid but came together with 0 minutes. A request is taken whole or
    // not at all, so the stored action stays 0.
    EXPECT_EQ(setting("Global", "CurrentAction"), "0");
}

// A firefox runs and Armed=1 is stored, so arming would have a target if it were tried; no loop
// and no watch show that it was not.
TEST_F(TriggerWindowTest, LoginNeverArmsATriggerAgain)
{
    processes_.start(4242, "firefox");
    openWith("Trigger=AfterExit\nAfterExitTarget=firefox\nArmed=1\n");
    CommandLineChoices::ApplyLogin(dialog_->Core(), {}, {});
    EXPECT_FALSE(dialog_->IsLoopRunning());
    EXPECT_EQ(processes_.watchingAny(), 0u);
}

}  // namespace
