// The channel between a later start and the running instance, without the
// window: a later start's client runs on a thread of its own while the
// test's event loop answers as the running instance's would.
#include "cli/CommandLine.h"
#include "cli/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Answer = SingleInstance::Answer;
using Claim = SingleInstance::Claim;

// Runs work on another thread and serves this thread's events until it is
// done.
bool onOtherThread(const std::function<void()>& work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    const bool done = QTest::qWaitFor([&] { return thread->isFinished(); }, 60000);
    thread->wait();
    return done;
}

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

TEST_F(SingleInstanceTest, TheNameFollowsTheFolderNotThePathTakenToIt)
{
    // The user's runtime folder, private to the test.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit());
    ASSERT_TRUE(QDir(dir_.path()).mkpath("one/sub"));
    ASSERT_TRUE(QDir(dir_.path()).mkpath("two"));
    ASSERT_TRUE(QFile::link(name("one"), name("link")));
    const QString one = SingleInstance::ServerNameFor(name("one"));
    EXPECT_EQ(SingleInstance::ServerNameFor(name("one/sub/..")), one);
    EXPECT_EQ(SingleInstance::ServerNameFor(name("link")), one);
    EXPECT_NE(SingleInstance::ServerNameFor(name("two")), one);
    EXPECT_TRUE(one.startsWith(dir_.path() + QLatin1Char('/'))) << one.toStdString();
    if (runtime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime);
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
    EXPECT_EQ(answer.status, ExitFailed);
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
