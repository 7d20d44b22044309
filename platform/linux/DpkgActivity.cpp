/*
 * Tells whether a package installation is going on from two sources: a lock test made afresh at
 * each look, and PackageKit's transaction list, fetched over D-Bus without waiting. A look sends
 * the next question, tests the lock, then reads the flag set by the last answer. That answer is
 * handled in the Qt event loop, so without a running loop the flag stays as it was. A lock that
 * cannot be judged gives nullopt, unless PackageKit is known to be busy.
 */
#include "platform/linux/DpkgActivity.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QPointer>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

// PackageKit's transactions, asked once a look without waiting: the look
// uses the answer that came last. Never started for the asking: a daemon
// that does not run has nothing going.
struct DpkgActivity::PackageKit {
    QDBusConnection bus;
    // True from sending until the reply or timeout, so that frequent looks do not pile up calls.
    bool asking = false;
    bool busy = false;
    // Shared with the reply handler, which may run after this object is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    explicit PackageKit(QDBusConnection b) : bus(std::move(b)) {}
    ~PackageKit() { *alive = false; }

    void Ask()
    {
        if (asking || !bus.isConnected())
            return;
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.PackageKit"), QStringLiteral("/org/freedesktop/PackageKit"),
            QStringLiteral("org.freedesktop.PackageKit"), QStringLiteral("GetTransactionList"));
        message.setAutoStartService(false);
        asking = true;
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 1000));
        // The watcher is its own context, so this runs even after PackageKit is destroyed; alive
        // is therefore copied, not reached through this.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [this, watcher, alive = alive] {
                             watcher->deleteLater();
                             if (!*alive)
                                 return;
                             asking = false;
                             const QDBusMessage reply = watcher->reply();
                             // An error or a timeout also ends here and counts as not busy.
                             busy = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                                 && !qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().constFirst()).isEmpty();
                         });
    }
};

DpkgActivity::DpkgActivity(std::string lockPath, QDBusConnection systemBus, std::string procLocks)
    : lockPath_(std::move(lockPath)), procLocks_(std::move(procLocks)),
      packageKit_(std::make_unique<PackageKit>(std::move(systemBus)))
{
}

// Defined here because unique_ptr can only delete PackageKit where the type is complete.
DpkgActivity::~DpkgActivity() = default;

std::optional<bool> DpkgActivity::lockHeld(const std::string& path, const std::string& procLocks)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? std::optional<bool>(false) : std::nullopt;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        // F_GETLK only asks who would stand in the way of a write lock.
        struct flock probe {};
        // Start and length stay zero, which covers the whole file.
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        const int asked = fcntl(fd, F_GETLK, &probe);
        close(fd);
        // The kernel writes F_UNLCK when nothing conflicts, otherwise the type of the conflicting
        // lock.
        if (asked == 0)
            return probe.l_type != F_UNLCK;
    }
    // Not ours to open: the kernel's list of locks names it by inode.
    QFile locks(QString::fromStdString(procLocks));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // Major 8, minor 1 and inode 131090 give "08:01:131090"; major 259 gives "103", as padding
    // never shortens.
    const QByteArray device = QByteArray::number(major(info.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(minor(info.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(static_cast<qulonglong>(info.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  WRITE 1234 08:01:131090 0 EOF"
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A waiting process's line has "->" as its second field, so only locks actually held
        // match.
        if (fields.size() >= 6 && fields.at(1) == "POSIX" && fields.at(5) == device)
            return true;
    }
    return false;
}

std::optional<bool> DpkgActivity::installing()
{
    packageKit_->Ask();
    const std::optional<bool> dpkg = lockHeld(lockPath_, procLocks_);
    if (dpkg && *dpkg)
        return true;
    if (packageKit_->busy)
        return true;
    // Either false or nullopt here.
    return dpkg;
}

PackageActivity& systemPackageActivity()
{
    // Never destroyed: the bus outlives no static.
    static auto* activity = new DpkgActivity("/var/lib/dpkg/lock-frontend", QDBusConnection::systemBus());
    return *activity;
}

}  // namespace platform
