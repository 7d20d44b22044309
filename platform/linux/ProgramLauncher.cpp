/*
 * Starts a program from a command line the user has stored and lets it run on its own. The text is
 * first tried as the path of an existing file, and only otherwise split into a program and its
 * arguments. Both ways end in launch, and each failure comes back as a message to show.
 */
#include "platform/ProgramLauncher.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace platform {

namespace {

class DetachedProgramLauncher final : public ProgramLauncher {
public:
    ActionResult start(const std::string& commandLine) override
    {
        const QString text = QString::fromStdString(commandLine);
        if (text.trimmed().isEmpty())
            return ActionResult::failure("No program to start.");

        // A stored path is taken whole first: splitting it would cut a path
        // such as "/home/me/my tools/run it" at its blanks.
        const QFileInfo file(text);
        if (file.exists()) {
            const QString path = file.absoluteFilePath();
            // Folders usually carry the execute permission too, so they must be ruled out before
            // isExecutable is asked.
            if (file.isDir())
                return ActionResult::failure("Cannot start " + path.toStdString() + ": it is a folder.");
            if (!file.isExecutable())
                return ActionResult::failure("Cannot start " + path.toStdString() + ": it is not executable.");
            return launch(path, {});
        }

        // Double quotes hold blanks together: "/opt/my tool" -v gives the program /opt/my tool and
        // one argument.
        QStringList words = QProcess::splitCommand(text);
        if (words.isEmpty())
            return ActionResult::failure("No program to start.");
        const QString program = words.takeFirst();
        return launch(program, words);
    }

private:
    static ActionResult launch(const QString& program, const QStringList& arguments)
    {
        // Success means only that the program was started; how it ends later is not reported.
        if (!QProcess::startDetached(program, arguments))
            return ActionResult::failure("Cannot start " + program.toStdString()
                                         + ": not found or not executable.");
        return ActionResult::success();
    }
};

}  // namespace

ProgramLauncher& systemProgramLauncher()
{
    static DetachedProgramLauncher launcher;
    return launcher;
}

}  // namespace platform
