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

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <set>
#include <mutex>
#include <new>

namespace {

// The threads that have ended after answering for a power actions object,
// by its address: a thread ends only after it has done all it does with
// the answer, so this is the moment a test may look at what it did.
class EndedCalls {
public:
    static void Ended(const void* power)
    {
        const std::lock_guard<std::mutex> lock(mutex());
        ended().insert(power);
        cv().notify_all();
    }
    static bool WaitFor(const void* power)
    {
        std::unique_lock<std::mutex> lock(mutex());
        return cv().wait_for(lock, std::chrono::seconds(30), [power] { return ended().count(power) > 0; });
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::condition_variable& cv()
    {
        static std::condition_variable c;
        return c;
    }
    static std::multiset<const void*>& ended()
    {
        static std::multiset<const void*> e;
        return e;
    }
};

// Tells EndedCalls when the thread it lives on ends.
struct EndOfThread {
    const void* power = nullptr;
    ~EndOfThread()
    {
        if (power)
            EndedCalls::Ended(power);
    }
};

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

    // Only for objects that outlive the calling thread.
    bool tellsItsEnd = false;

private:
    platform::ActionResult wait()
    {
        if (tellsItsEnd) {
            thread_local EndOfThread end;
            end.power = this;
        }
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
    power->tellsItsEnd = true;
    testing_support::FakeProgramLauncher launcher;
    // The runner lives in a place of the test's own, filled with garbage
    // once it is gone: an answer delivered to it would crash here every
    // time, not only when the memory happens to be reused.
    alignas(ActionRunner) unsigned char place[sizeof(ActionRunner)];
    auto* runner = new (place) ActionRunner(*power, launcher, /*inBackground=*/true);
    runner->Run(PowerOffRow(), false);
    ASSERT_EQ(runner->Pending(), 1);
    runner->~ActionRunner();
    std::memset(place, 0xa5, sizeof place);

    power->release(platform::ActionResult::failure("late"));
#ifdef _WIN32
    // A thread there does not run its thread_local destructors (MinGW's
    // threads under Wine): its end cannot be seen, only given time.
    QTest::qWait(500);
#else
    ASSERT_TRUE(EndedCalls::WaitFor(power)) << "the call's thread never ended";
#endif
    // Whatever the thread left for this thread is handled now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // A runner made since still gets its own answers.
    HeldPowerActions answering;
    ActionRunner next(answering, launcher, /*inBackground=*/true);
    QSignalSpy finished(&next, &ActionRunner::finished);
    next.Run(PowerOffRow(), false);
    answering.release(platform::ActionResult::failure("refused"));
    QTRY_COMPARE(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(1).value<platform::ActionResult>().error, "refused");
}

}  // namespace
