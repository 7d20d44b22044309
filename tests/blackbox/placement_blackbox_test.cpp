// Where the real program's window opens on a real X server: where
// config.ini says, and where a move outside the program left it.
#include "blackbox/VesperOnX.h"

#include <QPoint>
#include <QRegularExpression>

namespace {

using testing_support::g_x;
using testing_support::waitUntil;

// Checks the position both ways: what config.ini says against where the X server has the window,
// and a move on the server against what reaches config.ini.
class PlacementBlackBox : public testing_support::VesperOnX {
protected:
    // The main window's id, once it shows.
    QString mainWindow()
    {
        QString id;
        // The anchored name matches only the plain title, not one such as "Vesper - 关机". On a
        // timeout the id stays empty, so callers assert on it.
        waitUntil([&] {
            id = g_x->xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                               QStringLiteral("^Vesper$")})
                     .section(QLatin1Char('\n'), 0, 0);
            return !id.isEmpty();
        }, 15000);
        return id;
    }

    QPoint placeOf(const QString& id)
    {
        const QString shell = g_x->xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
        const QRegularExpressionMatch x = QRegularExpression(QStringLiteral("X=(-?\\d+)")).match(shell);
        const QRegularExpressionMatch y = QRegularExpression(QStringLiteral("Y=(-?\\d+)")).match(shell);
        // (-1, -1) stands for no answer from xdotool.
        return x.hasMatch() && y.hasMatch() ? QPoint(x.captured(1).toInt(), y.captured(1).toInt()) : QPoint(-1, -1);
    }

    bool settingsSay(const QByteArray& line)
    {
        // Reads the file afresh on each poll, since the program writes it in its own time.
        return waitUntil([&] { return folder_.read(QStringLiteral("config.ini")).contains(line); }, 10000);
    }
};

}  // namespace

TEST_F(PlacementBlackBox, TheWindowOpensWhereItWasLeft)
{
    launch("[Global]\nCurrentAction=0\nWindowLeft=123\nWindowTop=77\n", {});
    QString id = mainWindow();
    ASSERT_FALSE(id.isEmpty()) << g_x->windowNames().join(" | ").toStdString();
    EXPECT_EQ(placeOf(id), QPoint(123, 77));

    // Moved from outside, as a window manager moves it for the user.
    g_x->xdotool({QStringLiteral("windowmove"), id, QStringLiteral("300"), QStringLiteral("200")});
    // Both values must be on disk before the kill below, which leaves the program no chance to
    // save on exit.
    EXPECT_TRUE(settingsSay("WindowLeft=300")) << folder_.read(QStringLiteral("config.ini")).toStdString();
    EXPECT_TRUE(settingsSay("WindowTop=200"));

    vesper_->kill();
    vesper_->waitForFinished(5000);
    // Not launch() again: it would write config.ini anew and lose the 300 and 200 just saved. Held
    // in vesper_, this second process is still ended by TearDown.
    vesper_ = std::make_unique<QProcess>();
    vesper_->setProcessEnvironment(environment());
    vesper_->start(folder_.file(QStringLiteral("vesper")), QStringList());
    ASSERT_TRUE(vesper_->waitForStarted(10000));
    id = mainWindow();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(placeOf(id), QPoint(300, 200));
}
