// What is armed is what the window shows, seen from outside the real
// program: started from the command line on a private X server, driven
// with the mouse through xdotool, its power-off calls landing on a private
// bus whose logind is python-dbusmock's. The times are the machine's real
// ones.
#include "blackbox/VesperOnX.h"
#include "power/DbusMockFixture.h"
#include "storage/CppSQLite3.h"
#include "support/TempFolder.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using testing_support::g_x;
using testing_support::waitUntil;

// Whether a window's name starts with this.
bool windowsNamed(const QString& start)
{
    for (const QString& name : g_x->windowNames())
        if (name.startsWith(start))
            return true;
    return false;
}

class ModelBlackBox : public testing_support::VesperOnX {
protected:
    QString windows() const { return g_x->windowNames().join(QStringLiteral(" | ")); }

    bool titled(const QString& title)
    {
        return waitUntil([&] { return g_x->windowNames().contains(title); }, 15000);
    }

    // The main window's id, once it shows this title.
    QString mainWindow(const QString& title)
    {
        QString found;
        waitUntil(
            [&] {
                found = g_x->xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                      QRegularExpression::escape(title)});
                return !found.isEmpty();
            },
            15000);
        return found.section(QLatin1Char('\n'), 0, 0);
    }

    // A point of the main window given as a share of its width and height:
    // where a control of the dialog template lies.
    void pointAt(const QString& window, double x, double y)
    {
        const QString geometry = g_x->xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
        auto value = [&geometry](const char* key) {
            return QRegularExpression(QStringLiteral("%1=(\\d+)").arg(QLatin1String(key))).match(geometry).captured(1).toInt();
        };
        g_x->xdotool({QStringLiteral("mousemove"), QString::number(value("X") + int(value("WIDTH") * x)),
                      QString::number(value("Y") + int(value("HEIGHT") * y))});
    }

    void click(int button) { g_x->xdotool({QStringLiteral("click"), QString::number(button)}); }

    QString setting(const char* key)
    {
        const QString ini = QString::fromUtf8(folder_.read(QStringLiteral("config.ini")));
        return QRegularExpression(QStringLiteral("(?m)^%1=(.*)$").arg(QLatin1String(key))).match(ini).captured(1).trimmed();
    }
};

TEST_F(ModelBlackBox, TheWheelOnTheTimePickerChangesNothingWhileTheClockRuns)
{
    const QDateTime at = QDateTime::currentDateTime().addSecs(40);
    const QString time = at.time().toString(QStringLiteral("HH:mm:ss"));
    launch("[Global]\nWarnSeconds=0\nTABSel=0\nIsForceClose=0\n[Daily]\nType=EveryDay\n",
           {QStringLiteral("--at"), time, QStringLiteral("--action"), QStringLiteral("poweroff"),
            QStringLiteral("--start")});
    const QString title = QStringLiteral("Vesper - 关机 %1").arg(time);
    const QString window = mainWindow(title);
    ASSERT_FALSE(window.isEmpty()) << windows().toStdString();
    const auto storedTime = [this] {
        return setting("AutoShutdownTimeH") + ':' + setting("AutoShutdownTimeM") + ':' + setting("AutoShutdownTimeS");
    };
    const QString stored = storedTime();

    // The clock picker (自动关机时间:) sits at 38 % across, 55 % down.
    pointAt(window, 0.38, 0.555);
    for (int i = 0; i < 6; ++i)
        click(i % 2 ? 5 : 4);
    click(1);
    for (int i = 0; i < 6; ++i)
        click(4);
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(storedTime(), stored);
    EXPECT_TRUE(g_x->windowNames().contains(title)) << windows().toStdString();
    EXPECT_FALSE(poweredOff());
}

TEST_F(ModelBlackBox, AClickOnTheCountdownBoxWhileCountingLeavesTheCountdownRunning)
{
    launch("[Global]\nWarnSeconds=0\nIsForceClose=0\n",
           {QStringLiteral("--countdown"), QStringLiteral("0:10:00"), QStringLiteral("--action"),
            QStringLiteral("none"), QStringLiteral("--start")});
    const QString window = mainWindow(QStringLiteral("Vesper - 试运行"));
    ASSERT_FALSE(window.isEmpty()) << windows().toStdString();

    // The 倒计时 box: 86 % across, 56 % down.
    pointAt(window, 0.86, 0.556);
    click(1);
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(setting("isCountdown"), "1");
    QString status;
    EXPECT_EQ(runAgain({QStringLiteral("--status")}, &status), 0);
    EXPECT_TRUE(status.startsWith(QStringLiteral("倒计时 / countdown: 试运行"))) << status.toStdString();
}

TEST_F(ModelBlackBox, OfTwoEntriesWithOneNameTheChosenOneRuns)
{
    const QString first = folder_.file(QStringLiteral("first-ran"));
    const QString second = folder_.file(QStringLiteral("second-ran"));
    launch("[Global]\nWarnSeconds=0\nCurrentAction=9\n",
           {QStringLiteral("--countdown"), QStringLiteral("0:00:01"), QStringLiteral("--start")}, [&] {
               CppSQLite3DB db;
               db.Open(folder_.filePath("d.db3"), true);
               db.Query("insert into action (aname, run) values ('backup', ?)", {"touch " + first.toStdString()})
                   .Release();
               db.Query("insert into action (aname, run) values ('backup', ?)", {"touch " + second.toStdString()})
                   .Release();
           });
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(second); }, 15000));
    EXPECT_FALSE(QFile::exists(first));
}

TEST_F(ModelBlackBox, APowerOffThatWaitsOnPolkitLeavesTheProgramAnswering)
{
    // logind answers only after a while, as it does while polkit asks for
    // a password.
    QString error;
    ASSERT_TRUE(mocks.logind().addMethod(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"),
                                         QStringLiteral("b"), QString(), QStringLiteral("import time; time.sleep(4)"),
                                         error))
        << error.toStdString();
    launch("[Global]\nWarnSeconds=0\nIsForceClose=0\n",
           {QStringLiteral("--countdown"), QStringLiteral("0:00:01"), QStringLiteral("--action"),
            QStringLiteral("poweroff"), QStringLiteral("--start")});
    ASSERT_TRUE(waitUntil([] { return windowsNamed(QStringLiteral("Vesper - 关机")); }, 15000))
        << windows().toStdString();
    // The countdown has ended and the call waits on logind: the title says
    // nothing is armed, and the program answers at once all the same.
    EXPECT_TRUE(waitUntil([] { return g_x->windowNames().contains(QStringLiteral("Vesper")); }, 3000))
        << windows().toStdString();
    QString status;
    EXPECT_EQ(runAgain({QStringLiteral("--status")}, &status, 2500), 0) << status.toStdString();
    EXPECT_TRUE(status.startsWith(QStringLiteral("已停止 / stopped"))) << status.toStdString();

    // Once logind has answered, nothing was told as a failure. The mock
    // answers nothing else meanwhile: this question returns only after the
    // power-off call has had its answer.
    mocks.logind().mockCall(testing_support::PowerMockEnvironment::kLogindPath, QStringLiteral("GetCalls"), {}, error);
    EXPECT_TRUE(waitUntil([this] { return poweredOff(); }, 20000))
        << mocks.logindCalls().join(QStringLiteral(", ")).toStdString();
    // Time for the answer to reach the program and a failure to be shown.
    waitUntil([] { return false; }, 1000);
    EXPECT_FALSE(windows().contains(QStringLiteral("无法执行"))) << windows().toStdString();
    EXPECT_EQ(vesper_->state(), QProcess::Running);
}

}  // namespace
