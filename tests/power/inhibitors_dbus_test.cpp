// logind's inhibitors as Vesper asks for them, against dbusmock's logind
// on a private bus: only block inhibitors on what the action needs count,
// and a logind that is silent or absent holds nothing back.
#include "platform/linux/LogindInhibitors.h"

#include "power/DbusMockFixture.h"

#include <gtest/gtest.h>

#include <optional>

using testing_support::DbusMockFixture;
using testing_support::PowerMockEnvironment;
using testing_support::waitUntil;

namespace {

class InhibitorsOverDbus : public DbusMockFixture {
protected:
    // Gives the mocked ListInhibitors a new Python body, which leaves its reply in ret. Each entry
    // of a(ssssuu) holds what, who, why, mode, user id and process id. A failed ASSERT here
    // returns from this helper alone, not from the test that called it.
    void listInhibitors(const QString& code)
    {
        QString error;
        ASSERT_TRUE(mocks.logind().addMethod(PowerMockEnvironment::kLogindManager, QStringLiteral("ListInhibitors"),
                                             {}, QStringLiteral("a(ssssuu)"), code, error))
            << error.toStdString();
    }

    // Turns the callback into a return value by waiting until it has run. An empty optional means
    // that no callback came in time; an empty vector means that one came and nothing holds the
    // action back.
    static std::optional<std::vector<platform::Inhibitor>> ask(platform::PowerInhibitors& inhibitors,
                                                                const char* what)
    {
        std::optional<std::vector<platform::Inhibitor>> answer;
        inhibitors.ask(what, [&answer](std::vector<platform::Inhibitor> blocks) { answer = std::move(blocks); });
        waitUntil([&answer] { return answer.has_value(); });
        return answer;
    }

    static QStringList names(const std::optional<std::vector<platform::Inhibitor>>& blocks)
    {
        QStringList list;
        // A missing answer is listed like an empty one here, so a test that must tell them apart
        // checks has_value itself. The loop keeps the temporary from value_or alive until it ends.
        for (const platform::Inhibitor& block : blocks.value_or(std::vector<platform::Inhibitor>{}))
            list << QString::fromStdString(block.who + "/" + block.why);
        return list;
    }
};

TEST_F(InhibitorsOverDbus, OnlyBlocksOnWhatTheActionNeedsCount)
{
    // For "shutdown" just the first entry counts: its what is a colon-separated list that contains
    // the word, while the second merely delays. For "sleep" the first and third count, in the
    // order logind listed them.
    listInhibitors(QStringLiteral(
        "ret = [('shutdown:sleep', '软件更新', '正在安装更新', 'block', 0, 11),"
        " ('shutdown', 'GNOME Shell', 'save the session', 'delay', 1000, 12),"
        " ('sleep', 'burner', 'writing a disc', 'block', 1000, 13),"
        " ('handle-power-key', 'desktop', 'keys', 'block', 1000, 14)]"));
    platform::LogindInhibitors inhibitors(mocks.systemBus());
    EXPECT_EQ(names(ask(inhibitors, "shutdown")), QStringList{"软件更新/正在安装更新"});
    EXPECT_EQ(names(ask(inhibitors, "sleep")), (QStringList{"软件更新/正在安装更新", "burner/writing a disc"}));
}

TEST_F(InhibitorsOverDbus, ARealInhibitTakenAndDroppedIsSeenAndThenGone)
{
    platform::LogindInhibitors inhibitors(mocks.systemBus());
    QDBusMessage inhibit = QDBusMessage::createMethodCall(PowerMockEnvironment::kLogindName,
                                                          PowerMockEnvironment::kLogindPath,
                                                          PowerMockEnvironment::kLogindManager, QStringLiteral("Inhibit"));
    // The arguments are what, who, why and mode. logind replies with a file descriptor, and the
    // inhibitor lasts as long as that stays open.
    inhibit << QStringLiteral("shutdown") << QStringLiteral("apt") << QStringLiteral("Installing") << QStringLiteral("block");
    {
        // The reply owns the descriptor, so held has to stay in scope while the inhibitors are
        // asked.
        const QDBusMessage held = mocks.systemBus().call(inhibit, QDBus::Block, 5000);
        ASSERT_EQ(held.type(), QDBusMessage::ReplyMessage) << held.errorMessage().toStdString();
        EXPECT_EQ(names(ask(inhibitors, "shutdown")), QStringList{"apt/Installing"});
    }
    // The reply, and with it the descriptor, is gone: logind lets go.
    EXPECT_TRUE(waitUntil([&] { return names(ask(inhibitors, "shutdown")).isEmpty(); }));
}

TEST_F(InhibitorsOverDbus, ALogindThatDoesNotAnswerInASecondHoldsNothingBack)
{
    // The three seconds outlast the one second allowed. The entry would count as a block on
    // shutdown if it were waited for, so an empty answer comes from the time limit and not from
    // filtering.
    listInhibitors(QStringLiteral("import time; time.sleep(3); ret = [('shutdown', 'x', 'y', 'block', 0, 1)]"));
    platform::LogindInhibitors inhibitors(mocks.systemBus());
    const std::optional<std::vector<platform::Inhibitor>> answer = ask(inhibitors, "shutdown");
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->empty());
}

TEST(InhibitorsWithoutLogind, NoBusHoldsNothingBack)
{
    // A connection made from a name that was never connected is a disconnected one. The callback
    // must run all the same, or whoever waits for the answer would never go on.
    platform::LogindInhibitors inhibitors(QDBusConnection(QStringLiteral("never connected")));
    std::optional<std::vector<platform::Inhibitor>> answer;
    inhibitors.ask("sleep", [&answer](std::vector<platform::Inhibitor> blocks) { answer = std::move(blocks); });
    ASSERT_TRUE(waitUntil([&answer] { return answer.has_value(); }));
    EXPECT_TRUE(answer->empty());
}

}  // namespace
