#pragma once

#include "platform/LocalSocket.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {
class InstanceLock;
}

// One running Vesper per installed folder. The first to start holds the
// folder's lock for as long as it runs and listens on a local socket named
// after its folder; a later start finds the lock held, hands its command
// line over, prints the answer and ends. Only the same user's processes
// are heard, and a request is read as arguments only: what they ask for is
// up to the handler, which checks them like a command line of its own.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 0;
        QString error;   // one line, empty when the request was carried out
        QString output;  // what the request asked to be told, for standard output
    };
    using Handler = std::function<Answer(const QStringList& arguments)>;
    // Whether the process at the other end of a connected socket may talk
    // to this one.
    using PeerCheck = std::function<bool(std::intptr_t socketDescriptor)>;

    enum class Claim {
        First,       // nobody runs: this process is to be the one, Listen next
        HandedOver,  // another one took the request; the answer is filled in
        Unavailable, // neither: the reason is in the answer's error
    };

    // Largest request or answer, in bytes; anything longer is refused.
    static constexpr int MaxMessageBytes = 64 * 1024;
    // How long a connection may take to deliver its request.
    static constexpr int RequestTimeoutMs = 5000;
    // How long a later start waits, for the running instance's answer and
    // for one that holds the lock but does not listen yet (it is still
    // starting): see platform::timeLimits().

    // With a folder, the folder's lock decides who the one instance is;
    // without, whoever listens on the name is.
    explicit SingleInstance(const QString& serverName, const QString& folder = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // The server's name for a folder, the same for every path that leads
    // to it and from every environment of the user, different for other
    // folders and other users.
    static QString ServerNameFor(const QString& folder);

    // Hands the arguments to the instance running for this folder. When
    // there is none, this process is the one from now on (the lock is kept
    // until it ends) and listens next. Needs no application object, so a
    // start that only hands over needs no display either.
    Claim HandOverOrReserve(const QStringList& arguments, Answer& answer);

    // The same, but a process that only asks never becomes the instance:
    // First then only means that none runs.
    Claim HandOverOnly(const QStringList& arguments, Answer& answer);

    // Becomes the running instance for this name, once Qt's application
    // object exists.
    bool Listen(QString& error);

    // Listening already: what requests are answered with. Until a handler
    // is set, requests are refused.
    void SetHandler(Handler handler) { handler_ = std::move(handler); }
    void SetPeerCheck(PeerCheck check) { peerCheck_ = std::move(check); }

    bool IsListening() const;
    QString ServerName() const { return serverName_; }

    // The client's half on its own: sends the arguments to a listening
    // instance and waits for its answer. False when nobody listens.
    bool HandOver(const QStringList& arguments, Answer& answer);

private:
    Claim ClaimFor(const QStringList& arguments, Answer& answer, bool reserve);
    void OnNewConnection();
    void OnReadyRead(platform::LocalSocket* socket);
    void Refuse(platform::LocalSocket* socket, const QString& reason, bool answer);

    QString serverName_;
    Handler handler_;
    PeerCheck peerCheck_;
    std::unique_ptr<platform::LocalServer> server_;
    QString folder_;
    // Held for the life of the instance.
    std::unique_ptr<platform::InstanceLock> lock_;
};
