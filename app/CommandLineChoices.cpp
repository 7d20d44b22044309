#include "app/CommandLineChoices.h"

#include "app/NotificationIcon.h"
#include "app/ScheduleArming.h"
#include "app/TriggerChoice.h"
#include "app/VesperDlg.h"
#include "firing/FiringTexts.h"
#include "platform/Clock.h"
#include "schedule/AppContext.h"
#include "timevalue/CivilCalendar.h"
#include "storage/CppSQLite3.h"
#include "storage/DatabaseProblem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimeEdit>

namespace CommandLineChoices {

using CommandLine::Both;

namespace {

// The entry of the window's list for a row: at the row's own position,
// which holds while nobody changes the table behind the window's back;
// otherwise the first entry of that name, the one the window carries out.
int EntryFor(const QComboBox& list, int row, const QString& name)
{
    if (row < list.count() && list.itemText(row) == name)
        return row;
    return list.findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void ShowWindow(CVesperDlg& window)
{
    // As the icon's Show window command does.
    window.Icon().OnCommand(NotificationIcon::ShowWindowCommand);
}

}  // namespace

void HideWindow(CVesperDlg& window)
{
    if (window.Icon().OnHideRequested()) {
        // QDialog's own hiding would end the modal run, and the program.
        window.QWidget::setVisible(false);
    } else {
        // Without a notification area a hidden window could be found only
        // from the command line; the taskbar keeps it in sight.
        window.showMinimized();
    }
}

bool ReadActionRows(const std::string& databasePath, std::vector<CommandLine::ActionRow>& rows, QString& error)
{
    rows.clear();
    try {
        CppSQLite3DB database;
        database.SetBusyTimeout(InteractiveBusyTimeoutMs);
        database.Open(databasePath, /*mustExist=*/true);
        // The window's own statement, so that the order is the window's.
        CppSQLite3Query query = database.Query("select * from  action");
        for (; !query.IsAtEnd(); query.Advance())
            rows.push_back({query.IntOf("id", 0), QString::fromStdString(query.TextOf("aname").value_or(std::string()))});
        return true;
    } catch (const CppSQLite3Exception& e) {
        error = Both(QStringLiteral("无法读取动作列表"), QStringLiteral("cannot read the action list"))
            + QStringLiteral(": ") + QString::fromStdString(DescribeDatabaseProblem(databasePath, e)).simplified();
        return false;
    }
}

Answer CheckAction(const CommandLineOptions& options, const std::string& databasePath)
{
    if (options.action.isEmpty())
        return {};
    std::vector<CommandLine::ActionRow> rows;
    QString error;
    if (!ReadActionRows(databasePath, rows, error))
        return {ExitFailed, error};
    if (!CommandLine::FindAction(options.action, rows, error))
        return {ExitBadRequest, error};
    return {};
}

Answer Apply(CVesperDlg& window, const CommandLineOptions& options, const std::string& databasePath,
             bool handedOver)
{
    auto* actions = window.ControlAs<QComboBox>(IDC_ACTIONS);
    int entry = -1;
    if (!options.action.isEmpty()) {
        std::vector<CommandLine::ActionRow> rows;
        QString error;
        if (!ReadActionRows(databasePath, rows, error))
            return {ExitFailed, error};
        const std::optional<int> row = CommandLine::FindAction(options.action, rows, error);
        if (!row)
            return {ExitBadRequest, error};
        const QString& name = rows[static_cast<size_t>(*row)].name;
        entry = EntryFor(*actions, *row, name);
        if (entry < 0)
            return {ExitFailed, Both(QStringLiteral("窗口的动作列表中没有 “%1”，请重新启动 Vesper").arg(name),
                                     QStringLiteral("the window does not list \"%1\"; restart Vesper").arg(name))};
    }

    auto& triggers = window.Triggers();
    switch (options.mode) {
    case CommandLineOptions::Mode::Keep:
        break;
    case CommandLineOptions::Mode::AfterExit:
        triggers.SetProgram(options.program);
        triggers.Choose(TriggerChoice::Kind::AfterExit);
        break;
    case CommandLineOptions::Mode::AfterIdle:
        triggers.SetMinutes(options.idleMinutes);
        triggers.Choose(TriggerChoice::Kind::AfterIdle);
        break;
    case CommandLineOptions::Mode::Countdown:
    case CommandLineOptions::Mode::Clock:
        // A time given means the time decides, not a trigger chosen before.
        if (triggers.IsChosen())
            triggers.Choose(TriggerChoice::Kind::Time);
        break;
    }
    if (options.mode == CommandLineOptions::Mode::Countdown || options.mode == CommandLineOptions::Mode::Clock) {
        const bool countdown = options.mode == CommandLineOptions::Mode::Countdown;
        auto* countdownBox = window.ControlAs<QCheckBox>(IDC_COUNTDOWN);
        if (countdownBox->isChecked() != countdown)
            countdownBox->click();
        window.ControlAs<QTimeEdit>(countdown ? IDC_COUNTDOWN_TIME : IDC_SHUTDOWN_TIME)->setTime(options.time);
    }
    if (entry >= 0) {
        actions->setCurrentIndex(entry);
        emit actions->activated(entry);
    }
    if (options.force) {
        auto* forceBox = window.ControlAs<QCheckBox>(IDC_FORCE_CLOSE);
        if (forceBox->isChecked() != *options.force)
            forceBox->click();
    }

    auto* start = window.ControlAs<QPushButton>(IDC_START);
    auto* pause = window.ControlAs<QPushButton>(IDC_PAUSE);
    switch (options.loop) {
    case CommandLineOptions::Loop::Keep:
        break;
    case CommandLineOptions::Loop::Start:
        // Start is greyed while the loop runs. The loop starts afresh with
        // what was just chosen, without the stop that Pause would put in
        // between: a moment due in it, or an action put off, still comes.
        if (window.IsLoopRunning())
            window.OnStart();
        else
            start->click();
        if (!window.IsLoopRunning()) {
            // A trigger says why it did not arm: the process is gone, or the
            // desktop gives no idle time.
            const QString why = window.Triggers().IsChosen() ? window.Triggers().LastRefusal() : QString();
            return {ExitFailed, why.isEmpty() ? Both(QStringLiteral("无法开始计时"), QStringLiteral("the loop did not start"))
                                              : why};
        }
        break;
    case CommandLineOptions::Loop::Stop:
        if (pause->isEnabled()) {
            pause->click();
        } else if (window.IsLoopRunning()) {
            // Clock mode after the action: the loop runs on for the next
            // scheduled day with Pause greyed. Start gives Pause back.
            start->click();
            pause->click();
        }
        if (window.IsLoopRunning())
            return {ExitFailed, Both(QStringLiteral("无法停止计时"), QStringLiteral("the loop did not stop"))};
        break;
    }

    switch (options.window) {
    case CommandLineOptions::Window::Hide:
        HideWindow(window);
        break;
    case CommandLineOptions::Window::Show:
        ShowWindow(window);
        break;
    case CommandLineOptions::Window::Keep:
        if (handedOver)
            ShowWindow(window);
        break;
    }
    return {};
}

Answer HandleRequest(CVesperDlg& window, const QStringList& arguments, const std::string& databasePath)
{
    const CommandLine::Parsed parsed = CommandLine::Parse(arguments);
    if (!parsed.ok())
        return {ExitBadRequest, parsed.error};
    // The start that hands over answers these itself; asked of the running
    // one they can only come from something else.
    switch (parsed.options.request) {
    case CommandLineOptions::Request::Status:
        return {ExitOk, QString(), StatusLine(window) + QLatin1Char('\n')};
    case CommandLineOptions::Request::Login:
        // A login while Vesper already runs (a second session of the same
        // user, or the entry run by hand): the running one carries on as it
        // is.
        return {};
    case CommandLineOptions::Request::Run:
        return Apply(window, parsed.options, databasePath, /*handedOver=*/true);
    case CommandLineOptions::Request::RunAtLogin:
    case CommandLineOptions::Request::Help:
    case CommandLineOptions::Request::Version:
        break;
    }
    return {ExitBadRequest, Both(QStringLiteral("--help 与 --version 不交给正在运行的 Vesper"),
                                     QStringLiteral("--help and --version are not handed over"))};
}

QString StatusLine(bool running, bool countdown, const QString& action, const platform::SystemTime* next)
{
    const QString shownAction = action.isEmpty() ? QStringLiteral("（未选择动作）") : action;
    if (!running)
        return QStringLiteral("已停止 / stopped: %1").arg(shownAction);
    const QString state = countdown ? QStringLiteral("倒计时 / countdown") : QStringLiteral("时钟模式 / clock");
    if (!next)
        return QStringLiteral("%1: %2, 按计划没有要执行的日子 / no coming day is scheduled").arg(state, shownAction);
    return QStringLiteral("%1: %2 %3").arg(state, shownAction, DateTimeText(*next));
}

QString StatusLine(const CVesperDlg& window)
{
    const QString awaited = window.AwaitedText();
    if (!awaited.isEmpty())
        return QStringLiteral("等待 / waiting: %1 %2").arg(window.CurrentActionText(), awaited);
    const std::optional<platform::SystemTime> next = window.NextFiringMoment();
    return StatusLine(window.IsLoopRunning(), window.ControlAs<QCheckBox>(IDC_COUNTDOWN)->isChecked(),
                      window.CurrentActionText(), next ? &*next : nullptr);
}

QString LoginMessage(const QString& action, const platform::SystemTime* next)
{
    if (!next)
        return QStringLiteral("Vesper 在后台运行：按计划没有要执行“%1”的日子").arg(action);
    return QStringLiteral("Vesper 在后台运行：%1月%2日 %3 %4")
        .arg(next->wMonth)
        .arg(next->wDay)
        .arg(TimeOfDayText(*next), action);
}

QString ApplyLogin(CVesperDlg& window, AppContext& app)
{
    // Only clock mode is armed again: a countdown's length means nothing
    // after a restart.
    const bool countdown = window.ControlAs<QCheckBox>(IDC_COUNTDOWN)->isChecked();
    // Nor a program's end or a time without input: neither is the user's
    // plan for a new session.
    if (ScheduleArming::IsArmed(app.Settings) && !countdown && !window.Triggers().IsChosen())
        window.ControlAs<QPushButton>(IDC_START)->click();
    HideWindow(window);
    if (!window.IsLoopRunning())
        return {};
    const std::optional<platform::SystemTime> next = window.NextFiringMoment();
    QString message = LoginMessage(window.CurrentActionText(), next ? &*next : nullptr);
    // What came due while the computer was off is told, never carried out.
    if (const std::optional<platform::SystemTime> ended = ScheduleArming::EndedAt(app.Settings)) {
        const platform::SystemTime now = platform::localClock().localTime();
        const QTime time = window.ControlAs<QTimeEdit>(IDC_SHUTDOWN_TIME)->time();
        const int page = window.CurrentPage();
        const std::optional<platform::SystemTime> missed = ScheduleArming::MissedSince(
            *ended, now, time.hour(), time.minute(), time.second(),
            [&window, page](const platform::SystemTime& day) { return window.IsScheduledOn(page, day); });
        if (missed) {
            const auto ms = [](const platform::SystemTime& t) {
                return (civil::daysFromCivil(t.wYear, t.wMonth, t.wDay) * 86400 + t.wHour * 3600LL + t.wMinute * 60LL
                        + t.wSecond) * 1000 + t.wMilliseconds;
            };
            message += QLatin1Char('\n') + MissedActionText(false, window.CurrentActionText(), *missed, ms(now) - ms(*missed));
        }
    }
    window.Icon().ShowMessage(QStringLiteral("Vesper"), message);
    return message;
}

}  // namespace CommandLineChoices
