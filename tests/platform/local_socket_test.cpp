// The Unix socket under the channel between a later start and the running
// instance: what the channel's own tests (tests/cli) cannot make happen,
// an answer too large for the system to take at once, a server whose queue
// of connections is full, the socket file's rights and its leftovers.
#include "platform/LocalSocket.h"
#include "support/OtherThread.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using platform::LocalServer;
using platform::LocalSocket;

using testing_support::onOtherThread;

class LocalSocketTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString name() const { return dir_.filePath(QStringLiteral("channel")); }

    QTemporaryDir dir_;
};

TEST_F(LocalSocketTest, AnAnswerLargerThanTheSystemTakesAtOnceArrivesWholeBeforeTheEnd)
{
    LocalServer server;
    ASSERT_TRUE(server.listen(name())) << server.errorString().toStdString();
    QByteArray answer(4 * 1024 * 1024, '\0');
    for (int i = 0; i < answer.size(); ++i)
        answer[i] = static_cast<char>(i * 7);
    QObject::connect(&server, &LocalServer::newConnection, [&] {
        while (LocalSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &LocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &LocalSocket::readyRead, socket, [socket, &answer] {
                if (socket->readAll() != "ask")
                    return;
                socket->write(answer);
                socket->disconnectFromServer();
            });
        }
    });

    QByteArray received;
    bool ended = false;
    EXPECT_TRUE(onOtherThread([&] {
        LocalSocket client;
        client.connectToServer(name());
        if (!client.waitForConnected(5000))
            return;
        client.write("ask");
        while (client.waitForReadyRead(10000))
            received += client.readAll();
        received += client.readAll();
        ended = client.state() == LocalSocket::UnconnectedState;
    }));
    EXPECT_TRUE(ended);
    EXPECT_EQ(received.size(), answer.size());
    EXPECT_TRUE(received == answer);
}

TEST_F(LocalSocketTest, ACallerWaitsForAServerWhoseQueueIsFull)
{
    LocalServer server;
    ASSERT_TRUE(server.listen(name()));
    // Nobody takes connections until the queue is full and a caller has to
    // wait.
    std::vector<std::unique_ptr<LocalSocket>> queued;
    std::unique_ptr<LocalSocket> waiting;
    for (int i = 0; i < 1000 && !waiting; ++i) {
        auto socket = std::make_unique<LocalSocket>();
        socket->connectToServer(name());
        ASSERT_NE(socket->state(), LocalSocket::UnconnectedState) << socket->errorString().toStdString();
        if (socket->state() == LocalSocket::ConnectingState)
            waiting = std::move(socket);
        else
            queued.push_back(std::move(socket));
    }
    ASSERT_TRUE(waiting) << "the queue never filled";

    int accepted = 0;
    QObject::connect(&server, &LocalServer::newConnection, [&] {
        while (LocalSocket* socket = server.nextPendingConnection()) {
            ++accepted;
            socket->deleteLater();
        }
    });
    bool connected = false;
    EXPECT_TRUE(onOtherThread([&] { connected = waiting->waitForConnected(30000); }));
    EXPECT_TRUE(connected) << waiting->errorString().toStdString();
    EXPECT_GT(accepted, 0);
}

TEST_F(LocalSocketTest, TheSocketFileIsTheUsersAloneAndGoesWithTheServer)
{
    const QByteArray path = QFile::encodeName(name());
    LocalSocket nobody;
    nobody.connectToServer(name());
    EXPECT_EQ(nobody.state(), LocalSocket::UnconnectedState);
    EXPECT_EQ(nobody.error(), LocalSocket::ServerNotFoundError);

    {
        LocalServer server;
        server.setSocketOptions(LocalServer::UserAccessOption);
        ASSERT_TRUE(server.listen(name()));
        struct stat info {};
        ASSERT_EQ(::stat(path.constData(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // Only one server listens on a name.
        LocalServer second;
        EXPECT_FALSE(second.listen(name()));
        EXPECT_FALSE(second.errorString().isEmpty());
    }
    struct stat gone {};
    EXPECT_NE(::stat(path.constData(), &gone), 0);

    // A file left by a server that was killed refuses callers until it is
    // removed, and then the name can be listened on again.
    {
        LocalServer killed;
        ASSERT_TRUE(killed.listen(name()));
        // As a killed process leaves it: the file, with nobody listening.
        const QByteArray kept = path + ".kept";
        ASSERT_EQ(::link(path.constData(), kept.constData()), 0);
        killed.close();
        ASSERT_EQ(::rename(kept.constData(), path.constData()), 0);
    }
    LocalSocket stale;
    stale.connectToServer(name());
    EXPECT_EQ(stale.error(), LocalSocket::ConnectionRefusedError);
    LocalServer next;
    EXPECT_FALSE(next.listen(name()));
    EXPECT_TRUE(LocalServer::removeServer(name()));
    EXPECT_TRUE(next.listen(name())) << next.errorString().toStdString();
}

}  // namespace
