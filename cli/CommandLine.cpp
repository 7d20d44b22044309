/*
 * Turns the words of a command line into a checked CommandLineOptions, and holds the helpers that
 * word and print what the program says on a terminal. Parse goes from syntax to whole requests,
 * then to combinations, then to single values, and stops at the first problem with a one-line
 * message in Chinese and English. It changes nothing outside its result, and an action stays as
 * typed until FindAction looks it up in the caller's list. Text from outside passes through Shown
 * or Escaped before it is echoed, and Print picks the encoding that suits the stream. The
 * functions share no changing state.
 */
#include "cli/CommandLine.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <iterator>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif
#include <vector>

#ifndef VESPER_VERSION
// Must be a quoted string, since VersionText joins it to its neighbours as adjacent literals at
// compile time.
#define VESPER_VERSION "0"
#endif

namespace CommandLine {

namespace {

// The words for the built-in actions, ids 1 to 8 in this order.
const char* const ActionWords[] = {"poweroff", "restart", "logoff", "hibernate", "suspend", "none", "lock", "remind"};

// A value the user (or another process) wrote, fit to be echoed on one
// line: control characters could break the line or drive the terminal, so
// they are written as escapes, which also shows the user what was typed.
QString Shown(const QString& text)
{
    // Escaping comes before the cut, so the limit counts what is shown: 30 line breaks become 60
    // characters and stay whole, while a 31st brings the ellipsis.
    QString shown = CommandLine::Escaped(text);
    if (shown.size() > 60)
        shown = shown.left(60) + QStringLiteral("…");
    return shown;
}

// Starts from a fresh Parsed, so options that Parse had already filled in are dropped and a failed
// result carries only defaults. The error must not be empty, because ok() tests nothing else.
Parsed Failure(const QString& error)
{
    Parsed parsed;
    parsed.error = error;
    return parsed;
}

// Whole numbers of one or two digits for the first field, exactly two for
// the others.
std::optional<QTime> ParseFields(const QString& text, const QRegularExpression& pattern)
{
    // The pattern must be anchored at both ends and allow digits only, at most two to a group:
    // then toInt below cannot fail or overflow.
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    // The third group is optional in the pattern of ParseTimeOfDay; a group that took no part is
    // captured as empty, so "7:05" means 7:05:00.
    const int seconds = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
    // The patterns check only the number of digits, so 99 gets this far. "24:00" is refused here,
    // and midnight has to be written "0:00".
    if (hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    return QTime(hours, minutes, seconds);
}

}  // namespace

QString TextRefusal(const QString& field, const QString& text, int maxLength)
{
    // Trimming serves this test only: three spaces are refused, but spaces around a real text are
    // neither removed nor reported.
    if (text.trimmed().isEmpty())
        return Both(QStringLiteral("%1 不能为空").arg(field), QStringLiteral("%1 cannot be empty").arg(field));
    // The size counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two. With a limit of 500, a text of exactly 500 passes and 501 is refused.
    if (text.size() > maxLength)
        return Both(QStringLiteral("%1 太长：%2 个字符，最多 %3 个").arg(field).arg(text.size()).arg(maxLength),
                    QStringLiteral("%1 is too long: %2 characters, at most %3").arg(field).arg(text.size()).arg(maxLength));
    for (const QChar c : text) {
        // The two Unicode separators break a line but are not in the control category, so they are
        // named on their own. A tab is a control character and is refused too; format characters
        // such as a zero-width joiner pass.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return Both(QStringLiteral("%1 不能含有换行或控制字符：“%2”").arg(field, Shown(text)),
                        QStringLiteral("%1 cannot hold a line break or a control character: \"%2\"")
                            .arg(field, Shown(text)));
    }
    return {};
}

// The halves may still hold a %1 when they are joined: QString::arg replaces every occurrence of
// the lowest marker, so one call on the result fills both languages.
QString Both(const QString& chinese, const QString& english)
{
    return chinese + QStringLiteral(" / ") + english;
}

QString Escaped(const QString& text)
{
    QString shown;
    for (const QChar c : text) {
        // Format characters are escaped along with controls because they are invisible or, like
        // U+202E, reverse the order in which text is displayed. Halves of a surrogate pair are in
        // neither category, so the pair is copied intact. A backslash is copied too, which lets
        // text that was already escaped pass through again unchanged, as happens when a message
        // built with Shown reaches Line.
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format) {
            shown += c;
            continue;
        }
        switch (c.unicode()) {
        case u'\n':
            shown += QStringLiteral("\\n");
            break;
        case u'\r':
            shown += QStringLiteral("\\r");
            break;
        case u'\t':
            shown += QStringLiteral("\\t");
            break;
        default:
            shown += c.unicode() < 0x100 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                         : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            break;
        }
    }
    return shown;
}

// A line break inside the message is escaped as well, so the caller has to add the final one after
// this call and not before it.
QString Line(const QString& message)
{
    // Whatever the message carries (a name from a file, a path), it stays
    // one line and never drives the terminal.
    return QStringLiteral("vesper: ") + Escaped(message);
}

QString WithHelpHint(const QString& message)
{
    const QString hint = Both(QStringLiteral("用法见 vesper --help"), QStringLiteral("see vesper --help"));
    return message.isEmpty() ? hint : message + QStringLiteral(" (") + hint + QLatin1Char(')');
}

void Print(std::FILE* stream, const QString& text)
{
#ifdef _WIN32
    // A console takes wide text whatever its code page; a pipe or file gets
    // UTF-8. The code page would turn the Chinese lines into question marks.
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so its result is what tells a console from
    // a pipe or a file.
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // WriteConsoleW bypasses the C library's buffer; without this flush, text written to the
        // stream earlier could appear after this one.
        std::fflush(stream);
        DWORD written = 0;
        WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(text.utf16()), static_cast<DWORD>(text.size()), &written,
                      nullptr);
        return;
    }
    const QByteArray bytes = text.toUtf8();
#else
    const QByteArray bytes = text.toLocal8Bit();
#endif
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    // Output to a pipe or file is normally buffered, so without the flush a reader at the other
    // end might wait for the line until the program ends.
    std::fflush(stream);
}

// Tries three shapes in turn: digits alone are minutes, three fields are hours, minutes and
// seconds, two fields are minutes and seconds. Zero is a valid result here; Parse is what refuses
// it.
std::optional<QTime> ParseCountdown(const QString& text)
{
    static const QRegularExpression minutesOnly(QStringLiteral("\\A[0-9]{1,4}\\z"));
    if (minutesOnly.match(text).hasMatch()) {
        const int minutes = text.toInt();
        // A QTime ends before 24 hours, so 1439 gives 23:59:00 and 1440 is refused. The split
        // below turns 90 into 1:30:00.
        if (minutes >= 24 * 60)
            return std::nullopt;
        return QTime(minutes / 60, minutes % 60, 0);
    }
    static const QRegularExpression full(QStringLiteral("\\A([0-9]{1,2}):([0-9]{2}):([0-9]{2})\\z"));
    // Three fields out of range, such as "25:00:00", fall through to the next pattern, which
    // cannot match two colons, and so end as no value.
    if (const std::optional<QTime> time = ParseFields(text, full))
        return time;
    // ParseFields would take the first of two fields for hours, so this shape is read by hand:
    // "1:30" is a minute and a half here, but half past one in ParseTimeOfDay.
    static const QRegularExpression short_(QStringLiteral("\\A([0-9]{1,2}):([0-9]{2})\\z"));
    const QRegularExpressionMatch match = short_.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int minutes = match.captured(1).toInt();
    const int seconds = match.captured(2).toInt();
    // The minutes stop at 59 in this shape, so "90:00" is refused although a plain "90" is
    // accepted.
    if (minutes > 59 || seconds > 59)
        return std::nullopt;
    return QTime(0, minutes, seconds);
}

std::optional<QTime> ParseTimeOfDay(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?\\z"));
    return ParseFields(text, pattern);
}

// The order of the checks matters. Repeated options are refused before anything counts or reads
// them, requests that stand alone return early, and the exclusive pairs are settled before the
// values are stored, because several options write the same fields.
Parsed Parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // An option built with a value name takes a value; those built from their name alone are plain
    // switches.
    const QCommandLineOption countdown(QStringLiteral("countdown"), QString(), QStringLiteral("H:MM:SS"));
    const QCommandLineOption at(QStringLiteral("at"), QString(), QStringLiteral("HH:MM[:SS]"));
    const QCommandLineOption afterExit(QStringLiteral("after-exit"), QString(), QStringLiteral("PID|NAME"));
    const QCommandLineOption afterIdle(QStringLiteral("after-idle"), QString(), QStringLiteral("MINUTES"));
    const QCommandLineOption afterNetworkIdle(QStringLiteral("after-network-idle"), QString(), QStringLiteral("MINUTES"));
    const QCommandLineOption afterCpuIdle(QStringLiteral("after-cpu-idle"), QString(), QStringLiteral("MINUTES"));
    const QCommandLineOption afterPlayback(QStringLiteral("after-playback"), QString(), QStringLiteral("MINUTES"));
    const QCommandLineOption afterUpdates(QStringLiteral("after-updates"), QString(), QStringLiteral("MINUTES"));
    const QCommandLineOption action(QStringLiteral("action"), QString(), QStringLiteral("NAME|ID"));
    const QCommandLineOption message(QStringLiteral("message"), QString(), QStringLiteral("TEXT"));
    const QCommandLineOption preset(QStringLiteral("preset"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption savePreset(QStringLiteral("save-preset"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption presets(QStringLiteral("presets"));
    const QCommandLineOption force(QStringLiteral("force"));
    const QCommandLineOption noForce(QStringLiteral("no-force"));
    const QCommandLineOption start(QStringLiteral("start"));
    const QCommandLineOption stop(QStringLiteral("stop"));
    const QCommandLineOption show(QStringLiteral("show"));
    const QCommandLineOption hide(QStringLiteral("hide"));
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption status(QStringLiteral("status"));
    const QCommandLineOption runAtLogin(QStringLiteral("run-at-login"), QString(), QStringLiteral("on|off"));
    const QCommandLineOption login(QStringLiteral("login"));
    parser.addOptions({countdown, at, afterExit, afterIdle, afterNetworkIdle, afterCpuIdle, afterPlayback, afterUpdates, action, message, preset, savePreset, presets, force, noForce, start, stop, show, hide, help, version, status, runAtLogin,
                       login});

    // parse() reports a problem through its result, while process() would print its own message
    // and end the program. It skips the first entry as the program's name, so one is put in front
    // of the arguments.
    if (!parser.parse(QStringList{QStringLiteral("vesper")} + arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString name = Shown(unknown.constFirst());
            // The parser gives the name without its dashes. Qt reads "-x" as a one-letter option,
            // so a single letter is shown with one dash.
            const QString dashed = (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
            return Failure(Both(QStringLiteral("未知的选项 %1").arg(dashed),
                                QStringLiteral("unknown option %1").arg(dashed)));
        }
        // A known option used wrongly ends here, for instance --at as the last word with no value
        // after it. Qt's own explanation is added to the English half.
        return Failure(Both(QStringLiteral("命令行有误"), QStringLiteral("bad command line: ")
                            + Shown(parser.errorText())));
    }
    if (!parser.positionalArguments().isEmpty()) {
        const QString extra = Shown(parser.positionalArguments().constFirst());
        return Failure(Both(QStringLiteral("多余的参数 “%1”").arg(extra),
                            QStringLiteral("unexpected argument \"%1\"").arg(extra)));
    }
    // optionNames() lists an option once for each time it was given, so "--at 7:00 --at 8:00"
    // holds "at" twice. Without this check value() would quietly return the last one.
    const QStringList given = parser.optionNames();
    for (const QString& name : given) {
        if (given.count(name) > 1)
            return Failure(Both(QStringLiteral("选项 --%1 只能给一次").arg(name),
                                QStringLiteral("option --%1 is given more than once").arg(name)));
    }

    Parsed parsed;
    CommandLineOptions& options = parsed.options;
    // Help, and after it the version, win over every other valid option and over the conflicts
    // checked below, so "--help --start --stop" still shows the help. An unknown option has
    // already failed by now.
    if (parser.isSet(help)) {
        options.request = CommandLineOptions::Request::Help;
        return parsed;
    }
    if (parser.isSet(version)) {
        options.request = CommandLineOptions::Request::Version;
        return parsed;
    }

    // These three are whole requests of their own: mixed with choices for
    // the window, it would be unclear which was meant.
    for (const QCommandLineOption* alone : {&status, &runAtLogin, &login, &presets}) {
        // Repeats are already refused, so a size above one means that some different option was
        // given too.
        if (parser.isSet(*alone) && given.size() > 1) {
            const QString a = QStringLiteral("--") + alone->names().constFirst();
            return Failure(Both(QStringLiteral("%1 不能与其他选项同时使用").arg(a),
                                QStringLiteral("%1 cannot be used with other options").arg(a)));
        }
    }
    if (parser.isSet(status)) {
        options.request = CommandLineOptions::Request::Status;
        return parsed;
    }
    if (parser.isSet(login)) {
        options.request = CommandLineOptions::Request::Login;
        return parsed;
    }
    if (parser.isSet(presets)) {
        options.request = CommandLineOptions::Request::Presets;
        return parsed;
    }
    if (parser.isSet(preset)) {
        // The preset is the whole change: what else was meant would be
        // anyone's guess.
        for (const QString& name : given) {
            // Anything that would alter a setting on top of the preset is refused, --save-preset
            // included. --show together with --hide gets past this loop and is caught by the
            // exclusive pairs further down.
            if (name != QLatin1String("preset") && name != QLatin1String("start") && name != QLatin1String("show")
                && name != QLatin1String("hide"))
                return Failure(Both(QStringLiteral("--preset 只能与 --start、--show 或 --hide 同时使用，不能与 --%1").arg(name),
                                    QStringLiteral("--preset goes only with --start, --show or --hide, not with --%1")
                                        .arg(name)));
        }
        options.preset = parser.value(preset);
        if (const QString refusal = TextRefusal(QStringLiteral("--preset"), options.preset, 500); !refusal.isEmpty())
            return Failure(refusal);
    }
    // Only the name is checked and noted here. Parsing goes on, because the other options on the
    // line are part of what is to be saved.
    if (parser.isSet(savePreset)) {
        options.savePreset = parser.value(savePreset);
        if (const QString refusal = TextRefusal(QStringLiteral("--save-preset"), options.savePreset, 500);
            !refusal.isEmpty())
            return Failure(refusal);
    }
    if (parser.isSet(runAtLogin)) {
        const QString value = parser.value(runAtLogin);
        // The comparison is exact, so "ON" or "1" is refused and not read as off.
        if (value != QLatin1String("on") && value != QLatin1String("off"))
            return Failure(Both(QStringLiteral("--run-at-login 应为 on 或 off，而不是 “%1”").arg(Shown(value)),
                                QStringLiteral("--run-at-login takes on or off, not \"%1\"").arg(Shown(value))));
        options.request = CommandLineOptions::Request::RunAtLogin;
        options.runAtLogin = value == QLatin1String("on");
        return parsed;
    }

    // Each of these decides when the action comes: one at a time.
    const QCommandLineOption* const timing[] = {&countdown, &at, &afterExit, &afterIdle,
                                                &afterNetworkIdle, &afterCpuIdle, &afterPlayback, &afterUpdates};
    // The switches here have a shared target each: force, loop or window. A pair that got through
    // would let one option silently override the other.
    std::vector<std::pair<const QCommandLineOption*, const QCommandLineOption*>> exclusive = {
        {&force, &noForce}, {&start, &stop}, {&show, &hide}};
    // Adds each pair of the eight timing options once, 28 in all. Starting at i + 1 matters: an
    // option paired with itself would be refused whenever it was used. A new timing option only
    // has to be added to the array.
    for (std::size_t i = 0; i < std::size(timing); ++i)
        for (std::size_t j = i + 1; j < std::size(timing); ++j)
            exclusive.emplace_back(timing[i], timing[j]);
    for (const auto& [one, other] : exclusive) {
        if (parser.isSet(*one) && parser.isSet(*other)) {
            const QString a = QStringLiteral("--") + one->names().constFirst();
            const QString b = QStringLiteral("--") + other->names().constFirst();
            return Failure(Both(QStringLiteral("%1 与 %2 不能同时使用").arg(a, b),
                                QStringLiteral("%1 and %2 cannot be used together").arg(a, b)));
        }
    }

    // From here on at most one timing option is set, so mode, time and idleMinutes are each
    // written by one block at most and the order of these blocks does not matter.
    if (parser.isSet(countdown)) {
        const QString text = parser.value(countdown);
        const std::optional<QTime> length = ParseCountdown(text);
        if (!length)
            return Failure(Both(QStringLiteral("无效的倒计时 “%1”，应为 H:MM:SS、MM:SS 或分钟数，最长 23:59:59")
                                    .arg(Shown(text)),
                                QStringLiteral("invalid countdown \"%1\": use H:MM:SS, MM:SS or minutes, "
                                               "up to 23:59:59")
                                    .arg(Shown(text))));
        // Nothing left to count would act at once, before anyone could
        // cancel: a slip for a few minutes, not a wish.
        if (*length == QTime(0, 0, 0))
            return Failure(Both(QStringLiteral("倒计时 “%1” 为零，动作会立即执行；请给出至少一秒").arg(Shown(text)),
                                QStringLiteral("countdown \"%1\" is zero and would act at once: give at least one second")
                                    .arg(Shown(text))));
        options.mode = CommandLineOptions::Mode::Countdown;
        options.time = *length;
    }
    if (parser.isSet(at)) {
        const QString text = parser.value(at);
        const std::optional<QTime> time = ParseTimeOfDay(text);
        // Unlike a countdown of zero, "0:00" is a good value here: it means midnight.
        if (!time)
            return Failure(Both(QStringLiteral("无效的时刻 “%1”，应为 HH:MM 或 HH:MM:SS").arg(Shown(text)),
                                QStringLiteral("invalid time of day \"%1\": use HH:MM or HH:MM:SS")
                                    .arg(Shown(text))));
        options.mode = CommandLineOptions::Mode::Clock;
        options.time = *time;
    }
    if (parser.isSet(afterExit)) {
        // Surrounding spaces are removed from the stored text as well. Whether it is a process id
        // or a name is not decided here; both travel as text.
        const QString text = parser.value(afterExit).trimmed();
        if (text.isEmpty())
            return Failure(Both(QStringLiteral("--after-exit 需要进程号或程序名"),
                                QStringLiteral("--after-exit needs a process id or a program's name")));
        options.mode = CommandLineOptions::Mode::AfterExit;
        options.program = text;
    }
    if (parser.isSet(afterIdle)) {
        const QString text = parser.value(afterIdle);
        static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,4}\\z"));
        // Text that is not one to four digits becomes 0, so one range check refuses "abc", "-5"
        // and "0" alike. Four digits cannot overflow an int: "9999" is read and then refused as
        // above 1440.
        const int minutes = digits.match(text).hasMatch() ? text.toInt() : 0;
        if (minutes < 1 || minutes > 1440)
            return Failure(Both(QStringLiteral("无效的无操作时间 “%1”，应为 1 到 1440 分钟").arg(Shown(text)),
                                QStringLiteral("invalid time without input \"%1\": use 1 to 1440 minutes")
                                    .arg(Shown(text))));
        options.mode = CommandLineOptions::Mode::AfterIdle;
        options.idleMinutes = minutes;
    }
    // These options differ only in the mode they set and in the words of their error, so a table
    // drives one loop. The labels are plain UTF-8 strings, hence fromUtf8 below.
    const struct {
        const QCommandLineOption* option;
        CommandLineOptions::Mode mode;
        const char* chinese;
        const char* english;
    } quiet[] = {
        {&afterNetworkIdle, CommandLineOptions::Mode::AfterNetworkIdle, "网络空闲时间", "network quiet time"},
        {&afterCpuIdle, CommandLineOptions::Mode::AfterCpuIdle, "CPU 空闲时间", "processor quiet time"},
        {&afterPlayback, CommandLineOptions::Mode::AfterPlayback, "播放结束后的时间", "time after playback"},
        {&afterUpdates, CommandLineOptions::Mode::AfterUpdates, "软件更新结束后的时间", "time after the updates"},
    };
    for (const auto& q : quiet) {
        if (!parser.isSet(*q.option))
            continue;
        const QString text = parser.value(*q.option);
        static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,4}\\z"));
        const int minutes = digits.match(text).hasMatch() ? text.toInt() : 0;
        // Label and value go into a single arg call, which fills both markers in one pass. With
        // two chained calls, a "%2" inside the first text would be taken for a marker.
        if (minutes < 1 || minutes > 1440)
            return Failure(Both(QStringLiteral("无效的%1 “%2”，应为 1 到 1440 分钟")
                                    .arg(QString::fromUtf8(q.chinese), Shown(text)),
                                QStringLiteral("invalid %1 \"%2\": use 1 to 1440 minutes")
                                    .arg(QString::fromUtf8(q.english), Shown(text))));
        options.mode = q.mode;
        options.idleMinutes = minutes;
    }
    if (parser.isSet(action)) {
        // Kept as written, because matching it needs the rows of the action list, which FindAction
        // gets from its caller. An empty value has to be refused: in the options it means that the
        // current action stays.
        options.action = parser.value(action);
        if (options.action.isEmpty())
            return Failure(Both(QStringLiteral("--action 需要动作的名称或编号"),
                                QStringLiteral("--action needs the name or id of an action")));
    }
    if (parser.isSet(message)) {
        const QString text = parser.value(message);
        if (const QString refusal = TextRefusal(QStringLiteral("--message"), text, 500); !refusal.isEmpty())
            return Failure(refusal);
        options.message = text;
    }
    // Without either switch the optional stays unset, which keeps the current choice. With one of
    // them, a missing --force can only mean --no-force, as the two were refused together above.
    if (parser.isSet(force) || parser.isSet(noForce))
        options.force = parser.isSet(force);
    if (parser.isSet(start))
        options.loop = CommandLineOptions::Loop::Start;
    if (parser.isSet(stop))
        options.loop = CommandLineOptions::Loop::Stop;
    if (parser.isSet(show))
        options.window = CommandLineOptions::Window::Show;
    if (parser.isSet(hide))
        options.window = CommandLineOptions::Window::Hide;
    return parsed;
}

// Returns an index into rows, not an id. A built-in word is tried first, then an id, then a row's
// name. With rows (9, "7zip") and (12, "2048"), "12" gives 1 by its id; "2048" matches no id and
// gives 1 by its name. On success error is left untouched.
std::optional<int> FindAction(const QString& text, const std::vector<ActionRow>& rows, QString& error)
{
    int id = -1;
    bool isWord = false;
    for (int i = 0; i < static_cast<int>(std::size(ActionWords)); ++i) {
        if (text == QLatin1String(ActionWords[i])) {
            // The ids follow the position in ActionWords: "restart" is at index 1 and becomes 2.
            // Reordering the words would make them select other actions.
            id = i + 1;
            isWord = true;
        }
    }
    // Nine digits at most, so the number fits an int; a longer run of digits can only match as a
    // name.
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,9}\\z"));
    if (!isWord && digits.match(text).hasMatch())
        id = text.toInt();
    if (id >= 0) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == id)
                return static_cast<int>(i);
    }
    // A program the user added may well be called "7zip" or "2048": a
    // number that is no id is tried as a name.
    if (!isWord) {
        // A built-in word never gets here: if its id is not in the list the search fails, even
        // when some row bears that word as its name. Among rows with the same name the first one
        // wins.
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == text)
                return static_cast<int>(i);
    }
    // The id is still set when a number or a word found no row, so the message names the number:
    // "lock" without its row reports id 7. Other text is echoed through Shown.
    error = id >= 0 ? Both(QStringLiteral("动作列表中没有编号为 %1 的动作").arg(id),
                           QStringLiteral("the action list has no action with id %1").arg(id))
                    : Both(QStringLiteral("动作列表中没有 “%1”").arg(Shown(text)),
                           QStringLiteral("the action list has no \"%1\"").arg(Shown(text)));
    return std::nullopt;
}

QString VersionText()
{
    return QStringLiteral("Vesper " VESPER_VERSION "\n");
}

QString Usage()
{
    // The options and limits that Parse enforces (500 characters, 1 to 1440 minutes, 23:59:59) are
    // written out by hand here, so a change there has to be repeated in both languages. The entry
    // for --after-playback depends on the platform the program is built for.
    return QStringLiteral(
        "用法 / Usage:\n"
        "  vesper [--countdown H:MM:SS | --at HH:MM[:SS] | --after-exit PID|NAME | --after-idle MINUTES\n"
        "          | --after-network-idle MINUTES | --after-cpu-idle MINUTES | --after-playback MINUTES\n"
        "          | --after-updates MINUTES]\n"
        "         [--action NAME|ID] [--message TEXT] [--force | --no-force]\n"
        "         [--start | --stop] [--show | --hide] [--save-preset NAME]\n"
        "  vesper --preset NAME [--start] [--show | --hide]\n"
        "  vesper --status | --presets | --run-at-login on|off | --login\n"
        "  vesper --help | --version\n"
        "\n"
        "  --countdown H:MM:SS  倒计时模式，时长为 H:MM:SS、MM:SS 或分钟数（如 45），最长 23:59:59\n"
        "                       countdown mode with this length: H:MM:SS, MM:SS or minutes (45), up to 23:59:59\n"
        "  --at HH:MM[:SS]      时钟模式，在这个时刻执行\n"
        "                       clock mode, at this time of day\n"
        "  --after-exit PID|NAME  在这个进程结束后执行；给出程序名时，在这个名字的最后一个进程结束后执行\n"
        "                       when this process ends; given a program's name, when the last process\n"
        "                       of that name ends\n"
        "  --after-idle MINUTES 在这么多分钟（1 至 1440）没有键盘和鼠标操作后执行\n"
        "                       after this many minutes (1 to 1440) without keyboard or mouse input\n"
        "  --after-network-idle MINUTES  网络流量在这么多分钟内低于 NetworkIdleKBps（config.ini）后执行\n"
        "                       after the network traffic has stayed below NetworkIdleKBps (config.ini)\n"
        "                       for this many minutes\n"
        "  --after-cpu-idle MINUTES  CPU 占用在这么多分钟内不超过单核的 CpuIdlePercent%（config.ini）后执行\n"
        "                       after processor use has stayed at most CpuIdlePercent (config.ini) per\n"
        "                       cent of one core for this many minutes\n"
#ifdef _WIN32
        "  --after-playback MINUTES  Windows 上不可用：这个版本无法得知媒体播放器是否在播放\n"
        "                       not available on Windows: this build cannot tell whether media plays\n"
#else
        "  --after-playback MINUTES  所有媒体播放器停止播放这么多分钟后执行\n"
        "                       after no media player has played for this many minutes\n"
#endif
        "  --after-updates MINUTES  没有软件包管理器在安装（dpkg、PackageKit；Windows Installer）这么多分钟后执行\n"
        "                       after no package manager has been installing (dpkg, PackageKit; the\n"
        "                       Windows Installer) for this many minutes\n"
        "  --action NAME|ID     动作列表中的一项：名称、d.db3 中的编号，或 poweroff、restart、logoff、\n"
        "                       hibernate、suspend、none、lock（锁定屏幕）、remind（提醒）（编号 1 至 8）\n"
        "                       an entry of the action list: its name, its id in d.db3, or poweroff,\n"
        "                       restart, logoff, hibernate, suspend, none, lock (lock the screen),\n"
        "                       remind (show a reminder) (ids 1 to 8)\n"
        "  --message TEXT       “提醒”显示的文字，一行，最多 500 个字符，保存在 config.ini\n"
        "                       what \"提醒\" (remind) shows: one line of at most 500 characters, kept\n"
        "                       in config.ini\n"
        "  --force, --no-force  勾选或不勾选“强制关闭程序” / tick or untick \"强制关闭程序\"\n"
        "  --save-preset NAME   把这次其他选项之后的设置（执行时机、时间、倒计时、标签页、动作、强制）\n"
        "                       保存为常用设置 NAME\n"
        "                       keep the choices as they are after the other options (mode or trigger,\n"
        "                       time, countdown, schedule tab, action, force) as the preset NAME\n"
        "  --preset NAME        一次应用常用设置 NAME（加 --start 即开始）；没有这个名字时退出状态为 1\n"
        "                       apply the preset NAME as one change (with --start, start it); an\n"
        "                       unknown name exits with status 1 and names the presets known\n"
        "  --presets            列出常用设置 / list the presets\n"
        "  --start              按“开始” / press Start\n"
        "  --stop               按“暂停” / press Pause\n"
        "  --show               显示窗口 / show the window\n"
        "  --hide               只在通知区域显示图标 / keep only the icon in the notification area\n"
        "  --status             显示正在运行的 Vesper 的状态（没有在运行时退出状态为 3）\n"
        "                       one line on what the running Vesper does (exit status 3 when none runs)\n"
        "  --run-at-login on|off  登录时启动或不启动 / start at login or not\n"
        "  --login              登录时启动所用：在通知区域运行，重新开始已开始的时钟模式计时\n"
        "                       what login starts: runs in the notification area and arms clock mode again\n"
        "                       if it was armed (a countdown never is)\n"
        "  --help               显示本说明 / show this text\n"
        "  --version            显示版本 / show the version\n"
        "\n"
        "每个选项都像在窗口中点击一样，立即保存到 config.ini。同一文件夹的 Vesper 已在运行时，\n"
        "选项交给它执行；不带选项则显示它的窗口。\n"
        "Each option is stored in config.ini at once, as the same click in the window would be. When\n"
        "Vesper already runs from the same folder, that one carries the options out; without options\n"
        "it shows its window.\n"
        "\n"
        "退出状态 / Exit status: 0 成功 / done, 1 无法执行 / could not be done, 2 选项有误 / wrong option,\n"
        "  3 没有在运行（--status）/ not running (--status)\n");
}

}  // namespace CommandLine
