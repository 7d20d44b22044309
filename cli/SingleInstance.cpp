#include "cli/SingleInstance.h"

#include "cli/CommandLine.h"
#include "platform/LocalChannel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <QtEndian>

using CommandLine::Both;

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
FrameState ReadFrame(QLocalSocket& socket, QByteArray& body)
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

// The arguments of a request, or nothing when it is not one.
std::optional<QStringList> RequestArguments(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (object.size() != 1 || !object.value(QStringLiteral("arguments")).isArray())
        return std::nullopt;
    QStringList arguments;
    for (const QJsonValue& value : object.value(QStringLiteral("arguments")).toArray()) {
        if (!value.isString())
            return std::nullopt;
        arguments << value.toString();
    }
    return arguments;
}

enum class Contact { NoServer, Stale, Answered, NoAnswer, Unreachable };

}  // namespace

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent), serverName_(serverName), peerCheck_(&platform::isSameUser)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::ServerNameFor(const QString& folder)
{
    const QFileInfo info(folder);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    // The home folder tells users apart where the names of all users meet
    // in one place; the hash keeps the name short enough for a socket path.
    const QByteArray key = path.toUtf8() + '\n' + QDir::homePath().toUtf8();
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
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(SingleInstance::RequestTimeoutMs)) {
        if (socket.error() == QLocalSocket::ServerNotFoundError)
            return Contact::NoServer;
        if (socket.error() == QLocalSocket::ConnectionRefusedError)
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
    socket.write(Frame(QJsonObject{{QStringLiteral("arguments"), list}}));

    const auto noAnswer = [&answer] {
        answer = {ExitFailed, Both(QStringLiteral("正在运行的 Vesper 没有回答"),
                                   QStringLiteral("the running Vesper did not answer"))};
        return Contact::NoAnswer;
    };
    const QDeadlineTimer deadline(SingleInstance::AnswerTimeoutMs);
    QByteArray body;
    for (;;) {
        const FrameState state = ReadFrame(socket, body);
        if (state == FrameState::Complete)
            break;
        if (state == FrameState::TooLong || socket.state() != QLocalSocket::ConnectedState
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
    return Contact::Answered;
}

}  // namespace

bool SingleInstance::HandOver(const QStringList& arguments, Answer& answer)
{
    const Contact contact = Ask(serverName_, arguments, peerCheck_, answer);
    return contact == Contact::Answered || contact == Contact::NoAnswer;
}

SingleInstance::Claim SingleInstance::HandOverOrReserve(const QStringList& arguments, Answer& answer)
{
    // Two starts at the same moment must not both find nobody and both
    // listen: whoever holds the lock looks and listens in one go. A lock
    // left by a crashed start is taken over.
    const QString lockPath = QDir::isAbsolutePath(serverName_)
        ? serverName_ + QStringLiteral(".lock")
        : QDir(QDir::tempPath()).filePath(serverName_ + QStringLiteral(".lock"));
    lock_ = std::make_unique<QLockFile>(lockPath);
    lock_->tryLock(10000);

    switch (Ask(serverName_, arguments, peerCheck_, answer)) {
    case Contact::Answered:
    case Contact::NoAnswer:
        lock_.reset();
        return Claim::HandedOver;
    case Contact::Unreachable:
        lock_.reset();
        return Claim::Unavailable;
    case Contact::Stale:
        // Nobody listens on it: what a crashed instance leaves behind.
        QLocalServer::removeServer(serverName_);
        break;
    case Contact::NoServer:
        break;
    }
    return Claim::First;
}

bool SingleInstance::Listen(QString& error)
{
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const bool listening = server_->listen(serverName_);
    lock_.reset();
    if (!listening) {
        error = Both(QStringLiteral("无法确认是否已有 Vesper 在运行：%1"),
                     QStringLiteral("cannot tell whether Vesper already runs: %1"))
                    .arg(server_->errorString());
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    return true;
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerCheck_(socket->socketDescriptor())) {
            Refuse(socket, Both(QStringLiteral("来自另一个用户的连接"), QStringLiteral("a connection from another user")),
                   /*answer=*/false);
            continue;
        }
        // The request is read only once it is whole; a longer one than any
        // command line needs is not waited for.
        socket->setReadBufferSize(MaxMessageBytes + 4);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        QTimer::singleShot(RequestTimeoutMs, socket, [this, socket] {
            if (!socket->property("answered").toBool())
                Refuse(socket, Both(QStringLiteral("请求不完整"), QStringLiteral("an incomplete request")),
                       /*answer=*/false);
        });
        OnReadyRead(socket);
    }
}

void SingleInstance::OnReadyRead(QLocalSocket* socket)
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
    const std::optional<QStringList> arguments = RequestArguments(body);
    if (!arguments) {
        Refuse(socket, Both(QStringLiteral("无法识别的请求"), QStringLiteral("a request that is not one")), true);
        return;
    }
    const Answer answer = handler_ ? handler_(*arguments)
                                   : Answer{ExitFailed, Both(QStringLiteral("Vesper 尚未准备好"),
                                                             QStringLiteral("Vesper is not ready yet"))};
    if (answer.status == ExitBadRequest)
        Log(QStringLiteral("%1: %2").arg(Both(QStringLiteral("拒绝了一个请求"), QStringLiteral("refused a request")),
                                         answer.error));
    socket->setProperty("answered", true);
    socket->write(Frame(QJsonObject{{QStringLiteral("status"), answer.status},
                                    {QStringLiteral("error"), answer.error}}));
    socket->disconnectFromServer();
}

void SingleInstance::Refuse(QLocalSocket* socket, const QString& reason, bool answer)
{
    Log(QStringLiteral("%1: %2").arg(Both(QStringLiteral("拒绝了"), QStringLiteral("refused")), reason));
    socket->setProperty("answered", true);
    if (answer)
        socket->write(Frame(QJsonObject{{QStringLiteral("status"), ExitBadRequest}, {QStringLiteral("error"), reason}}));
    socket->disconnectFromServer();
}
