// The whole program, from its own start-up to logind's PowerOff, on a real
// event loop. The test program copies itself into a temporary folder that
// holds config.ini and d.db3, and runs the copy: the copy starts Vesper as
// the vesper executable does, finds its data files beside itself, and has
// Start clicked through the widget tree. The power-off request lands on a
// private bus whose logind is python-dbusmock's.
#include "app/VesperApp.h"
#include "app/VesperDlg.h"
#include "power/DbusMockFixture.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const char* const ChildFlag = "VESPER_E2E_CHILD";

// Runs in the copy: the program's own start-up, with the user's click.
TEST(EndToEndChild, RunsVesperAndClicksStart)
{
    if (qEnvironmentVariableIsEmpty(ChildFlag))
        GTEST_SKIP() << "runs only as the child of the end-to-end test";
    // The test main points every test at dead buses; this run is meant to
    // reach the parent's private ones.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", qgetenv("VESPER_E2E_SYSTEM_BUS"));
    qputenv("DBUS_SESSION_BUS_ADDRESS", qgetenv("VESPER_E2E_SESSION_BUS"));

    QTimer::singleShot(0, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<CVesperDlg*>(window)) {
                if (auto* start = dialog->ControlAs<QPushButton>(IDC_START))
                    QTest::mouseClick(start, Qt::LeftButton);
            }
        }
        // Tells the parent when Start was pressed.
        QFile mark(QString::fromLocal8Bit(qgetenv("VESPER_E2E_STARTED")));
        if (!mark.fileName().isEmpty() && mark.open(QIODevice::WriteOnly))
            mark.write("started");
    });
    CVesperApp app;
    EXPECT_FALSE(app.InitInstance());
}

class EndToEnd : public testing_support::DbusMockFixture {};

class EndToEndRun {
public:
    // Puts a copy of this test program with the installed actions and
    // these settings into a folder of its own and starts it.
    bool start(testing_support::PowerMockEnvironment& mocks, const QByteArray& settings)
    {
        if (!folder_.isValid() || !folder_.copyInstalled("d.db3") || !folder_.write("config.ini", settings))
            return false;
        const QString program = folder_.file("vesper-e2e");
        if (!QFile::copy(QCoreApplication::applicationFilePath(), program))
            return false;
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(ChildFlag, "1");
        env.insert("VESPER_E2E_SYSTEM_BUS", mocks.systemBusAddress());
        // A session bus where no desktop answers: the request goes to logind.
        env.insert("VESPER_E2E_SESSION_BUS", mocks.sessionBusAddress());
        env.insert("VESPER_E2E_STARTED", startedMark());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child_.setProcessEnvironment(env);
        child_.setProcessChannelMode(QProcess::ForwardedChannels);
        child_.start(program, {"--gtest_filter=EndToEndChild.*"});
        return child_.waitForStarted();
    }

    // Waits until the copy has pressed Start.
    bool waitForStart() { return testing_support::waitUntil([this] { return QFile::exists(startedMark()); }, 20000); }

    QProcess& child() { return child_; }

    ~EndToEndRun()
    {
        ::kill(static_cast<pid_t>(child_.processId()), SIGCONT);
        child_.kill();
        child_.waitForFinished();
    }

private:
    QString startedMark() const { return folder_.file("started"); }

    testing_support::TempFolder folder_{testing_support::TempFolder::OnDisk};
    QProcess child_;
};

const char* const PowerOffCall = "PowerOff(true)";

TEST_F(EndToEnd, CountdownOfOneSecondPowersOffThroughLogind)
{
    EndToEndRun run;
    ASSERT_TRUE(run.start(mocks, "[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=0\n"
                                 "CountdownTimeS=1\nCurrentAction=0\nIsForceClose=0\n"));
    const bool poweredOff =
        testing_support::waitUntil([&] { return mocks.logindCalls().contains(QLatin1String(PowerOffCall)); }, 20000);
    const bool stillRunning = run.child().state() == QProcess::Running;

    EXPECT_TRUE(poweredOff) << mocks.logindCalls().join(", ").toStdString();
    // The window carries on after the action; the program did not end.
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(mocks.logindCalls().count(QLatin1String(PowerOffCall)), 1);
}

TEST_F(EndToEnd, ACountdownKeepsItsDeadlineWhileTheProgramIsStopped)
{
    EndToEndRun run;
    ASSERT_TRUE(run.start(mocks, "[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=0\n"
                                 "CountdownTimeS=3\nCurrentAction=0\nIsForceClose=0\n"));
    ASSERT_TRUE(run.waitForStart());
    QElapsedTimer sinceStart;
    sinceStart.start();

    // Stopped for two of the three seconds, as a frozen desktop or a
    // debugger would stop it. A loop that counted its ticks would now be
    // two seconds late.
    const auto pid = static_cast<pid_t>(run.child().processId());
    testing_support::waitUntil([] { return false; }, 500);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    testing_support::waitUntil([] { return false; }, 2000);
    ASSERT_EQ(::kill(pid, SIGCONT), 0);

    const bool poweredOff =
        testing_support::waitUntil([&] { return mocks.logindCalls().contains(QLatin1String(PowerOffCall)); }, 20000);
    const qint64 at = sinceStart.elapsed();
    ASSERT_TRUE(poweredOff) << mocks.logindCalls().join(", ").toStdString();
    EXPECT_EQ(mocks.logindCalls().count(QLatin1String(PowerOffCall)), 1);
    // The mark is written just after Start, so the deadline is a little
    // under three seconds after it. The margin is for a loaded machine; the
    // stop alone would take it past five.
    EXPECT_GE(at, 2500);
    EXPECT_LT(at, 4500);
}

}  // namespace
