// The two actions that leave the computer running: lock and remind. What
// they call, what a reminder shows and when it comes again, the rows they
// bring to a file of an earlier version, and the texts refused.
#include "support/CoreFixture.h"

#include "storage/CppSQLite3.h"


namespace {

// Runs the lock and remind actions through command-line requests on a fake clock, and checks them
// against recorded power calls, reminder signals, the settings file and the action table. A lock
// travels the same way as a power action, with a warning and then a call, while a reminder leaves
// the model as a signal carrying its text. Signals are connected after open() and before the
// request that starts the timer, so nothing is missed. The table is read through a connection of
// its own, which shows what was really stored.
class LockRemindTest : public CoreTest {
protected:
    QStringList reminders;
    int warningsOpened = 0;

    void openWithReminders()
    {
        open();
        QObject::connect(&timer(), &TimerModel::reminder, [this](const QString& text) { reminders << text; });
        QObject::connect(&timer(), &TimerModel::warningChanged, [this](const WarningSchedule::Decision& d, const QString&) {
            if (d.change == WarningSchedule::Change::Open)
                ++warningsOpened;
        });
    }

    // Reads the file afresh on each call, through a connection that closes on return. Ordering by
    // id lets the result be compared with a literal list, and a name without text comes back as an
    // empty string.
    std::vector<std::pair<long long, std::string>> rows()
    {
        std::vector<std::pair<long long, std::string>> found;
        CppSQLite3DB db;
        db.Open(folder_.filePath("d.db3"), true);
        for (CppSQLite3Query q = db.Query("select id, aname from action order by id"); !q.IsAtEnd(); q.Advance())
            found.emplace_back(q.IntOf("id", -1), q.TextOf("aname").value_or(""));
        return found;
    }
};

TEST_F(LockRemindTest, LockGoesThroughThePowerSeamAfterItsWarning)
{
    withInstalledActions();
    withSettings("[Global]\nWarnSeconds=1\n");
    openWithReminders();
    ASSERT_EQ(request({"--countdown", "0:00:03", "--action", "lock", "--start"}).status, ExitOk);
    EXPECT_EQ(timer().Status().action, "锁定屏幕");
    // With one second of warning before a three-second deadline, the warning opens at two seconds.
    // These 25 ticks end between the two, and the next ten go past the deadline.
    tick(25);
    EXPECT_TRUE(power_.calls.empty());
    EXPECT_EQ(warningsOpened, 1) << "a lock is warned of like a power-off";
    tick(10);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"lockScreen"});
    EXPECT_TRUE(reminders.isEmpty());
}

TEST_F(LockRemindTest, LockInClockModeComesAgainOnTheNextAllowedDay)
{
    withInstalledActions();
    withSettings("[Global]\nWarnSeconds=0\nTABSel=0\n[Daily]\nType=EveryDay\n");
    open();
    // The action is given by its row id here; 7 is the lock row.
    ASSERT_EQ(request({"--at", "10:00:02", "--action", "7", "--start"}).status, ExitOk);
    tick(30);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"lockScreen"});
    EXPECT_TRUE(timer().IsRunning());
    // A day later the clock is already past 10:00:02, so a single tick is enough to carry out the
    // lock again.
    clock_.advanceDays(1);
    tick(1);
    EXPECT_EQ(power_.calls.size(), 2u);
}

TEST_F(LockRemindTest, AReminderShowsItsTextCallsNothingAndComesAgainTenMinutesAfterPuttingOff)
{
    withInstalledActions();
    // Thirty seconds of warning against a two-second countdown would open a warning at Start if
    // reminders had one, which gives the zero checked below its meaning.
    withSettings("[Global]\nWarnSeconds=30\n");
    openWithReminders();
    ASSERT_EQ(request({"--countdown", "0:00:02", "--action", "remind", "--message", "该去接孩子了 'now'", "--start"})
                  .status,
              ExitOk);
    // The quotes in the text must come back unchanged from the settings file.
    EXPECT_EQ(setting("Global", "RemindText"), "该去接孩子了 'now'");
    tick(25);
    EXPECT_EQ(reminders, QStringList{"该去接孩子了 'now'"});
    EXPECT_TRUE(power_.calls.empty());
    EXPECT_TRUE(launcher_.started.empty());
    // The reminder is its own message: no warning comes before it.
    EXPECT_EQ(warningsOpened, 0);

    timer().RemindLater(reminders.constFirst());
    // 9 minutes 59 seconds, one second short of the ten minutes; the next advance lands exactly on
    // the moment, which already counts as due.
    clock_.advanceMs(9 * 60 * 1000 + 59 * 1000);
    timer().RemindIfDue();
    EXPECT_EQ(reminders.size(), 1);
    clock_.advanceMs(1000);
    timer().RemindIfDue();
    EXPECT_EQ(reminders.size(), 2);
    EXPECT_FALSE(timer().ReminderPending());
    // Showing the reminder used up the postponement, so asking again at the same moment must not
    // repeat it.
    timer().RemindIfDue();
    EXPECT_EQ(reminders.size(), 2) << "once";
}

TEST_F(LockRemindTest, TheReminderTextIsKeptAndAnUnusableOneIsRefusedWhole)
{
    withInstalledActions();
    withSettings("[Global]\nRemindText=喝水\n");
    open();
    EXPECT_EQ(choices().Message(), "喝水");
    // Taken after open(), so that a difference found later can only come from the refused
    // requests.
    const QByteArray before = folder_.read("config.ini");
    // Empty, blank, one character too long, a line break and a control character.
    for (const QString& bad : {QString(), QStringLiteral("   "), QString(501, QLatin1Char('x')),
                               QStringLiteral("two\nlines"), QStringLiteral("\x1b[31mred")}) {
        SCOPED_TRACE(bad.left(20).toStdString());
        const CommandLineChoices::Answer answer = request({"--action", "remind", "--message", bad, "--start"});
        EXPECT_EQ(answer.status, ExitBadRequest);
        EXPECT_TRUE(answer.error.contains("--message")) << answer.error.toStdString();
    }
    // The requests also named an action, so an unchanged file shows that a bad message keeps the
    // rest of its request from being stored.
    EXPECT_EQ(folder_.read("config.ini"), before);
    EXPECT_FALSE(timer().IsRunning());
    // The limit counts characters, not bytes: this one takes three bytes in UTF-8, so 500 of them
    // make 1500 bytes and are still accepted.
    EXPECT_EQ(request({"--message", QString(500, QChar(0x6C34))}).status, ExitOk);
    EXPECT_EQ(choices().Message().size(), 500);
}

TEST_F(LockRemindTest, AHandEditedReminderThatCannotBeShownGivesTheDefaultAndSaysSo)
{
    withInstalledActions();
    // 501 characters, one over the limit, put straight into the file and so past the check on
    // requests.
    withSettings("[Global]\nRemindText=" + QByteArray(501, 'x') + "\n");
    open();
    EXPECT_EQ(choices().Message(), TimerChoices::DefaultMessage());
    EXPECT_TRUE(choices().Problems().join("").contains("RemindText")) << choices().Problems().join("|").toStdString();
}

TEST_F(LockRemindTest, AFileOfAnEarlierVersionGetsBothRowsOnceAndKeepsItsOwn)
{
    {
        // The inner scope closes this connection before open() works on the same file.
        CppSQLite3DB db;
        db.Open(folder_.filePath("d.db3"));
        db.Query("create table action (id integer primary key autoincrement, aname text, run text, description text)");
        // The ids are bound as text; SQLite turns them into integers for an integer primary key.
        // Ids 7 and 8 are left free for the rows that open() is to add.
        for (const char* row : {"1", "6"})
            db.Query("insert into action (id, aname, run) values (?, ?, '')", {row, std::string("built-in ") + row});
        db.Query("insert into action (id, aname, run) values (9, 'backup', '/bin/backup')");
    }
    withSettings("[Global]\nCurrentActionId=9\n");
    open();
    EXPECT_EQ(rows(), (std::vector<std::pair<long long, std::string>>{
                          {1, "built-in 1"}, {6, "built-in 6"}, {7, "锁定屏幕"}, {8, "提醒"}, {9, "backup"}}));
    // Adding rows must not move the user's choice, which is kept by id and not by position.
    EXPECT_EQ(choices().ActionId(), 9);

    // Taken out by hand afterwards, it stays out.
    {
        CppSQLite3DB db;
        db.Open(folder_.filePath("d.db3"));
        db.Query("delete from action where id = 8");
    }
    // Ends the first session, so that the next open() starts anew on the changed file. Adding
    // whatever id is missing would bring row 8 back; the four rows left are 1, 6, 7 and 9.
    core_.reset();
    open();
    EXPECT_EQ(rows().size(), 4u);
}

}  // namespace
