// A start that keeps its window out of sight where no notification area
// can hold it (--login, --hide), on a real X server whose window manager
// comes up only after Vesper has started, as at a login.
#include "blackbox/VesperOnX.h"
#include "cli/CommandLine.h"

#include <QStandardPaths>

namespace {

using testing_support::g_x;
using testing_support::waitUntil;

class HiddenStartBlackBox : public testing_support::VesperOnX {
protected:
    void TearDown() override
    {
        VesperOnX::TearDown();
        if (windowManager_.state() != QProcess::NotRunning) {
            windowManager_.kill();
            windowManager_.waitForFinished(5000);
        }
    }

    QString visibleWindow() const
    {
        return g_x->xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             QStringLiteral("^Vesper$")});
    }

    // What the window manager says of each window named Vesper: "Iconic",
    // "Normal", or nothing for one it does not manage.
    QStringList managedStates() const
    {
        QStringList states;
        const QString ids = g_x->xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Vesper$")});
        for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QProcess xprop;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), g_x->display());
            xprop.setProcessEnvironment(env);
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_STATE")});
            xprop.waitForFinished(10000);
            const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput());
            if (out.contains(QStringLiteral("window state: Iconic")))
                states << QStringLiteral("Iconic");
            else if (out.contains(QStringLiteral("window state: Normal")))
                states << QStringLiteral("Normal");
        }
        return states;
    }

    QProcess windowManager_;
};

TEST_F(HiddenStartBlackBox, BeforeAndAfterTheWindowManagerComesUpTheLoginsWindowStaysOutOfSight)
{
    for (const char* tool : {"openbox", "xprop"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is missing (scripts/install-deps.sh installs it)";
    launch("[Global]\nCurrentAction=5\n", {"--login"});
    // Running and answering: its window has been made by now.
    ASSERT_TRUE(waitUntil([&] { return runAgain({"--status"}) == ExitOk; }, 30000));
    // No window manager yet: a window mapped now would simply be on the screen.
    EXPECT_FALSE(waitUntil([&] { return !visibleWindow().isEmpty(); }, 1000)) << "the window is on the screen";

    windowManager_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), g_x->display());
    windowManager_.setProcessEnvironment(env);
    windowManager_.start(QStringLiteral("openbox"), {});
    ASSERT_TRUE(windowManager_.waitForStarted(10000));
    // Minimised in its care, so that its taskbar shows it.
    EXPECT_TRUE(waitUntil([&] { return managedStates() == QStringList{QStringLiteral("Iconic")}; }, 20000))
        << managedStates().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(visibleWindow().isEmpty());

    // A request brings it up, and --hide takes it down again.
    ASSERT_EQ(runAgain({"--show"}), ExitOk);
    EXPECT_TRUE(waitUntil([&] { return !visibleWindow().isEmpty(); }, 20000));
    ASSERT_EQ(runAgain({"--hide"}), ExitOk);
    EXPECT_TRUE(waitUntil([&] { return visibleWindow().isEmpty(); }, 20000));
    EXPECT_EQ(managedStates(), QStringList{QStringLiteral("Iconic")});
}

}  // namespace
