#pragma once

#include "cli/CommandLine.h"
#include "cli/SingleInstance.h"

#include <string>
#include <vector>

class CVesperDlg;
struct AppContext;

namespace platform {
struct SystemTime;
}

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

// What --status prints: one line on the loop's state, its action and, while
// it runs, the next moment with its date.
QString StatusLine(bool running, bool countdown, const QString& action, const platform::SystemTime* next);
// The same for the window as it is now.
QString StatusLine(const CVesperDlg& window);

// The start at login: the window waits in the notification area (or
// minimised), clock mode is armed again if it was armed when Vesper last
// ended, and the icon says when the action comes. Returns the message.
QString ApplyLogin(CVesperDlg& window, AppContext& app);

// "Vesper 在后台运行：12月16日 23:00:00 关机".
QString LoginMessage(const QString& action, const platform::SystemTime* next);

// Hides the window to the notification area, or minimises it where there
// is none.
void HideWindow(CVesperDlg& window);

}  // namespace CommandLineChoices
