// The reminder as a person meets it: its own window with the text, a
// notification with the same words, and "推迟10分钟" bringing it back ten
// minutes on the clock later.
#include "app/ReminderWindow.h"
#include "platform/DesktopNotifications.h"
#include "support/CoreFixture.h"

#include <QPushButton>
#include <QTest>

namespace {

// Follows one reminder from request to dismissal on a clock the test moves by hand. The requested
// countdown of one second runs out, timer() makes the window show the message, and the same words
// land in this recorder, which keeps them as "title: text" and leaves the callback unused. Putting
// off hides the window but leaves the reminder pending in timer(); only the OK button clears it.
struct RecordedNotifications : platform::DesktopNotifications {
    void notify(const std::string& title, const std::string& text, std::function<void()>) override
    {
        sent.push_back(title + ": " + text);
    }
    std::vector<std::string> sent;
};

class ReminderWindowTest : public CoreTest {};

TEST_F(ReminderWindowTest, TheTextIsShownAndNotifiedAndPuttingOffBringsItBack)
{
    withInstalledActions();
    withSettings("[Global]\n");
    open();
    RecordedNotifications notifications;
    ReminderWindow window(timer(), &notifications);
    ASSERT_EQ(request({"--countdown", "0:00:01", "--action", "remind", "--message", "<b>关灯</b> & 锁门", "--start"})
                  .status,
              ExitOk);
    tick(12);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.Text(), "<b>关灯</b> & 锁门") << "the user's words, not markup";
    EXPECT_EQ(notifications.sent, std::vector<std::string>{"Vesper：提醒: <b>关灯</b> & 锁门"});
    EXPECT_EQ(window.OkButton()->text(), "确定");
    EXPECT_EQ(window.PostponeButton()->text(), "推迟10分钟");

    QTest::mouseClick(window.PostponeButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(timer().ReminderPending());
    // 10 * 60 * 1000 is 600000 ms, the ten minutes on the button; RemindIfDue is then called
    // directly, so no real time passes.
    clock_.advanceMs(10 * 60 * 1000);
    timer().RemindIfDue();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(notifications.sent.size(), 2u);

    QTest::mouseClick(window.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(timer().ReminderPending());
}

}  // namespace
