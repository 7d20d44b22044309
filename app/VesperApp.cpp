#include "app/VesperApp.h"

#include "app/CommandLineChoices.h"
#include "app/MinimisedStart.h"
#include "app/QtTranslations.h"
#include "app/ReminderWindow.h"
#include "firing/ScheduleArming.h"
#include "firing/TimerModel.h"
#include "app/SessionEnd.h"
#include "cli/SingleInstance.h"
#include "storage/IniFileIo.h"
#include "app/NotificationIcon.h"
#include "app/VesperCore.h"
#include "app/VesperDlg.h"
#include "platform/Autostart.h"
#include "platform/Clock.h"
#include "platform/ExecutablePath.h"
#include "platform/TerminationSignal.h"
#include "platform/UserFolders.h"
#include "platform/WindowFrames.h"

#include <QApplication>
#include <QEventLoop>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using CommandLine::Both;

// Qt ends the process when it finds no display to open a window on, with
// a page of its own words about plugins. Until the application object is
// made, its messages are held back: a fatal one is replaced by one line of
// ours and exit status 1, the others are passed on once it exists.
struct HeldMessage {
    QtMsgType type;
    const char* category;
    QString text;
};
std::vector<HeldMessage> heldMessages;
QtMessageHandler passOn = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        CommandLine::Print(stderr, CommandLine::Line(Both(QStringLiteral("无法打开窗口：没有可用的显示"),
                                                          QStringLiteral("cannot open the window: no display")))
                                       + QLatin1Char('\n'));
        std::_Exit(ExitFailed);
    }
    heldMessages.push_back({type, context.category, text});
}

// Makes Qt's application object without its abort.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv)
{
    heldMessages.clear();
    passOn = qInstallMessageHandler(&HoldMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(passOn);
    // The notification area's hosts list the icon by this name; without it
    // Qt takes the file's name, "vesper" in lower case. The desktop file's
    // name ties the window and the icon to the menu entry.
    QCoreApplication::setApplicationName(QStringLiteral("Vesper"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vesper"));
    for (const HeldMessage& message : heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category);
        if (passOn)
            passOn(message.type, context, message.text);
        else
            qt_message_output(message.type, context, message.text);
    }
    heldMessages.clear();
    return application;
}

// One line on standard error for a failed request. A wrong request points
// to --help rather than printing the usage: a script's log, or a terminal,
// keeps the one line that matters in sight.
int Report(const SingleInstance::Answer& answer)
{
    QString line = answer.error;
    if (answer.status == ExitBadRequest)
        line = CommandLine::WithHelpHint(line);
    if (!line.isEmpty())
        CommandLine::Print(stderr, CommandLine::Line(line) + QLatin1Char('\n'));
    return answer.status;
}

void ShowWindow(CVesperDlg& window)
{
    MinimisedStart::Stop(window);
    // As the icon's Show window command does.
    window.Icon().OnCommand(NotificationIcon::ShowWindowCommand);
}

void HideWindow(CVesperDlg& window)
{
    if (window.Icon().OnHideRequested()) {
        // QDialog's own hiding would end the modal run, and the program.
        window.QWidget::setVisible(false);
    } else {
        // Without a notification area a hidden window could be found only
        // from the command line; the taskbar keeps it in sight.
        MinimisedStart::Minimise(window, {&platform::windowManagerRunning, &platform::windowManaged});
    }
}

}  // namespace

CommandLineChoices::WindowFace WindowFaceOf(CVesperDlg& window)
{
    return {[&window] { ShowWindow(window); }, [&window] { HideWindow(window); }};
}

QString ApplyLogin(CVesperDlg& window)
{
    return CommandLineChoices::ApplyLogin(window.Core(), WindowFaceOf(window), [&window](const QString& message) {
        window.Icon().ShowMessage(QStringLiteral("Vesper"), message);
    });
}

std::string CVesperApp::FolderOf(const std::string& path, char separator)
{
    const std::string::size_type cut = path.rfind(separator);
    if (cut == std::string::npos)
        return path;
    return path.substr(0, cut);
}

void CVesperApp::Configure(const std::string& executablePath, char separator)
{
    UseFolder(FolderOf(executablePath, separator));
}

void CVesperApp::UseFolder(const std::string& folder)
{
    Folder = folder;
    Settings.SetPath(Folder + platform::pathSeparator() + "config.ini");
    DateFormat = Settings.ReadText("Global", "DateFormat");
}

DataFolder::Choice CVesperApp::ChooseFolder() const
{
    const char separator = platform::pathSeparator();
    return DataFolder::Choose(build_, FolderOf(platform::executablePath(), separator), platform::systemUserFolders(),
                              separator);
}

bool CVesperApp::UseChosenFolder()
{
    const char separator = platform::pathSeparator();
    const DataFolder::Choice choice = ChooseFolder();
    if (choice.folder.empty()) {
        Report({ExitFailed, QString::fromStdString(DataFolder::Notice(choice))});
        return false;
    }
    if (const std::string notice = DataFolder::Notice(choice); !notice.empty())
        CommandLine::Print(stderr, CommandLine::Line(QString::fromStdString(notice)) + QLatin1Char('\n'));
    // A file that could not be made is told here and once more, as missing,
    // by whatever needs it; the program runs on.
    for (const std::string& problem : DataFolder::Prepare(choice, platform::systemUserFolders(), separator))
        CommandLine::Print(stderr, CommandLine::Line(QString::fromStdString(problem)) + QLatin1Char('\n'));
    UseFolder(choice.folder);
    ProgramFiles = DataFolder::GuideFolder(build_, FolderOf(platform::executablePath(), separator), separator);
    return true;
}

std::string CVesperApp::DatabasePath() const
{
    return Folder + platform::pathSeparator() + "d.db3";
}

bool CVesperApp::InitInstance()
{
    if (!UseChosenFolder())
        return false;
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
        // Which files a copy uses is the first thing to know about it.
        CommandLine::Print(stdout, CommandLine::VersionText() + QString::fromStdString(DataFolder::Describe(ChooseFolder())));
        return ExitOk;
    }
    if (parsed.options.request == CommandLineOptions::Request::RunAtLogin) {
        // The desktop's entry is the whole state: a running Vesper reads
        // it afresh, so there is nobody to tell.
        std::string error;
        if (!platform::systemAutostart().setEnabled(parsed.options.runAtLogin, error))
            return Report({ExitFailed, Both(QStringLiteral("无法更改登录时启动"), QStringLiteral("cannot change the start at login"))
                                           + QStringLiteral(": ") + QString::fromStdString(error)});
        return ExitOk;
    }

    // From here on this may become the running timer: closing the terminal
    // it was started from must not take the timer with it.
    platform::outliveTerminal();
    if (!UseChosenFolder())
        return ExitFailed;
    if (parsed.options.request == CommandLineOptions::Request::Presets) {
        // Read from the folder's own file: no running Vesper is needed, and
        // none is started.
        QString output;
        QString problems;
        const bool listed = CommandLineChoices::ListPresets(DatabasePath(), output, problems);
        CommandLine::Print(stdout, output);
        if (!listed)
            return Report({ExitFailed, problems});
        CommandLine::Print(stderr, problems);
        return ExitOk;
    }
    const QString folder = QString::fromStdString(Folder);
    SingleInstance instance(SingleInstance::ServerNameFor(folder), folder);
    SingleInstance::Answer answer;
    if (parsed.options.request == CommandLineOptions::Request::Status) {
        // A failure like any other: standard output stays for the answer.
        if (instance.HandOverOnly(arguments, answer) == SingleInstance::Claim::First)
            return Report({ExitNotRunning, Both(QStringLiteral("Vesper 没有在运行"), QStringLiteral("Vesper is not running"))});
        // One line, whatever names the running one put into it.
        if (QString line = answer.output; !line.isEmpty()) {
            if (line.endsWith(QLatin1Char('\n')))
                line.chop(1);
            CommandLine::Print(stdout, CommandLine::Escaped(line) + QLatin1Char('\n'));
        }
        return Report(answer);
    }
    if (parsed.options.loop == CommandLineOptions::Loop::Stop) {
        // Nothing runs, so nothing is to be stopped; a window opened here
        // would leave the script that asked waiting until someone closed it.
        if (instance.HandOverOnly(arguments, answer) == SingleInstance::Claim::First)
            return Report({ExitNotRunning, Both(QStringLiteral("Vesper 没有在运行，没有可停止的计时"),
                                                QStringLiteral("Vesper is not running: there is no timer to stop"))});
        return Report(answer);
    }
    // Another user's file among ours: their settings would be shown and
    // ours lost, and a d.db3 someone else can change decides which program
    // Vesper runs. The three are judged alike.
    for (const char* name : DataFolder::Files) {
        const std::string path = Folder + platform::pathSeparator() + name;
        if (std::string owner; storage::inifile::belongsToAnotherUser(path, owner))
            return Report({ExitFailed, Both(QStringLiteral("这个文件夹的 %3 属于另一个用户（%1），不能由你使用：%2"),
                                            QStringLiteral("%3 in this folder belongs to another user (%1) and is not "
                                                           "yours to use: %2"))
                                           .arg(QString::fromStdString(owner), QString::fromStdString(path),
                                                QString::fromLatin1(name))});
    }
    const SingleInstance::Claim claim = instance.HandOverOrReserve(arguments, answer);
    if (claim == SingleInstance::Claim::HandedOver)
        return Report(answer);
    // Someone holds this folder but cannot be reached: a second window
    // would fire a second time.
    if (claim == SingleInstance::Claim::Unavailable)
        return Report({ExitFailed, answer.error});
    // A wrong action is refused before anything is shown or changed.
    const SingleInstance::Answer checked = CommandLineChoices::CheckAction(parsed.options, DatabasePath());
    if (checked.status != ExitOk)
        return Report(checked);

    const std::unique_ptr<QApplication> qt = MakeApplication(argc, argv);
    InstallQtTranslations(*qt);
    QString error;
    if (!instance.Listen(error)) {
        // Still the one instance; only later starts cannot reach it.
        CommandLine::Print(stderr, CommandLine::Line(error) + QLatin1Char('\n'));
    }
    return Run(parsed.options, &instance);
}

int CVesperApp::Run(const CommandLineOptions& options, SingleInstance* instance, const VesperServices* services)
{
    const VesperServices chosen = services ? *services : VesperServices::system();
    VesperCore core(*this, chosen.ForTimer());
    CVesperDlg dialog(core, chosen);
    // The reminder's window is made for the first reminder, which most runs
    // never have; from then on it hears the timer itself (a connection made
    // while a signal is delivered is not served that same signal).
    std::unique_ptr<ReminderWindow> reminders;
    QObject::connect(&core.Timer(), &TimerModel::reminder, &dialog, [&reminders, &core, &chosen](const QString& text) {
        if (reminders)
            return;
        reminders = std::make_unique<ReminderWindow>(core.Timer(), chosen.notifications);
        reminders->Show(text);
    });
    const CommandLineChoices::WindowFace face = WindowFaceOf(dialog);
    if (instance) {
        instance->SetHandler([&core, face](const QStringList& arguments) {
            return CommandLineChoices::HandleRequest(core, arguments, face);
        });
    }
    const auto sessionEnded = [this] { ScheduleArming::SessionEnded(Settings, platform::localClock().localTime()); };
    SessionEnd::Watch(&dialog, sessionEnded);
    SessionEnd::WatchExit(sessionEnded);
    // The window says it too, but a start from a script or a login entry
    // is read on its standard error.
    if (const QString problem = core.Choices().StoreProblem(); !problem.isEmpty())
        CommandLine::Print(stderr, CommandLine::Line(Both(problem.section(QLatin1Char('\n'), 0, 0),
                                                          QStringLiteral("choices made now will not be kept")))
                                       + QLatin1Char('\n'));
    const bool login = options.request == CommandLineOptions::Request::Login;
    const SingleInstance::Answer applied =
        login ? SingleInstance::Answer{} : CommandLineChoices::Apply(core, options, face, false);
    if (applied.status != ExitOk)
        Report(applied);
    if (login) {
        ApplyLogin(dialog);
    } else {
        // A schedule the window shows as stopped is not armed again at the
        // next login, whatever the last run left behind.
        core.Login().ForgetUnlessRunning(core.Timer());
    }

    // The window is not run modally: a modal window would block every
    // other window of the program, the warning before an action among
    // them, whose buttons must answer whatever the main window does.
    if (options.window != CommandLineOptions::Window::Hide && !login)
        dialog.show();
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    loop.exec();
    SessionEnd::EndOfRun();
    if (instance)
        instance->SetHandler(nullptr);
    return applied.status;
}
