// Whether a package manager installs, as Vesper tells it on Linux: the
// fcntl lock on dpkg's front-end lock file, held by another process, is
// seen without being taken; a missing file is no installation.
#include "platform/linux/DpkgActivity.h"

#include "power/DbusMockFixture.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using testing_support::kDbusMockPython;

// A process that holds a write lock on `path`, as apt holds the front end's.
std::unique_ptr<QProcess> holdLock(const QString& path)
{
    auto holder = std::make_unique<QProcess>();
    holder->start(QString::fromLatin1(kDbusMockPython),
                  {QStringLiteral("-c"),
                   QStringLiteral("import fcntl, sys\nf = open(sys.argv[1], 'a')\nfcntl.lockf(f, fcntl.LOCK_EX)\n"
                                  "print('held', flush=True)\nsys.stdin.read()\n"),
                   path});
    holder->waitForReadyRead(10000);
    return holder;
}

TEST(PackageActivity, AHeldFrontEndLockIsSeenAndNeverTaken)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString lock = folder.filePath(QStringLiteral("lock-frontend"));
    const std::string path = lock.toStdString();
    EXPECT_EQ(platform::DpkgActivity::lockHeld(path, "/proc/locks"), std::optional<bool>(false)) << "no dpkg here";

    QFile file(lock);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(platform::DpkgActivity::lockHeld(path, "/proc/locks"), std::optional<bool>(false));

    std::unique_ptr<QProcess> holder = holdLock(lock);
    ASSERT_EQ(holder->readAll().trimmed(), QByteArray("held"));
    EXPECT_EQ(platform::DpkgActivity::lockHeld(path, "/proc/locks"), std::optional<bool>(true));
    platform::DpkgActivity activity(path, QDBusConnection(QStringLiteral("no bus")));
    EXPECT_EQ(activity.installing(), std::optional<bool>(true));

    // Looked at, not taken: the holder's lock is the only one on the file.
    const int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock mine {};
    mine.l_type = F_WRLCK;
    mine.l_whence = SEEK_SET;
    EXPECT_EQ(fcntl(fd, F_SETLK, &mine), -1) << "still the holder's";
    close(fd);

    holder->closeWriteChannel();
    ASSERT_TRUE(holder->waitForFinished(10000));
    EXPECT_EQ(activity.installing(), std::optional<bool>(false));
}

}  // namespace
