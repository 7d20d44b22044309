#pragma once

#include "cli/CommandLine.h"
#include "cli/SingleInstance.h"

#include <string>
#include <vector>

class CVesperDlg;

// A command line's choices made on the main window as the user's clicks
// would make them: the window's own handlers store each one in config.ini
// and show it, and Start and Pause are pressed like buttons, because they
// are buttons.
namespace CommandLineChoices {

using Answer = SingleInstance::Answer;

// The rows of the action list in d.db3, in the order the window lists them.
bool ReadActionRows(const std::string& databasePath, std::vector<CommandLine::ActionRow>& rows, QString& error);

// Whether the action the options name is in d.db3; checked before anything
// is changed, so that a wrong name changes nothing at all.
Answer CheckAction(const CommandLineOptions& options, const std::string& databasePath);

// Makes the choices, then presses Start or Pause and shows or hides the
// window. A request handed over by another start shows the window unless
// it asks to hide it; the first start leaves showing to its caller.
Answer Apply(CVesperDlg& window, const CommandLineOptions& options, const std::string& databasePath,
             bool handedOver);

// A request handed over by a later start: its arguments are read like a
// command line of its own, and anything but the documented choices is
// refused before anything is changed.
Answer HandleRequest(CVesperDlg& window, const QStringList& arguments, const std::string& databasePath);

}  // namespace CommandLineChoices
