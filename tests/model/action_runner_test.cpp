// Carrying an action out without holding the window up: a power action
// that takes its time (polkit asking for a password) answers later, and
// only a real refusal is told as a failure.
#include "firing/ActionRunner.h"
#include "firing/PowerDispatch.h"
#include "platform/PowerActions.h"
#include "support/FakeServices.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// Power actions that answer only once the test lets them.
class HeldPowerActions final : public platform::PowerActions {
public:
    platform::ActionResult powerOff(bool) override { return wait(); }
    platform::ActionResult restart(bool) override { return wait(); }
    platform::ActionResult logOff(bool) override { return wait(); }
    platform::ActionResult hibernate() override { return wait(); }
    platform::ActionResult suspend() override { return wait(); }
    platform::ActionResult lockScreen() override { return wait(); }

    void release(platform::ActionResult result)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        result_ = result;
        released_ = true;
        cv_.notify_all();
    }

private:
    platform::ActionResult wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return released_; });
        return result_;
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
    platform::ActionResult result_;
};

ActionRow PowerOffRow()
{
    ActionRow row;
    row.id = ActionPowerOff;
    row.name = QStringLiteral("关机");
    return row;
}

TEST(ActionRunnerTest, APowerActionThatWaitsLeavesTheCallerFreeAndAnswersLater)
{
    HeldPowerActions power;
    testing_support::FakeProgramLauncher launcher;
    ActionRunner runner(power, launcher, /*inBackground=*/true);
    QSignalSpy finished(&runner, &ActionRunner::finished);

    runner.Run(PowerOffRow(), false);
    // Back at once, with the answer still to come.
    EXPECT_EQ(runner.Pending(), 1);
    EXPECT_EQ(finished.count(), 0);

    power.release(platform::ActionResult::success());
    QTRY_COMPARE(finished.count(), 1);
    EXPECT_EQ(runner.Pending(), 0);
    EXPECT_TRUE(finished.at(0).at(1).value<platform::ActionResult>().ok);
}

TEST(ActionRunnerTest, AProgramStartsAtOnceOnTheCallersThread)
{
    HeldPowerActions power;
    testing_support::FakeProgramLauncher launcher;
    ActionRunner runner(power, launcher, /*inBackground=*/true);
    QSignalSpy finished(&runner, &ActionRunner::finished);
    ActionRow row;
    row.id = 9;
    row.name = QStringLiteral("backup");
    row.run = "/bin/backup";
    runner.Run(row, false);
    ASSERT_EQ(finished.count(), 1);
    ASSERT_EQ(launcher.started.size(), 1u);
    power.release(platform::ActionResult::success());
}

TEST(ActionRunnerTest, ARunnerGoneBeforeTheAnswerIsNotCalled)
{
    // Outlives the call's thread, as the system's own power actions do.
    auto* power = new HeldPowerActions;
    testing_support::FakeProgramLauncher launcher;
    {
        ActionRunner runner(*power, launcher, /*inBackground=*/true);
        runner.Run(PowerOffRow(), false);
    }
    power->release(platform::ActionResult::failure("late"));
    // Nothing to deliver to: the answer is dropped, not sent to a dead object.
    QCoreApplication::processEvents();
    SUCCEED();
}

}  // namespace
