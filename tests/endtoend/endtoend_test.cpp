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
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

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
    });
    CVesperApp app;
    EXPECT_FALSE(app.InitInstance());
}

class EndToEnd : public testing_support::DbusMockFixture {};

TEST_F(EndToEnd, CountdownOfOneSecondPowersOffThroughLogind)
{
    testing_support::TempFolder folder(testing_support::TempFolder::OnDisk);
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(folder.copyInstalled("d.db3"));
    ASSERT_TRUE(folder.write("config.ini", "[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=0\n"
                                           "CountdownTimeS=1\nCurrentAction=0\nIsForceClose=0\n"));
    const QString program = folder.file("vesper-e2e");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(ChildFlag, "1");
    env.insert("VESPER_E2E_SYSTEM_BUS", mocks.systemBusAddress());
    // A session bus where no desktop answers: the request goes to logind.
    env.insert("VESPER_E2E_SESSION_BUS", mocks.sessionBusAddress());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(program, {"--gtest_filter=EndToEndChild.*"});
    ASSERT_TRUE(child.waitForStarted());

    const bool poweredOff = testing_support::waitUntil(
        [&] { return mocks.logindCalls().contains(QStringLiteral("PowerOff(true)")); }, 20000);
    const bool stillRunning = child.state() == QProcess::Running;
    child.kill();
    child.waitForFinished();

    EXPECT_TRUE(poweredOff) << mocks.logindCalls().join(", ").toStdString();
    // The window carries on after the action; the program did not end.
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(mocks.logindCalls().count(QStringLiteral("PowerOff(true)")), 1);
}

}  // namespace
