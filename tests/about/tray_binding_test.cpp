// The notification icon follows the timer however it was started or
// stopped: no dialog is built, the requests come as the command line
// hands them over.
#include "app/NotificationIcon.h"
#include "app/TrayBinding.h"

#include "support/CoreFixture.h"

#include <QAction>

namespace {

class TrayBindingTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        withInstalledActions();
        withSettings("[Global]\nCurrentAction=0\nWarnSeconds=30\n[Daily]\nType=EveryDay\n");
        open();
        binding_ = std::make_unique<TrayBinding>(icon_, timer());
    }
    NotificationIcon icon_{[] { return false; }, nullptr};
    std::unique_ptr<TrayBinding> binding_;
};

TEST_F(TrayBindingTest, EveryStartAndStopReachesTheIconWhoeverMadeIt)
{
    ASSERT_EQ(request({"--countdown", "0:10:00", "--start"}).status, ExitOk);
    EXPECT_TRUE(icon_.IsPresent());
    EXPECT_TRUE(icon_.IsAnimating());
    EXPECT_TRUE(icon_.StopItem()->isEnabled());

    // The window brought back from the icon takes it away; a start from the
    // command line while the timer runs brings it back with its stop item.
    icon_.OnCommand(NotificationIcon::ShowWindowCommand);
    EXPECT_FALSE(icon_.IsPresent());
    ASSERT_EQ(request({"--countdown", "0:20:00", "--start"}).status, ExitOk);
    EXPECT_TRUE(icon_.IsPresent());
    EXPECT_TRUE(icon_.StopItem()->isEnabled());

    // A change of mode handed over leaves the icon where it is.
    ASSERT_EQ(request({"--at", "23:00"}).status, ExitOk);
    EXPECT_TRUE(icon_.IsPresent());
    EXPECT_TRUE(icon_.IsAnimating());

    icon_.OnCommand(NotificationIcon::StopCommand);
    EXPECT_FALSE(timer().IsRunning()) << "the icon's stop stops the timer itself";
    EXPECT_EQ(icon_.Tip(), NotificationIcon::IdleTip);
}

TEST_F(TrayBindingTest, TheTipNamesTheNewMomentAsSoonAsTheActionIsPutOff)
{
    ASSERT_EQ(request({"--countdown", "0:00:20", "--start"}).status, ExitOk);
    ASSERT_TRUE(timer().IsWarningOpen());
    icon_.OnAnimationTimer();
    EXPECT_TRUE(icon_.Tip().contains("10:00:20")) << icon_.Tip().toStdString();
    timer().Postpone();
    EXPECT_TRUE(icon_.Tip().contains("10:10:00")) << icon_.Tip().toStdString();
    EXPECT_FALSE(icon_.Tip().contains("10:00:20")) << icon_.Tip().toStdString();
}

// A daily moment carried out early, or put off, is done with: in its own
// second the tip names the next one.
TEST_F(TrayBindingTest, InTheSecondOfAMomentAnsweredEarlyTheTipNamesTheNextOne)
{
    struct Case {
        const char* name;
        std::function<void(TimerModel&)> answer;
        const char* next;
    };
    const Case cases[] = {{"carried out", [](TimerModel& t) { t.CarryOutNow(); }, "12月16日 10:00:20"},
                          {"put off", [](TimerModel& t) { t.Postpone(); }, "10:10:05"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock_.set(2025, 12, 15, 10, 0, 0);
        binding_.reset();
        open();
        binding_ = std::make_unique<TrayBinding>(icon_, timer());
        ASSERT_EQ(request({"--at", "10:00:20", "--start"}).status, ExitOk);
        ASSERT_TRUE(timer().IsWarningOpen());
        tick(50);  // 10:00:05
        c.answer(timer());
        tick(152);  // 10:00:20.2, the moment's own second
        icon_.OnAnimationTimer();
        EXPECT_TRUE(icon_.Tip().contains(c.next)) << icon_.Tip().toStdString();
        timer().Stop();
    }
}

}  // namespace
