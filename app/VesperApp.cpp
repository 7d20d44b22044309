#include "app/VesperApp.h"

#include "app/CommandLineChoices.h"
#include "app/QtTranslations.h"
#include "cli/SingleInstance.h"
#include "app/VesperDlg.h"
#include "platform/ExecutablePath.h"

#include <QApplication>
#include <QEventLoop>

namespace {

// One line on standard error for a failed request; the usage follows when
// the request itself was wrong.
int Report(const SingleInstance::Answer& answer)
{
    if (!answer.error.isEmpty())
        CommandLine::Print(stderr, CommandLine::Line(answer.error) + QLatin1Char('\n'));
    if (answer.status == ExitBadRequest)
        CommandLine::Print(stderr, CommandLine::Usage());
    return answer.status;
}

}  // namespace

std::string CVesperApp::FolderOf(const std::string& path, char separator)
{
    const std::string::size_type cut = path.rfind(separator);
    if (cut == std::string::npos)
        return path;
    return path.substr(0, cut);
}

void CVesperApp::Configure(const std::string& executablePath, char separator)
{
    Folder = FolderOf(executablePath, separator);
    Settings.SetPath(Folder + separator + "config.ini");
    DateFormat = Settings.ReadText("Global", "DateFormat");
}

std::string CVesperApp::DatabasePath() const
{
    return Folder + platform::pathSeparator() + "d.db3";
}

bool CVesperApp::InitInstance()
{
    Configure(platform::executablePath(), platform::pathSeparator());
    Run(CommandLineOptions(), nullptr);
    return false;
}

int CVesperApp::Main(int& argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    // Help, version and a wrong option are answered before anything else,
    // so they work from any terminal and never touch the settings.
    const CommandLine::Parsed parsed = CommandLine::Parse(arguments);
    if (!parsed.ok())
        return Report({ExitBadRequest, parsed.error});
    if (parsed.options.request == CommandLineOptions::Request::Help) {
        CommandLine::Print(stdout, CommandLine::Usage());
        return ExitOk;
    }
    if (parsed.options.request == CommandLineOptions::Request::Version) {
        CommandLine::Print(stdout, CommandLine::VersionText());
        return ExitOk;
    }

    Configure(platform::executablePath(), platform::pathSeparator());
    SingleInstance instance(SingleInstance::ServerNameFor(QString::fromStdString(Folder)));
    SingleInstance::Answer answer;
    const SingleInstance::Claim claim = instance.HandOverOrReserve(arguments, answer);
    if (claim == SingleInstance::Claim::HandedOver)
        return Report(answer);
    // A wrong action is refused before anything is shown or changed.
    const SingleInstance::Answer checked = CommandLineChoices::CheckAction(parsed.options, DatabasePath());
    if (checked.status != ExitOk)
        return Report(checked);

    QApplication qt(argc, argv);
    InstallQtTranslations(qt);
    QString error;
    if (claim == SingleInstance::Claim::First && !instance.Listen(error))
        answer.error = error;
    if (!instance.IsListening()) {
        // Better a second window than none: the user asked for one.
        CommandLine::Print(stderr, CommandLine::Line(answer.error) + QLatin1Char('\n'));
    }
    return Run(parsed.options, &instance);
}

int CVesperApp::Run(const CommandLineOptions& options, SingleInstance* instance, const VesperServices* services)
{
    const std::string databasePath = DatabasePath();
    CVesperDlg dialog(*this, services ? *services : VesperServices::system());
    if (instance) {
        instance->SetHandler([&dialog, &databasePath](const QStringList& arguments) {
            return CommandLineChoices::HandleRequest(dialog, arguments, databasePath);
        });
    }
    const SingleInstance::Answer applied = CommandLineChoices::Apply(dialog, options, databasePath, false);
    if (applied.status != ExitOk)
        Report(applied);

    // The window is not run modally: a modal window would block every
    // other window of the program, the warning before an action among
    // them, whose buttons must answer whatever the main window does.
    if (options.window != CommandLineOptions::Window::Hide)
        dialog.show();
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (instance)
        instance->SetHandler(nullptr);
    return applied.status;
}
