#include "platform/linux/UnixLocalSocket.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// The socket file a name stands for.
QByteArray PathFor(const QString& name)
{
    const QString path = QDir::isAbsolutePath(name) ? name : QDir::tempPath() + QLatin1Char('/') + name;
    return QFile::encodeName(path);
}

// False when the path does not fit the address, which has room for a
// little over a hundred bytes.
bool AddressFor(const QByteArray& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString TooLongText(const QByteArray& path)
{
    return QStringLiteral("the socket's path is too long: %1").arg(QFile::decodeName(path));
}

void SetBlocking(int fd, bool blocking)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

timeval Timeval(int msecs)
{
    timeval value{};
    value.tv_sec = msecs / 1000;
    value.tv_usec = (msecs % 1000) * 1000;
    return value;
}

// Notifiers go at the next turn of the event loop: the one being deleted
// may be the one whose signal is being served.
void Retire(std::unique_ptr<QSocketNotifier>& notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier.release()->deleteLater();
}

}  // namespace

LocalSocket::LocalSocket(QObject* parent) : QObject(parent) {}

LocalSocket::~LocalSocket()
{
    const QSignalBlocker quiet(this);
    Close();
}

void LocalSocket::connectToServer(const QString& name)
{
    abort();
    buffer_.clear();
    error_ = UnknownSocketError;
    errorString_.clear();
    path_ = PathFor(name);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) {
        Fail(SocketResourceError, errno);
        return;
    }
    state_ = ConnectingState;
    TryConnect(/*wait=*/false, 0);
}

bool LocalSocket::waitForConnected(int msecs)
{
    if (state_ == ConnectingState)
        TryConnect(/*wait=*/true, std::max(msecs, 1));
    return state_ == ConnectedState;
}

bool LocalSocket::TryConnect(bool wait, int msecs)
{
    sockaddr_un address{};
    if (!AddressFor(path_, address)) {
        Fail(ServerNotFoundError, ENAMETOOLONG);
        errorString_ = TooLongText(path_);
        return false;
    }
    if (wait) {
        // A server whose queue is full takes the connection once it has
        // room: the system waits for it, for as long as the time-out lets.
        SetBlocking(fd_, true);
        const timeval limit = Timeval(msecs);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    int result = 0;
    do
        result = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    const int error = errno;
    if (wait) {
        const timeval none{};
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
        SetBlocking(fd_, false);
    }
    if (result == 0) {
        state_ = ConnectedState;
        return true;
    }
    switch (error) {
    case EAGAIN:
        if (wait)
            Fail(SocketTimeoutError, ETIMEDOUT);
        return false;
    case ENOENT:
    case ENOTDIR:
        Fail(ServerNotFoundError, error);
        return false;
    case ECONNREFUSED:
        Fail(ConnectionRefusedError, error);
        return false;
    case EACCES:
    case EPERM:
        Fail(SocketAccessError, error);
        return false;
    default:
        Fail(UnknownSocketError, error);
        return false;
    }
}

void LocalSocket::Adopt(int fd)
{
    fd_ = fd;
    state_ = ConnectedState;
    readNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, [this] { OnReadable(); });
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, [this] { OnWritable(); });
}

void LocalSocket::Fail(LocalSocketError error, int systemError)
{
    error_ = error;
    errorString_ = SystemText(systemError);
    Close();
}

LocalSocket::Pull LocalSocket::PullAvailable()
{
    Pull pulled = Pull::Nothing;
    while (fd_ >= 0 && (readLimit_ <= 0 || buffer_.size() < readLimit_)) {
        char chunk[4096];
        std::size_t room = sizeof chunk;
        if (readLimit_ > 0)
            room = std::min<std::size_t>(room, static_cast<std::size_t>(readLimit_ - buffer_.size()));
        const ssize_t count = ::recv(fd_, chunk, room, MSG_DONTWAIT);
        if (count > 0) {
            buffer_.append(chunk, static_cast<qsizetype>(count));
            pulled = Pull::Data;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The end of the stream, or a reset: nothing more will come.
        return Pull::End;
    }
    return pulled;
}

bool LocalSocket::Push()
{
    while (!pending_.isEmpty() && fd_ >= 0) {
        const ssize_t count =
            ::send(fd_, pending_.constData(), static_cast<std::size_t>(pending_.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count > 0) {
            pending_.remove(0, static_cast<qsizetype>(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // The other end has gone: what it did not take is lost with it.
        pending_.clear();
        return false;
    }
    return true;
}

void LocalSocket::OnReadable()
{
    const qsizetype before = buffer_.size();
    const Pull pulled = PullAvailable();
    const bool ended = pulled == Pull::End;
    QPointer<LocalSocket> alive(this);
    if (buffer_.size() > before)
        emit readyRead();
    if (!alive)
        return;
    if (ended && state_ != UnconnectedState)
        Close();
    else
        UpdateNotifiers();
}

void LocalSocket::OnWritable()
{
    if (!Push()) {
        Close();
        return;
    }
    if (pending_.isEmpty() && state_ == ClosingState) {
        Close();
        return;
    }
    UpdateNotifiers();
}

void LocalSocket::UpdateNotifiers()
{
    if (readNotifier_)
        readNotifier_->setEnabled(state_ == ConnectedState && (readLimit_ <= 0 || buffer_.size() < readLimit_));
    if (writeNotifier_)
        writeNotifier_->setEnabled(!pending_.isEmpty());
}

qint64 LocalSocket::peek(char* data, qint64 maxSize) const
{
    const qint64 count = std::min<qint64>(maxSize, buffer_.size());
    if (count > 0)
        std::memcpy(data, buffer_.constData(), static_cast<std::size_t>(count));
    return count;
}

qint64 LocalSocket::read(char* data, qint64 maxSize)
{
    const qint64 count = peek(data, maxSize);
    buffer_.remove(0, static_cast<qsizetype>(count));
    UpdateNotifiers();
    return count;
}

QByteArray LocalSocket::read(qint64 maxSize)
{
    const QByteArray taken = buffer_.left(static_cast<qsizetype>(std::max<qint64>(0, maxSize)));
    buffer_.remove(0, taken.size());
    UpdateNotifiers();
    return taken;
}

qint64 LocalSocket::write(const QByteArray& data)
{
    if (state_ != ConnectedState)
        return -1;
    pending_ += data;
    if (!Push()) {
        Close();
        return -1;
    }
    UpdateNotifiers();
    return data.size();
}

bool LocalSocket::waitForReadyRead(int msecs)
{
    // One deadline bounds the whole wait, however often poll returns; a
    // negative time waits for ever.
    const QDeadlineTimer deadline(msecs);
    while (state_ == ConnectedState) {
        pollfd watch{fd_, static_cast<short>(POLLIN | (pending_.isEmpty() ? 0 : POLLOUT)), 0};
        const int wait = static_cast<int>(deadline.remainingTime());
        const int ready = ::poll(&watch, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        if ((watch.revents & POLLOUT) && !Push()) {
            Close();
            return false;
        }
        if (watch.revents & (POLLIN | POLLHUP | POLLERR)) {
            const qsizetype before = buffer_.size();
            const Pull pulled = PullAvailable();
            const bool grew = buffer_.size() > before;
            if (pulled == Pull::End)
                Close();
            if (grew)
                return true;
            if (pulled == Pull::End)
                return false;
        }
    }
    return false;
}

void LocalSocket::disconnectFromServer()
{
    if (fd_ < 0)
        return;
    if (!pending_.isEmpty() && Push() && !pending_.isEmpty()) {
        state_ = ClosingState;
        UpdateNotifiers();
        return;
    }
    Close();
}

void LocalSocket::abort()
{
    pending_.clear();
    Close();
}

void LocalSocket::Close()
{
    const bool wasOpen = state_ == ConnectedState || state_ == ClosingState;
    Retire(readNotifier_);
    Retire(writeNotifier_);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    state_ = UnconnectedState;
    pending_.clear();
    if (wasOpen)
        emit disconnected();
}

LocalServer::LocalServer(QObject* parent) : QObject(parent) {}

LocalServer::~LocalServer()
{
    close();
}

bool LocalServer::removeServer(const QString& name)
{
    const QByteArray path = PathFor(name);
    return ::unlink(path.constData()) == 0 || errno == ENOENT;
}

bool LocalServer::listen(const QString& name)
{
    if (isListening()) {
        errorString_ = QStringLiteral("already listening");
        return false;
    }
    errorString_.clear();
    path_ = PathFor(name);
    sockaddr_un address{};
    if (!AddressFor(path_, address)) {
        errorString_ = TooLongText(path_);
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        errorString_ = SystemText(errno);
        return false;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        errorString_ = SystemText(errno);
        ::close(fd);
        return false;
    }
    // Nobody can connect before listen, so the file is closed to others
    // before anyone could use it.
    if ((options_ & UserAccessOption) && ::chmod(path_.constData(), S_IRUSR | S_IWUSR) != 0) {
        errorString_ = SystemText(errno);
        ::close(fd);
        ::unlink(path_.constData());
        return false;
    }
    if (::listen(fd, 50) != 0) {
        errorString_ = SystemText(errno);
        ::close(fd);
        ::unlink(path_.constData());
        return false;
    }
    fd_ = fd;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnIncoming(); });
    return true;
}

void LocalServer::close()
{
    Retire(notifier_);
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.constData());
    }
    fd_ = -1;
    qDeleteAll(pending_);
    pending_.clear();
}

void LocalServer::OnIncoming()
{
    bool accepted = false;
    while (fd_ >= 0) {
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client >= 0) {
            auto* socket = new LocalSocket(this);
            socket->Adopt(client);
            pending_.append(socket);
            accepted = true;
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK && notifier_) {
            // Out of descriptors, say: the waiting connection stays queued,
            // and is tried again in a moment rather than at once, forever.
            notifier_->setEnabled(false);
            QTimer::singleShot(100, this, [this] {
                if (notifier_)
                    notifier_->setEnabled(true);
            });
        }
        break;
    }
    if (accepted)
        emit newConnection();
}

LocalSocket* LocalServer::nextPendingConnection()
{
    return pending_.isEmpty() ? nullptr : pending_.takeFirst();
}

}  // namespace platform
