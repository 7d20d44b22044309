// The timer's parts on their own: the set of triggers with its one armed
// trigger and its one check of what can be armed, and the armed action
// with its lookup by row id.
#include "firing/ArmedAction.h"
#include "firing/TriggerSet.h"
#include "firing/TriggerTexts.h"

#include "storage/SqliteLibrary.h"
#include "support/CoreFixture.h"

#include <QSignalSpy>

#include <cstdio>

namespace {

using Kind = TimerChoices::Kind;

class TriggerSetTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        withSettings("[Global]\n");
        open();
    }
    TriggerSet set_{{&processes_, &processes_, &idle_, &network_, &processor_, &playback_}, clock_};
    TimerChoices::Change change_;
    TimerChoices with() { return choices().With(change_); }
};

TEST_F(TriggerSetTest, OneCheckSaysWhyEachKindCannotBeArmedAndArmSaysTheSame)
{
    processes_.start(10, "render");
    processes_.start(11, "theirs", /*otherUser=*/true);
    struct Case {
        const char* what;
        Kind kind;
        std::function<void(TimerChoices::Change&)> choose;
        QString why;  // empty: it can be armed
    };
    const Case cases[] = {
        {"a running program", Kind::AfterExit, [](auto& c) { c.program = QStringLiteral("render"); }, {}},
        {"a running pid", Kind::AfterExit, [](auto& c) { c.program = QStringLiteral("10"); }, {}},
        {"no program", Kind::AfterExit, [](auto& c) { c.program = QString(); }, NoProgramChosenText()},
        {"a program not running", Kind::AfterExit, [](auto& c) { c.program = QStringLiteral("blender"); },
         NoProgramNamedText(QStringLiteral("blender"))},
        {"a pid that does not exist", Kind::AfterExit, [](auto& c) { c.program = QStringLiteral("999999"); },
         WatchRefusalText(platform::WatchRefusal::NoSuchProcess, 999999)},
        {"another user's pid", Kind::AfterExit, [](auto& c) { c.program = QStringLiteral("11"); },
         WatchRefusalText(platform::WatchRefusal::OtherUser, 11)},
        {"every interface", Kind::AfterNetworkIdle, [](auto& c) { c.networkIdleInterface = QString(); }, {}},
        {"an interface that is there", Kind::AfterNetworkIdle,
         [](auto& c) { c.networkIdleInterface = QStringLiteral("eth0"); }, {}},
        {"an interface that is not", Kind::AfterNetworkIdle,
         [](auto& c) { c.networkIdleInterface = QStringLiteral("wlan9"); }, NoNetworkSourceText(QStringLiteral("wlan9"))},
        {"the idle time", Kind::AfterIdle, [](auto&) {}, {}},
        {"the processor", Kind::AfterCpuIdle, [](auto&) {}, {}},
        {"the players", Kind::AfterPlayback, [](auto&) {}, {}},
        {"the clock", Kind::Clock, [](auto&) {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        change_ = {};
        c.choose(change_);
        const TimerChoices after = with();
        EXPECT_EQ(set_.Unavailable(c.kind, after), c.why);
        if (!TriggerSet::IsTriggerKind(c.kind))
            continue;
        EXPECT_EQ(set_.Arm(c.kind, after), c.why);
        EXPECT_EQ(set_.IsArmed(), c.why.isEmpty());
        set_.Disarm();
    }
    // A trial look at a pid watches nothing afterwards.
    EXPECT_EQ(processes_.watchingAny(), 0u);
}

TEST_F(TriggerSetTest, OnlyOneTriggerIsArmedAtATime)
{
    processes_.start(10, "render");
    change_.program = QStringLiteral("render");
    ASSERT_TRUE(set_.Arm(Kind::AfterExit, with()).isEmpty());
    EXPECT_EQ(processes_.watchingAny(), 1u);
    ASSERT_TRUE(set_.Arm(Kind::AfterIdle, with()).isEmpty());
    EXPECT_EQ(processes_.watchingAny(), 0u) << "arming another kind disarms the program's watch";
    EXPECT_TRUE(idle_.watching());
    ASSERT_TRUE(set_.Arm(Kind::AfterPlayback, with()).isEmpty());
    EXPECT_FALSE(idle_.watching());
    EXPECT_TRUE(playback_.following);
    set_.Disarm();
    EXPECT_FALSE(playback_.following);
    EXPECT_FALSE(set_.IsArmed());
    EXPECT_EQ(set_.Tick().step, TriggerDecision::Step::None);
}

class ArmedActionTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        withInstalledActions();
    }
};

// What is chosen is named as the list last read it: the running timer is
// asked its state often, and d.db3 is not opened for each answer.
TEST_F(ArmedActionTest, TheChosenActionIsNamedFromTheLastReadOfTheList)
{
    ActionList list(folder_.filePath("d.db3"));
    std::vector<ActionRow> rows;
    QString error;
    ASSERT_TRUE(list.ReadAll(rows, error)) << error.toStdString();
    ASSERT_GE(rows.size(), 2u);
    ArmedAction action(list, power_, launcher_, false);
    ASSERT_EQ(std::remove(folder_.filePath("d.db3").c_str()), 0);
    EXPECT_EQ(action.NameOf(rows[1].id), rows[1].name);
    EXPECT_EQ(sqlitelibrary::Holds(), 0);
    // A row no read has met is looked up, and there is no file to tell.
    EXPECT_TRUE(action.NameOf(424242).isEmpty());
    EXPECT_TRUE(action.NameOf(-1).isEmpty());
}

TEST_F(ArmedActionTest, TheRowTakenIsTheRowCarriedOutOrToldMissing)
{
    ActionList list(folder_.filePath("d.db3"));
    ArmedAction action(list, power_, launcher_, false);
    QSignalSpy notices(&action, &ArmedAction::notice);
    action.Take(1, true);
    EXPECT_FALSE(action.Name().isEmpty());
    EXPECT_TRUE(action.Warns());
    EXPECT_EQ(action.NameOf(1), action.Name());
    action.CarryOut();
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff force"});

    // The rows that do nothing are taken without a warning.
    action.Take(6, false);
    EXPECT_FALSE(action.Warns());

    // A row gone since it was taken is told, never swapped for another.
    action.Take(424242, false);
    action.CarryOut();
    EXPECT_EQ(power_.calls.size(), 1u);
    ASSERT_EQ(notices.count(), 1);

    action.Take(-1, false);
    action.CarryOut();
    EXPECT_EQ(notices.count(), 2);
    EXPECT_TRUE(notices.last().first().toString().contains("没有选择动作"));
}

}  // namespace
