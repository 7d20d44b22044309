/*
 * Feeds argument lists to CommandLine::Parse as plain values, with no fixture, timer or settings
 * behind them, and checks the options or the single error line that comes back. Most checks are
 * tables walked by a loop, so a new case is usually a new row. The later tests take the steps
 * around parsing: how an error is made fit for a terminal, and how the text given for an action is
 * turned into a position among the stored rows.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using Options = CommandLineOptions;

// Cuts at blanks and drops empty parts, so "" gives an empty list, the case of no arguments. A
// value that is empty or holds a blank cannot be written this way; the tables that need one use a
// QStringList.
QStringList Split(const char* line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Runs two tables: times, actions and switches first, then the triggers with their program or
// minutes. Each row states the fields it does not set as well, so an option that leaks into
// another field fails too.
TEST(CommandLine, ReadsEveryDocumentedChoice)
{
    struct Case {
        const char* line;
        Options::Mode mode;
        QTime time;
        const char* action;
        // Three states: std::nullopt means neither --force nor --no-force was given, which is not
        // the same as false.
        std::optional<bool> force;
        Options::Loop loop;
        Options::Window window;
    };
    // The number of parts decides how a countdown is read: "45" is minutes (0:45:00), "07:30" is
    // minutes and seconds (0:07:30), and three parts are hours, minutes and seconds. For --at two
    // parts are hours and minutes, so "7:05" is 7:05:00.
    const Case cases[] = {
        {"", Options::Mode::Keep, QTime(), "", std::nullopt, Options::Loop::Keep, Options::Window::Keep},
        {"--countdown 0:00:02 --action poweroff --start", Options::Mode::Countdown, QTime(0, 0, 2), "poweroff",
         std::nullopt, Options::Loop::Start, Options::Window::Keep},
        {"--countdown 45", Options::Mode::Countdown, QTime(0, 45, 0), "", std::nullopt, Options::Loop::Keep,
         Options::Window::Keep},
        {"--countdown 1439", Options::Mode::Countdown, QTime(23, 59, 0), "", std::nullopt, Options::Loop::Keep,
         Options::Window::Keep},
        {"--countdown 07:30", Options::Mode::Countdown, QTime(0, 7, 30), "", std::nullopt, Options::Loop::Keep,
         Options::Window::Keep},
        {"--countdown=23:59:59 --stop --hide", Options::Mode::Countdown, QTime(23, 59, 59), "", std::nullopt,
         Options::Loop::Stop, Options::Window::Hide},
        {"--countdown 0:01", Options::Mode::Countdown, QTime(0, 0, 1), "", std::nullopt, Options::Loop::Keep,
         Options::Window::Keep},
        {"--at 7:05", Options::Mode::Clock, QTime(7, 5, 0), "", std::nullopt, Options::Loop::Keep,
         Options::Window::Keep},
        {"--at 23:59:59 --force --show", Options::Mode::Clock, QTime(23, 59, 59), "", true, Options::Loop::Keep,
         Options::Window::Show},
        {"--no-force --action 12", Options::Mode::Keep, QTime(), "12", false, Options::Loop::Keep,
         Options::Window::Keep},
        {"--action 关机", Options::Mode::Keep, QTime(), "关机", std::nullopt, Options::Loop::Keep,
         Options::Window::Keep},
    };
    for (const Case& c : cases) {
        const CommandLine::Parsed parsed = CommandLine::Parse(Split(c.line));
        // ASSERT, since the options mean something only after a successful parse; the first
        // refused row therefore ends the test and the rows after it are not tried.
        ASSERT_TRUE(parsed.ok()) << c.line << ": " << parsed.error.toStdString();
        const Options& o = parsed.options;
        EXPECT_EQ(o.request, Options::Request::Run) << c.line;
        EXPECT_EQ(o.mode, c.mode) << c.line;
        // In a Keep row the QTime() is only a filler: without a mode, what the parser leaves in
        // the time is not checked.
        if (c.mode != Options::Mode::Keep)
            EXPECT_EQ(o.time, c.time) << c.line;
        EXPECT_EQ(o.action, QString::fromUtf8(c.action)) << c.line;
        EXPECT_EQ(o.force, c.force) << c.line;
        EXPECT_EQ(o.loop, c.loop) << c.line;
        EXPECT_EQ(o.window, c.window) << c.line;
    }
    // The triggers: a process id or a name kept as given, minutes 1 to 1440.
    struct TriggerCase {
        // Kept as separate arguments, because "My Render" is one value and Split would make two of
        // it.
        QStringList arguments;
        Options::Mode mode;
        const char* program;
        // 0 where the trigger takes no minutes. A leading zero does not mean octal: "030" is 30,
        // not 24.
        int minutes;
    };
    const TriggerCase triggers[] = {
        {{"--after-exit", "4242", "--start"}, Options::Mode::AfterExit, "4242", 0},
        {{"--after-exit", "firefox-esr"}, Options::Mode::AfterExit, "firefox-esr", 0},
        {{"--after-exit=My Render"}, Options::Mode::AfterExit, "My Render", 0},
        {{"--after-idle", "1"}, Options::Mode::AfterIdle, "", 1},
        {{"--after-idle", "1440", "--action", "poweroff"}, Options::Mode::AfterIdle, "", 1440},
        {{"--after-idle=030"}, Options::Mode::AfterIdle, "", 30},
        {{"--after-network-idle", "5", "--start"}, Options::Mode::AfterNetworkIdle, "", 5},
        {{"--after-cpu-idle", "1440"}, Options::Mode::AfterCpuIdle, "", 1440},
        {{"--after-playback=1"}, Options::Mode::AfterPlayback, "", 1},
        {{"--after-updates", "30"}, Options::Mode::AfterUpdates, "", 30},
    };
    for (const TriggerCase& c : triggers) {
        const CommandLine::Parsed parsed = CommandLine::Parse(c.arguments);
        const std::string line = c.arguments.join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(parsed.ok()) << line << ": " << parsed.error.toStdString();
        EXPECT_EQ(parsed.options.mode, c.mode) << line;
        // Program and minutes are both compared for every row: "4242" must stay text in the
        // program and leave the minutes at 0, and an idle trigger must leave the program empty.
        EXPECT_EQ(parsed.options.program, QString::fromUtf8(c.program)) << line;
        EXPECT_EQ(parsed.options.idleMinutes, c.minutes) << line;
    }
    // A name with blanks stays one value.
    EXPECT_EQ(CommandLine::Parse({"--action", "My Editor"}).options.action, QStringLiteral("My Editor"));
}

TEST(CommandLine, HelpAndVersionWinOverTheOtherChoices)
{
    EXPECT_EQ(CommandLine::Parse({"--help"}).options.request, Options::Request::Help);
    // Help wins here although --start was read before it, so the request is Help and not Run.
    EXPECT_EQ(CommandLine::Parse({"--start", "--help"}).options.request, Options::Request::Help);
    EXPECT_EQ(CommandLine::Parse({"--version"}).options.request, Options::Request::Version);
    EXPECT_TRUE(CommandLine::Usage().contains(QStringLiteral("用法 / Usage")));
    // Each option is looked for together with its placeholder, so renaming either in the usage
    // text needs the same change here.
    for (const char* option : {"--after-exit PID|NAME", "--after-idle MINUTES", "--after-network-idle MINUTES",
                               "--after-cpu-idle MINUTES", "--after-playback MINUTES", "--message TEXT",
                               "--after-updates MINUTES", "--save-preset NAME", "--preset NAME", "--presets"})
        EXPECT_TRUE(CommandLine::Usage().contains(QString::fromUtf8(option))) << option;
    // Only the name and the blank after it are fixed, so a new version number does not break the
    // test.
    EXPECT_TRUE(CommandLine::VersionText().startsWith(QStringLiteral("Vesper ")));
}

TEST(CommandLine, RefusesWithOneLineThatNamesTheFault)
{
    struct Case {
        QStringList arguments;
        // A one-digit value is looked for with its quotes, as in "\"0\"": a bare 0 could also
        // match a digit elsewhere in the message, such as one in a range.
        const char* named;  // what the line must mention
    };
    // The limits differ by option: a countdown ends below a day, so 1440 and 24:00:00 are refused
    // while 1439 passes above, but idle minutes go up to 1440 and fail at 1441. "60:00" fails
    // because minutes in a two-part value stop at 59. Of two options that clash, the row asks for
    // one name only; for a trigger against --countdown it is the trigger, even when it came first.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-x"}, "-x"},
        {{"start"}, "start"},
        {{"--countdown"}, "--countdown"},
        {{"--countdown", "24:00:00"}, "24:00:00"},
        {{"--countdown", "1440"}, "1440"},
        {{"--countdown", "0:60:00"}, "0:60:00"},
        {{"--countdown", "60:00"}, "60:00"},
        {{"--countdown", "1:2"}, "1:2"},
        {{"--countdown", "-5"}, "-5"},
        {{"--countdown", "1:00:00:00"}, "1:00:00:00"},
        // Zero would act at once: a slip for a few minutes.
        {{"--countdown", "0"}, "\"0\""},
        {{"--countdown", "0:00"}, "0:00"},
        {{"--countdown", "0:00:00"}, "0:00:00"},
        {{"--countdown", "00:00:00"}, "00:00:00"},
        {{"--countdown", "４５"}, "４５"},
        {{"--countdown", " 45"}, " 45"},
        {{"--at", "24:00"}, "24:00"},
        {{"--at", "7"}, "\"7\""},
        {{"--at", "7:5"}, "7:5"},
        {{"--at", "12:00:60"}, "12:00:60"},
        {{"--action", ""}, "--action"},
        {{"--countdown", "5", "--at", "7:00"}, "--at"},
        {{"--force", "--no-force"}, "--no-force"},
        {{"--start", "--stop"}, "--stop"},
        {{"--show", "--hide"}, "--hide"},
        {{"--start", "--start"}, "--start"},
        {{"--countdown", "5", "--countdown", "6"}, "--countdown"},
        {{"--start=1"}, "--start"},
        {{"--after-exit", ""}, "--after-exit"},
        {{"--after-exit", "  "}, "--after-exit"},
        {{"--after-idle", "0"}, "\"0\""},
        {{"--after-idle", "1441"}, "1441"},
        {{"--after-idle", "-5"}, "-5"},
        {{"--after-idle", "30m"}, "30m"},
        {{"--after-idle", "99999"}, "99999"},
        {{"--after-exit", "firefox", "--countdown", "5"}, "--after-exit"},
        {{"--at", "7:00", "--after-exit", "42"}, "--after-exit"},
        {{"--after-idle", "5", "--countdown", "5"}, "--after-idle"},
        {{"--at", "7:00", "--after-idle", "5"}, "--after-idle"},
        {{"--after-exit", "42", "--after-idle", "5"}, "--after-idle"},
        {{"--after-idle", "5", "--status"}, "--status"},
        {{"--after-network-idle", "0"}, "\"0\""},
        {{"--after-cpu-idle", "1441"}, "1441"},
        {{"--after-playback", "ten"}, "ten"},
        {{"--after-playback"}, "--after-playback"},
        {{"--after-cpu-idle", "5", "--countdown", "5"}, "--after-cpu-idle"},
        {{"--at", "7:00", "--after-playback", "5"}, "--after-playback"},
        {{"--after-exit", "42", "--after-network-idle", "5"}, "--after-network-idle"},
        {{"--after-idle", "5", "--after-cpu-idle", "5"}, "--after-cpu-idle"},
        {{"--after-network-idle", "5", "--after-playback", "5"}, "--after-playback"},
    };
    for (const Case& c : cases) {
        const CommandLine::Parsed parsed = CommandLine::Parse(c.arguments);
        const std::string line = c.arguments.join(QLatin1Char(' ')).toStdString();
        // EXPECT, so one wrongly accepted row does not hide the rows after it.
        EXPECT_FALSE(parsed.ok()) << line;
        EXPECT_FALSE(parsed.error.contains(QLatin1Char('\n'))) << line;
        EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(c.named))) << line << ": " << parsed.error.toStdString();
    }
}

TEST(CommandLine, EchoedValuesCannotBreakTheLineOrDriveTheTerminal)
{
    // A line break, the escape sequence that clears a terminal's screen, and 500 more characters,
    // all in one refused value.
    const CommandLine::Parsed parsed = CommandLine::Parse({"--countdown", "1\n\x1b[2J" + QString(500, 'x')});
    ASSERT_FALSE(parsed.ok());
    EXPECT_FALSE(parsed.error.contains(QLatin1Char('\n')));
    EXPECT_FALSE(parsed.error.contains(QChar(0x1b)));
    // The value alone is over 500 characters, so this holds only if the echo is cut short.
    EXPECT_LT(parsed.error.size(), 300);
    // Written out, so the user sees what was typed.
    EXPECT_TRUE(parsed.error.contains(QStringLiteral("1\\n\\x1b[2J"))) << parsed.error.toStdString();

    // U+200E is an invisible direction mark, not a control character like the tab; it too must
    // come out as a visible escape. The escape takes exactly four digits, so the "c" after it is a
    // letter of its own.
    const CommandLine::Parsed unknown = CommandLine::Parse({QStringLiteral("--a\tb\u200ec")});
    ASSERT_FALSE(unknown.ok());
    EXPECT_TRUE(unknown.error.contains(QStringLiteral("--a\\tb\\u200ec"))) << unknown.error.toStdString();
}

TEST(CommandLine, AWrongRequestsLineStaysOneLineAndPointsToHelp)
{
    // The hint is added first and Line comes last, so the break inside the message is written out
    // and the hint still ends up on the same line.
    const QString line = CommandLine::Line(CommandLine::WithHelpHint(QStringLiteral("unknown option --x\nmore")));
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    EXPECT_TRUE(line.startsWith(QStringLiteral("vesper: unknown option --x")));
    EXPECT_TRUE(line.contains(QStringLiteral("vesper --help")));
    // A path or a name from a file in a message is written out too.
    EXPECT_EQ(CommandLine::Line(QStringLiteral("cannot run /tmp/a\x1b]0;owned\x07" "b\r")),
              QStringLiteral("vesper: cannot run /tmp/a\\x1b]0;owned\\x07b\\r"));
}

TEST(CommandLine, FindsTheActionByWordIdOrName)
{
    // The installed rows, a program added twice under one name, and one
    // whose name is a number.
    const std::vector<CommandLine::ActionRow> rows = {
        {1, "关机"}, {2, "重新启动"}, {3, "注销"}, {4, "休眠"}, {5, "待机"}, {6, "试运行"},
        {9, "editor"}, {10, "editor"}, {11, "2048"}, {12, "restart"},
    };
    struct Case {
        const char* text;
        // An index into rows, not an id: id 10 is at position 7.
        int position;  // -1: refused
    };
    // Shows which reading wins. "restart" is a fixed word and also the name of row 12, and the
    // word wins with position 1; that row is still reached by its id, "12", at position 9. No row
    // has the id 2048, so that text is taken as a name. "editor" gives the first of its two rows,
    // 6, and the second needs its id. Case, part of a name and a trailing blank all count as no
    // match.
    const Case cases[] = {
        {"poweroff", 0}, {"restart", 1}, {"logoff", 2}, {"hibernate", 3}, {"suspend", 4}, {"none", 5},
        {"1", 0},        {"6", 5},       {"10", 7},     {"关机", 0},      {"试运行", 5},   {"editor", 6},
        {"2048", 8},     {"12", 9},      {"PowerOff", -1}, {"7", -1},     {"0", -1},       {"关", -1},
        {"editor ", -1}, {"", -1},
        // A file of an earlier version that could not take the rows of lock and remind.
        {"lock", -1},    {"remind", -1},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so a message left by an earlier refusal cannot pass for this one's.
        QString error;
        const std::optional<int> found = CommandLine::FindAction(QString::fromUtf8(c.text), rows, error);
        if (c.position < 0) {
            EXPECT_FALSE(found) << c.text;
            EXPECT_FALSE(error.isEmpty()) << c.text;
        } else {
            // Compared as optionals, so a row that is not found fails the check instead of reading
            // an empty value.
            EXPECT_EQ(found, std::optional<int>(c.position)) << c.text;
        }
    }
    // A word for a row the table no longer has is no name either.
    QString error;
    // "hibernate" stands for id 4, which these rows lack. The row with id 5 bears that very name
    // and must still not be taken, or another action would run than the word means; the error has
    // to mention the id 4.
    EXPECT_FALSE(CommandLine::FindAction("hibernate", {{1, "关机"}, {5, "hibernate"}}, error));
    EXPECT_TRUE(error.contains(QStringLiteral("4")));
}

}  // namespace
