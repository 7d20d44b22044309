// The channel between a later start and the running instance, without the
// window: a later start's client runs on a thread of its own while the
// test's event loop answers as the running instance's would.
#include "cli/CommandLine.h"
#include "cli/SingleInstance.h"
#include "platform/TimeLimits.h"
#include "support/OtherThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <functional>
#include <thread>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Answer = SingleInstance::Answer;
using Claim = SingleInstance::Claim;

using testing_support::onOtherThread;

// What a later start gets from name.
Claim handOver(const QString& name, const QStringList& arguments, Answer& answer,
               SingleInstance::PeerCheck peerCheck = {})
{
    Claim claim = Claim::Unavailable;
    EXPECT_TRUE(onOtherThread([&] {
        SingleInstance later(name);
        if (peerCheck)
            later.SetPeerCheck(peerCheck);
        claim = later.HandOverOrReserve(arguments, answer);
    }));
    return claim;
}

// Sends raw bytes as something other than Vesper might, and gives back
// everything the instance sent before it closed the connection.
QByteArray sendRaw(const QString& name, const QByteArray& bytes)
{
    QByteArray received;
    EXPECT_TRUE(onOtherThread([&] {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(5000))
            return;
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
        while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(10000))
            received += socket.readAll();
        received += socket.readAll();
    }));
    return received;
}

QByteArray frame(const QByteArray& body)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), bytes.data());
    return bytes + body;
}

class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // The running instance for name, recording what it is asked.
    std::unique_ptr<SingleInstance> running(const QString& name, Answer answer = {})
    {
        auto instance = std::make_unique<SingleInstance>(name);
        Answer none;
        EXPECT_EQ(instance->HandOverOrReserve({}, none), Claim::First);
        QString error;
        EXPECT_TRUE(instance->Listen(error)) << error.toStdString();
        instance->SetHandler([this, name, answer](const QStringList& arguments) {
            received_.push_back({name, arguments});
            return answer;
        });
        return instance;
    }

    QString name(const char* leaf) const { return dir_.filePath(QString::fromUtf8(leaf)); }

    QTemporaryDir dir_;
    std::vector<std::pair<QString, QStringList>> received_;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsArgumentsOverAndGetsTheAnswer)
{
    const auto first = running(name("a"), {ExitBadRequest, QStringLiteral("不行 / no")});
    const QStringList arguments = {"--action", "My Editor", "关机", ""};
    Answer answer;
    EXPECT_EQ(handOver(name("a"), arguments, answer), Claim::HandedOver);
    EXPECT_EQ(answer.status, ExitBadRequest);
    EXPECT_EQ(answer.error, QStringLiteral("不行 / no"));
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].second, arguments);

    // A plain start hands over an empty request.
    EXPECT_EQ(handOver(name("a"), {}, answer), Claim::HandedOver);
    ASSERT_EQ(received_.size(), 2u);
    EXPECT_TRUE(received_[1].second.isEmpty());
}

TEST_F(SingleInstanceTest, InstancesOfDifferentNamesDoNotMeet)
{
    const auto a = running(name("a"));
    const auto b = running(name("b"));
    Answer answer;
    EXPECT_EQ(handOver(name("b"), {"--stop"}, answer), Claim::HandedOver);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].first, name("b"));

    // Nobody listens on a third name: the later start is to be the one.
    SingleInstance third(name("c"));
    EXPECT_EQ(third.HandOverOrReserve({}, answer), Claim::First);
}

// Sets environment variables for the life of the object.
class ScopedEnvironment {
public:
    void set(const char* name, const QByteArray& value)
    {
        saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                qputenv(it->first, *it->second);
            else
                qunsetenv(it->first);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

TEST_F(SingleInstanceTest, TheNameFollowsTheFolderNotThePathTakenToIt)
{
    ASSERT_TRUE(QDir(dir_.path()).mkpath("one/sub"));
    ASSERT_TRUE(QDir(dir_.path()).mkpath("two"));
    ASSERT_TRUE(QFile::link(name("one"), name("link")));
    const QString one = SingleInstance::ServerNameFor(name("one"));
    EXPECT_EQ(SingleInstance::ServerNameFor(name("one/sub/..")), one);
    EXPECT_EQ(SingleInstance::ServerNameFor(name("link")), one);
    EXPECT_NE(SingleInstance::ServerNameFor(name("two")), one);

    // cron, ssh and su shells: another home, no runtime folder, another
    // temporary folder. The name is the desktop's all the same.
    const std::pair<const char*, QByteArray> shells[] = {
        {"HOME", "/nonexistent/home"},
        {"XDG_RUNTIME_DIR", ""},
        {"XDG_RUNTIME_DIR", dir_.path().toLocal8Bit()},
        {"TMPDIR", "/var/tmp"},
    };
    for (const auto& [variable, value] : shells) {
        ScopedEnvironment environment;
        environment.set(variable, value);
        EXPECT_EQ(SingleInstance::ServerNameFor(name("one")), one) << variable << "=" << value.toStdString();
    }
}

// Two starts from one folder, whatever their environment: the second finds
// the first by the folder's lock and hands over to it, even before the
// first listens, and never becomes a second instance.
TEST_F(SingleInstanceTest, OneFolderHasOneInstanceWhateverTheEnvironment)
{
    const QString folder = dir_.path();
    auto first = std::make_unique<SingleInstance>(SingleInstance::ServerNameFor(folder), folder);
    Answer none;
    ASSERT_EQ(first->HandOverOrReserve({}, none), Claim::First);

    // Holding the lock but not listening yet: a later start waits for it.
    Claim claim = Claim::Unavailable;
    Answer answer;
    std::unique_ptr<QThread> later(QThread::create([&] {
        ScopedEnvironment environment;
        environment.set("HOME", "/nonexistent/home");
        environment.set("XDG_RUNTIME_DIR", "/nonexistent/runtime");
        environment.set("TMPDIR", "/var/tmp");
        SingleInstance second(SingleInstance::ServerNameFor(folder), folder);
        claim = second.HandOverOrReserve({"--stop"}, answer);
    }));
    later->start();
    QString error;
    ASSERT_TRUE(first->Listen(error)) << error.toStdString();
    QStringList received;
    first->SetHandler([&received](const QStringList& arguments) {
        received = arguments;
        return Answer{ExitOk, QString(), QStringLiteral("out\n")};
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later->isFinished(); }, 60000));
    later->wait();
    EXPECT_EQ(claim, Claim::HandedOver);
    EXPECT_EQ(received, QStringList{"--stop"});
    EXPECT_EQ(answer.output, "out\n");

    // Only asking never takes the folder; once the first has gone, the
    // next start is the one.
    first.reset();
    SingleInstance asker(SingleInstance::ServerNameFor(folder), folder);
    EXPECT_EQ(asker.HandOverOnly({"--status"}, answer), Claim::First);
    SingleInstance next(SingleInstance::ServerNameFor(folder), folder);
    EXPECT_EQ(next.HandOverOrReserve({}, answer), Claim::First);
}

// An instance that holds the folder but never answers (frozen, or its
// listen queue full): a later start gives up with a reason after a while
// instead of becoming a second instance that would fire a second time.
// Sets the process's time limits for one test, and puts the usual ones
// back after it.
class ShortLimits {
public:
    explicit ShortLimits(const char* text) { platform::setTimeLimits(platform::TimeLimits::From(text)); }
    ~ShortLimits() { platform::setTimeLimits(platform::TimeLimits{}); }
};

TEST_F(SingleInstanceTest, AnInstanceThatNeverListensIsNotJoinedByASecondOne)
{
    // The wait for a starting instance is shortened: what happens when it
    // runs out is the same after 1 s as after 15.
    const ShortLimits limits("starting=1");
    const QString folder = dir_.path();
    SingleInstance frozen(SingleInstance::ServerNameFor(folder), folder);
    Answer answer;
    ASSERT_EQ(frozen.HandOverOrReserve({}, answer), Claim::First);

    Claim claim = Claim::First;
    EXPECT_TRUE(onOtherThread([&] {
        SingleInstance later(SingleInstance::ServerNameFor(folder), folder);
        claim = later.HandOverOrReserve({"--start"}, answer);
    }));
    EXPECT_EQ(claim, Claim::Unavailable);
    EXPECT_TRUE(answer.error.contains("does not answer")) << answer.error.toStdString();
    EXPECT_EQ(answer.status, ExitFailed);
}

#ifndef _WIN32
// Another user who can read the program's folder must not be able to take
// the channel or the lock before its owner: both live in a folder that only
// this user can enter.
TEST_F(SingleInstanceTest, TheChannelLivesWhereOnlyThisUserCanEnter)
{
    const QFileInfo channel(SingleInstance::ServerNameFor(dir_.path()));
    ASSERT_TRUE(channel.isAbsolute()) << channel.filePath().toStdString();
    const QFileInfo folder(channel.absolutePath());
    ASSERT_TRUE(folder.isDir()) << folder.filePath().toStdString();
    EXPECT_FALSE(folder.isSymLink());
    EXPECT_EQ(folder.ownerId(), ::geteuid());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
}
#endif

// A caller that stopped waiting has told its user that nothing came of the
// request: the instance, back from a stall, must not carry it out then.
TEST_F(SingleInstanceTest, ARequestWhoseCallerNoLongerWaitsIsNeverCarriedOut)
{
    const auto first = running(name("a"));
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    testing::internal::CaptureStderr();
    const QByteArray lapsed = sendRaw(
        name("a"), frame(QStringLiteral("{\"arguments\":[\"--start\"],\"deadline\":%1}").arg(now - 1).toUtf8()));
    EXPECT_TRUE(lapsed.isEmpty()) << lapsed.toStdString();

    // Sent, then gone before the instance looked: its events are not
    // served until the caller has closed.
    std::thread caller([&] {
        QLocalSocket socket;
        socket.connectToServer(name("a"));
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(frame(QStringLiteral("{\"arguments\":[\"--start\"],\"deadline\":%1}")
                               .arg(now + 600000)
                               .toUtf8()));
        socket.waitForBytesWritten(5000);
        socket.abort();
    });
    caller.join();

    // A caller that still waits is served as ever; connections are taken
    // in order, so by its answer the one before has been dealt with.
    Answer answer;
    EXPECT_EQ(handOver(name("a"), {"--stop"}, answer), Claim::HandedOver);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_.front().second, QStringList{"--stop"});
    EXPECT_NE(log.find("no longer waits"), std::string::npos) << log;
}

// The moment a request lapses lies before the moment its caller stops
// waiting, by the margin an answer needs to come back: never after it,
// or a caller that told its user "nothing came of it" would be wrong.
TEST_F(SingleInstanceTest, ARequestLapsesBeforeItsCallerGivesUp)
{
    const ShortLimits limits("answer=1");
    QLocalServer server;
    ASSERT_TRUE(server.listen(name("raw")));
    std::optional<qint64> deadline;
    qint64 received = 0;
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        QLocalSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, [&, socket] {
            const QByteArray bytes = socket->peek(socket->bytesAvailable());
            if (bytes.size() < 4 || bytes.size() < 4 + qFromBigEndian<quint32>(bytes.constData()))
                return;
            received = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
            deadline = static_cast<qint64>(
                QJsonDocument::fromJson(bytes.mid(4)).object().value(QStringLiteral("deadline")).toDouble());
            // No answer: the caller waits until it gives up.
        });
    });
    Answer answer;
    SingleInstance later(name("raw"));
    EXPECT_TRUE(onOtherThread([&] { EXPECT_TRUE(later.HandOver({"--start"}, answer)); }));
    ASSERT_TRUE(deadline.has_value());
    EXPECT_EQ(answer.status, ExitNoAnswer);
    // Sent at the latest when it was received; the caller gives up
    // answerMs after sending.
    const platform::TimeLimits& used = platform::timeLimits();
    EXPECT_LE(*deadline, received + used.answerMs - used.AnswerMarginMs());
    EXPECT_GT(used.AnswerMarginMs(), 0);
}

TEST_F(SingleInstanceTest, AConnectionFromAnotherUserIsRefusedAndLogged)
{
    const auto first = running(name("a"));
    first->SetPeerCheck([](std::intptr_t) { return false; });
    testing::internal::CaptureStderr();
    Answer answer;
    const Claim claim = handOver(name("a"), {"--start"}, answer);
    QTest::qWait(0);
    const std::string log = testing::internal::GetCapturedStderr();
    // The later start found an instance, so it does not become one, and
    // says that nothing came of it.
    EXPECT_EQ(claim, Claim::HandedOver);
    EXPECT_EQ(answer.status, ExitNoAnswer);
    EXPECT_TRUE(received_.empty());
    EXPECT_NE(log.find("another user"), std::string::npos) << log;
}

TEST_F(SingleInstanceTest, ALaterStartSendsNothingToAnInstanceOfAnotherUser)
{
    const auto first = running(name("a"));
    Answer answer;
    EXPECT_EQ(handOver(name("a"), {"--start"}, answer, [](std::intptr_t) { return false; }), Claim::Unavailable);
    EXPECT_FALSE(answer.error.isEmpty());
    EXPECT_TRUE(received_.empty());
}

// A request may arrive in pieces (a busy machine, a large command line):
// it is read once it is whole, never before and never cut short.
TEST_F(SingleInstanceTest, ARequestThatArrivesInPiecesIsReadWhole)
{
    const auto first = running(name("a"));
    const QByteArray bytes = frame("{\"arguments\":[\"--countdown\",\"0:10:00\",\"--start\"]}");
    QByteArray received;
    EXPECT_TRUE(onOtherThread([&] {
        QLocalSocket socket;
        socket.connectToServer(name("a"));
        if (!socket.waitForConnected(5000))
            return;
        for (const QByteArray& piece : {bytes.left(2), bytes.mid(2, 10), bytes.mid(12)}) {
            socket.write(piece);
            socket.waitForBytesWritten(5000);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(10000))
            received += socket.readAll();
        received += socket.readAll();
    }));
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_.front().second, (QStringList{"--countdown", "0:10:00", "--start"}));
    EXPECT_GE(received.size(), 4) << "answered";
}

TEST_F(SingleInstanceTest, WhatIsNotARequestIsRefusedAndNeverActedOn)
{
    const auto first = running(name("a"));
    const QByteArray tooLong(4, '\xff');
    const QByteArray bad[] = {
        frame("not json"),
        frame("[\"--start\"]"),
        frame("{\"arguments\":\"--start\"}"),
        frame("{\"arguments\":[\"--start\",1]}"),
        frame("{\"arguments\":[\"--start\"],\"run\":\"rm\"}"),
        tooLong + QByteArray(16, 'x'),
    };
    for (const QByteArray& bytes : bad) {
        testing::internal::CaptureStderr();
        const QByteArray reply = sendRaw(name("a"), bytes);
        QTest::qWait(0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("refused"), std::string::npos) << bytes.toStdString();
        ASSERT_GE(reply.size(), 4) << bytes.toStdString();
        const QJsonObject answer = QJsonDocument::fromJson(reply.mid(4)).object();
        EXPECT_EQ(answer.value("status").toInt(), ExitBadRequest) << bytes.toStdString();
    }
    EXPECT_TRUE(received_.empty());

    // The instance still answers a proper request afterwards.
    Answer answer;
    EXPECT_EQ(handOver(name("a"), {"--stop"}, answer), Claim::HandedOver);
    EXPECT_EQ(received_.size(), 1u);
}

}  // namespace
