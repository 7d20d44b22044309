// The real program waiting for a program's end or for a time without input:
// started from the command line on a private X server, whose screen-saver
// extension gives the time without input, with its power-off calls landing
// on a private bus whose logind is python-dbusmock's. The session bus is
// empty, so no desktop's idle monitor stands in front of the X server's.
// The times are the machine's real ones.
#include "blackbox/XServer.h"
#include "power/DbusMockFixture.h"
#include "support/TempFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testing_support::waitUntil;

const char* const PowerOffCall = "PowerOff(true)";

testing_support::XServer* g_x = nullptr;

class TriggerBlackBox : public testing_support::DbusMockFixture {
protected:
    static void SetUpTestSuite()
    {
        g_x = new testing_support::XServer;
        if (!g_x->start(xError_)) {
            delete g_x;
            g_x = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete g_x;
        g_x = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(g_x, nullptr) << xError_.toStdString();
        DbusMockFixture::SetUp();
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(runtime_.isValid());
    }

    void TearDown() override
    {
        for (QProcess* process : {vesper_.get(), awaited_.get()}) {
            if (process) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    void launch(const QByteArray& settings, const QStringList& arguments)
    {
        const QString program = folder_.file(QStringLiteral("vesper"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VESPER_EXECUTABLE), program));
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        ASSERT_TRUE(folder_.copyInstalled(QStringLiteral("d.db3")));
        ASSERT_TRUE(folder_.copyInstalled(QStringLiteral("monthly.db3")));
        ASSERT_TRUE(folder_.write(QStringLiteral("config.ini"), settings));

        vesper_ = std::make_unique<QProcess>();
        vesper_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), g_x->display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), mocks.systemBusAddress());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), mocks.sessionBusAddress());
        vesper_->setProcessEnvironment(env);
        vesper_->setProcessChannelMode(QProcess::ForwardedChannels);
        vesper_->start(program, arguments);
        ASSERT_TRUE(vesper_->waitForStarted(10000));
    }

    bool poweredOff() const { return mocks.logindCalls().contains(QLatin1String(PowerOffCall)); }

    // Waits until the window's title names what is awaited: armed.
    bool titled(const QString& title)
    {
        return waitUntil([&] { return g_x->windowNames().contains(title); }, 15000);
    }

    QString windows() const { return g_x->windowNames().join(QStringLiteral(" | ")); }

    testing_support::TempFolder folder_{testing_support::TempFolder::OnDisk};
    QTemporaryDir runtime_;
    std::unique_ptr<QProcess> vesper_;
    std::unique_ptr<QProcess> awaited_;
    static inline QString xError_;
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
    ASSERT_TRUE(titled(QStringLiteral("Vesper - 关机 （sleep 结束后）"))) << windows().toStdString();
    waitUntil([] { return false; }, 3000);
    EXPECT_FALSE(poweredOff()) << "the program still runs";

    awaited_->kill();
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    awaited_->waitForFinished(5000);
    EXPECT_TRUE(waitUntil([this] { return poweredOff(); }, 3000))
        << mocks.logindCalls().join(QStringLiteral(", ")).toStdString();
    EXPECT_LE(sinceEnd.elapsed(), 3000);
}

TEST_F(TriggerBlackBox, AMinuteWithoutInputCountsFromTheLastMouseMove)
{
    launch("[Global]\nWarnSeconds=0\nIsForceClose=0\n",
           {QStringLiteral("--after-idle"), QStringLiteral("1"), QStringLiteral("--action"),
            QStringLiteral("poweroff"), QStringLiteral("--start")});
    ASSERT_TRUE(titled(QStringLiteral("Vesper - 关机 （无操作 1 分钟后）"))) << windows().toStdString();
    QElapsedTimer sinceArmed;
    sinceArmed.start();

    waitUntil([] { return false; }, 30000 - static_cast<int>(sinceArmed.elapsed()));
    ASSERT_FALSE(poweredOff());
    g_x->xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("400")});
    ASSERT_TRUE(g_x->xdotool({QStringLiteral("getmouselocation")}).startsWith(QStringLiteral("x:300 y:400")))
        << "the pointer did not move";
    QElapsedTimer sinceMove;
    sinceMove.start();

    // Not before the minute since the move: a little short of it the
    // action has not come, though more than a minute has passed since Start.
    waitUntil([this] { return poweredOff(); }, 55000);
    EXPECT_FALSE(poweredOff()) << "fired " << sinceMove.elapsed() << " ms after the move";
    EXPECT_TRUE(waitUntil([this] { return poweredOff(); }, 15000))
        << mocks.logindCalls().join(QStringLiteral(", ")).toStdString();
    EXPECT_GE(sinceMove.elapsed(), 58000);
    EXPECT_LE(sinceMove.elapsed(), 70000);
}

}  // namespace
