// The end of the desktop under the real program: an X server of the test's
// own goes away while a schedule is armed. Qt then ends the process from
// inside its connection code; the schedule must stay armed for the next
// login and the session's end be on record, or a moment missed while off
// is never reported.
#include "blackbox/XServer.h"
#include "power/DbusMockFixture.h"
#include "support/TempFolder.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>

namespace {

using testing_support::waitUntil;

class SessionBlackBox : public testing_support::DbusMockFixture {
protected:
    bool configHas(const char* line) const
    {
        return folder_.read(QStringLiteral("config.ini")).split('\n').contains(QByteArray(line));
    }
    QByteArray config() const { return folder_.read(QStringLiteral("config.ini")); }

    testing_support::TempFolder folder_{testing_support::TempFolder::OnDisk};
    QTemporaryDir runtime_;
};

TEST_F(SessionBlackBox, TheDisplayGoingAwayRecordsTheSessionsEndAndKeepsTheScheduleArmed)
{
    testing_support::XServer x;
    QString error;
    ASSERT_TRUE(x.start(error)) << error.toStdString();
    ASSERT_TRUE(folder_.isValid() && runtime_.isValid());
    const QString program = folder_.file(QStringLiteral("vesper"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VESPER_EXECUTABLE), program));
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    ASSERT_TRUE(folder_.copyInstalled(QStringLiteral("d.db3")));
    ASSERT_TRUE(folder_.copyInstalled(QStringLiteral("monthly.db3")));
    ASSERT_TRUE(folder_.write(QStringLiteral("config.ini"), "[Global]\nCurrentAction=5\nTABSel=0\n[Daily]\nType=EveryDay\n"));

    QProcess vesper;
    vesper.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("SESSION_MANAGER"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), mocks.systemBusAddress());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), mocks.sessionBusAddress());
    vesper.setProcessEnvironment(env);
    // Hours ahead, and an action that does nothing: only the record counts.
    const QString at = QDateTime::currentDateTime().addSecs(2 * 3600).time().toString(QStringLiteral("HH:mm:ss"));
    vesper.start(program, {QStringLiteral("--at"), at, QStringLiteral("--action"), QStringLiteral("none"),
                           QStringLiteral("--start")});
    ASSERT_TRUE(vesper.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return configHas("Armed=1"); }, 30000)) << config().toStdString();
    // Up and answering, past its start-up, as a desktop's programs are when
    // the session goes.
    QProcess status;
    status.setProcessEnvironment(env);
    status.start(program, {QStringLiteral("--status")});
    ASSERT_TRUE(status.waitForFinished(30000));
    ASSERT_EQ(status.exitCode(), 0) << status.readAllStandardError().toStdString();
    ASSERT_FALSE(config().contains("SessionEndedAt="));

    x.stop();
    ASSERT_TRUE(waitUntil([&] { return vesper.state() == QProcess::NotRunning; }, 30000));
    const std::string how = (vesper.exitStatus() == QProcess::NormalExit ? "exit " : "signal ")
        + std::to_string(vesper.exitCode()) + ": " + vesper.readAllStandardError().toStdString();
    EXPECT_TRUE(configHas("Armed=1")) << config().toStdString() << how;
    EXPECT_TRUE(config().contains("SessionEndedAt=")) << config().toStdString() << how;
}

}  // namespace
