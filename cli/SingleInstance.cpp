#include "cli/SingleInstance.h"

#include "cli/CommandLine.h"
#include "platform/InstanceLock.h"
#include "platform/LocalChannel.h"
#include "platform/LocalSocket.h"
#include "platform/TimeLimits.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <chrono>

using CommandLine::Both;
using platform::LocalServer;
using platform::LocalSocket;

namespace {

// A request or an answer on the wire: its length as four bytes, high byte
// first, then that many bytes of JSON.
QByteArray Frame(const QJsonObject& object)
{
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), frame.data());
    return frame + body;
}

enum class FrameState { Incomplete, Complete, TooLong };

// Takes one whole frame from the socket when it has arrived; the socket's
// own buffer holds the rest until then.
FrameState ReadFrame(LocalSocket& socket, QByteArray& body)
{
    if (socket.bytesAvailable() < 4)
        return FrameState::Incomplete;
    char header[4];
    socket.peek(header, 4);
    const quint32 size = qFromBigEndian<quint32>(header);
    if (size > static_cast<quint32>(SingleInstance::MaxMessageBytes))
        return FrameState::TooLong;
    if (socket.bytesAvailable() < 4 + static_cast<qint64>(size))
        return FrameState::Incomplete;
    socket.read(header, 4);
    body = socket.read(size);
    return FrameState::Complete;
}

void Log(const QString& message)
{
    CommandLine::Print(stderr, CommandLine::Line(message) + QLatin1Char('\n'));
}

// The machine's steady clock, in milliseconds: the same for every process,
// unlike the time of day, which a user or NTP may set back.
qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Request {
    QStringList arguments;
    std::optional<qint64> deadline;  // steady ms after which the caller no longer waits
};

// The arguments of a request, or nothing when it is not one.
std::optional<Request> ReadRequest(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.value(QStringLiteral("arguments")).isArray())
        return std::nullopt;
    Request request;
    const QJsonValue deadline = object.value(QStringLiteral("deadline"));
    if (object.size() == 2 && deadline.isDouble())
        request.deadline = static_cast<qint64>(deadline.toDouble());
    else if (object.size() != 1)
        return std::nullopt;
    for (const QJsonValue& value : object.value(QStringLiteral("arguments")).toArray()) {
        if (!value.isString())
            return std::nullopt;
        request.arguments << value.toString();
    }
    return request;
}

enum class Contact { NoServer, Stale, Answered, NoAnswer, Unreachable };

}  // namespace

SingleInstance::SingleInstance(const QString& serverName, const QString& folder, QObject* parent)
    : QObject(parent), serverName_(serverName), peerCheck_(&platform::isSameUser), folder_(folder)
{
}

SingleInstance::~SingleInstance()
{
    // The socket goes first: once the lock is let go, the next instance may
    // put its own socket at the same place, and closing ours then would
    // remove theirs.
    server_.reset();
    lock_.reset();
}

QString SingleInstance::ServerNameFor(const QString& folder)
{
    const QFileInfo info(folder);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    // The folder alone: the user is told apart by the platform's part of
    // the name. The hash keeps the name short.
    const QByteArray key = path.toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32);
    return QString::fromStdString(platform::localServerName("vesper-" + hash.toStdString()));
}

bool SingleInstance::IsListening() const
{
    return server_ && server_->isListening();
}

namespace {

// Sends the arguments to whoever listens on name, and reads the answer.
Contact Ask(const QString& name, const QStringList& arguments, const SingleInstance::PeerCheck& peerCheck,
            SingleInstance::Answer& answer)
{
    LocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(SingleInstance::RequestTimeoutMs)) {
        if (socket.error() == LocalSocket::ServerNotFoundError)
            return Contact::NoServer;
        if (socket.error() == LocalSocket::ConnectionRefusedError)
            return Contact::Stale;
        answer = {ExitFailed, Both(QStringLiteral("无法连接正在运行的 Vesper：%1"),
                                   QStringLiteral("cannot reach the running Vesper: %1"))
                                  .arg(socket.errorString())};
        return Contact::Unreachable;
    }
    if (!peerCheck(socket.socketDescriptor())) {
        answer = {ExitFailed, Both(QStringLiteral("%1 属于另一个用户，选项未交出"),
                                   QStringLiteral("%1 belongs to another user; nothing was sent"))
                                  .arg(name)};
        return Contact::Unreachable;
    }

    QJsonArray list;
    for (const QString& argument : arguments)
        list.append(argument);
    // The instance carries the request out only before this moment, early
    // enough that its answer still reaches us: a request we stopped waiting
    // for must never be carried out later, when nobody expects it.
    const platform::TimeLimits& limits = platform::timeLimits();
    const qint64 lapse = SteadyMs() + limits.answerMs - limits.AnswerMarginMs();
    socket.write(Frame(QJsonObject{{QStringLiteral("arguments"), list},
                                   {QStringLiteral("deadline"), static_cast<double>(lapse)}}));

    const auto noAnswer = [&answer] {
        answer = {ExitNoAnswer,
                  Both(QStringLiteral("正在运行的 Vesper 没有及时回答；请求已作废，不会再执行（可用 --status 查看现状）"),
                       QStringLiteral("the running Vesper did not answer in time; the request lapsed and will not be "
                                      "carried out (see --status)"))};
        return Contact::NoAnswer;
    };
    const QDeadlineTimer deadline(limits.answerMs);
    QByteArray body;
    for (;;) {
        const FrameState state = ReadFrame(socket, body);
        if (state == FrameState::Complete)
            break;
        if (state == FrameState::TooLong || socket.state() != LocalSocket::ConnectedState
            || !socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            // A reply may have come in with the close.
            if (ReadFrame(socket, body) == FrameState::Complete)
                break;
            return noAnswer();
        }
    }
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue status = document.object().value(QStringLiteral("status"));
    if (!document.isObject() || !status.isDouble())
        return noAnswer();
    answer.status = status.toInt(ExitFailed);
    answer.error = document.object().value(QStringLiteral("error")).toString();
    answer.output = document.object().value(QStringLiteral("output")).toString();
    return Contact::Answered;
}

// Ask on a thread of Qt's own: before the application object exists, the
// main thread has no event dispatcher, and a connection that has to wait
// (the listen queue of a stalled instance is full) needs one.
Contact AskOffThread(const QString& name, const QStringList& arguments, const SingleInstance::PeerCheck& peerCheck,
                     SingleInstance::Answer& answer)
{
    Contact contact = Contact::NoServer;
    std::unique_ptr<QThread> thread(
        QThread::create([&] { contact = Ask(name, arguments, peerCheck, answer); }));
    thread->start();
    thread->wait();
    return contact;
}

}  // namespace

bool SingleInstance::HandOver(const QStringList& arguments, Answer& answer)
{
    const Contact contact = AskOffThread(serverName_, arguments, peerCheck_, answer);
    return contact == Contact::Answered || contact == Contact::NoAnswer;
}

SingleInstance::Claim SingleInstance::HandOverOrReserve(const QStringList& arguments, Answer& answer)
{
    return ClaimFor(arguments, answer, /*reserve=*/true);
}

SingleInstance::Claim SingleInstance::HandOverOnly(const QStringList& arguments, Answer& answer)
{
    return ClaimFor(arguments, answer, /*reserve=*/false);
}

SingleInstance::Claim SingleInstance::ClaimFor(const QStringList& arguments, Answer& answer, bool reserve)
{
    bool lockHeldElsewhere = false;
    if (!folder_.isEmpty()) {
        // Two starts at the same moment cannot both get the lock: whoever
        // has it is the one, and the other hands over to it.
        lock_ = std::make_unique<platform::InstanceLock>(QDir::toNativeSeparators(folder_).toStdString());
        std::string error;
        switch (lock_->TryAcquire(error)) {
        case platform::InstanceLock::Result::Acquired:
            if (!reserve)
                lock_.reset();
            return Claim::First;
        case platform::InstanceLock::Result::HeldElsewhere:
            lockHeldElsewhere = true;
            lock_.reset();
            break;
        case platform::InstanceLock::Result::Failed:
            // Without the lock nothing tells this start from a second one,
            // and two timers would fire twice: better none than that.
            lock_.reset();
            answer = {ExitFailed,
                      Both(QStringLiteral("无法确认是否已有 Vesper 在运行，没有启动"),
                           QStringLiteral("cannot tell whether Vesper already runs, so nothing was started"))
                          + QStringLiteral(": ") + QString::fromStdString(error),
                      QString()};
            return Claim::Unavailable;
        }
    }

    const QDeadlineTimer starting(lockHeldElsewhere ? platform::timeLimits().startingMs : 0);
    for (;;) {
        switch (AskOffThread(serverName_, arguments, peerCheck_, answer)) {
        case Contact::Answered:
        case Contact::NoAnswer:
            return Claim::HandedOver;
        case Contact::Unreachable:
            return Claim::Unavailable;
        case Contact::Stale:
        case Contact::NoServer:
            break;
        }
        if (!lockHeldElsewhere)
            return Claim::First;
        // The holder may have ended in the meantime: then this one is next.
        auto lock = std::make_unique<platform::InstanceLock>(QDir::toNativeSeparators(folder_).toStdString());
        std::string error;
        if (lock->TryAcquire(error) == platform::InstanceLock::Result::Acquired) {
            if (reserve)
                lock_ = std::move(lock);
            return Claim::First;
        }
        if (starting.hasExpired()) {
            answer = {ExitFailed, Both(QStringLiteral("Vesper 已在这个文件夹运行，但没有回应"),
                                       QStringLiteral("Vesper already runs from this folder but does not answer")),
                      QString()};
            return Claim::Unavailable;
        }
        QThread::msleep(100);
    }
}

bool SingleInstance::Listen(QString& error)
{
    server_ = std::make_unique<LocalServer>();
    server_->setSocketOptions(LocalServer::UserAccessOption);
    // Holding the folder's lock, this is the one instance: a socket left
    // behind by one that was killed is nobody's and goes.
    if (lock_)
        LocalServer::removeServer(serverName_);
    const bool listening = server_->listen(serverName_);
    if (!listening) {
        const QString reason = server_->errorString();
        server_.reset();
        if (lock_) {
            // Still the one instance: the lock says so. Only later starts
            // cannot reach it.
            error = Both(QStringLiteral("无法接收之后启动的 Vesper 的选项：%1"),
                         QStringLiteral("later starts cannot reach this one: %1"))
                        .arg(reason);
            return false;
        }
        error = Both(QStringLiteral("无法确认是否已有 Vesper 在运行：%1"),
                     QStringLiteral("cannot tell whether Vesper already runs: %1"))
                    .arg(reason);
        return false;
    }
    connect(server_.get(), &LocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    return true;
}

void SingleInstance::OnNewConnection()
{
    while (LocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &LocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerCheck_(socket->socketDescriptor())) {
            Refuse(socket, Both(QStringLiteral("来自另一个用户的连接"), QStringLiteral("a connection from another user")),
                   /*answer=*/false);
            continue;
        }
        // The request is read only once it is whole; a longer one than any
        // command line needs is not waited for.
        socket->setReadBufferSize(MaxMessageBytes + 4);
        connect(socket, &LocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        QTimer::singleShot(RequestTimeoutMs, socket, [this, socket] {
            if (!socket->property("answered").toBool())
                Refuse(socket, Both(QStringLiteral("请求不完整"), QStringLiteral("an incomplete request")),
                       /*answer=*/false);
        });
        OnReadyRead(socket);
    }
}

void SingleInstance::OnReadyRead(LocalSocket* socket)
{
    if (socket->property("answered").toBool())
        return;
    QByteArray body;
    switch (ReadFrame(*socket, body)) {
    case FrameState::Incomplete:
        return;
    case FrameState::TooLong:
        Refuse(socket, Both(QStringLiteral("过长的请求"), QStringLiteral("a request that is too long")), true);
        return;
    case FrameState::Complete:
        break;
    }
    const std::optional<Request> request = ReadRequest(body);
    if (!request) {
        Refuse(socket, Both(QStringLiteral("无法识别的请求"), QStringLiteral("a request that is not one")), true);
        return;
    }
    // Stopped or busy past the caller's patience: the caller has told its
    // user that nothing came of it, and a power-off now would surprise.
    if ((request->deadline && SteadyMs() > *request->deadline)
        || socket->state() != LocalSocket::ConnectedState || platform::peerHasHungUp(socket->socketDescriptor())) {
        Refuse(socket, Both(QStringLiteral("过期的请求（发出请求的程序已不再等待）"),
                            QStringLiteral("a request whose caller no longer waits")),
               /*answer=*/false);
        return;
    }
    const QStringList* arguments = &request->arguments;
    const Answer answer = handler_ ? handler_(*arguments)
                                   : Answer{ExitFailed, Both(QStringLiteral("Vesper 尚未准备好"),
                                                             QStringLiteral("Vesper is not ready yet"))};
    if (answer.status == ExitBadRequest)
        Log(QStringLiteral("%1: %2").arg(Both(QStringLiteral("拒绝了一个请求"), QStringLiteral("refused a request")),
                                         answer.error));
    socket->setProperty("answered", true);
    socket->write(Frame(QJsonObject{{QStringLiteral("status"), answer.status},
                                    {QStringLiteral("error"), answer.error},
                                    {QStringLiteral("output"), answer.output}}));
    socket->disconnectFromServer();
}

void SingleInstance::Refuse(LocalSocket* socket, const QString& reason, bool answer)
{
    Log(QStringLiteral("%1: %2").arg(Both(QStringLiteral("拒绝了"), QStringLiteral("refused")), reason));
    socket->setProperty("answered", true);
    if (answer)
        socket->write(Frame(QJsonObject{{QStringLiteral("status"), ExitBadRequest}, {QStringLiteral("error"), reason}}));
    socket->disconnectFromServer();
}
