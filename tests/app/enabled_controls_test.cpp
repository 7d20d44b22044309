// Which controls of the window are live for each 执行时机, stopped and
// running: only what the chosen kind of timer reads, and nothing that
// defines a running one.
#include "VesperDlgFixture.h"

#include "schedule/SchedulePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks which controls of the window are enabled, by comparing snapshots of the open dialog with
// expected ones. The fixture reads the widgets into a snapshot, and a helper compares it field by
// field with a row of a shared table. One test loads each row's settings, then compares while
// stopped, after a click on start and again after a click on pause. The other switches kinds
// inside one open window and expects the same rows.
struct Live {
    // The rows below fill these by position, so a field added or moved here means changing each
    // row too.
    bool clockPicker, countdownPicker, countdownBox, tabs, page, program, minutes, kind, start, pause;
};

struct EnabledCase {
    const char* name;
    const char* globals;
    Live stopped;
};

const Live running{false, false, false, false, false, false, false, false, false, true};

// ChoosingAnotherKindMovesWhatIsLive picks rows 0, 1 and 2 by index, so new rows belong at the
// end.
const EnabledCase enabledCases[] = {
    {"clock", "", {true, false, true, true, true, false, false, true, true, false}},
    {"countdown", "isCountdown=1\n", {false, true, true, false, true, false, false, true, true, false}},
    {"program", "Trigger=AfterExit\nAfterExitTarget=firefox\n", {false, false, false, false, false, true, false, true, true, false}},
    {"idle", "Trigger=AfterIdle\n", {false, false, false, false, false, false, true, true, true, false}},
    {"program over countdown", "isCountdown=1\nTrigger=AfterExit\nAfterExitTarget=firefox\n",
     {false, false, false, false, false, true, false, true, true, false}},
};

class EnabledControlsTest : public VesperDlgTest {
protected:
    Live live()
    {
        Live l{};
        l.clockPicker = shutdownPicker()->isEnabled();
        l.countdownPicker = countdownPicker()->isEnabled();
        l.countdownBox = control<QCheckBox>(IDC_COUNTDOWN)->isEnabled();
        // Two tabs stand for the whole bar; one disabled tab is enough to make this false.
        l.tabs = tabs()->TabEnabled(0) && tabs()->TabEnabled(3);
        // A page greyed by itself (countdown mode) still counts as live: its
        // own rule is what it greys.
        l.page = dialog_->Page(0)->isEnabled();
        auto* program = control<QLineEdit>(IDC_TRIGGER_PROGRAM);
        auto* pick = control<QPushButton>(IDC_TRIGGER_PICK);
        l.program = program->isEnabled() && pick->isEnabled();
        // The && above would report a half-enabled pair as plain false, so the two are also
        // compared with each other.
        EXPECT_EQ(program->isEnabled(), pick->isEnabled());
        auto* minutes = control<QSpinBox>(IDC_TRIGGER_MINUTES);
        // Visibility counts here too: a hidden box is not live even if enabled.
        l.minutes = minutes->isVisible() && minutes->isEnabled();
        l.kind = control<QComboBox>(IDC_TRIGGER_KIND)->isEnabled();
        l.start = start()->isEnabled();
        l.pause = pause()->isEnabled();
        return l;
    }
};

void expectLive(const Live& got, const Live& want)
{
    EXPECT_EQ(got.clockPicker, want.clockPicker) << "clock picker";
    EXPECT_EQ(got.countdownPicker, want.countdownPicker) << "countdown picker";
    EXPECT_EQ(got.countdownBox, want.countdownBox) << "countdown box";
    EXPECT_EQ(got.tabs, want.tabs) << "tabs";
    EXPECT_EQ(got.page, want.page) << "page";
    EXPECT_EQ(got.program, want.program) << "program and 选择…";
    EXPECT_EQ(got.minutes, want.minutes) << "minutes";
    EXPECT_EQ(got.kind, want.kind) << "执行时机";
    EXPECT_EQ(got.start, want.start) << "start";
    EXPECT_EQ(got.pause, want.pause) << "pause";
}

}  // namespace

TEST_F(EnabledControlsTest, OnlyTheChosenKindsControlsAreLiveAndNoneWhileRunning)
{
    withInstalledActions();
    processes_.start(100, "firefox");
    for (const EnabledCase& c : enabledCases) {
        SCOPED_TRACE(c.name);
        // The row's lines land inside [Global], so each must end in a newline or [Daily] would not
        // start its own line.
        withSettings(QByteArray("[Global]\nCurrentAction=0\nWarnSeconds=0\n") + c.globals + "[Daily]\nType=EveryDay\n");
        open();
        expectLive(live(), c.stopped);
        QTest::mouseClick(start(), Qt::LeftButton);
        // Fatal, because the comparisons after it mean nothing if the timer never started.
        ASSERT_TRUE(timer().IsRunning());
        expectLive(live(), running);
        QTest::mouseClick(pause(), Qt::LeftButton);
        expectLive(live(), c.stopped);
    }
}

TEST_F(EnabledControlsTest, ChoosingAnotherKindMovesWhatIsLive)
{
    withInstalledActions();
    withSettings("[Global]\nCurrentAction=0\n");
    open();
    auto* kind = control<QComboBox>(IDC_TRIGGER_KIND);
    kind->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the test
    // emits it.
    emit kind->activated(1);
    expectLive(live(), enabledCases[2].stopped);
    kind->setCurrentIndex(0);
    emit kind->activated(0);
    expectLive(live(), enabledCases[0].stopped);
    // Works only after the return to index 0: with the program kind the box is disabled and would
    // ignore the click.
    QTest::mouseClick(control<QCheckBox>(IDC_COUNTDOWN), Qt::LeftButton);
    expectLive(live(), enabledCases[1].stopped);
}
