// The real program waiting for a program's end or for a time without input:
// started from the command line on a private X server, whose screen-saver
// extension gives the time without input, with its power-off calls landing
// on a private bus whose logind is python-dbusmock's. The session bus is
// empty, so no desktop's idle monitor stands in front of the X server's.
// The times are the machine's real ones.
#include "blackbox/VesperOnX.h"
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
    ASSERT_TRUE(titled(QStringLiteral("Vesper - 关机（无操作 1 分钟后）"))) << windows().toStdString();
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
