// The real program started as a user or a script starts it: copied with its
// data files into folders of its own, on the offscreen platform, with a
// private runtime folder for its socket and, where it is to power off,
// private buses whose logind is python-dbusmock's.
#include "cli/CommandLine.h"
#include "cli/SingleInstance.h"
#include "platform/linux/XdgAutostart.h"
#include "power/DbusMockFixture.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::TempFolder;
using testing_support::waitUntil;

// One installed copy of Vesper.
class Installation {
public:
    explicit Installation(const QByteArray& config)
    {
        const QString program = folder_.file(QStringLiteral("vesper"));
        made_ = folder_.isValid() && QFile::copy(QStringLiteral(VESPER_EXECUTABLE), program)
            && QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner)
            && folder_.copyInstalled(QStringLiteral("d.db3")) && folder_.copyInstalled(QStringLiteral("monthly.db3"))
            && folder_.write(QStringLiteral("config.ini"), config);
    }

    bool made() const { return made_; }
    QString program() const { return folder_.file(QStringLiteral("vesper")); }
    QString folder() const { return folder_.path(); }
    QByteArray config() const { return folder_.read(QStringLiteral("config.ini")); }
    bool configHas(const char* line) const { return config().split('\n').contains(QByteArray(line)); }

private:
    TempFolder folder_{TempFolder::OnDisk};
    bool made_ = false;
};

// A started Vesper, killed with the test that started it.
struct Kill {
    void operator()(QProcess* process) const
    {
        process->kill();
        process->waitForFinished(10000);
        delete process;
    }
};
using Process = std::unique_ptr<QProcess, Kill>;

struct Ended {
    bool ended = false;
    int status = -1;
    QString out;
    QString err;
};

class ProcessTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(runtime_.isValid()); }

    // Variables to change for one start; an empty value removes one.
    using Environment = std::map<QString, QString>;

    // Starts Vesper and leaves it running; it dies with the test.
    Process launch(const Installation& copy, const QStringList& arguments, const Environment& changes = {})
    {
        return launchProgram(copy.program(), arguments, changes);
    }

    // `inChild` runs in the child just before the program does; only what
    // is safe after fork belongs there.
    Process launchProgram(const QString& program, const QStringList& arguments, const Environment& changes = {},
                          const std::function<void()>& inChild = {})
    {
        Process process(new QProcess);
        process->setChildProcessModifier([inChild] {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (inChild)
                inChild();
        });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        // The login entries go to the test's folder, never the user's.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus_);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus_);
        if (!timeLimits_.isEmpty())
            env.insert(QStringLiteral("VESPER_TIME_LIMITS"), timeLimits_);
        for (const auto& [name, value] : changes) {
            if (value.isEmpty())
                env.remove(name);
            else
                env.insert(name, value);
        }
        process->setProcessEnvironment(env);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(10000)) << process->errorString().toStdString();
        return process;
    }

    QString configHome() const { return runtime_.filePath(QStringLiteral("config")); }
    QString autostartEntry() const { return configHome() + QStringLiteral("/autostart/vesper.desktop"); }

    // Runs Vesper to its end, as a script would.
    Ended run(const Installation& copy, const QStringList& arguments, const Environment& changes = {})
    {
        const Process process = launch(copy, arguments, changes);
        Ended ended;
        ended.ended = process->waitForFinished(60000);
        ended.status = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        ended.out = QString::fromLocal8Bit(process->readAllStandardOutput());
        ended.err = QString::fromLocal8Bit(process->readAllStandardError());
        return ended;
    }

    // The standard error of a refusal: one line naming the fault and
    // pointing to --help, and nothing else.
    static void expectRefusal(const Ended& ended, const std::string& what)
    {
        ASSERT_TRUE(ended.ended) << what;
        EXPECT_EQ(ended.status, ExitBadRequest) << what;
        EXPECT_TRUE(ended.out.isEmpty()) << what;
        EXPECT_TRUE(ended.err.startsWith(QStringLiteral("vesper: "))) << what << ": " << ended.err.toStdString();
        EXPECT_TRUE(ended.err.endsWith(QLatin1Char('\n'))) << what << ": " << ended.err.toStdString();
        EXPECT_EQ(ended.err.count(QLatin1Char('\n')), 1) << what << ": " << ended.err.toStdString();
        EXPECT_TRUE(ended.err.contains(QStringLiteral("--help"))) << what << ": " << ended.err.toStdString();
    }

    QTemporaryDir runtime_;
    // Limits the program waits for, shortened for every start of a test
    // whose point is what happens once one runs out.
    QString timeLimits_;
    // Dead unless a test brings up the mocks.
    QString systemBus_ = QStringLiteral("unix:path=/nonexistent/vesper-tests-have-no-system-bus");
    QString sessionBus_ = QStringLiteral("unix:path=/nonexistent/vesper-tests-have-no-session-bus");
};

TEST_F(ProcessTest, HelpAndVersionAnswerOnStandardOutput)
{
    const Installation copy("[Global]\n");
    ASSERT_TRUE(copy.made());
    const Ended help = run(copy, {"--help"});
    ASSERT_TRUE(help.ended);
    EXPECT_EQ(help.status, ExitOk);
    EXPECT_EQ(help.out, CommandLine::Usage());
    EXPECT_TRUE(help.out.contains(QStringLiteral("用法")) && help.out.contains(QStringLiteral("Usage")));
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

    // The copy's own folder is writable, so it keeps its files; the user's
    // settings folder, holding files of another run, is named as unused.
    QTemporaryDir configHome;
    ASSERT_TRUE(configHome.isValid());
    ASSERT_TRUE(QDir(configHome.path()).mkpath(QStringLiteral("vesper")));
    QFile other(configHome.filePath(QStringLiteral("vesper/config.ini")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    const Ended version = run(copy, {"--version"}, {{QStringLiteral("XDG_CONFIG_HOME"), configHome.path()}});
    ASSERT_TRUE(version.ended);
    EXPECT_EQ(version.status, ExitOk);
    const QString folder = QFileInfo(copy.program()).canonicalPath();
    EXPECT_EQ(version.out, CommandLine::VersionText()
                               + QStringLiteral("数据文件夹 / data folder: %1 (程序所在的文件夹 / the program's own folder)\n"
                                                "未使用 / not used: %2/vesper (程序所在的文件夹优先 / the program's folder comes first)\n")
                                     .arg(folder, configHome.path()));
    EXPECT_EQ(copy.config(), "[Global]\n");
    EXPECT_EQ(other.size(), 0) << "the unused one is left alone";
}

// Root starting a copy in someone else's folder would leave files there
// that the folder's owner can no longer change: root gets a folder of its
// own, made from the copy's files, and the copy's are left as they were.
TEST_F(ProcessTest, ACopyInAnotherUsersFolderKeepsItsFilesInTheUsersOwnFolder)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    const Installation copy("[Global]\nCurrentAction=5\n");
    ASSERT_TRUE(copy.made());
    const QString folder = QFileInfo(copy.program()).absolutePath();
    ASSERT_EQ(chown(folder.toLocal8Bit().constData(), 65534, 65534), 0);
    QTemporaryDir configHome;
    ASSERT_TRUE(configHome.isValid());
    const Environment own{{QStringLiteral("XDG_CONFIG_HOME"), configHome.path()}};

    const Ended version = run(copy, {"--version"}, own);
    ASSERT_TRUE(version.ended);
    EXPECT_TRUE(version.out.contains(QStringLiteral("data folder: %1/vesper (程序所在的文件夹属于其他用户 / the program's folder belongs to another user)")
                                         .arg(configHome.path())))
        << version.out.toStdString();

    const Ended status = run(copy, {"--status"}, own);
    ASSERT_TRUE(status.ended);
    EXPECT_EQ(status.status, ExitNotRunning) << status.err.toStdString();
    EXPECT_TRUE(status.err.endsWith(QStringLiteral("Vesper is not running\n"))) << status.err.toStdString();
    QFile made(configHome.filePath(QStringLiteral("vesper/config.ini")));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), "[Global]\nCurrentAction=5\n");
    EXPECT_TRUE(QFileInfo::exists(configHome.filePath(QStringLiteral("vesper/d.db3"))));
    EXPECT_EQ(copy.config(), "[Global]\nCurrentAction=5\n");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4) << "nothing new beside the program";
}

// Any of the three files being another user's, writable here or not, is
// refused alike: a d.db3 someone else can change decides what Vesper runs.
TEST_F(ProcessTest, AnotherUsersDataFileIsRefusedWhicheverItIs)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    for (const char* name : {"config.ini", "d.db3", "monthly.db3"}) {
        const Installation copy("[Global]\nCurrentAction=5\n");
        ASSERT_TRUE(copy.made());
        const QString path = copy.folder() + QLatin1Char('/') + QLatin1String(name);
        ASSERT_EQ(chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0666), 0);
        const Ended ended = run(copy, {"--countdown", "0:30:00"});
        ASSERT_TRUE(ended.ended) << name << ": it ran with the file";
        EXPECT_EQ(ended.status, ExitFailed) << name << ": " << ended.err.toStdString();
        EXPECT_EQ(ended.err.count(QLatin1Char('\n')), 1) << ended.err.toStdString();
        EXPECT_TRUE(ended.err.contains(QStringLiteral("belongs to another user (uid 65534)"))) << ended.err.toStdString();
        EXPECT_TRUE(ended.err.contains(path)) << ended.err.toStdString();
        EXPECT_EQ(copy.config(), "[Global]\nCurrentAction=5\n") << name;
    }
}

TEST_F(ProcessTest, EachKindOfWrongInputExitsTwoAndLeavesTheSettingsAlone)
{
    const QByteArray config = "; mine\n[Global]\nisCountdown=0\nCountdownTimeM=45\nCurrentAction=5\nIsForceClose=0\n";
    const Installation copy(config);
    ASSERT_TRUE(copy.made());
    const QStringList wrong[] = {
        {"--bogus"},
        {"--countdown", "0:00:02", "--action", "poweroff", "--start", "extra"},
        {"--countdown"},
        {"--countdown", "24:00:00", "--start"},
        {"--countdown", "0:5", "--start"},
        {"--at", "24:00", "--start"},
        {"--countdown", "5", "--at", "07:00"},
        {"--start", "--stop"},
        {"--force", "--force"},
        {"--countdown", "0:00:02", "--action", "nosuch", "--start"},
        {"--countdown", "0:00:02", "--action", "99", "--start"},
        // A line break after a value is no part of a valid one.
        {"--action", "1\n", "--start"},
        {"--countdown", "5\n"},
        {"--at", "23:00\n"},
        {"--run-at-login", "on\n"},
        {"--run-at-login", "yes"},
        {"--status", "--stop"},
        {"--login", "--start"},
        // Zero would act at once, before anyone could cancel.
        {"--countdown", "0", "--action", "poweroff", "--start"},
        {"--countdown", "0:00", "--start"},
        {"--countdown", "0:00:00"},
    };
    for (const QStringList& arguments : wrong) {
        const std::string what = arguments.join(QLatin1Char(' ')).toStdString();
        expectRefusal(run(copy, arguments), what);
        EXPECT_EQ(copy.config(), config) << what;
    }
    // The line names what was wrong, a line break in it written out.
    const Ended unknown = run(copy, {"--bo\ngus"});
    expectRefusal(unknown, "--bo\\ngus");
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("--bo\\ngus"))) << unknown.err.toStdString();
    const Ended value = run(copy, {"--at", "23:00\n--start"});
    expectRefusal(value, "--at 23:00\\n--start");
    EXPECT_TRUE(value.err.contains(QStringLiteral("23:00\\n--start"))) << value.err.toStdString();
}

class ProcessWithLogindTest : public ProcessTest {
protected:
    void SetUp() override
    {
        ProcessTest::SetUp();
        QString error;
        ASSERT_TRUE(mocks_.start(error)) << error.toStdString();
        systemBus_ = mocks_.systemBusAddress();
        // A session bus where no desktop answers: requests go to logind.
        sessionBus_ = mocks_.sessionBusAddress();
    }

    int powerOffs() const { return mocks_.logindCalls().filter(QRegularExpression("^PowerOff\\(")).size(); }
    // Whether a power-off beyond the first `before` came within the limit.
    bool poweredOff(int timeoutMs = 30000, int before = 0) const
    {
        return waitUntil([this, before] { return powerOffs() > before; }, timeoutMs);
    }

    static QString countdown(int seconds) { return QStringLiteral("0:00:%1").arg(seconds, 2, 10, QLatin1Char('0')); }

    // One try of a test whose steps must all be taken before a countdown
    // ends or a moment comes: its length, the power-offs on record when it
    // began (earlier tries' stay), and its two clocks.
    struct Round {
        int seconds;
        int before;
        QElapsedTimer sinceLaunch;  // started before the program was
        QElapsedTimer sinceSeen;    // started once the countdown was seen to run
        bool outrun = false;

        void seen() { sinceSeen.start(); }
        // Whether the countdown may have ended by now, so that a request
        // answered now may have come too late to prove anything; marks
        // the round as outrun if so.
        bool mayHaveEnded() { return outrun = sinceLaunch.elapsed() > seconds * 1000 - 200; }
        // How long until the countdown is over, and half a second more for
        // its power-off to land were it still running.
        int pastItsEnd() const
        {
            return static_cast<int>(std::max<qint64>(0, seconds * 1000 + 500 - sinceSeen.elapsed()));
        }
    };

    // `test` runs the whole test with the first length (seconds), in
    // folders of its own. A round that finds the machine took longer than
    // that is outrun and returns before it checks anything that depends on
    // it, and the next length is tried; a quiet machine never needs more
    // than the first.
    void withLengths(std::initializer_list<int> lengths, const std::function<void(Round& round)>& test)
    {
        for (const int seconds : lengths) {
            Round round{seconds, powerOffs(), {}, {}};
            round.sinceLaunch.start();
            test(round);
            if (HasFatalFailure() || !round.outrun)
                return;
        }
        GTEST_SKIP() << "the machine took longer than even the longest wait allows";
    }

    // Settings a window started with options will visibly change.
    static inline const QByteArray Untouched = "[Global]\nisCountdown=0\nCountdownTimeH=0\nCountdownTimeM=45\n"
                                               "CountdownTimeS=0\nCurrentAction=5\n";

    testing_support::PowerMockEnvironment mocks_;
};

TEST_F(ProcessWithLogindTest, ACountdownArmedFromTheCommandLinePowersOffOnce)
{
    const Installation copy(Untouched);
    ASSERT_TRUE(copy.made());
    const auto vesper = launch(copy, {"--countdown", "0:00:01", "--action", "poweroff", "--start"});

    EXPECT_TRUE(poweredOff()) << mocks_.logindCalls().join(", ").toStdString();
    EXPECT_EQ(powerOffs(), 1);
    EXPECT_EQ(vesper->state(), QProcess::Running) << "the window carries on after its action";
    EXPECT_TRUE(copy.configHas("isCountdown=1"));
    EXPECT_TRUE(copy.configHas("CountdownTimeM=0"));
    EXPECT_TRUE(copy.configHas("CountdownTimeS=1"));
    EXPECT_TRUE(copy.configHas("CurrentAction=0"));
}

TEST_F(ProcessWithLogindTest, ASecondStartWithStopEndsTheRunningCountdown)
{
    withLengths({1, 5, 30}, [&](Round& round) {
        const Installation copy(Untouched);
        ASSERT_TRUE(copy.made());
        const auto first = launch(copy, {"--countdown", countdown(round.seconds), "--action", "poweroff", "--start"});
        // The choices are stored just before Start is pressed.
        ASSERT_TRUE(waitUntil([&] { return copy.configHas("CurrentAction=0"); }, 30000));
        round.seen();

        const Ended stop = run(copy, {"--stop"});
        ASSERT_TRUE(stop.ended);
        EXPECT_EQ(stop.status, ExitOk) << stop.err.toStdString();
        if (round.mayHaveEnded())
            return;
        // Past the moment the countdown would have ended.
        EXPECT_FALSE(poweredOff(round.pastItsEnd(), round.before))
            << mocks_.logindCalls().join(", ").toStdString();
        EXPECT_EQ(first->state(), QProcess::Running);
    });
}

TEST_F(ProcessWithLogindTest, ASecondPlainStartEndsAtOnceAndTheCountdownGoesOn)
{
    withLengths({1, 5, 30}, [&](Round& round) {
        const Installation copy(Untouched);
        ASSERT_TRUE(copy.made());
        const auto first = launch(copy, {"--countdown", countdown(round.seconds), "--action", "poweroff", "--start"});
        // Answering, it has stored all it was started with.
        ASSERT_TRUE(waitUntil([&] { return run(copy, {"--status"}).status == ExitOk; }, 30000));

        // A wrong request is refused by the running one and changes nothing.
        const QByteArray config = copy.config();
        expectRefusal(run(copy, {"--action", "nosuch", "--stop"}), "handed over --action nosuch");
        EXPECT_EQ(copy.config(), config);

        const Ended plain = run(copy, {});
        ASSERT_TRUE(plain.ended);
        EXPECT_EQ(plain.status, ExitOk) << plain.err.toStdString();
        if (round.mayHaveEnded())
            return;

        // The power-off goes to logind away from the window's thread: it may
        // land a moment after the countdown's end.
        EXPECT_TRUE(poweredOff(30000, round.before)) << mocks_.logindCalls().join(", ").toStdString();
        EXPECT_EQ(powerOffs(), round.before + 1);
        EXPECT_EQ(first->state(), QProcess::Running);
    });
}

TEST_F(ProcessWithLogindTest, TwoInstalledFoldersRunSideBySide)
{
    const Installation a(Untouched);
    const Installation b(Untouched);
    ASSERT_TRUE(a.made() && b.made());
    const auto runningA = launch(a, {"--countdown", "0:30:00"});
    ASSERT_TRUE(waitUntil([&] { return a.configHas("CountdownTimeM=30"); }, 30000));
    const auto runningB = launch(b, {"--countdown", "0:20:00"});
    ASSERT_TRUE(waitUntil([&] { return b.configHas("CountdownTimeM=20"); }, 30000));
    const QByteArray aBefore = a.config();

    // Reaches b's instance, and only that one.
    const Ended armed = run(b, {"--countdown", "0:00:01", "--action", "poweroff", "--start"});
    ASSERT_TRUE(armed.ended);
    EXPECT_EQ(armed.status, ExitOk) << armed.err.toStdString();
    EXPECT_TRUE(poweredOff());
    EXPECT_EQ(powerOffs(), 1);
    EXPECT_EQ(a.config(), aBefore);
    EXPECT_EQ(runningA->state(), QProcess::Running);
    EXPECT_EQ(runningB->state(), QProcess::Running);
}

TEST_F(ProcessWithLogindTest, AnInstanceThatWasKilledDoesNotBlockTheNextOne)
{
    const Installation copy(Untouched);
    ASSERT_TRUE(copy.made());
    auto crashed = launch(copy, {"--countdown", "0:30:00"});
    ASSERT_TRUE(waitUntil([&] { return copy.configHas("CountdownTimeM=30"); }, 30000));
    crashed.reset();  // killed: its socket stays behind

    const auto next = launch(copy, {"--countdown", "0:20:00"});
    ASSERT_TRUE(waitUntil([&] { return copy.configHas("CountdownTimeM=20"); }, 30000));
    // A later start hands over to it rather than becoming a second one.
    const Ended armed = run(copy, {"--countdown", "0:00:01", "--action", "poweroff", "--start"});
    ASSERT_TRUE(armed.ended);
    EXPECT_EQ(armed.status, ExitOk) << armed.err.toStdString();
    EXPECT_TRUE(poweredOff());
    EXPECT_EQ(powerOffs(), 1);
    EXPECT_EQ(next->state(), QProcess::Running);
}

TEST_F(ProcessTest, StatusWithoutARunningVesperSaysSoAndStartsNothing)
{
    const QByteArray config = "[Global]\nCurrentAction=5\n";
    const Installation copy(config);
    ASSERT_TRUE(copy.made());
    const Ended status = run(copy, {"--status"});
    ASSERT_TRUE(status.ended);
    EXPECT_EQ(status.status, ExitNotRunning);
    // On standard error, as every failure is, in both languages.
    EXPECT_TRUE(status.out.isEmpty()) << status.out.toStdString();
    EXPECT_EQ(status.err, QStringLiteral("vesper: Vesper 没有在运行 / Vesper is not running\n"));
    EXPECT_EQ(copy.config(), config);
}

// An action's name comes from d.db3, which anything may have written:
// --status shows it on one line, its control characters written out.
TEST_F(ProcessTest, StatusWritesControlCharactersOfANameOut)
{
    const Installation copy("[Global]\nCurrentAction=5\n");
    ASSERT_TRUE(copy.made());
    QProcess insert;
    insert.start(QStringLiteral("/usr/bin/python3"),
                 {"-c",
                  "import sqlite3, sys\n"
                  "db = sqlite3.connect(sys.argv[1])\n"
                  "db.execute('insert into action (aname, run) values (?, ?)', (sys.argv[2], '/bin/true'))\n"
                  "db.commit()\n"
                  "print(db.execute('select max(id) from action').fetchone()[0])\n",
                  copy.folder() + QStringLiteral("/d.db3"), QStringLiteral("two\nlines\x1b[2Jred")});
    ASSERT_TRUE(insert.waitForFinished(30000));
    const QString id = QString::fromLatin1(insert.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(id.isEmpty()) << insert.readAllStandardError().toStdString();

    const auto vesper = launch(copy, {"--countdown", "0:30:00", "--action", id, "--start"});
    Ended status;
    ASSERT_TRUE(waitUntil(
        [&] {
            status = run(copy, {"--status"});
            return status.status == ExitOk;
        },
        30000));
    EXPECT_EQ(status.out.count(QLatin1Char('\n')), 1) << status.out.toStdString();
    EXPECT_FALSE(status.out.contains(QChar(0x1b))) << status.out.toStdString();
    EXPECT_TRUE(status.out.contains(QStringLiteral("two\\nlines\\x1b[2Jred"))) << status.out.toStdString();
}

// A script that stops a timer must not hang on a window nobody asked for.
TEST_F(ProcessTest, StopWithoutARunningVesperSaysSoAndStartsNothing)
{
    const QByteArray config = "[Global]\nCurrentAction=5\n";
    const Installation copy(config);
    ASSERT_TRUE(copy.made());
    for (const QStringList& arguments : {QStringList{"--stop"}, QStringList{"--countdown", "5", "--stop", "--show"}}) {
        const std::string what = arguments.join(QLatin1Char(' ')).toStdString();
        const Process process = launch(copy, arguments);
        // A window would keep it running; the limit only bounds a failure.
        ASSERT_TRUE(process->waitForFinished(20000)) << what;
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit) << what;
        EXPECT_EQ(process->exitCode(), ExitNotRunning) << what;
        const QString err = QString::fromLocal8Bit(process->readAllStandardError());
        EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << what << ": " << err.toStdString();
        EXPECT_TRUE(err.startsWith(QStringLiteral("vesper: "))) << what << ": " << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("not running"))) << what << ": " << err.toStdString();
        EXPECT_EQ(copy.config(), config) << what;
    }
    // Nothing took the folder either: a start after it becomes the instance.
    const Process next = launch(copy, {"--countdown", "0:30:00"});
    EXPECT_TRUE(waitUntil([&] { return copy.configHas("CountdownTimeM=30"); }, 30000));
}

TEST_F(ProcessTest, WithNoDisplayAndNoRunningVesperOneLineAndExitOne)
{
    const Installation copy("[Global]\n");
    ASSERT_TRUE(copy.made());
    const Ended ended = run(copy, {}, {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(ended.ended);
    EXPECT_EQ(ended.status, ExitFailed) << ended.err.toStdString();
    EXPECT_EQ(ended.err.count(QLatin1Char('\n')), 1) << ended.err.toStdString();
    EXPECT_TRUE(ended.err.startsWith(QStringLiteral("vesper: "))) << ended.err.toStdString();
    EXPECT_TRUE(ended.err.contains(QStringLiteral("display"))) << ended.err.toStdString();
}

TEST_F(ProcessTest, RunAtLoginWritesAndRemovesTheEntryWithoutAWindow)
{
    const Installation copy("[Global]\n");
    ASSERT_TRUE(copy.made());
    const Ended on = run(copy, {"--run-at-login", "on"});
    ASSERT_TRUE(on.ended);
    EXPECT_EQ(on.status, ExitOk) << on.err.toStdString();
    EXPECT_TRUE(on.out.isEmpty() && on.err.isEmpty()) << on.err.toStdString();
    QFile entry(autostartEntry());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("--login"));
    entry.close();
    // No instance was started by it: --status finds none.
    EXPECT_EQ(run(copy, {"--status"}).status, ExitNotRunning);

    const Ended off = run(copy, {"--run-at-login", "off"});
    ASSERT_TRUE(off.ended);
    EXPECT_EQ(off.status, ExitOk) << off.err.toStdString();
    EXPECT_TRUE(off.out.isEmpty() && off.err.isEmpty()) << off.err.toStdString();
    EXPECT_FALSE(QFile::exists(autostartEntry()));
}

TEST_F(ProcessTest, TwoStartsAtTheSameMomentMakeOneInstance)
{
    const Installation copy("[Global]\nCurrentAction=5\n");
    ASSERT_TRUE(copy.made());
    const auto a = launch(copy, {"--countdown", "0:30:00"});
    const auto b = launch(copy, {"--countdown", "0:30:00"}, {{"HOME", runtime_.filePath("elsewhere")}});
    // One of them hands over to the other and ends.
    ASSERT_TRUE(waitUntil([&] { return a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning; },
                          60000));
    QProcess* ended = a->state() == QProcess::NotRunning ? a.get() : b.get();
    EXPECT_EQ(ended->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ended->exitCode(), ExitOk) << ended->readAllStandardError().toStdString();
    EXPECT_TRUE((a->state() == QProcess::Running) != (b->state() == QProcess::Running));
}

TEST_F(ProcessWithLogindTest, StopFromAShellWithAnotherHomeAndRuntimeFolderStopsTheRunningCountdown)
{
    withLengths({1, 5, 30}, [&](Round& round) {
        const Installation copy(Untouched);
        ASSERT_TRUE(copy.made());
        const auto first = launch(copy, {"--countdown", countdown(round.seconds), "--action", "poweroff", "--start"});
        ASSERT_TRUE(waitUntil([&] { return copy.configHas("CurrentAction=0"); }, 30000));
        round.seen();

        QTemporaryDir otherRuntime;
        ASSERT_TRUE(otherRuntime.isValid());
        const Environment cronShell = {{"HOME", otherRuntime.filePath("home")},
                                       {"XDG_RUNTIME_DIR", otherRuntime.path()},
                                       {"TMPDIR", otherRuntime.path()}};
        const Ended status = run(copy, {"--status"}, cronShell);
        ASSERT_TRUE(status.ended);
        EXPECT_EQ(status.status, ExitOk) << status.err.toStdString();
        const Ended stop = run(copy, {"--stop"}, cronShell);
        ASSERT_TRUE(stop.ended) << "a second instance was started";
        EXPECT_EQ(stop.status, ExitOk) << stop.err.toStdString();
        if (round.mayHaveEnded())
            return;
        EXPECT_TRUE(status.out.startsWith(QStringLiteral("倒计时 / countdown: 关机 "))) << status.out.toStdString();
        EXPECT_EQ(status.out.count(QLatin1Char('\n')), 1);
        const Ended stopped = run(copy, {"--status"}, cronShell);
        EXPECT_TRUE(stopped.out.startsWith(QStringLiteral("已停止 / stopped"))) << stopped.out.toStdString();
        EXPECT_FALSE(poweredOff(round.pastItsEnd(), round.before))
            << mocks_.logindCalls().join(", ").toStdString();
        EXPECT_EQ(first->state(), QProcess::Running);
    });
}

// The terminal a user starts Vesper from, as a pseudo-terminal whose master
// side the test holds: closing it is closing the terminal's window.
class Terminal {
public:
    Terminal()
    {
        opened_ = openpty(&master_, &slave_, nullptr, nullptr, nullptr) == 0
            // No other program the test starts may keep the terminal open.
            && fcntl(master_, F_SETFD, FD_CLOEXEC) == 0 && fcntl(slave_, F_SETFD, FD_CLOEXEC) == 0;
    }
    ~Terminal()
    {
        closeSide(master_);
        closeSide(slave_);
    }

    bool opened() const { return opened_; }

    // Run in the child: a session of its own whose controlling terminal
    // this is, reading and writing it, as a shell in a terminal window
    // leaves a program it starts.
    std::function<void()> asControllingTerminal() const
    {
        const int slave = slave_;
        return [slave] {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, STDIN_FILENO);
            dup2(slave, STDOUT_FILENO);
            dup2(slave, STDERR_FILENO);
        };
    }

    // The child has its own copies; the test keeps only the master side.
    void started() { closeSide(slave_); }
    void close() { closeSide(master_); }

private:
    static void closeSide(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    int master_ = -1;
    int slave_ = -1;
    bool opened_ = false;
};

// A schedule armed from a terminal goes on when the terminal's window is
// closed; the terminal's interrupt and quit keys end it as the system's
// SIGTERM does, leaving the schedule armed for the next login and the
// session's end on record.
TEST_F(ProcessTest, AnInstanceOutlivesItsTerminalAndEndsCleanlyOnItsKeys)
{
    // Far enough ahead that nothing comes due during the test; the action
    // does nothing anyway.
    const QString at = QDateTime::currentDateTime().addSecs(2 * 3600).time().toString(QStringLiteral("HH:mm:ss"));
    for (const int signal : {SIGINT, SIGQUIT}) {
        SCOPED_TRACE(signal);
        const Installation copy("[Global]\nCurrentAction=5\nTABSel=0\n[Daily]\nType=EveryDay\n");
        ASSERT_TRUE(copy.made());
        Terminal terminal;
        ASSERT_TRUE(terminal.opened());
        const Process vesper =
            launchProgram(copy.program(), {"--at", at, "--action", "none", "--start"}, {}, terminal.asControllingTerminal());
        terminal.started();
        ASSERT_TRUE(waitUntil([&] { return copy.configHas("Armed=1"); }, 30000));

        terminal.close();
        // The hang-up ends a process at once unless it is handled; half a
        // second is ample for that to show, and --status below would not
        // find it either.
        EXPECT_FALSE(waitUntil([&] { return vesper->state() == QProcess::NotRunning; }, 500))
            << "ended by the terminal's hang-up";
        ASSERT_EQ(vesper->state(), QProcess::Running);
        const Ended status = run(copy, {"--status"});
        EXPECT_EQ(status.status, ExitOk) << status.err.toStdString();
        EXPECT_TRUE(status.out.startsWith(QStringLiteral("时钟模式 / clock"))) << status.out.toStdString();
        EXPECT_FALSE(copy.config().contains("SessionEndedAt="));

        ::kill(static_cast<pid_t>(vesper->processId()), signal);
        ASSERT_TRUE(vesper->waitForFinished(10000));
        EXPECT_EQ(vesper->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(vesper->exitCode(), ExitOk);
        EXPECT_TRUE(copy.configHas("Armed=1")) << copy.config().toStdString();
        EXPECT_TRUE(copy.config().contains("SessionEndedAt=")) << copy.config().toStdString();
        // Its socket and its lock went with it.
        const QString socket = SingleInstance::ServerNameFor(copy.folder());
        ASSERT_TRUE(socket.endsWith(QStringLiteral(".socket"))) << socket.toStdString();
        EXPECT_FALSE(QFileInfo::exists(socket)) << socket.toStdString();
        const QString lock = socket.chopped(7) + QStringLiteral(".lock");
        EXPECT_FALSE(QFileInfo::exists(lock)) << lock.toStdString();
    }
}

// The whole round: the login entry written from the command line, a clock
// moment armed, the session ended by SIGTERM, and the entry's own command
// run as the desktop runs it at login: the action happens at its moment,
// once.
TEST_F(ProcessWithLogindTest, AnArmedScheduleSurvivesTheEndOfTheSessionAndFiresAfterTheLogin)
{
    // The moment lies the round's seconds ahead: far enough for two starts and the
    // session's end between them, near enough for a test.
    withLengths({2, 10, 40}, [&](Round& round) {
        const Installation copy("[Global]\nCurrentAction=5\nTABSel=0\nWarnSeconds=0\n[Daily]\nType=EveryDay\n");
        ASSERT_TRUE(copy.made());
        ASSERT_EQ(run(copy, {"--run-at-login", "on"}).status, ExitOk);

        const QDateTime moment = QDateTime::currentDateTime().addSecs(round.seconds);
        const QString at = moment.time().toString(QStringLiteral("HH:mm:ss"));
        auto first = launch(copy, {"--at", at, "--action", "poweroff", "--start"});
        ASSERT_TRUE(waitUntil([&] { return copy.configHas("Armed=1"); }, 30000));

        // The session ends.
        ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
        ASSERT_TRUE(first->waitForFinished(10000));
        EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first->exitCode(), ExitOk);
        EXPECT_TRUE(copy.configHas("Armed=1"));
        EXPECT_TRUE(copy.config().contains("SessionEndedAt=")) << copy.config().toStdString();
        EXPECT_EQ(run(copy, {"--status"}).status, ExitNotRunning);

        // The login: the entry's Exec line, as the desktop would run it.
        QFile entry(autostartEntry());
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        QString exec;
        for (const QByteArray& line : entry.readAll().split('\n'))
            if (line.startsWith("Exec="))
                exec = QString::fromUtf8(line.mid(5));
        const std::optional<QStringList> command = platform::XdgAutostart::SplitExec(exec);
        ASSERT_TRUE(command && command->size() >= 2) << exec.toStdString();
        EXPECT_EQ(command->constFirst(), copy.program());
        const auto login = launchProgram(command->constFirst(), command->mid(1));

        Ended status;
        ASSERT_TRUE(waitUntil(
            [&] {
                status = run(copy, {"--status"});
                return status.out.startsWith(QStringLiteral("时钟模式 / clock"));
            },
            20000))
            << status.out.toStdString() << status.err.toStdString();
        // The action belongs to the whole configured second, from its start.
        const QDateTime second(moment.date(),
                               QTime(moment.time().hour(), moment.time().minute(), moment.time().second()));
        // Logged in again too late to see it come: a moment further ahead.
        if ((round.outrun = QDateTime::currentDateTime() > second.addMSecs(-200)))
            return;
        EXPECT_TRUE(status.out.contains(moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))))
            << status.out.toStdString();

        EXPECT_TRUE(poweredOff(60000, round.before)) << mocks_.logindCalls().join(", ").toStdString();
        EXPECT_GE(QDateTime::currentDateTime(), second)
            << "fired before its moment: " << QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString()
            << " < " << second.toString(Qt::ISODateWithMs).toStdString();
        // Through the rest of that second, and a little for a power-off
        // to land: nothing more.
        const QDateTime past = second.addMSecs(1200);
        waitUntil([&] { return QDateTime::currentDateTime() > past; }, 3000);
        EXPECT_EQ(powerOffs(), round.before + 1);
        EXPECT_EQ(login->state(), QProcess::Running);

        const Ended off = run(copy, {"--run-at-login", "off"});
        EXPECT_EQ(off.status, ExitOk);
        EXPECT_FALSE(QFile::exists(autostartEntry()));
    });
}

}  // namespace

namespace {

// An instance stopped (SIGSTOP) while a script hands it a start: the script
// hears that it got no answer, and the instance, once it runs again, does
// not carry out what the script has given up on.
TEST_F(ProcessWithLogindTest, AStalledInstanceNeverCarriesOutARequestItsCallerGaveUpOn)
{
    // The caller gives up after 1 s instead of 30: the same steps, sooner.
    timeLimits_ = QStringLiteral("answer=1");
    // Callers that are not the point wait as long as ever, so that a busy
    // machine cannot make them give up.
    const Environment patient = {{QStringLiteral("VESPER_TIME_LIMITS"), QString()}};
    const Installation copy(Untouched);
    ASSERT_TRUE(copy.made());
    const auto first = launch(copy, {"--action", "poweroff"});
    ASSERT_TRUE(waitUntil([&] { return run(copy, {"--status"}, patient).status == ExitOk; }, 30000));

    ASSERT_EQ(::kill(static_cast<pid_t>(first->processId()), SIGSTOP), 0);
    const Ended late = run(copy, {"--countdown", "0:00:01", "--start"});
    ASSERT_EQ(::kill(static_cast<pid_t>(first->processId()), SIGCONT), 0);

    ASSERT_TRUE(late.ended);
    EXPECT_EQ(late.status, ExitNoAnswer) << late.err.toStdString();
    EXPECT_EQ(late.err.count(QLatin1Char('\n')), 1) << late.err.toStdString();
    EXPECT_TRUE(late.err.contains(QStringLiteral("will not be carried out"))) << late.err.toStdString();

    // Connections are served in order: by this answer the lapsed one has
    // been dealt with.
    const Ended status = run(copy, {"--status"}, patient);
    EXPECT_EQ(status.status, ExitOk) << status.err.toStdString();
    EXPECT_TRUE(status.out.startsWith(QStringLiteral("已停止"))) << status.out.toStdString();
    // Past the end the lapsed countdown would have had, and half a second
    // more.
    EXPECT_FALSE(poweredOff(1500)) << mocks_.logindCalls().join(", ").toStdString();
    EXPECT_FALSE(copy.configHas("CountdownTimeS=1"));
}

// Another user who can read the program's folder, holding every lock an
// earlier version let them take, neither keeps the owner's timer from
// starting and firing on time nor answers in its place; asked to start
// there, they are told the folder is not theirs.
TEST_F(ProcessWithLogindTest, AnotherUserCanNeitherBlockNorStandInForTheOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    const Installation copy(Untouched);
    ASSERT_TRUE(copy.made());
    const QString folder = copy.folder();
    const QString oldLock = folder + QStringLiteral("/config.ini.lock");
    {
        QFile lock(oldLock);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    }
    for (const QString& path : {folder, oldLock, folder + QStringLiteral("/config.ini")})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), path == folder ? 0755 : 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(copy.program()).constData(), 0755), 0);

    const auto asNobody = [](QStringList arguments) {
        return QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--"} + arguments;
    };
    const QString holdLocks = QStringLiteral(
        "import fcntl, os, sys\n"
        "folder = os.open(sys.argv[1], os.O_RDONLY)\n"
        "fcntl.flock(folder, fcntl.LOCK_EX)\n"
        "lock = os.open(sys.argv[2], os.O_RDONLY)\n"
        "fcntl.flock(lock, fcntl.LOCK_SH)\n"
        "print('held', flush=True)\n"
        "sys.stdin.read()\n");
    const auto holder = launchProgram(QStringLiteral("/usr/bin/setpriv"),
                                      asNobody({"/usr/bin/python3", "-c", holdLocks, folder, oldLock}));
    ASSERT_TRUE(waitUntil([&] { return holder->readAllStandardOutput().contains("held"); }, 10000))
        << holder->readAllStandardError().toStdString();

    const Ended none = run(copy, {"--status"});
    EXPECT_EQ(none.status, ExitNotRunning) << none.err.toStdString();

    const auto owners = launch(copy, {"--countdown", "0:00:01", "--action", "poweroff", "--start"});
    const auto nobodysStatus = [&] {
        const Process process = launchProgram(QStringLiteral("/usr/bin/setpriv"),
                                              asNobody({copy.program(), "--status"}));
        Ended ended;
        ended.ended = process->waitForFinished(60000);
        ended.status = process->exitCode();
        return ended;
    };
    // The settings folder the environment names is not theirs either.
    EXPECT_EQ(nobodysStatus().status, ExitFailed) << "another user's start never reaches the owner's timer";

    const Process theirs = launchProgram(QStringLiteral("/usr/bin/setpriv"),
                                         asNobody({copy.program(), "--countdown", "5", "--start"}));
    ASSERT_TRUE(theirs->waitForFinished(60000));
    EXPECT_EQ(theirs->exitCode(), ExitFailed);
    const QString said = QString::fromLocal8Bit(theirs->readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("is not yours"))) << said.toStdString();
    EXPECT_EQ(said.count(QLatin1Char('\n')), 1) << said.toStdString();

    EXPECT_TRUE(poweredOff(30000)) << mocks_.logindCalls().join(", ").toStdString();
    EXPECT_EQ(powerOffs(), 1);
    EXPECT_EQ(owners->state(), QProcess::Running);
    EXPECT_TRUE(copy.configHas("CountdownTimeS=1")) << "the owner's choices were stored despite the old lock";
}

// A desktop without a notification area (stock GNOME; the offscreen
// platform has none either): the login's message still reaches the user,
// through the desktop's notification service.
TEST_F(ProcessWithLogindTest, WithoutANotificationAreaTheLoginMessageGoesToTheDesktop)
{
    QString error;
    ASSERT_TRUE(mocks_.startNotificationService(error)) << error.toStdString();
    // Armed by the last session, for a moment an hour from now.
    const QTime at = QTime::currentTime().addSecs(3600);
    const Installation copy(QStringLiteral("[Global]\nCurrentAction=5\nTABSel=0\nArmed=1\nAutoShutdownTimeH=%1\n"
                                           "AutoShutdownTimeM=%2\nAutoShutdownTimeS=0\n[Daily]\nType=EveryDay\n")
                                .arg(at.hour())
                                .arg(at.minute())
                                .toUtf8());
    ASSERT_TRUE(copy.made());
    const auto login = launch(copy, {"--login"});

    QStringList calls;
    ASSERT_TRUE(waitUntil(
        [&] {
            calls = mocks_.notificationCalls().filter(QRegularExpression("^Notify\\("));
            return !calls.isEmpty();
        },
        30000))
        << "nothing reached the desktop";
    EXPECT_EQ(calls.size(), 1) << calls.join(" / ").toStdString();
    EXPECT_TRUE(calls.constFirst().startsWith(QStringLiteral("Notify(Vesper, "))) << calls.constFirst().toStdString();
    EXPECT_TRUE(calls.constFirst().contains(at.toString(QStringLiteral("HH:mm")))) << calls.constFirst().toStdString();
    EXPECT_EQ(login->state(), QProcess::Running);
}

}  // namespace

namespace {

// A request handed to the running program is one change: what it asks is
// armed whole, what it does not touch stays, and what it cannot do leaves
// everything as it was.
class OneChangeProcessTest : public ProcessWithLogindTest {
protected:
    static inline const QByteArray Quiet = "[Global]\nisCountdown=0\nCurrentAction=0\nWarnSeconds=0\nIsForceClose=0\n";

    // The moment --status names, "2026-12-16 23:00:00", or empty.
    QString statusMoment(const Installation& copy)
    {
        const Ended status = run(copy, {"--status"});
        return QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")).match(status.out).captured(0);
    }
    Process child(const QString& program, const QStringList& arguments)
    {
        Process process(new QProcess);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }
};

TEST_F(OneChangeProcessTest, ATriggerHandedToARunningCountdownIsArmedAndTheCountdownIsGone)
{
    withLengths({1, 5, 30}, [&](Round& round) {
        const Installation copy(Quiet);
        ASSERT_TRUE(copy.made());
        const auto vesper = launch(copy, {"--countdown", countdown(round.seconds), "--action", "poweroff", "--start"});
        ASSERT_TRUE(waitUntil([&] { return !statusMoment(copy).isEmpty(); }, 30000));
        round.seen();
        const auto render = child(QStringLiteral("sleep"), {QStringLiteral("300")});
        const QString pid = QString::number(render->processId());

        const Ended handed = run(copy, {"--after-exit", pid, "--start"});
        ASSERT_EQ(handed.status, ExitOk) << handed.err.toStdString();
        if (round.mayHaveEnded())
            return;
        EXPECT_TRUE(run(copy, {"--status"}).out.startsWith(QStringLiteral("等待 / waiting")));

        // A process that does not exist is refused whole; the trigger still waits.
        const QByteArray config = copy.config();
        const Ended gone = run(copy, {"--after-exit", "999999", "--start"});
        EXPECT_EQ(gone.status, ExitFailed) << gone.err.toStdString();
        EXPECT_EQ(copy.config(), config);

        // Past the countdown's old end: nothing, while the program runs.
        EXPECT_FALSE(poweredOff(round.pastItsEnd(), round.before)) << mocks_.logindCalls().join(", ").toStdString();
        const Ended status = run(copy, {"--status"});
        EXPECT_TRUE(status.out.startsWith(QStringLiteral("等待 / waiting"))) << status.out.toStdString();
        render->kill();
        EXPECT_TRUE(poweredOff(30000, round.before)) << mocks_.logindCalls().join(", ").toStdString();
        EXPECT_EQ(powerOffs(), round.before + 1);
    });
}

TEST_F(OneChangeProcessTest, ForceHandedToARunningCountdownKeepsItsMoment)
{
    const Installation copy(Quiet);
    ASSERT_TRUE(copy.made());
    const auto vesper = launch(copy, {"--countdown", "0:05:00", "--action", "poweroff", "--start"});
    ASSERT_TRUE(waitUntil([&] { return !statusMoment(copy).isEmpty(); }, 30000));
    const QString moment = statusMoment(copy);
    // A countdown planned again would end at least a second later than
    // this one, which was running before the wait: a whole second apart
    // on --status.
    waitUntil([] { return false; }, 1000);
    for (const char* option : {"--force", "--no-force"}) {
        ASSERT_EQ(run(copy, {option}).status, ExitOk) << option;
        EXPECT_EQ(statusMoment(copy), moment) << option;
    }
    ASSERT_EQ(run(copy, {"--action", "restart"}).status, ExitOk);
    EXPECT_EQ(statusMoment(copy), moment);
}

// Another process holds the settings for longer than a write waits: the
// request is refused, nothing is stored, and the countdown stays as it was.
TEST_F(OneChangeProcessTest, ARequestThatCannotBeStoredLeavesTheTimerAsItWas)
{
    withLengths({2, 8, 30}, [&](Round& round) {
        const Installation copy(Quiet);
        ASSERT_TRUE(copy.made());
        const int reboots = mocks_.logindCalls().filter(QRegularExpression("^Reboot\\(")).size();
        const auto vesper = launch(copy, {"--countdown", countdown(round.seconds), "--action", "poweroff", "--start"});
        ASSERT_TRUE(waitUntil([&] { return !statusMoment(copy).isEmpty(); }, 30000));
        const QString moment = statusMoment(copy);
        const QByteArray config = copy.config();

        const QString lock = copy.folder() + QStringLiteral("/config.ini.lock");
        ASSERT_TRUE(QFile::exists(lock));
        const auto holder = child(QStringLiteral("/usr/bin/python3"),
                                  {QStringLiteral("-c"),
                                   QStringLiteral("import fcntl, sys\n"
                                                  "lock = open(sys.argv[1])\n"
                                                  "fcntl.flock(lock, fcntl.LOCK_EX)\n"
                                                  "print('held', flush=True)\n"
                                                  "sys.stdin.read()\n"),
                                   lock});
        ASSERT_TRUE(waitUntil([&] { return holder->readAllStandardOutput().contains("held"); }, 10000))
            << holder->readAllStandardError().toStdString();
        const Ended refused = run(copy, {"--countdown", "0:00:03", "--action", "restart", "--force"});
        holder->kill();
        holder->waitForFinished(5000);
        const QString after = statusMoment(copy);
        if (round.mayHaveEnded())
            return;

        EXPECT_EQ(refused.status, ExitFailed) << refused.err.toStdString();
        EXPECT_EQ(refused.err.count(QLatin1Char('\n')), 1) << refused.err.toStdString();
        EXPECT_EQ(copy.config(), config);
        EXPECT_EQ(after, moment);
        EXPECT_TRUE(poweredOff(30000, round.before)) << mocks_.logindCalls().join(", ").toStdString();
        EXPECT_EQ(mocks_.logindCalls().filter(QRegularExpression("^Reboot\\(")).size(), reboots);
    });
}

// Stopped for longer than the warning's lead (as a sleep stops it): waking
// is no quiet. The minute is shortened to 10 s, which caps the 30-s warning
// at 5 s; the stop of 6 s is longer than both the warning and the longest
// gap between readings that still counts. Counted as quiet, the stop would
// have brought the action within its warning, and --status would name its
// moment; the quiet minute starts again instead, and the program still waits.
TEST_F(OneChangeProcessTest, ASleepIsNoQuietForTheNetworkTrigger)
{
    timeLimits_ = QStringLiteral("minute=10");
    const Installation copy("[Global]\nisCountdown=0\nCurrentAction=0\nWarnSeconds=30\nIsForceClose=0\n"
                            "NetworkIdleInterface=lo\nNetworkIdleKBps=1000000\n");
    ASSERT_TRUE(copy.made());
    const auto vesper = launch(copy, {"--after-network-idle", "1", "--action", "poweroff", "--start"});
    ASSERT_TRUE(waitUntil([&] { return run(copy, {"--status"}).out.startsWith(QStringLiteral("等待")); }, 30000));
    ASSERT_EQ(::kill(static_cast<pid_t>(vesper->processId()), SIGSTOP), 0);
    waitUntil([] { return false; }, 6000);
    ASSERT_EQ(::kill(static_cast<pid_t>(vesper->processId()), SIGCONT), 0);
    // Time for the first look after waking; a quiet time counted from there
    // is still 5 s away from its warning.
    waitUntil([] { return false; }, 1000);
    const Ended status = run(copy, {"--status"});
    EXPECT_TRUE(status.out.startsWith(QStringLiteral("等待"))) << "the quiet minute starts again: "
                                                                 << status.out.toStdString();
    EXPECT_EQ(powerOffs(), 0) << mocks_.logindCalls().join(", ").toStdString();
}

}  // namespace
