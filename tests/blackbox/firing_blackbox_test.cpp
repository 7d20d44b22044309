// The real program as a user meets it: started from the command line on a
// private X server, clicked with the mouse through the X server, its title
// read from the window, its power-off calls landing on a private bus whose
// logind is python-dbusmock's. The times are the machine's real ones.
#include "blackbox/VesperOnX.h"
#include "power/DbusMockFixture.h"
#include "storage/CppSQLite3.h"
#include "support/TempFolder.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <csignal>
#include <sys/prctl.h>

namespace {

using testing_support::waitUntil;

using testing_support::g_x;

class FiringBlackBox : public testing_support::VesperOnX {
protected:
    // A moment in clock mode some seconds ahead, enough for the program to
    // start and arm it first; and its date.
    static QDateTime soon() { return QDateTime::currentDateTime().addSecs(4); }
};

TEST_F(FiringBlackBox, AMouseClickOnTheWarningsCancelStopsACountdown)
{
    // Less time left than the warning's lead: the warning opens with Start.
    QElapsedTimer sinceLaunch;
    sinceLaunch.start();
    launch("[Global]\nWarnSeconds=30\nIsForceClose=0\n",
           {QStringLiteral("--countdown"), QStringLiteral("0:00:05"), QStringLiteral("--action"),
            QStringLiteral("poweroff"), QStringLiteral("--start")});
    QString warning;
    ASSERT_TRUE(waitUntil(
        [&] {
            warning = g_x->xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                    QStringLiteral("^Vesper$")});
            return !warning.isEmpty();
        },
        15000))
        << g_x->windowNames().join(QStringLiteral(" | ")).toStdString();
    warning = warning.section(QLatin1Char('\n'), 0, 0);
    const QString geometry = g_x->xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), warning});
    auto value = [&geometry](const char* key) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("%1=(\\d+)").arg(QLatin1String(key))).match(geometry);
        return m.captured(1).toInt();
    };
    // "取消" is the last of the three buttons along the bottom edge.
    const int x = value("X") + value("WIDTH") * 5 / 6;
    const int y = value("Y") + value("HEIGHT") - 24;
    g_x->xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("click"),
                  QStringLiteral("1")});

    // The loop stops: the title goes back to the plain name, and nothing
    // happens when the countdown would have ended (a second past it).
    EXPECT_TRUE(waitUntil([] { return !g_x->windowNames().join(QLatin1Char('|')).contains(QStringLiteral("关机")); },
                          5000))
        << g_x->windowNames().join(QStringLiteral(" | ")).toStdString();
    waitUntil([] { return false; }, static_cast<int>(std::max<qint64>(0, 6000 - sinceLaunch.elapsed())));
    EXPECT_FALSE(poweredOff()) << mocks.logindCalls().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(vesper_->state(), QProcess::Running);
}

TEST_F(FiringBlackBox, AYearlyDateSetLastYearFiresOnThatDayThisYear)
{
    const QDateTime at = soon();
    const QDate lastYear = at.date().addYears(-1);
    launch(QStringLiteral("[Global]\nWarnSeconds=0\nTABSel=3\nIsForceClose=0\n[Yearly]\ndate=%1\n")
               .arg(lastYear.toString(QStringLiteral("MM-dd-yyyy")))
               .toUtf8(),
           {QStringLiteral("--at"), at.time().toString(QStringLiteral("HH:mm:ss")), QStringLiteral("--action"),
            QStringLiteral("poweroff"), QStringLiteral("--start")});
    EXPECT_TRUE(waitUntil([this] { return poweredOff(); }, 20000))
        << mocks.logindCalls().join(QStringLiteral(", ")).toStdString();
}

TEST_F(FiringBlackBox, AMonthlyDateStoredInTheConfiguredFormatFires)
{
    const QDateTime at = soon();
    {
        CppSQLite3DB db;
        db.Open(folder_.filePath("monthly.db3"));
        db.Query("create table monthly (date text)").Release();
        db.Query("insert into monthly (date) values (?)", {at.date().toString(QStringLiteral("yyyy.MM.dd")).toStdString()})
            .Release();
    }
    launch("[Global]\nWarnSeconds=0\nTABSel=2\nIsForceClose=0\nDateFormat=%Y.%m.%d\n",
           {QStringLiteral("--at"), at.time().toString(QStringLiteral("HH:mm:ss")), QStringLiteral("--action"),
            QStringLiteral("poweroff"), QStringLiteral("--start")});
    EXPECT_TRUE(waitUntil([this] { return poweredOff(); }, 20000))
        << mocks.logindCalls().join(QStringLiteral(", ")).toStdString();
}

TEST_F(FiringBlackBox, AWeeklyRuleWithOnlyTomorrowTickedNamesTomorrowInTheTitle)
{
    const QDate tomorrow = QDate::currentDate().addDays(1);
    // Qt counts Monday as 1 and Sunday as 7, as the W keys do.
    launch(QStringLiteral("[Global]\nWarnSeconds=0\nTABSel=1\n[Weekly]\nW%1=1\n").arg(tomorrow.dayOfWeek()).toUtf8(),
           {QStringLiteral("--at"), QStringLiteral("23:00:00"), QStringLiteral("--action"), QStringLiteral("poweroff"),
            QStringLiteral("--start")});
    const QString title = QStringLiteral("Vesper - 关机 %1月%2日 23:00:00").arg(tomorrow.month()).arg(tomorrow.day());
    EXPECT_TRUE(waitUntil([&] { return g_x->windowNames().contains(title); }, 15000))
        << title.toStdString() << " among " << g_x->windowNames().join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(poweredOff());
}

}  // namespace
