#include "app/CommandLineChoices.h"

#include <optional>

#include "app/VesperCore.h"
#include "firing/FiringTexts.h"
#include "firing/Presets.h"
#include "firing/StatusTexts.h"
#include "firing/TriggerSet.h"
#include "firing/TriggerTexts.h"
#include "platform/Clock.h"
#include "storage/CppSQLite3.h"
#include "storage/Ini.h"
#include "storage/DatabaseProblem.h"
#include "timevalue/CivilCalendar.h"

#include <optional>

namespace CommandLineChoices {

using CommandLine::Both;

namespace {

// The timer's reasons are written for the window, in Chinese; a terminal
// gets every failure in both languages, as --help is.
QString ForTerminal(const QString& why, const QString& chinese, const QString& english)
{
    if (why.isEmpty())
        return Both(chinese, english);
    if (const QString known = RefusalInEnglish(why); !known.isEmpty())
        return Both(why, known);
    if (why.contains(QStringLiteral(" / ")))
        return why;
    return Both(chinese + QStringLiteral("：") + why, english);
}

}  // namespace

bool ReadActionRows(const std::string& databasePath, std::vector<CommandLine::ActionRow>& rows, QString& error)
{
    rows.clear();
    std::vector<ActionRow> stored;
    QString problem;
    const bool ok = ActionList(databasePath).ReadAll(stored, problem);
    for (const ActionRow& row : stored)
        rows.push_back({static_cast<int>(row.id), row.name});
    if (!ok)
        error = Both(QStringLiteral("无法读取动作列表"), QStringLiteral("cannot read the action list"))
            + QStringLiteral(": ") + problem.simplified();
    return ok;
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

static TimerModel::Request RequestOf(const CommandLineOptions& options, long long actionId, int actionPosition)
{
    TimerModel::Request request;
    TimerChoices::Change& change = request.change;
    const TimerChoices::Hms time{options.time.hour(), options.time.minute(), options.time.second()};
    // The triggers that wait a number of minutes: which choice holds them.
    using Minutes = std::optional<int> TimerChoices::Change::*;
    struct Waited {
        CommandLineOptions::Mode mode;
        TimerChoices::Trigger trigger;
        Minutes minutes;
    };
    static const Waited waited[] = {
        {CommandLineOptions::Mode::AfterIdle, TimerChoices::Trigger::AfterIdle, &TimerChoices::Change::idleMinutes},
        {CommandLineOptions::Mode::AfterNetworkIdle, TimerChoices::Trigger::AfterNetworkIdle,
         &TimerChoices::Change::networkIdleMinutes},
        {CommandLineOptions::Mode::AfterCpuIdle, TimerChoices::Trigger::AfterCpuIdle, &TimerChoices::Change::cpuIdleMinutes},
        {CommandLineOptions::Mode::AfterPlayback, TimerChoices::Trigger::AfterPlayback,
         &TimerChoices::Change::playbackIdleMinutes},
        {CommandLineOptions::Mode::AfterUpdates, TimerChoices::Trigger::AfterUpdates,
         &TimerChoices::Change::updatesIdleMinutes},
    };
    for (const Waited& w : waited) {
        if (options.mode == w.mode) {
            change.*w.minutes = options.idleMinutes;
            change.trigger = w.trigger;
        }
    }
    switch (options.mode) {
    case CommandLineOptions::Mode::Keep:
    case CommandLineOptions::Mode::AfterIdle:
    case CommandLineOptions::Mode::AfterNetworkIdle:
    case CommandLineOptions::Mode::AfterCpuIdle:
    case CommandLineOptions::Mode::AfterPlayback:
    case CommandLineOptions::Mode::AfterUpdates:
        break;
    case CommandLineOptions::Mode::AfterExit:
        change.program = options.program;
        change.trigger = TimerChoices::Trigger::AfterExit;
        break;
    case CommandLineOptions::Mode::Countdown:
        // A time given means the time decides, not a trigger chosen before.
        change.trigger = TimerChoices::Trigger::Time;
        change.countdown = true;
        change.countdownLength = time;
        break;
    case CommandLineOptions::Mode::Clock:
        change.trigger = TimerChoices::Trigger::Time;
        change.countdown = false;
        change.timeOfDay = time;
        break;
    }
    if (actionId >= 0)
        change.action = std::make_pair(actionId, actionPosition);
    if (options.force)
        change.force = *options.force;
    if (options.message)
        change.message = *options.message;
    switch (options.loop) {
    case CommandLineOptions::Loop::Keep:
        request.loop = TimerModel::Request::Loop::Keep;
        break;
    case CommandLineOptions::Loop::Start:
        request.loop = TimerModel::Request::Loop::Start;
        break;
    case CommandLineOptions::Loop::Stop:
        request.loop = TimerModel::Request::Loop::Stop;
        break;
    }
    return request;
}

namespace {

// The names of the readable presets, for a terminal line.
QString KnownPresets(const PresetStore::Listing& listing)
{
    QStringList names;
    for (const Preset& preset : listing.presets)
        names << preset.name;
    return names.join(QStringLiteral(", "));
}

Answer ApplyNamedPreset(VesperCore& core, const CommandLineOptions& options)
{
    const PresetStore store(core.Actions().Path());
    const PresetStore::Listing listing = store.ReadAll();
    if (!listing.ok())
        return {ExitFailed, Both(QStringLiteral("无法读取常用设置"), QStringLiteral("cannot read the presets"))
                                + QStringLiteral(": ") + listing.error.simplified()};
    const Preset* found = nullptr;
    for (const Preset& preset : listing.presets)
        if (preset.name == options.preset)
            found = &preset;
    if (!found) {
        const QString known = KnownPresets(listing);
        if (listing.damaged.contains(options.preset))
            return {ExitFailed, Both(QStringLiteral("常用设置“%1”已损坏，无法使用").arg(options.preset),
                                     QStringLiteral("the preset \"%1\" is damaged and cannot be used").arg(options.preset))};
        return {ExitFailed,
                known.isEmpty()
                    ? Both(QStringLiteral("没有名为“%1”的常用设置，还没有保存任何常用设置").arg(options.preset),
                           QStringLiteral("no preset is named \"%1\"; none has been saved").arg(options.preset))
                    : Both(QStringLiteral("没有名为“%1”的常用设置；已有：%2").arg(options.preset, known),
                           QStringLiteral("no preset is named \"%1\"; known: %2").arg(options.preset, known))};
    }
    bool untouched = true;
    const QString why = ApplyPreset(core.Timer(), core.Actions(), *found,
                                    options.loop == CommandLineOptions::Loop::Start, &untouched);
    if (!why.isEmpty())
        return {ExitFailed, ForTerminal(why, QStringLiteral("无法应用常用设置“%1”").arg(found->name),
                                        QStringLiteral("cannot apply the preset \"%1\"").arg(found->name))};
    return {};
}

void ShowOrHide(const CommandLineOptions& options, const WindowFace& window, bool handedOver)
{
    switch (options.window) {
    case CommandLineOptions::Window::Hide:
        if (window.hide)
            window.hide();
        break;
    case CommandLineOptions::Window::Show:
        if (window.show)
            window.show();
        break;
    case CommandLineOptions::Window::Keep:
        if (handedOver && window.show)
            window.show();
        break;
    }
}

}  // namespace

bool ListPresets(const std::string& databasePath, QString& output, QString& problems)
{
    const PresetStore::Listing listing = PresetStore(databasePath).ReadAll();
    if (!listing.ok()) {
        problems = Both(QStringLiteral("无法读取常用设置"), QStringLiteral("cannot read the presets")) + QStringLiteral(": ")
            + listing.error.simplified();
        return false;
    }
    std::vector<ActionRow> rows;
    QString error;
    ActionList(databasePath).ReadAll(rows, error);
    for (const Preset& preset : listing.presets) {
        QString action;
        for (const ActionRow& row : rows)
            if (preset.change.action && row.id == preset.change.action->first)
                action = row.name;
        output += CommandLine::Escaped(preset.name) + QStringLiteral(": ")
            + CommandLine::Escaped(PresetStore::Describe(preset.change, action)) + QLatin1Char('\n');
    }
    for (const QString& name : listing.damaged)
        problems += CommandLine::Line(Both(QStringLiteral("常用设置“%1”已损坏，已跳过").arg(name),
                                           QStringLiteral("the preset \"%1\" is damaged and was skipped").arg(name)))
            + QLatin1Char('\n');
    return true;
}

Answer Apply(VesperCore& core, const CommandLineOptions& options, const WindowFace& window, bool handedOver)
{
    TimerChoices& choices = core.Choices();
    TimerModel& timer = core.Timer();
    if (!options.preset.isEmpty()) {
        const Answer applied = ApplyNamedPreset(core, options);
        if (applied.status == ExitOk)
            ShowOrHide(options, window, handedOver);
        return applied;
    }
    long long actionId = -1;
    int actionPosition = -1;
    if (!options.action.isEmpty()) {
        std::vector<CommandLine::ActionRow> rows;
        QString error;
        if (!ReadActionRows(core.Actions().Path(), rows, error))
            return {ExitFailed, error};
        const std::optional<int> row = CommandLine::FindAction(options.action, rows, error);
        if (!row)
            return {ExitBadRequest, error};
        actionPosition = *row;
        actionId = rows[static_cast<size_t>(*row)].id;
    }

    // The whole request is checked, stored in one write and armed once; a
    // refusal leaves the timer, the file and the window as they were.
    const TimerModel::Request request = RequestOf(options, actionId, actionPosition);
    if (!options.savePreset.isEmpty()) {
        // A preset of a trigger that could not be armed would refuse every
        // time it is used: it is not kept, and neither is the rest.
        const TimerChoices after = choices.With(request.change);
        if (TriggerSet::IsTriggerKind(after.Effective())) {
            if (const QString refusal = timer.Unavailable(after); !refusal.isEmpty())
                return {ExitFailed, ForTerminal(refusal, QStringLiteral("无法保存常用设置"),
                                                QStringLiteral("cannot save the preset"))};
        }
    }
    const unsigned failuresBefore = choices.Settings().WriteFailures();
    const TimerModel::Outcome outcome = timer.Commit(request);
    if (!outcome.done) {
        if (outcome.untouched && choices.Settings().WriteFailures() != failuresBefore)
            return {ExitFailed, Both(QStringLiteral("无法保存设置"), QStringLiteral("cannot store the settings"))
                                    + QStringLiteral(": ") + outcome.why};
        return {ExitFailed, ForTerminal(outcome.why, QStringLiteral("无法开始计时"), QStringLiteral("the timer did not start"))};
    }
    // Running, but a schedule that could not be marked armed would not be
    // armed again at the next login: the caller must not think so.
    if (options.loop == CommandLineOptions::Loop::Start && choices.Settings().WriteFailures() != failuresBefore)
        return {ExitFailed, Both(QStringLiteral("计时已开始，但无法保存设置，下次登录不会再次启用"),
                                 QStringLiteral("the timer runs, but the settings cannot be stored: it will not be "
                                                "armed again at the next login"))
                                + QStringLiteral(": ") + QString::fromStdString(choices.Settings().LastWriteFailure())};
    if (!options.savePreset.isEmpty()) {
        QString error;
        if (!PresetStore(core.Actions().Path()).Save(options.savePreset, choices, error))
            return {ExitFailed, Both(QStringLiteral("无法保存常用设置“%1”").arg(options.savePreset),
                                     QStringLiteral("cannot save the preset \"%1\"").arg(options.savePreset))
                                    + QStringLiteral(": ") + error.simplified()};
    }
    ShowOrHide(options, window, handedOver);
    return {};
}

Answer HandleRequest(VesperCore& core, const QStringList& arguments, const WindowFace& window)
{
    const CommandLine::Parsed parsed = CommandLine::Parse(arguments);
    if (!parsed.ok())
        return {ExitBadRequest, parsed.error};
    // The start that hands over answers these itself; asked of the running
    // one they can only come from something else.
    switch (parsed.options.request) {
    case CommandLineOptions::Request::Status:
        return {ExitOk, QString(), StatusLine(core) + QLatin1Char('\n')};
    case CommandLineOptions::Request::Login:
        // A login while Vesper already runs (a second session of the same
        // user, or the entry run by hand): the running one carries on as it
        // is.
        return {};
    case CommandLineOptions::Request::Run:
        return Apply(core, parsed.options, window, /*handedOver=*/true);
    case CommandLineOptions::Request::Presets: {
        QString output;
        QString problems;
        if (!ListPresets(core.Actions().Path(), output, problems))
            return {ExitFailed, problems};
        return {ExitOk, QString(), output};
    }
    case CommandLineOptions::Request::RunAtLogin:
    case CommandLineOptions::Request::Help:
    case CommandLineOptions::Request::Version:
        break;
    }
    return {ExitBadRequest, Both(QStringLiteral("--help 与 --version 不交给正在运行的 Vesper"),
                                 QStringLiteral("--help and --version are not handed over"))};
}

QString StatusLine(VesperCore& core)
{
    return StatusLineOf(core.Timer().Status());
}

QString ApplyLogin(VesperCore& core, const WindowFace& window, const std::function<void(const QString&)>& tell)
{
    TimerModel& timer = core.Timer();
    core.Login().Arm(timer);
    if (window.hide)
        window.hide();
    if (!timer.IsRunning())
        return {};
    const TimerStatus status = timer.Status();
    QString message = LoginMessageOf(status);
    // What came due while the computer was off is told, never carried out.
    if (const std::optional<platform::SystemTime> missed = core.Login().MissedWhileOff()) {
        const platform::SystemTime now = platform::localClock().localTime();
        const auto ms = [](const platform::SystemTime& t) {
            return (civil::daysFromCivil(t.wYear, t.wMonth, t.wDay) * 86400 + t.wHour * 3600LL + t.wMinute * 60LL
                    + t.wSecond) * 1000 + t.wMilliseconds;
        };
        message += QLatin1Char('\n') + MissedActionText(false, status.action, *missed, ms(now) - ms(*missed));
    }
    if (tell)
        tell(message);
    return message;
}

}  // namespace CommandLineChoices
