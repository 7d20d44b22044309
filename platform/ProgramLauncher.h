#pragma once

#include "platform/ActionResult.h"

#include <string>

namespace platform {

// Starts a program the user stored, detached from this one, so that it keeps
// running after the window closes. The text is never given to a shell: when
// it names an existing file, that file runs with no arguments, which keeps
// paths with blanks or apostrophes whole; otherwise it is a command line
// whose words may be held together by double quotes.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    virtual ActionResult start(const std::string& commandLine) = 0;
};

ProgramLauncher& systemProgramLauncher();

}  // namespace platform
