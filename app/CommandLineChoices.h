#pragma once

#include "cli/CommandLine.h"
#include "cli/SingleInstance.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class VesperCore;

namespace platform {
struct SystemTime;
}

// A command line's choices made on the model every face shares: the
// choices store each one, and the timer starts, stops or arms again with
// them. No control of the window is touched; the window only shows what
// the model then says.
namespace CommandLineChoices {

using Answer = SingleInstance::Answer;

// What the command line may ask of the window itself.
struct WindowFace {
    std::function<void()> show;
    std::function<void()> hide;
};

// The rows of the action list in d.db3, in the order the window lists them.
bool ReadActionRows(const std::string& databasePath, std::vector<CommandLine::ActionRow>& rows, QString& error);

// Whether the action the options name is in d.db3; checked before anything
// is changed, so that a wrong name changes nothing at all.
Answer CheckAction(const CommandLineOptions& options, const std::string& databasePath);

// Makes the choices, then starts or stops the timer and shows or hides the
// window. While the timer runs, a changed choice arms it again with the
// new value, or the answer says why it could not. A request handed over by
// another start shows the window unless it asks to hide it; the first
// start leaves showing to its caller.
Answer Apply(VesperCore& core, const CommandLineOptions& options, const WindowFace& window, bool handedOver);

// A request handed over by a later start: its arguments are read like a
// command line of its own, and anything but the documented choices is
// refused before anything is changed.
Answer HandleRequest(VesperCore& core, const QStringList& arguments, const WindowFace& window);

// What --presets prints: one line for each preset, "NAME: what it does",
// in `output`; a line for each damaged one in `problems`. False when the
// presets cannot be read at all, with the reason in `problems`.
bool ListPresets(const std::string& databasePath, QString& output, QString& problems);

// What --status prints: one line on the timer's state, its action and,
// where one is known, the coming moment with its date.
QString StatusLine(VesperCore& core);

// The start at login: clock mode is armed again if it was armed when
// Vesper last ended, the window waits out of sight, and `tell` is given
// what the action is and when, with any moment missed while Vesper was not
// running. Returns the message, empty when nothing was armed.
QString ApplyLogin(VesperCore& core, const WindowFace& window, const std::function<void(const QString&)>& tell);

}  // namespace CommandLineChoices
