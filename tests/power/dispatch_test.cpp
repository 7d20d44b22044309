/*
 * Checks which side PerformActionById turns to for an id, the power actions or the launcher, and
 * what it hands back. The first test walks a table with fresh recorders for each row and compares
 * both vectors, so a call to the wrong side fails just as a missing one does. The second gives
 * both recorders failing answers and expects each error back word for word.
 */
#include "firing/PowerDispatch.h"

#include "power/Recorders.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using testing_support::RecordingLauncher;
using testing_support::RecordingPowerActions;

namespace {

const std::string kRun = "/opt/tools/backup --now";

struct DispatchCase {
    int id;
    bool force;
    std::vector<std::string> power;    // what the power actions were asked
    std::vector<std::string> started;  // what the launcher was asked
};

}  // namespace

TEST(PerformActionById, SendsEachIdToItsOperationAndEveryOtherIdToTheLauncher)
{
    // Ids 1 to 3 carry force into the recorded text; 4, 5 and 7 record the same bare name either
    // way. Ids 6 and 8 reach neither recorder and still succeed. The remaining ids, negative ones
    // and both ends of int among them, start kRun.
    const std::vector<DispatchCase> cases = {
        {1, false, {"powerOff()"}, {}},
        {1, true, {"powerOff(force)"}, {}},
        {2, false, {"restart()"}, {}},
        {2, true, {"restart(force)"}, {}},
        {3, false, {"logOff()"}, {}},
        {3, true, {"logOff(force)"}, {}},
        {4, false, {"hibernate"}, {}},
        {4, true, {"hibernate"}, {}},
        {5, false, {"suspend"}, {}},
        {5, true, {"suspend"}, {}},
        {6, true, {}, {}},
        {7, false, {"lockScreen"}, {}},
        {7, true, {"lockScreen"}, {}},
        // The reminder is shown by the timer; nothing of the system's is asked.
        {8, true, {}, {}},
        {0, false, {}, {kRun}},
        {-1, true, {}, {kRun}},
        {9, false, {}, {kRun}},
        {42, true, {}, {kRun}},
        {INT_MIN, false, {}, {kRun}},
        {INT_MAX, false, {}, {kRun}},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + (c.force ? " force" : ""));
        RecordingPowerActions power;
        RecordingLauncher launcher;
        const platform::ActionResult result = PerformActionById(c.id, kRun, c.force, power, launcher);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(power.calls, c.power);
        EXPECT_EQ(launcher.started, c.started);
    }
}

TEST(PerformActionById, PassesFailuresOnUnchanged)
{
    RecordingPowerActions power;
    power.answer = platform::ActionResult::failure("Power off failed: not allowed");
    RecordingLauncher launcher;
    launcher.answer = platform::ActionResult::failure("Cannot start x");

    for (int id : {1, 2, 3, 4, 5}) {
        const platform::ActionResult result = PerformActionById(id, kRun, true, power, launcher);
        EXPECT_FALSE(result.ok) << "id " << id;
        EXPECT_EQ(result.error, "Power off failed: not allowed");
    }
    // 10 belongs to no operation, so the error must be the launcher's and not the one set on
    // power.
    const platform::ActionResult started = PerformActionById(10, kRun, false, power, launcher);
    EXPECT_FALSE(started.ok);
    EXPECT_EQ(started.error, "Cannot start x");
}
