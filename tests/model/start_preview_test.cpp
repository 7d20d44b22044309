// What the window promises before Start: each kind of timer, the reasons
// nothing would happen, and that the promise is the moment Start arms.
#include "support/CoreFixture.h"

#include "firing/FiringTexts.h"
#include "firing/StartPreview.h"
#include "firing/StatusTexts.h"
#include "storage/CppSQLite3.h"

namespace {

// Compares the sentence shown before Start with what Start then does, on a fake clock and with
// settings written to a file before open(). A preview is computed from the timer model, turned
// into text against the same clock, and, where a moment is known, set beside the moment in the
// model's status after Start. The tests also change the clock, the choices or the schedule file
// between two readings, since the line has to follow the present state. The last test checks the
// wording of time spans alone, without the fixture.
class StartPreviewTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        withInstalledActions();
    }
    StartPreview preview() { return PreviewStart(timer()); }
    // Computes the preview anew on each call. The current time decides the wording too: a moment
    // of today is shown by its time alone, one of another day with its date.
    QString text() { return StartPreviewText(preview(), clock_.localTime()); }
};

// One row of the table. `arms` is false both when Start refuses and when it would wait for
// something whose moment cannot be known, such as a program's end; the loop tells the two apart by
// the text.
struct PreviewCase {
    const char* settings;  // [Global] lines, then any other sections
    const char* text;
    bool arms;  // Start arms a known moment
};

// The clock reads Monday 2025-12-15 10:00:00.
const PreviewCase previewCases[] = {
    {"[Daily]\nType=EveryDay\n", "开始后: 23:00:00 关机", true},
    {"AutoShutdownTimeH=9\n[Daily]\nType=EveryDay\n", "开始后: 12月16日 09:00:00 关机", true},
    // Start fires a moment that is now.
    {"AutoShutdownTimeH=10\n[Daily]\nType=EveryDay\n", "开始后: 10:00:00 关机", true},
    {"TABSel=1\n[Weekly]\nW3=1\n", "开始后: 12月17日 23:00:00 关机", true},
    {"TABSel=1\n[Weekly]\n", "开始后: 所选规则一年内不执行", false},
    {"isCountdown=1\n", "开始后: 45 分钟后关机（10:45:00）", true},
    {"isCountdown=1\nCountdownTimeM=49\nCountdownTimeS=55\n", "开始后: 49 分 55 秒后关机（10:49:55）", true},
    {"isCountdown=1\nCountdownTimeH=20\nCountdownTimeM=0\n", "开始后: 20 小时后关机（12月16日 06:00:00）", true},
    {"isCountdown=1\nCountdownTimeM=0\n", "开始后: 不会开始，倒计时为 0:00:00，请设定至少一秒", false},
    // A trigger outranks the countdown box.
    {"isCountdown=1\nTrigger=AfterExit\nAfterExitTarget=firefox\n", "开始后: firefox 结束后关机", false},
    {"Trigger=AfterExit\nAfterExitTarget=4242\n", "开始后: 进程 4242 结束后关机", false},
    {"Trigger=AfterExit\n", "开始后: 不会开始，请先选择程序或输入进程号", false},
    // What Start would refuse, the line says before it: no such program,
    // no such interface.
    {"Trigger=AfterExit\nAfterExitTarget=render\n", "开始后: 不会开始，没有找到正在运行的程序“render”，没有开始等待。", false},
    {"Trigger=AfterNetworkIdle\nNetworkIdleInterface=wlan9\n",
     "开始后: 不会开始，没有名为“wlan9”的网络接口，或无法读取它的流量，无法在网络空闲后执行。", false},
    {"Trigger=AfterIdle\n", "开始后: 无操作 30 分钟后关机", false},
    {"Trigger=AfterIdle\nAfterIdleMinutes=5\n", "开始后: 无操作 5 分钟后关机", false},
    {"Trigger=AfterNetworkIdle\n", "开始后: 网络不超过 20 KB/s 持续 10 分钟后关机", false},
    {"Trigger=AfterNetworkIdle\nNetworkIdleInterface=eth0\nNetworkIdleKBps=50\nNetworkIdleMinutes=3\n",
     "开始后: eth0 不超过 50 KB/s 持续 3 分钟后关机", false},
    {"Trigger=AfterCpuIdle\nCpuIdlePercent=5\n", "开始后: CPU 占用不超过单核的 5% 持续 10 分钟后关机", false},
    {"Trigger=AfterPlayback\nPlaybackIdleMinutes=2\n", "开始后: 播放结束 2 分钟后关机", false},
    {"Trigger=AfterUpdates\nUpdatesIdleMinutes=15\n", "开始后: 软件更新结束 15 分钟后关机", false},
};

}  // namespace

TEST_F(StartPreviewTest, EachKindSaysWhatStartWouldDoAndStartArmsThatMoment)
{
    for (const PreviewCase& c : previewCases) {
        SCOPED_TRACE(c.settings);
        // Set back for each row, because the expected texts hold fixed times and dates.
        clock_.set(2025, 12, 15, 10, 0, 0);
        QByteArray ini = "[Global]\nCurrentAction=0\nWarnSeconds=0\n";
        // Appended straight after the [Global] lines, so a row's settings belong to that section
        // until it opens another.
        ini += c.settings;
        withSettings(ini);
        // Makes "firefox" and process 4242 targets that can be found, while "render" stays unknown
        // and is refused.
        processes_.start(4242, "firefox");
        open();
        EXPECT_EQ(text().toStdString(), std::string(c.text));
        // Start agrees with the line on whether it can start at all.
        if (QString(c.text).contains("不会开始")) {
            EXPECT_FALSE(timer().Start());
            continue;
        }
        // Rows that wait for an event, or whose rule finds no day, have no moment to compare.
        if (!c.arms)
            continue;
        // Taken before Start, because it is the promise made beforehand that has to hold.
        const StartPreview promised = preview();
        ASSERT_TRUE(timer().Start());
        const TimerStatus status = timer().Status();
        ASSERT_TRUE(status.scheduled);
        // Compared in whole seconds; a difference in the milliseconds is not seen by the user and
        // does not count.
        EXPECT_EQ(platform::LocalMs(status.moment) / 1000, platform::LocalMs(promised.moment) / 1000);
        timer().Stop();
    }
}

TEST_F(StartPreviewTest, FollowsTheClock)
{
    withSettings("[Global]\nCurrentAction=0\nisCountdown=1\n[Daily]\nType=EveryDay\n");
    open();
    // 61 seconds after 10:00:00 it is 10:01:01, and 45 minutes on gives 10:46:01: an unstarted
    // countdown moves along with the clock.
    clock_.advanceMs(61000);
    EXPECT_EQ(text(), "开始后: 45 分钟后关机（10:46:01）");

    choices().SetCountdown(false);
    EXPECT_EQ(text(), "开始后: 23:00:00 关机");
    // Thirteen hours on it is 23:01:01, just past the daily time, so the promise goes over to the
    // next day.
    clock_.advanceMs(13 * 3600000LL);
    EXPECT_EQ(text(), "开始后: 12月16日 23:00:00 关机");
}

TEST_F(StartPreviewTest, APostponedActionThatStartBringsBackIsWhatItPromises)
{
    // The warning is longer than the countdown, so it opens at Start and Postpone can be used
    // without any ticks.
    withSettings("[Global]\nCurrentAction=0\nisCountdown=1\nCountdownTimeM=0\nCountdownTimeS=20\nWarnSeconds=30\n");
    open();
    ASSERT_TRUE(timer().Start());
    ASSERT_TRUE(timer().IsWarningOpen());
    timer().Postpone();
    // Stop keeps the postponed moment. It lies ten minutes from the time of postponing, 10:00:00,
    // not from the deadline of 10:00:20.
    timer().Stop();
    EXPECT_EQ(text(), "开始后: 10:10:00 关机（推迟的动作）");
    ASSERT_TRUE(timer().Start());
    EXPECT_EQ(TitleOf(timer().Status(), clock_.localTime()), "Vesper - 关机 10:10:00");
    timer().Stop();

    // A change of setting drops it, and the promise with it.
    choices().SetCountdownLength({0, 0, 30});
    EXPECT_EQ(text(), "开始后: 30 秒后关机（10:00:30）");
}

TEST_F(StartPreviewTest, NamesWhyNothingWouldWaitForAnIdleTimeTheDesktopCannotGive)
{
    withSettings("[Global]\nCurrentAction=0\nTrigger=AfterIdle\n");
    // With an idle time to read, this same trigger promises to act after 30 minutes; the refusal
    // comes from this switch alone.
    idle_.answers = false;
    open();
    EXPECT_EQ(text(), "开始后: 不会开始，这个桌面不提供键盘和鼠标的空闲时间，无法在无操作后执行。");
    EXPECT_FALSE(timer().Start());
}

TEST_F(StartPreviewTest, UnreadableScheduleIsToldNotTakenForNoDay)
{
    ASSERT_TRUE(folder_.copyInstalled("monthly.db3"));
    withSettings("[Global]\nCurrentAction=0\nTABSel=2\n");
    open();
    CppSQLite3DB holder;
    holder.Open(folder_.filePath("monthly.db3"), true);
    // An exclusive SQLite transaction on a second connection keeps the model from reading the
    // monthly schedule. It begins after open(), so the failure is met when the line is worked out.
    // The text must then differ from that of a rule with no day in the coming year.
    holder.Query("begin exclusive").Release();
    EXPECT_EQ(text(), "开始后: " + UnreadableScheduleText());
    holder.Query("commit").Release();
}

TEST(SpanTextTest, SaysEveryUnitThatIsNotZero)
{
    // 93784 is 86400 + 7200 + 180 + 4, which uses all four units. Units of zero are skipped even
    // in the middle, as in 3605, and a negative span reads as zero seconds.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 秒"},          {25, "25 秒"},          {60, "1 分钟"},          {2995, "49 分 55 秒"},
        {3600, "1 小时"},     {5400, "1 小时 30 分钟"}, {3605, "1 小时 5 秒"},  {93784, "1 天 2 小时 3 分 4 秒"},
        {-5, "0 秒"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(SpanText(seconds).toStdString(), std::string(expected)) << seconds;
}
