/*
 * Test doubles for the two interfaces that carry out an action. Each call appends what was asked
 * to a public vector and then returns the public answer, so a test sets answer before the call and
 * reads the vector after it.
 */
#pragma once

#include "platform/PowerActions.h"
#include "platform/ProgramLauncher.h"

#include <string>
#include <vector>

namespace testing_support {

// Power actions that only note what was asked of them.
class RecordingPowerActions final : public platform::PowerActions {
public:
    platform::ActionResult powerOff(bool force) override { return note("powerOff", force); }
    platform::ActionResult restart(bool force) override { return note("restart", force); }
    platform::ActionResult logOff(bool force) override { return note("logOff", force); }
    platform::ActionResult hibernate() override { return note("hibernate"); }
    platform::ActionResult suspend() override { return note("suspend"); }
    platform::ActionResult lockScreen() override { return note("lockScreen"); }

    std::vector<std::string> calls;
    // Returned by all six operations alike; dispatch_test.cpp relies on its default counting as
    // success.
    platform::ActionResult answer;

private:
    platform::ActionResult note(const std::string& what, bool force)
    {
        // With force, "restart" is stored as "restart(force)", without it as "restart()";
        // operations that take no flag are stored bare, as "suspend".
        return note(what + (force ? "(force)" : "()"));
    }
    platform::ActionResult note(const std::string& what)
    {
        calls.push_back(what);
        return answer;
    }
};

// A launcher that starts nothing and notes the command lines it was given.
class RecordingLauncher final : public platform::ProgramLauncher {
public:
    platform::ActionResult start(const std::string& commandLine) override
    {
        started.push_back(commandLine);
        return answer;
    }

    std::vector<std::string> started;
    platform::ActionResult answer;
};

}  // namespace testing_support
