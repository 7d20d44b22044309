// The Linux halves of the quiet-time triggers' seams: /proc/stat and
// /proc/net/dev as files the test writes in their real layout, and media
// players over MPRIS on a private session bus, where dbusmock plays the
// players.
#include "platform/linux/MprisPlayback.h"
#include "platform/linux/ProcNetTraffic.h"
#include "platform/linux/ProcStatUsage.h"

#include "power/DbusMockFixture.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>

using testing_support::DbusMock;
using testing_support::PrivateBus;
using testing_support::waitUntil;

namespace {

// Opening for writing truncates, so text from an earlier run cannot linger. The file is closed,
// and its buffer flushed, when the function returns, before a reader opens the path.
bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

TEST(ProcStatUsage, ReadsTheTotalLineAndLeavesIdleAndIowaitOutOfWork)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("stat"));
    // The columns are user, nice, system, idle, iowait, irq, softirq, steal, guest and guest_nice.
    // The first eight add up to 1000, of which 850 is idle or iowait, leaving 150 busy; adding
    // guest as well would give 1007. The two per-core lines sum to the same 1000, so a parser that
    // took them in too would double the result.
    ASSERT_TRUE(writeFile(path, "cpu  100 20 30 800 50 0 0 0 7 0\n"
                                "cpu0 50 10 15 400 25 0 0 0 0 0\n"
                                "cpu1 50 10 15 400 25 0 0 0 0 0\n"
                                "intr 12345 0 0\nctxt 999\nbtime 1700000000\n"));
    platform::ProcStatUsage usage(path.toStdString());
    const auto times = usage.read();
    ASSERT_TRUE(times.has_value());
    // Guest time (7) is already part of user time: counted once.
    EXPECT_EQ(times->total, 100u + 20 + 30 + 800 + 50);
    EXPECT_EQ(times->busy, 100u + 20 + 30);
    EXPECT_EQ(times->cores, 2u) << "the per-core lines are counted";

    // An old kernel's four columns still count; damaged or missing files
    // tell nothing.
    EXPECT_EQ(platform::ProcStatUsage::parse("cpu 1 2 3 4\n")->total, 10u);
    // In turn: no text, a per-core line without the total line, too few columns, and columns that
    // are not numbers.
    for (const char* damaged : {"", "cpu0 1 2 3 4\n", "cpu 1 2\n", "cpu x y z w\n"})
        EXPECT_FALSE(platform::ProcStatUsage::parse(damaged).has_value()) << damaged;
    // A missing file must give no value; a zero reading could pass for an idle processor.
    EXPECT_FALSE(platform::ProcStatUsage(folder.filePath(QStringLiteral("none")).toStdString()).read().has_value());

    // The real file reads, and time goes forward in it.
    platform::ProcStatUsage real;
    const auto first = real.read();
    ASSERT_TRUE(first.has_value());
    EXPECT_LE(first->busy, first->total);
}

TEST(ProcNetTraffic, SumsInAndOutOfEveryInterfaceButLoopbackOrOfTheOneNamed)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dev"));
    // Each interface has eight receive columns followed by eight transmit columns, so the byte
    // counts are the first and the ninth number. The amounts differ per interface, so a wrong
    // column or a skipped line changes the sums checked below.
    ASSERT_TRUE(writeFile(
        path,
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
        "carrier compressed\n"
        "    lo: 9000000    100    0    0    0     0          0         0  9000000    100    0    0    0     0       0 "
        "         0\n"
        "  eth0: 1000       10    0    0    0     0          0         0     200       2    0    0    0     0       0 "
        "         0\n"
        "wlan0:30000      300    0    0    0     0          0         0    4000      40    0    0    0     0       0 "
        "         0\n"));
    platform::ProcNetTraffic traffic(path.toStdString());
    // An empty name asks for the sum: 1200 for eth0 plus 34000 for wlan0 makes 35200. Loopback's
    // 18000000 would swamp it.
    EXPECT_EQ(traffic.bytes(""), 1000u + 200 + 30000 + 4000);
    EXPECT_EQ(traffic.bytes("eth0"), 1200u);
    EXPECT_EQ(traffic.bytes("wlan0"), 34000u) << "no blank after the colon";
    EXPECT_EQ(traffic.bytes("lo"), 18000000u) << "named, loopback counts";
    // An interface that is not listed has no count, which is different from a count of zero:
    // absent must not look like silent.
    EXPECT_FALSE(traffic.bytes("eth1").has_value());
    EXPECT_FALSE(platform::ProcNetTraffic::parse("", "").has_value());
    EXPECT_FALSE(platform::ProcNetTraffic::parse("garbage\n", "").has_value());
    // The counterpart of the two cases above: a readable interface line was found, so the answer
    // is a true zero and not an empty one. The text also has no header lines, so parsing must not
    // depend on them.
    EXPECT_EQ(platform::ProcNetTraffic::parse(
                  "    lo: 5 1 0 0 0 0 0 0 5 1 0 0 0 0 0 0\n", ""),
              0u)
        << "loopback alone: no traffic";

    EXPECT_TRUE(platform::ProcNetTraffic().bytes("").has_value()) << "the real file reads";
}

// Players as dbusmock objects on a private session bus.
class MprisTest : public ::testing::Test {
protected:
    static inline const QString Path = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString Player = QStringLiteral("org.mpris.MediaPlayer2.Player");

    // The bus has to run before the playback object takes its connection. The object is created
    // but not started, so each test decides which players exist before following begins.
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        QString error;
        ASSERT_TRUE(bus_.start(folder_.filePath(QStringLiteral("session")), error)) << error.toStdString();
        playback_ = std::make_unique<platform::MprisPlayback>(bus_.connection());
    }

    // The mock takes its bus name first and gets its PlaybackStatus in a second call, so the
    // player is briefly on the bus without a status. Failures are reported with EXPECT because
    // ASSERT needs a function returning void; the caller gets a non-null player even then.
    std::unique_ptr<DbusMock> startPlayer(const QString& name, const QString& status)
    {
        auto player = std::make_unique<DbusMock>();
        QString error;
        EXPECT_TRUE(player->start(bus_, bus_.address(), bus_.address(), name, Path,
                                  {QStringLiteral("--session"), name, Path, Player}, folder_.path(), error))
            << error.toStdString();
        const QDBusMessage added = player->mockCall(
            Path, QStringLiteral("AddProperty"), {Player, QStringLiteral("PlaybackStatus"), QVariant::fromValue(QDBusVariant(status))},
            error);
        EXPECT_EQ(added.type(), QDBusMessage::ReplyMessage) << error.toStdString();
        return player;
    }

    // Changes the status as a player does: with PropertiesChanged.
    void setStatus(DbusMock& player, const QString& status)
    {
        QString error;
        QVariantMap changed{{QStringLiteral("PlaybackStatus"), status}};
        const QDBusMessage reply =
            player.mockCall(Path, QStringLiteral("UpdateProperties"), {Player, QVariant::fromValue(changed)}, error);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << error.toStdString();
    }

    // Replies and signals arrive through the Qt event loop, so it has to be pumped while waiting.
    // An unknown state equals neither true nor false: becomes(false) keeps waiting until the
    // players are really known to be quiet.
    bool becomes(std::optional<bool> wanted)
    {
        return waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return playback_->anyPlaying() == wanted;
            },
            5000);
    }

    // Members are destroyed in reverse order: the playback object goes before the bus it talks to,
    // and the bus before the folder it was started in.
    QTemporaryDir folder_;
    PrivateBus bus_;
    std::unique_ptr<platform::MprisPlayback> playback_;
};

TEST_F(MprisTest, FollowsPlayersAsTheyPlayPauseComeAndGo)
{
    std::unique_ptr<DbusMock> films = startPlayer(QStringLiteral("org.mpris.MediaPlayer2.films"), QStringLiteral("Playing"));
    EXPECT_TRUE(playback_->unavailable().empty());
    EXPECT_FALSE(playback_->anyPlaying().has_value()) << "nothing is followed before start";

    playback_->start();
    EXPECT_TRUE(becomes(true)) << "a player playing before start is found";
    setStatus(*films, QStringLiteral("Paused"));
    EXPECT_TRUE(becomes(false));

    // The films player is paused by now, so a true answer can only come from this one.
    std::unique_ptr<DbusMock> music = startPlayer(QStringLiteral("org.mpris.MediaPlayer2.music"), QStringLiteral("Stopped"));
    setStatus(*music, QStringLiteral("Playing"));
    EXPECT_TRUE(becomes(true)) << "a player that came later is followed";
    // It vanishes while its last status was Playing; that status must not outlive it.
    music->stop();
    EXPECT_TRUE(becomes(false)) << "a player that vanished counts as stopped";

    // The answer is true just before stop, so the empty one afterwards shows that stop drops what
    // was known. No events are pumped in between: it has to take effect at once.
    setStatus(*films, QStringLiteral("Playing"));
    EXPECT_TRUE(becomes(true));
    playback_->stop();
    EXPECT_FALSE(playback_->anyPlaying().has_value()) << "nothing is followed after stop";
}

// A player that comes onto the bus after start is asked at once, and so
// is one that only says its status changed, without the new value: both
// would otherwise count as quiet while they play.
TEST_F(MprisTest, AsksPlayersThatArriveOrOnlySayTheirStatusChanged)
{
    playback_->start();
    // Waiting for a known false shows that the first listing is over, so the next player has to be
    // noticed by its arrival.
    ASSERT_TRUE(becomes(false));
    std::unique_ptr<DbusMock> films = startPlayer(QStringLiteral("org.mpris.MediaPlayer2.films"), QStringLiteral("Playing"));
    EXPECT_TRUE(becomes(true)) << "a player that arrived playing";
    films->stop();
    ASSERT_TRUE(becomes(false));

    std::unique_ptr<DbusMock> music = startPlayer(QStringLiteral("org.mpris.MediaPlayer2.music"), QStringLiteral("Stopped"));
    // The method added below writes the property directly into the mock's table, then emits
    // PropertiesChanged with an empty map of new values and PlaybackStatus in the list of
    // invalidated names. A follower that reads just the map would miss the change.
    QString error;
    // Plays, and tells only that PlaybackStatus is no longer what it was.
    ASSERT_TRUE(music->addMethod(Player, QStringLiteral("PlayQuietly"), QString(), QString(),
                                 QStringLiteral("self.props['%1']['PlaybackStatus'] = 'Playing'\n"
                                                "self.EmitSignal('org.freedesktop.DBus.Properties', 'PropertiesChanged', "
                                                "'sa{sv}as', ['%1', dbus.Dictionary({}, signature='sv'), "
                                                "['PlaybackStatus']])")
                                     .arg(Player),
                                 error))
        << error.toStdString();
    // The condition is never true, so this is a fixed 300 ms of event handling. It lets the
    // Stopped status settle, so that a later true comes from the signal.
    waitUntil([] { QCoreApplication::processEvents(); return false; }, 300);
    ASSERT_EQ(playback_->anyPlaying(), false);
    QDBusMessage play = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.music"), Path, Player,
                                                       QStringLiteral("PlayQuietly"));
    const QDBusMessage reply = bus_.connection().call(play, QDBus::Block, 5000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(becomes(true)) << "a player that only said its status changed";
    playback_->stop();
}

TEST_F(MprisTest, ABusThatWouldNotListThePlayersIsAskedAgain)
{
    // The player has to be up before the bus is frozen, since it could not register its name
    // afterwards. SIGSTOP leaves the sockets open, so calls go unanswered instead of failing at
    // once.
    std::unique_ptr<DbusMock> films = startPlayer(QStringLiteral("org.mpris.MediaPlayer2.films"), QStringLiteral("Playing"));
    // A stalled bus lets the first ListNames time out.
    ASSERT_EQ(::kill(static_cast<pid_t>(bus_.pid()), SIGSTOP), 0);
    playback_->start();
    // Outlasts the call timeout by half a second, so the first call has expired before the bus
    // runs again.
    waitUntil(
        [] {
            QCoreApplication::processEvents();
            return false;
        },
        platform::MprisPlayback::CallTimeoutMs + 500);
    ASSERT_EQ(::kill(static_cast<pid_t>(bus_.pid()), SIGCONT), 0);
    EXPECT_FALSE(playback_->anyPlaying().has_value()) << "nothing known yet is no quiet";
    // Waits up to 10 s, twice as long as becomes(), because the repeated listing has to come round
    // first.
    EXPECT_TRUE(waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return playback_->anyPlaying() == std::optional<bool>(true);
        },
        10000))
        << "the players are listed once the bus answers again";
    playback_->stop();
}

TEST_F(MprisTest, NoPlayerAtAllIsQuietAndNoBusIsSaidPlainly)
{
    // A listing that succeeds and finds nobody is a known false, unlike the empty answer when the
    // bus cannot be asked.
    playback_->start();
    EXPECT_TRUE(becomes(false));
    playback_->stop();

    platform::MprisPlayback nowhere(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                  QStringLiteral("vesper-test-no-bus")));
    EXPECT_FALSE(nowhere.unavailable().empty());
    // Starting without a bus must leave the answer empty; false would count as quiet time.
    nowhere.start();
    EXPECT_FALSE(nowhere.anyPlaying().has_value());
}

}  // namespace
