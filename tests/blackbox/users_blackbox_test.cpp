// The real program started by root and by two users of the machine made
// for the test, each with the environment su or sudo leaves behind: whose
// home and whose private folders a start may use is decided by whom they
// belong to, never by what HOME says.
#include "cli/CommandLine.h"
#include "power/DbusMockFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <optional>

#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::waitUntil;

// A local account that lives as long as the test: made with useradd, its
// home where the test says, removed with userdel however the test ends.
class ThrowawayUser {
public:
    ThrowawayUser(const QString& name, const QString& home) : name_(name)
    {
        Quietly(QStringLiteral("/usr/sbin/userdel"), {name});  // one left by a killed run
        // Another test making its users holds the password file a moment.
        int made = -1;
        for (int attempt = 0; attempt < 50 && made != 0; ++attempt) {
            if (attempt > 0)
                QThread::msleep(100);
            made = Quietly(QStringLiteral("/usr/sbin/useradd"), {"--no-create-home", "--home-dir", home, "--shell",
                                                                  "/usr/sbin/nologin", "--user-group", name});
        }
        const passwd* entry = made == 0 ? getpwnam(name.toLocal8Bit().constData()) : nullptr;
        if (entry) {
            uid_ = entry->pw_uid;
            gid_ = entry->pw_gid;
        }
    }
    ~ThrowawayUser()
    {
        for (int attempt = 0; uid_ && attempt < 50; ++attempt) {
            // 1 and 10: the password or group file is busy just now.
            const int status = Quietly(QStringLiteral("/usr/sbin/userdel"), {name_});
            if (status != 1 && status != 10)
                break;
            QThread::msleep(100);
        }
    }
    ThrowawayUser(const ThrowawayUser&) = delete;
    ThrowawayUser& operator=(const ThrowawayUser&) = delete;

    bool made() const { return uid_.has_value(); }
    uid_t uid() const { return *uid_; }
    gid_t gid() const { return *gid_; }

    // Gives a file or a folder to this user.
    bool own(const QString& path) const { return chown(QFile::encodeName(path).constData(), uid(), gid()) == 0; }

private:
    static int Quietly(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        process.waitForFinished(60000);
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString name_;
    std::optional<uid_t> uid_;
    std::optional<gid_t> gid_;
};

struct Ended {
    bool ended = false;
    int status = -1;
    QString out;
    QString err;
};

struct Kill {
    void operator()(QProcess* process) const
    {
        process->kill();
        process->waitForFinished(10000);
        delete process;
    }
};
using Process = std::unique_ptr<QProcess, Kill>;

class UsersBlackBox : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to make throwaway users and start Vesper as them";
        ASSERT_TRUE(scratch_.isValid());
        // The users must reach their homes inside it.
        ASSERT_EQ(chmod(QFile::encodeName(scratch_.path()).constData(), 0755), 0);
        const QString tag = QString::number(getpid());
        ann_ = std::make_unique<ThrowawayUser>(QStringLiteral("vt%1a").arg(tag), home(QStringLiteral("ann")));
        bob_ = std::make_unique<ThrowawayUser>(QStringLiteral("vt%1b").arg(tag), home(QStringLiteral("bob")));
        ASSERT_TRUE(ann_->made() && bob_->made()) << "useradd failed";
    }

    QString home(const QString& who) const { return scratch_.filePath(who); }

    // A home folder with the owner and mode given.
    static bool makeFolder(const QString& path, const ThrowawayUser* owner, mode_t mode)
    {
        return QDir().mkpath(path) && (!owner || owner->own(path))
            && chmod(QFile::encodeName(path).constData(), mode) == 0;
    }

    // A copy of Vesper with its data files in folder, all of them owner's.
    static bool install(const QString& folder, const ThrowawayUser& owner, mode_t mode)
    {
        if (!QDir().mkpath(folder))
            return false;
        const QString program = folder + QStringLiteral("/vesper");
        const QString data = QString::fromLocal8Bit(qgetenv("VESPER_TEST_DATA"));
        bool ok = QFile::copy(QStringLiteral(VESPER_EXECUTABLE), program)
            && QFile::copy(data + QStringLiteral("/d.db3"), folder + QStringLiteral("/d.db3"))
            && QFile::copy(data + QStringLiteral("/monthly.db3"), folder + QStringLiteral("/monthly.db3"));
        QFile config(folder + QStringLiteral("/config.ini"));
        ok = ok && config.open(QIODevice::WriteOnly) && config.write("[Global]\nCurrentAction=5\n") > 0;
        config.close();
        for (const QString& name : {"vesper", "d.db3", "monthly.db3", "config.ini"}) {
            const QString path = folder + QLatin1Char('/') + name;
            ok = ok && owner.own(path) && chmod(QFile::encodeName(path).constData(), name == "vesper" ? 0755 : 0644) == 0;
        }
        return ok && owner.own(folder) && chmod(QFile::encodeName(folder).constData(), mode) == 0;
    }

    // Starts program as user (root when none) with only the environment
    // given, on the offscreen platform and with no buses to reach.
    static Process launch(const ThrowawayUser* user, const QString& program, const QStringList& arguments,
                          const std::map<QString, QString>& environment)
    {
        Process process(new QProcess);
        process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/vesper-no-bus"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/vesper-no-bus"));
        for (const auto& [name, value] : environment)
            env.insert(name, value);
        process->setProcessEnvironment(env);
        if (user)
            process->start(QStringLiteral("/usr/bin/setpriv"),
                           QStringList{QStringLiteral("--reuid=%1").arg(user->uid()),
                                       QStringLiteral("--regid=%1").arg(user->gid()), "--clear-groups", "--", program}
                               + arguments);
        else
            process->start(program, arguments);
        process->waitForStarted(10000);
        return process;
    }

    static Ended run(const ThrowawayUser* user, const QString& program, const QStringList& arguments,
                     const std::map<QString, QString>& environment)
    {
        const Process process = launch(user, program, arguments, environment);
        Ended ended;
        ended.ended = process->waitForFinished(60000);
        ended.status = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        ended.out = QString::fromLocal8Bit(process->readAllStandardOutput());
        ended.err = QString::fromLocal8Bit(process->readAllStandardError());
        return ended;
    }

    // Everything below folder that is not owned by uid.
    static QStringList notOwnedBy(const QString& folder, uid_t uid)
    {
        QStringList found;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat st {};
            if (lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid != uid)
                found << path;
        }
        return found;
    }

    static void expectOneLineRefusal(const Ended& ended, const std::string& what)
    {
        ASSERT_TRUE(ended.ended) << what;
        EXPECT_EQ(ended.status, ExitFailed) << what << ": " << ended.err.toStdString();
        EXPECT_TRUE(ended.err.startsWith(QStringLiteral("vesper: "))) << what << ": " << ended.err.toStdString();
        EXPECT_EQ(ended.err.count(QLatin1Char('\n')), 1) << what << ": " << ended.err.toStdString();
    }

    QTemporaryDir scratch_;
    std::unique_ptr<ThrowawayUser> ann_;
    std::unique_ptr<ThrowawayUser> bob_;
};

// su without "-" keeps HOME at the user's: root's start, and another user's,
// must leave nothing in that home, so that the user's own Vesper (and every
// other program of theirs) can still make ~/.config.
TEST_F(UsersBlackBox, NobodyButTheOwnerMakesAnythingInAHome)
{
    const QString annHome = home(QStringLiteral("ann"));
    ASSERT_TRUE(makeFolder(annHome, ann_.get(), 0755));
    // Ann's copy is read-only even to her: her files go to ~/.config/vesper.
    const QString copy = annHome + QStringLiteral("/vesper");
    ASSERT_TRUE(install(copy, *ann_, 0555));
    const QString program = copy + QStringLiteral("/vesper");
    const std::map<QString, QString> annsHome{{QStringLiteral("HOME"), annHome}};

    const Ended root = run(nullptr, program, {"--status"}, annsHome);
    expectOneLineRefusal(root, "root, portable");
    EXPECT_TRUE(root.err.contains(QStringLiteral("%1 is not yours").arg(annHome))) << root.err.toStdString();
    const Ended packaged = run(nullptr, QStringLiteral(VESPER_PACKAGED_EXECUTABLE), {"--status"}, annsHome);
    expectOneLineRefusal(packaged, "root, packaged");
    const Ended bob = run(bob_.get(), program, {"--status"}, annsHome);
    expectOneLineRefusal(bob, "another user");
    EXPECT_EQ(notOwnedBy(annHome, ann_->uid()), QStringList()) << "others left files in Ann's home";

    // Bob in his own home is not refused: the copy's files are where his start from.
    const QString bobHome = home(QStringLiteral("bob"));
    ASSERT_TRUE(makeFolder(bobHome, bob_.get(), 0700));
    const Ended bobAtHome = run(bob_.get(), program, {"--status"}, {{QStringLiteral("HOME"), bobHome}});
    ASSERT_TRUE(bobAtHome.ended);
    EXPECT_EQ(bobAtHome.status, ExitNotRunning) << bobAtHome.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(bobHome + QStringLiteral("/.config/vesper/config.ini")));
    EXPECT_EQ(notOwnedBy(bobHome, bob_->uid()), QStringList());

    // Ann's own start afterwards makes her folder, hers, closed to others.
    const Ended ann = run(ann_.get(), program, {"--status"}, annsHome);
    ASSERT_TRUE(ann.ended);
    EXPECT_EQ(ann.status, ExitNotRunning) << ann.err.toStdString();
    const QString annFolder = annHome + QStringLiteral("/.config/vesper");
    for (const char* name : {"config.ini", "d.db3", "monthly.db3"})
        EXPECT_TRUE(QFileInfo::exists(annFolder + QLatin1Char('/') + name)) << name;
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(annFolder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(notOwnedBy(annHome, ann_->uid()), QStringList());
}

// Ann's home cannot take ~/.cache, and Bob has made /tmp/vesper-<Ann's
// uid> first (open to all, or as a link to a folder of his): Ann's starts
// never both run. With nowhere to guard them they refuse; with a private
// runtime folder of hers they meet there, and --status and --stop reach
// the one that runs.
TEST_F(UsersBlackBox, AnotherUsersFolderInTmpNeverLetsTwoTimersRun)
{
    const QString annHome = home(QStringLiteral("ann"));
    ASSERT_TRUE(makeFolder(annHome, nullptr, 0755));  // root's: Ann cannot make .cache there
    const QString copy = scratch_.filePath(QStringLiteral("copy"));
    ASSERT_TRUE(install(copy, *ann_, 0755));
    const QString program = copy + QStringLiteral("/vesper");
    const QString taken = QStringLiteral("/tmp/vesper-%1").arg(ann_->uid());
    const QString bobs = scratch_.filePath(QStringLiteral("bobs"));
    ASSERT_TRUE(makeFolder(bobs, bob_.get(), 0777));
    const QString runtime = scratch_.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(makeFolder(runtime, ann_.get(), 0700));

    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a folder open to all");
        QFile::remove(taken);
        QDir(taken).removeRecursively();
        if (link)
            ASSERT_TRUE(QFile::link(bobs, taken));
        else
            ASSERT_TRUE(makeFolder(taken, bob_.get(), 0777));
        // Bob made it: the link is his as well.
        lchown(QFile::encodeName(taken).constData(), bob_->uid(), bob_->gid());

        const std::map<QString, QString> bare{{QStringLiteral("HOME"), annHome}};
        const Process first = launch(ann_.get(), program, {"--countdown", "0:30:00"}, bare);
        const Process second = launch(ann_.get(), program, {"--countdown", "0:30:00"}, bare);
        for (QProcess* process : {first.get(), second.get()}) {
            ASSERT_TRUE(process->waitForFinished(60000)) << "a start ran without a guard";
            EXPECT_EQ(process->exitCode(), ExitFailed);
            const QString err = QString::fromLocal8Bit(process->readAllStandardError());
            EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
            EXPECT_TRUE(err.contains(taken)) << err.toStdString();
        }
        expectOneLineRefusal(run(ann_.get(), program, {"--status"}, bare), "--status without a guard");

        std::map<QString, QString> withRuntime = bare;
        withRuntime[QStringLiteral("XDG_RUNTIME_DIR")] = runtime;
        const Process one = launch(ann_.get(), program, {"--countdown", "0:30:00", "--start"}, withRuntime);
        ASSERT_TRUE(waitUntil([&] { return run(ann_.get(), program, {"--status"}, withRuntime).status == ExitOk; },
                              30000))
            << QString::fromLocal8Bit(one->readAllStandardError()).toStdString();
        const Ended again = run(ann_.get(), program, {"--countdown", "0:20:00", "--start"}, withRuntime);
        EXPECT_EQ(again.status, ExitOk) << "handed over: " << again.err.toStdString();
        const Ended status = run(ann_.get(), program, {"--status"}, withRuntime);
        EXPECT_EQ(status.status, ExitOk) << status.err.toStdString();
        EXPECT_TRUE(status.out.contains(QStringLiteral("countdown"))) << status.out.toStdString();
        EXPECT_EQ(run(ann_.get(), program, {"--stop"}, withRuntime).status, ExitOk);
        EXPECT_TRUE(run(ann_.get(), program, {"--status"}, withRuntime).out.contains(QStringLiteral("stopped")));
        EXPECT_EQ(one->state(), QProcess::Running) << "the one instance carries on";
        EXPECT_TRUE(QDir(bobs).isEmpty()) << "nothing of Ann's in Bob's folder";
    }
    QFile::remove(taken);
    QDir(taken).removeRecursively();
}

}  // namespace
