#pragma once

#include <string>
#include <utility>

namespace platform {

// What became of a request to the system: the power actions and starting a
// program report here instead of failing silently, so the window can decide
// what the user sees.
struct ActionResult {
    bool ok = true;
    std::string error;  // readable text, empty when ok
    // The system never answered: the request may still be carried out, so
    // it is not told as a refusal.
    bool noAnswer = false;

    static ActionResult success() { return {}; }
    static ActionResult failure(std::string message) { return {false, std::move(message)}; }
};

}  // namespace platform
