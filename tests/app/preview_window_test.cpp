// The window's line that says what Start would do: it follows every
// control at once, and the clock while the window shows.
#include "VesperDlgFixture.h"

#include "schedule/SchedulePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The expected texts rest on a fake clock that stands at 10:00:00 on 15 December 2025 when the
// window opens. A time of day before ten therefore belongs to the 16th, and a countdown ends at
// ten o'clock plus its length.
class PreviewWindowTest : public VesperDlgTest {
protected:
    void openWith(const QByteArray& globals, const QByteArray& sections = "[Daily]\nType=EveryDay\n")
    {
        withInstalledActions();
        // The globals land directly under [Global], so they must be whole key lines, each with its
        // newline; the sections bring their own headers.
        withSettings("[Global]\nCurrentAction=0\n" + globals + sections);
        open();
    }
    QString preview() { return control<QLabel>(IDC_START_PREVIEW)->text(); }
    void clickTab(int index) { QTest::mouseClick(tabs(), Qt::LeftButton, {}, tabs()->tabRect(index).center()); }
    QCheckBox* weekday(const char* caption)
    {
        // The caption is compared with its mnemonic, as in "星期三(&3)"; without the "(&3)" nothing
        // matches and the result is null.
        for (QCheckBox* box : dialog_->Page(1)->findChildren<QCheckBox*>())
            if (box->text() == QString::fromUtf8(caption))
                return box;
        return nullptr;
    }
    void chooseTrigger(int index)
    {
        auto* kind = control<QComboBox>(IDC_TRIGGER_KIND);
        kind->setCurrentIndex(index);
        // Qt emits activated only when the user picks an item, not on setCurrentIndex, so the
        // signal is sent by hand to stand for the user's choice.
        emit kind->activated(index);
    }
};

}  // namespace

TEST_F(PreviewWindowTest, FollowsEachChangeAtOnce)
{
    openWith("");
    EXPECT_EQ(preview(), "开始后: 23:00:00 关机");

    shutdownPicker()->setFocus();
    // 09:30 has already passed at 10:00, so the promise moves to the next day.
    shutdownPicker()->setTime(QTime(9, 30, 0));
    EXPECT_EQ(preview(), "开始后: 12月16日 09:30:00 关机");

    clickTab(1);
    // The weekly page starts with no day ticked, so no date can be found. Ticking Wednesday gives
    // the 17th, the first Wednesday after Monday the 15th.
    EXPECT_EQ(preview(), "开始后: 所选规则一年内不执行");
    QCheckBox* wednesday = weekday("星期三(&3)");
    ASSERT_NE(wednesday, nullptr);
    QTest::mouseClick(wednesday, Qt::LeftButton);
    EXPECT_EQ(preview(), "开始后: 12月17日 09:30:00 关机");

    actions()->setCurrentIndex(1);
    EXPECT_EQ(preview(), "开始后: 12月17日 09:30:00 " + actions()->itemText(1));
    actions()->setCurrentIndex(0);

    QTest::mouseClick(control<QCheckBox>(IDC_COUNTDOWN), Qt::LeftButton);
    EXPECT_EQ(preview(), "开始后: 45 分钟后关机（10:45:00）");
    // Seconds are named only when there are some: 45:00 reads as 45 分钟, 49:55 as 49 分 55 秒.
    countdownPicker()->setTime(QTime(0, 49, 55));
    EXPECT_EQ(preview(), "开始后: 49 分 55 秒后关机（10:49:55）");

    chooseTrigger(1);
    EXPECT_EQ(preview(), "开始后: 不会开始，请先选择程序或输入进程号");
    auto* program = control<QLineEdit>(IDC_TRIGGER_PROGRAM);
    program->setFocus();
    QTest::keyClicks(program, "firefox");
    // Start would refuse a program that does not run; the line says so.
    EXPECT_EQ(preview(), "开始后: 不会开始，没有找到正在运行的程序“firefox”，没有开始等待。");
    // Starting the process touches no control, so the name is cleared and typed again to give the
    // line a change to follow.
    processes_.start(700, "firefox");
    program->clear();
    QTest::keyClicks(program, "firefox");
    EXPECT_EQ(preview(), "开始后: firefox 结束后关机");

    chooseTrigger(2);
    EXPECT_EQ(preview(), "开始后: 无操作 30 分钟后关机");
    control<QSpinBox>(IDC_TRIGGER_MINUTES)->setValue(5);
    EXPECT_EQ(preview(), "开始后: 无操作 5 分钟后关机");

    // Going back to the first trigger finds the countdown still ticked and still at 49:55.
    chooseTrigger(0);
    EXPECT_EQ(preview(), "开始后: 49 分 55 秒后关机（10:49:55）");
}

TEST_F(PreviewWindowTest, FollowsTheClockWhileShownAndGivesWayToTheTitleWhileRunning)
{
    openWith("isCountdown=1\nWarnSeconds=0\n");
    auto* clock = dialog_->findChild<QTimer*>(QStringLiteral("previewClock"));
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->isActive());
    clock_.advanceMs(61000);
    // Advancing the fake clock does not make a QTimer expire, so its timeout is invoked by name.
    // The 61 s put the clock at 10:01:01, and 45 minutes later is 10:46:01.
    QMetaObject::invokeMethod(clock, "timeout");
    EXPECT_EQ(preview(), "开始后: 45 分钟后关机（10:46:01）");

    QTest::mouseClick(start(), Qt::LeftButton);
    EXPECT_EQ(preview(), "");
    EXPECT_FALSE(clock->isActive()) << "the display counts now";
    EXPECT_EQ(dialog_->windowTitle(), "Vesper - 关机 10:46:01");

    QTest::mouseClick(pause(), Qt::LeftButton);
    EXPECT_EQ(preview(), "开始后: 45 分钟后关机（10:46:01）");
    EXPECT_TRUE(clock->isActive());

    // A trigger's promise moves with nothing but a choice.
    chooseTrigger(2);
    EXPECT_FALSE(clock->isActive());
    dialog_->hide();
    // This brings back the countdown, whose end time moves with the clock, so only the hidden
    // window keeps the timer stopped.
    chooseTrigger(0);
    EXPECT_FALSE(clock->isActive()) << "nobody reads a hidden window";
}
