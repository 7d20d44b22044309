// The real program waiting for a program's end, a time without input or a
// time of quiet: started from the command line on a private X server, whose
// screen-saver extension gives the time without input, with its power-off
// calls landing on a private bus whose logind is python-dbusmock's. The
// session bus has no desktop's idle monitor to stand in front of the X
// server's. The times are the machine's real ones; where a limit's end is
// the point, the limit is shortened for the test.
#include "blackbox/VesperOnX.h"
#include "power/DbusMockFixture.h"
#include "support/TempFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using testing_support::waitUntil;


using testing_support::g_x;

class TriggerBlackBox : public testing_support::VesperOnX {
protected:
    void TearDown() override
    {
        VesperOnX::TearDown();
        if (awaited_) {
            awaited_->kill();
            awaited_->waitForFinished(5000);
        }
    }

    // Waits until the window's title names what is awaited: armed.
    bool titled(const QString& title)
    {
        return waitUntil([&] { return g_x->windowNames().contains(title); }, 15000);
    }

    QString windows() const { return g_x->windowNames().join(QStringLiteral(" | ")); }

    // The warning window, once it is on screen; empty when it did not come.
    static QString warningWindow(int limitMs)
    {
        QString warning;
        waitUntil(
            [&] {
                warning = g_x->xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), QStringLiteral("^Vesper$")});
                return !warning.isEmpty();
            },
            limitMs);
        return warning.section(QLatin1Char('\n'), 0, 0);
    }

    // Moves the pointer the way a hand does, in steps with pauses between
    // them, to the warning's "取消" (the last of the buttons along its
    // bottom edge), and clicks it.
    static void reachForCancel(const QString& warning)
    {
        const QString geometry =
            g_x->xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), warning});
        auto value = [&geometry](const char* key) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("%1=(\\d+)").arg(QLatin1String(key))).match(geometry);
            return m.captured(1).toInt();
        };
        const int x = value("X") + value("WIDTH") * 5 / 6;
        const int y = value("Y") + value("HEIGHT") - 24;
        const int fromX = 20, fromY = 20, steps = 12;
        for (int i = 1; i <= steps; ++i) {
            g_x->xdotool({QStringLiteral("mousemove"), QString::number(fromX + (x - fromX) * i / steps),
                          QString::number(fromY + (y - fromY) * i / steps)});
            waitUntil([] { return false; }, 120);
        }
        waitUntil([] { return false; }, 700);  // a look at the button before the click
        g_x->xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }

    // Starts a program that only waits, under the name given.
    std::unique_ptr<QProcess> startWaiting(const QString& name)
    {
        const QString copy = folder_.file(name);
        if (!QFile::exists(copy))
            QFile::copy(QStringLiteral("/bin/sleep"), copy);
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
        auto process = std::make_unique<QProcess>();
        process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process->start(copy, {QStringLiteral("600")});
        process->waitForStarted(10000);
        return process;
    }

    void prepareForSleep(bool starting)
    {
        QString error;
        const QDBusMessage reply = mocks.logind().mockCall(
            testing_support::PowerMockEnvironment::kLogindPath, QStringLiteral("EmitSignal"),
            {testing_support::PowerMockEnvironment::kLogindManager, QStringLiteral("PrepareForSleep"),
             QStringLiteral("b"), QVariant::fromValue(QVariantList{starting})},
            error);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << error.toStdString();
    }

    std::unique_ptr<QProcess> awaited_;
};

TEST_F(TriggerBlackBox, AProgramsEndPowersOffWithinSecondsAndNotBefore)
{
    awaited_ = std::make_unique<QProcess>();
    awaited_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    awaited_->start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(awaited_->waitForStarted(10000));
    const QString pid = QString::number(awaited_->processId());

    launch("[Global]\nWarnSeconds=0\nIsForceClose=0\n",
           {QStringLiteral("--after-exit"), pid, QStringLiteral("--action"), QStringLiteral("poweroff"),
            QStringLiteral("--start")});
    ASSERT_TRUE(titled(QStringLiteral("Vesper - 关机（sleep 结束后）"))) << windows().toStdString();
    // Looks come at least once a second: one that took the running program
    // for ended would have fired by now.
    waitUntil([] { return false; }, 1500);
    EXPECT_FALSE(poweredOff()) << "the program still runs";

    awaited_->kill();
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    awaited_->waitForFinished(5000);
    EXPECT_TRUE(waitUntil([this] { return poweredOff(); }, 3000))
        << mocks.logindCalls().join(QStringLiteral(", ")).toStdString();
    EXPECT_LE(sinceEnd.elapsed(), 3000);
}

// The computer "sleeps" (logind announces it, and the program does not run)
// while the awaited program ends; on waking the action is later than the
// lateness rule allows, and is not carried out. The rule is shortened to
// 2 s, so that a stop of 4 s (longer too than the gap between looks after
// which an end is dated back to the look before) is a sleep past it.
TEST_F(TriggerBlackBox, AProgramThatEndedWhileAsleepIsNotCarriedOutOnWaking)
{
    timeLimits_ = QStringLiteral("late=2");
    awaited_ = startWaiting(QStringLiteral("vesperrender"));
    ASSERT_EQ(awaited_->state(), QProcess::Running);
    launch("[Global]\nWarnSeconds=0\nIsForceClose=0\n",
           {QStringLiteral("--after-exit"), QString::number(awaited_->processId()), QStringLiteral("--action"),
            QStringLiteral("poweroff"), QStringLiteral("--start")});
    ASSERT_TRUE(titled(QStringLiteral("Vesper - 关机（vesperrender 结束后）"))) << windows().toStdString();

    // Announced a moment ahead, as logind does; the program has nothing to
    // do until it wakes.
    prepareForSleep(true);
    waitUntil([] { return false; }, 500);
    ::kill(static_cast<pid_t>(vesper_->processId()), SIGSTOP);
    awaited_->kill();
    awaited_->waitForFinished(5000);
    waitUntil([] { return false; }, 4000);
    ::kill(static_cast<pid_t>(vesper_->processId()), SIGCONT);
    prepareForSleep(false);

    // It looks at once: the wait ends, without the action.
    EXPECT_TRUE(waitUntil([] { return !g_x->windowNames().join(QLatin1Char('|')).contains(QStringLiteral("结束后")); },
                          10000))
        << windows().toStdString();
    // The action would have followed that look at once.
    waitUntil([] { return false; }, 1000);
    EXPECT_FALSE(poweredOff()) << mocks.logindCalls().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(vesper_->state(), QProcess::Running);
}

// The X server's time without input, in the real program: the minute
// counts from the last move of the mouse, not from Start, and the warning
// opens ahead of its end, at half the minute at most. The minute is
// shortened to 10 s, so the warning comes 5 s after the move. The hand on
// the mouse, reaching for the warning's "取消", is input: the warning must
// stay under the pointer so the click lands on it and stops the timer.
TEST_F(TriggerBlackBox, TheIdleMinuteCountsFromTheLastMoveAndItsWarningsCancelStopsTheTimer)
{
    timeLimits_ = QStringLiteral("minute=10");
    g_x->xdotool({QStringLiteral("mousemove"), QStringLiteral("20"), QStringLiteral("20")});
    launch("[Global]\nWarnSeconds=30\nIsForceClose=0\n",
           {QStringLiteral("--after-idle"), QStringLiteral("1"), QStringLiteral("--action"),
            QStringLiteral("poweroff"), QStringLiteral("--start")});
    ASSERT_TRUE(titled(QStringLiteral("Vesper - 关机（无操作 1 分钟后）"))) << windows().toStdString();
    waitUntil([] { return false; }, 3000);
    g_x->xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("400")});
    ASSERT_TRUE(g_x->xdotool({QStringLiteral("getmouselocation")}).startsWith(QStringLiteral("x:300 y:400")))
        << "the pointer did not move";
    QElapsedTimer sinceMove;
    sinceMove.start();

    // Counted from Start, it would open 2 s after the move at the latest.
    const QString warning = warningWindow(20000);
    ASSERT_FALSE(warning.isEmpty()) << windows().toStdString();
    EXPECT_GE(sinceMove.elapsed(), 3500) << "the warning opened too soon after the move";
    EXPECT_FALSE(poweredOff());

    reachForCancel(warning);

    EXPECT_TRUE(waitUntil([] { return !g_x->windowNames().join(QLatin1Char('|')).contains(QStringLiteral("关机")); },
                          5000))
        << windows().toStdString();
    QString status;
    EXPECT_EQ(runAgain({QStringLiteral("--status")}, &status), 0) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("stopped"))) << status.toStdString();
    EXPECT_FALSE(poweredOff()) << mocks.logindCalls().join(QStringLiteral(", ")).toStdString();
}

// Waiting by name for a batch: the next program of that name, started
// during the warning, keeps the wait going until it ends too.
TEST_F(TriggerBlackBox, ANewcomerByNameDuringTheWarningKeepsTheWait)
{
    // A name of this run's own: the name is looked for among all of the
    // user's processes, and another run of these tests may be waiting on
    // its own batch at the same time.
    const QString batch = QStringLiteral("vbatch%1").arg(QCoreApplication::applicationPid() % 1000000);
    awaited_ = startWaiting(batch);
    launch("[Global]\nWarnSeconds=3\nIsForceClose=0\n",
           {QStringLiteral("--after-exit"), batch, QStringLiteral("--action"),
            QStringLiteral("poweroff"), QStringLiteral("--start")});
    const QString waiting = QStringLiteral("Vesper - 关机（%1 结束后）").arg(batch);
    ASSERT_TRUE(titled(waiting)) << windows().toStdString();

    awaited_->kill();
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    awaited_->waitForFinished(5000);
    ASSERT_FALSE(warningWindow(3000).isEmpty()) << windows().toStdString();
    EXPECT_FALSE(g_x->windowNames().contains(waiting)) << "during the warning the title names the moment";
    std::unique_ptr<QProcess> next = startWaiting(batch);
    ASSERT_EQ(next->state(), QProcess::Running);

    EXPECT_TRUE(titled(waiting)) << windows().toStdString();
    // A second past the moment the first one's end had set.
    waitUntil([] { return false; }, static_cast<int>(std::max<qint64>(0, 4000 - sinceEnd.elapsed())));
    EXPECT_FALSE(poweredOff()) << "fired while the next of the batch ran";

    next->kill();
    next->waitForFinished(5000);
    EXPECT_TRUE(waitUntil([this] { return poweredOff(); }, 20000))
        << mocks.logindCalls().join(QStringLiteral(", ")).toStdString() << " | " << windows().toStdString();
}

// The processor and network triggers in the real program, reading the
// machine's own /proc/stat and /proc/net/dev: the title shows the level
// read, which the fake gauges of the other tests never do. Their thresholds
// are set where every reading counts as quiet. What the quiet minute then
// does is the same for every trigger, and is followed second by second on
// the fake clock; a trigger's action through the real loop and logind is
// seen when a program ends.
struct QuietRun {
    const char* name;
    QByteArray settings;
    QStringList options;
};

class QuietBlackBox : public TriggerBlackBox, public ::testing::WithParamInterface<QuietRun> {};

TEST_P(QuietBlackBox, TheTitleShowsTheLevelReadFromTheMachine)
{
    launch(GetParam().settings, GetParam().options);
    EXPECT_TRUE(waitUntil(
        [&] {
            return QRegularExpression(QStringLiteral("当前 \\d+")).match(g_x->windowNames().join(QLatin1Char('|'))).hasMatch();
        },
        15000))
        << windows().toStdString();
    EXPECT_FALSE(poweredOff());
}

INSTANTIATE_TEST_SUITE_P(
    CpuAndNetwork, QuietBlackBox,
    ::testing::Values(QuietRun{"Cpu", "[Global]\nWarnSeconds=0\nIsForceClose=0\nCpuIdlePercent=6400\n",
                               {"--after-cpu-idle", "1", "--action", "poweroff", "--start"}},
                      QuietRun{"Network", "[Global]\nWarnSeconds=0\nIsForceClose=0\nNetworkIdleKBps=1000000\n",
                               {"--after-network-idle", "1", "--action", "poweroff", "--start"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The session's players, as the real program hears them: one that comes
// onto the bus already playing after Start, and its stop.
TEST_F(TriggerBlackBox, PlaybackFollowsAPlayerThatCameAfterStartAndItsStop)
{
    launch("[Global]\nWarnSeconds=0\nIsForceClose=0\n",
           {QStringLiteral("--after-playback"), QStringLiteral("1"), QStringLiteral("--action"),
            QStringLiteral("poweroff"), QStringLiteral("--start")});
    ASSERT_TRUE(titled(QStringLiteral("Vesper - 关机（播放结束 1 分钟后，当前没有播放）"))) << windows().toStdString();

    // Made ready under a name of no player's, then named as a player:
    // playing from the moment it is one.
    const QString name = QStringLiteral("net.vesper.test.film");
    const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
    const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
    QTemporaryDir logs;
    testing_support::DbusMock film;
    QString error;
    ASSERT_TRUE(film.start(mocks.privateSessionBus(), mocks.systemBusAddress(), mocks.sessionBusAddress(), name, path,
                           {QStringLiteral("--session"), name, path, player}, logs.path(), error))
        << error.toStdString();
    ASSERT_EQ(film.mockCall(path, QStringLiteral("AddProperty"),
                            {player, QStringLiteral("PlaybackStatus"), QVariant::fromValue(QDBusVariant(QStringLiteral("Playing")))},
                            error)
                  .type(),
              QDBusMessage::ReplyMessage)
        << error.toStdString();
    ASSERT_TRUE(film.addMethod(player, QStringLiteral("BecomeAPlayer"), QString(), QString(),
                               QStringLiteral("import dbus.service\n"
                                              "self.player_name = dbus.service.BusName("
                                              "'org.mpris.MediaPlayer2.blackbox', self.connection)"),
                               error))
        << error.toStdString();
    const QDBusMessage named = mocks.privateSessionBus().connection().call(
        QDBusMessage::createMethodCall(name, path, player, QStringLiteral("BecomeAPlayer")), QDBus::Block, 5000);
    ASSERT_EQ(named.type(), QDBusMessage::ReplyMessage) << named.errorMessage().toStdString();
    EXPECT_TRUE(titled(QStringLiteral("Vesper - 关机（播放结束 1 分钟后，当前正在播放）"))) << windows().toStdString();

    ASSERT_EQ(film.mockCall(path, QStringLiteral("UpdateProperties"),
                            {player, QVariant::fromValue(QVariantMap{{QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped")}})},
                            error)
                  .type(),
              QDBusMessage::ReplyMessage)
        << error.toStdString();
    EXPECT_TRUE(titled(QStringLiteral("Vesper - 关机（播放结束 1 分钟后，当前没有播放）"))) << windows().toStdString();
    EXPECT_FALSE(poweredOff());
}

}  // namespace
