// The real program as a user meets it: started from the command line on a
// private X server, clicked with the mouse through the X server, its title
// read from the window, its power-off calls landing on a private bus whose
// logind is python-dbusmock's. The times are the machine's real ones.
#include "blackbox/XServer.h"
#include "power/DbusMockFixture.h"
#include "storage/CppSQLite3.h"
#include "support/TempFolder.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>
#include <sys/prctl.h>

namespace {

using testing_support::waitUntil;

const char* const PowerOffCall = "PowerOff(true)";

using testing_support::XServer;

XServer* g_x = nullptr;

class FiringBlackBox : public testing_support::DbusMockFixture {
protected:
    static void SetUpTestSuite()
    {
        g_x = new XServer;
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
        if (vesper_) {
            vesper_->kill();
            vesper_->waitForFinished(5000);
        }
    }

    // Installs Vesper with these settings and starts it with these options.
    void launch(const QByteArray& settings, const QStringList& arguments)
    {
        const QString program = folder_.file(QStringLiteral("vesper"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VESPER_EXECUTABLE), program));
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        ASSERT_TRUE(folder_.copyInstalled(QStringLiteral("d.db3")));
        if (!QFile::exists(folder_.file(QStringLiteral("monthly.db3"))))
            ASSERT_TRUE(folder_.copyInstalled(QStringLiteral("monthly.db3")));
        ASSERT_TRUE(folder_.write(QStringLiteral("config.ini"), settings));

        vesper_ = std::make_unique<QProcess>();
        vesper_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), g_x->display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), mocks.systemBusAddress());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), mocks.sessionBusAddress());
        vesper_->setProcessEnvironment(env);
        vesper_->setProcessChannelMode(QProcess::ForwardedChannels);
        vesper_->start(program, arguments);
        ASSERT_TRUE(vesper_->waitForStarted(10000));
    }

    bool poweredOff() const { return mocks.logindCalls().contains(QLatin1String(PowerOffCall)); }

    // A moment a few seconds ahead in clock mode, and its date.
    static QDateTime soon() { return QDateTime::currentDateTime().addSecs(6); }

    testing_support::TempFolder folder_{testing_support::TempFolder::OnDisk};
    QTemporaryDir runtime_;
    std::unique_ptr<QProcess> vesper_;
    static inline QString xError_;
};

TEST_F(FiringBlackBox, AMouseClickOnTheWarningsCancelStopsACountdown)
{
    // Less time left than the warning's lead: the warning opens with Start.
    launch("[Global]\nWarnSeconds=30\nIsForceClose=0\n",
           {QStringLiteral("--countdown"), QStringLiteral("0:00:08"), QStringLiteral("--action"),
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
    // happens when the countdown would have ended.
    EXPECT_TRUE(waitUntil([] { return !g_x->windowNames().join(QLatin1Char('|')).contains(QStringLiteral("关机")); },
                          5000))
        << g_x->windowNames().join(QStringLiteral(" | ")).toStdString();
    waitUntil([] { return false; }, 9000);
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
