// The actions that leave the computer on, as the real program carries them
// out: the lock reaches the desktop's screen saver on the session bus, and
// the reminder opens its own window and tells the notification service.
#include "blackbox/VesperOnX.h"
#include "power/DbusMockFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using testing_support::g_x;
using testing_support::waitUntil;

// The X server is shared by the whole suite, while the program is killed after each test, so that
// its windows do not turn up in the next test's search by name.
class ActionsBlackBox : public testing_support::VesperOnX {};

TEST_F(ActionsBlackBox, LockCallsTheDesktopsScreenSaverAndNothingElse)
{
    QString error;
    ASSERT_TRUE(mocks.startScreenSaver(error)) << error.toStdString();
    launch("[Global]\nWarnSeconds=0\n",
           {QStringLiteral("--countdown"), QStringLiteral("0:00:01"), QStringLiteral("--action"),
            QStringLiteral("lock"), QStringLiteral("--start")});
    EXPECT_TRUE(waitUntil([this] { return !mocks.screenSaverCalls().isEmpty(); }, 20000));
    // The whole list is compared, so a second Lock() or a call to another method fails as well.
    EXPECT_EQ(mocks.screenSaverCalls(), QStringList{QStringLiteral("Lock()")});
    // The filter matches any logind call with "Lock" in it, so locking the session through logind
    // would also be caught.
    EXPECT_TRUE(mocks.logindCalls().filter(QStringLiteral("Lock")).isEmpty() && !poweredOff())
        << mocks.logindCalls().join(QStringLiteral(", ")).toStdString();
}

TEST_F(ActionsBlackBox, TheReminderOpensItsWindowAndSendsItsText)
{
    QString error;
    ASSERT_TRUE(mocks.startNotificationService(error)) << error.toStdString();
    launch("[Global]\nWarnSeconds=30\n",
           {QStringLiteral("--countdown"), QStringLiteral("0:00:01"), QStringLiteral("--action"),
            QStringLiteral("remind"), QStringLiteral("--message"), QStringLiteral("该喝水了"), QStringLiteral("--start")});
    // The limit of 20 seconds is shorter than WarnSeconds=30, so a reminder held back for the full
    // warning time would fail here.
    EXPECT_TRUE(waitUntil([] { return g_x->windowNames().contains(QStringLiteral("Vesper：提醒")); }, 20000))
        << g_x->windowNames().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(waitUntil([this] { return mocks.notificationCalls().join(QString()).contains(QStringLiteral("该喝水了")); },
                          5000))
        << mocks.notificationCalls().join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(poweredOff()) << mocks.logindCalls().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(folder_.read(QStringLiteral("config.ini")).contains("RemindText=该喝水了"), true);
}

TEST_F(ActionsBlackBox, APresetIsSavedChangedAwayFromAndBroughtBack)
{
    launch("[Global]\nWarnSeconds=0\n",
           {QStringLiteral("--countdown"), QStringLiteral("0:30:00"), QStringLiteral("--action"), QStringLiteral("none"),
            QStringLiteral("--save-preset"), QStringLiteral("半小时")});
    QString output;
    // The program may not be ready to answer straight after the launch, so the question is
    // repeated until it succeeds and prints something.
    ASSERT_TRUE(waitUntil([&] { return runAgain({QStringLiteral("--presets")}, &output) == 0 && !output.isEmpty(); },
                          15000))
        << output.toStdString();
    EXPECT_EQ(output, QStringLiteral("半小时: 倒计时 0:30:00 试运行\n"));

    EXPECT_EQ(runAgain({QStringLiteral("--at"), QStringLiteral("23:00"), QStringLiteral("--action"),
                        QStringLiteral("poweroff")}),
              0);
    // The second start has changed the settings to a clock time, so the preset must bring back the
    // countdown mode as well as its length and action.
    EXPECT_TRUE(folder_.read(QStringLiteral("config.ini")).contains("isCountdown=0"));
    EXPECT_EQ(runAgain({QStringLiteral("--preset"), QStringLiteral("半小时"), QStringLiteral("--start")}, &output), 0)
        << output.toStdString();
    EXPECT_EQ(runAgain({QStringLiteral("--status")}, &output), 0);
    EXPECT_TRUE(output.startsWith(QStringLiteral("倒计时 / countdown: 试运行"))) << output.toStdString();

    // An unknown preset name ends with status 1, and the message mentions the preset that does
    // exist.
    EXPECT_EQ(runAgain({QStringLiteral("--preset"), QStringLiteral("一小时")}, &output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("半小时"))) << output.toStdString();
    EXPECT_FALSE(poweredOff());
}

TEST_F(ActionsBlackBox, ABlockInhibitorHoldsThePowerOffAndItsReleaseLetsItThrough)
{
    // Gives the mocked logind a ListInhibitors method whose Python body sets ret. Calling it again
    // replaces the answer while the program runs, which is how the test releases the inhibitor.
    const auto listInhibitors = [this](const QString& code) {
        QString error;
        EXPECT_TRUE(mocks.logind().addMethod(testing_support::PowerMockEnvironment::kLogindManager,
                                             QStringLiteral("ListInhibitors"), {}, QStringLiteral("a(ssssuu)"), code,
                                             error))
            << error.toStdString();
    };
    // The fields are what is inhibited, who asks, why, the mode, the user id and the process id.
    // Who and why both come back in the status text below.
    listInhibitors(QStringLiteral("ret = [('shutdown:sleep', '软件更新', '正在安装更新', 'block', 0, 4242)]"));
    // Asked again every second instead of every five.
    timeLimits_ = QStringLiteral("held=1");
    launch("[Global]\nWarnSeconds=0\nIsForceClose=0\n",
           {QStringLiteral("--countdown"), QStringLiteral("0:00:01"), QStringLiteral("--action"),
            QStringLiteral("poweroff"), QStringLiteral("--start")});
    QString status;
    EXPECT_TRUE(waitUntil(
        [&] { return runAgain({QStringLiteral("--status")}, &status) == 0 && status.contains(QStringLiteral("软件更新")); },
        20000))
        << status.toStdString();
    EXPECT_EQ(status, QStringLiteral("等待 / waiting: 关机（等待“软件更新”结束（正在安装更新）后）\n"));
    EXPECT_TRUE(waitUntil(
        [] { return g_x->windowNames().join(QLatin1Char('|')).contains(QStringLiteral("等待“软件更新”结束")); }, 5000))
        << g_x->windowNames().join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(poweredOff());

    listInhibitors(QStringLiteral("ret = []"));
    EXPECT_TRUE(waitUntil([this] { return poweredOff(); }, 20000))
        << mocks.logindCalls().join(QStringLiteral(", ")).toStdString();
}

// The real dpkg front-end lock path, in a mount namespace of the program's
// own, over which a folder of the test's is laid: the test holds the lock
// there as apt would, and the machine's own dpkg is never touched. The
// quiet minute after the lock's release is shortened to four seconds.
TEST_F(ActionsBlackBox, TheUpdatesTriggerWaitsWhileTheFrontEndLockIsHeldAndFiresAfterTheQuiet)
{
    // Being root is not enough where a container forbids new mount namespaces, so a harmless trial
    // run of unshare decides as well.
    if (geteuid() != 0 || QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "a private mount namespace needs root (as the CI runs it)";
    QTemporaryDir dpkg;
    ASSERT_TRUE(dpkg.isValid());
    const QString lock = dpkg.filePath(QStringLiteral("lock-frontend"));
    QProcess holder;
    // Opening with 'a' creates the lock file. "held" is printed only once the lock is taken, so
    // waiting for output is enough to know it is held. The script then blocks on its input until
    // that is closed.
    holder.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import fcntl, sys\nf = open(sys.argv[1], 'a')\nfcntl.lockf(f, fcntl.LOCK_EX)\n"
                                 "print('held', flush=True)\nsys.stdin.read()\n"),
                  lock});
    ASSERT_TRUE(holder.waitForReadyRead(10000));

    timeLimits_ = QStringLiteral("minute=4");
    // launch() puts the program and its options after this wrapper, so the shell sees the test's
    // folder as $0 and the program's command line as "$@". Private propagation keeps the bind
    // mount out of the machine's own namespace. exec replaces the shell, so killing the process in
    // TearDown reaches the program itself.
    launch("[Global]\nWarnSeconds=0\nIsForceClose=0\n",
           {QStringLiteral("--after-updates"), QStringLiteral("1"), QStringLiteral("--action"), QStringLiteral("poweroff"),
            QStringLiteral("--start")},
           {},
           {QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
            QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("mount --bind \"$0\" /var/lib/dpkg && exec \"$@\""), dpkg.path()});
    QString status;
    EXPECT_TRUE(waitUntil(
        [&] { return runAgain({QStringLiteral("--status")}, &status) == 0 && status.contains(QStringLiteral("正在安装")); },
        20000))
        << status.toStdString();
    // The text gives the minutes as they were asked for, not the shortened length.
    EXPECT_EQ(status, QStringLiteral("等待 / waiting: 关机（软件更新结束 1 分钟后，当前正在安装）\n"));
    EXPECT_FALSE(poweredOff());

    // End of input lets the script finish, and the system drops its lock with the process. Waiting
    // for that end means the clock below starts after the release.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    QElapsedTimer sinceRelease;
    sinceRelease.start();
    EXPECT_TRUE(waitUntil(
        [&] { return runAgain({QStringLiteral("--status")}, &status) == 0 && status.contains(QStringLiteral("没有安装")); },
        10000))
        << status.toStdString();
    EXPECT_TRUE(waitUntil([this] { return poweredOff(); }, 60000))
        << mocks.logindCalls().join(QStringLiteral(", ")).toStdString();
    // The quiet counts from the reading before the one that found the lock
    // free, up to a second before the release.
    EXPECT_GE(sinceRelease.elapsed(), 2500) << "powered off before the quiet minute was over";
}

}  // namespace
