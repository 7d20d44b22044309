#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace platform {

class LocalServer;

// One end of a stream over a Unix socket, named by the path of the socket
// file (a name without a folder lands in the temporary folder, as with
// Qt's own). It answers the calls of QLocalSocket that the program makes,
// the same way. A socket the server accepted is driven by the event loop
// of its thread and says so with readyRead and disconnected; one that
// connected itself is a client that waits with waitForConnected and
// waitForReadyRead.
class LocalSocket : public QObject {
    Q_OBJECT
public:
    enum LocalSocketError {
        ConnectionRefusedError,
        PeerClosedError,
        ServerNotFoundError,
        SocketAccessError,
        SocketResourceError,
        SocketTimeoutError,
        UnknownSocketError,
    };
    enum LocalSocketState { UnconnectedState, ConnectingState, ConnectedState, ClosingState };

    explicit LocalSocket(QObject* parent = nullptr);
    ~LocalSocket() override;

    // Connects at once where the server takes it; a server whose queue of
    // connections is full is waited for by waitForConnected.
    void connectToServer(const QString& name);
    bool waitForConnected(int msecs = 30000);

    LocalSocketState state() const { return state_; }
    LocalSocketError error() const { return error_; }
    QString errorString() const { return errorString_; }
    // -1 once closed.
    qintptr socketDescriptor() const { return fd_; }

    qint64 bytesAvailable() const { return buffer_.size(); }
    qint64 peek(char* data, qint64 maxSize) const;
    qint64 read(char* data, qint64 maxSize);
    QByteArray read(qint64 maxSize);
    QByteArray readAll() { return read(buffer_.size()); }
    // Reading from the system stops while this much waits unread; 0 for
    // no limit.
    void setReadBufferSize(qint64 size) { readLimit_ = size; }

    // Queued and sent as soon as the system takes it.
    qint64 write(const QByteArray& data);
    // Waits for anything new to read, sending what is queued meanwhile;
    // false when nothing came in time or the stream has ended.
    bool waitForReadyRead(int msecs = 30000);

    // Closes once everything written has gone.
    void disconnectFromServer();
    // Closes at once, dropping what was not sent.
    void abort();

signals:
    void readyRead();
    void disconnected();

private:
    friend class LocalServer;
    enum class Pull { Nothing, Data, End };

    void Adopt(int fd);
    void Fail(LocalSocketError error, int systemError);
    bool TryConnect(bool wait, int msecs);
    Pull PullAvailable();
    bool Push();
    void OnReadable();
    void OnWritable();
    void UpdateNotifiers();
    void Close();

    int fd_ = -1;
    LocalSocketState state_ = UnconnectedState;
    LocalSocketError error_ = UnknownSocketError;
    QString errorString_;
    QByteArray path_;
    QByteArray buffer_;
    QByteArray pending_;
    qint64 readLimit_ = 0;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
};

// Listens on a Unix socket file and hands out each connection as a
// LocalSocket, a child of the server, as QLocalServer does.
class LocalServer : public QObject {
    Q_OBJECT
public:
    enum SocketOption { NoOptions = 0, UserAccessOption = 1 };

    explicit LocalServer(QObject* parent = nullptr);
    ~LocalServer() override;

    // With UserAccessOption only this user may connect.
    void setSocketOptions(SocketOption options) { options_ = options; }
    // Removes a socket file that is left behind under name.
    static bool removeServer(const QString& name);

    bool listen(const QString& name);
    bool isListening() const { return fd_ >= 0; }
    QString errorString() const { return errorString_; }
    // Stops listening and removes the socket file.
    void close();

    LocalSocket* nextPendingConnection();

signals:
    void newConnection();

private:
    void OnIncoming();

    int fd_ = -1;
    SocketOption options_ = NoOptions;
    QByteArray path_;
    QString errorString_;
    QList<LocalSocket*> pending_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform
