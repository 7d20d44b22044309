#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

#include <cstdio>
#include <optional>
#include <vector>

// What a command line asks of Vesper, read and checked but not yet carried
// out. Every field left at its default keeps what the window already has.
struct CommandLineOptions {
    // Run starts or reaches the window; Status asks the running one what
    // it does; RunAtLogin only changes the desktop's login entry; Login is
    // what that entry starts.
    // Presets lists the saved presets.
    enum class Request { Run, Help, Version, Status, RunAtLogin, Login, Presets };
    // AfterExit and AfterIdle wait for a program's end or a time without
    // input instead of the clock; the last three for a time of quiet on the
    // network, on the processor, among the media players.
    enum class Mode {
        Keep,
        Countdown,
        Clock,
        AfterExit,
        AfterIdle,
        AfterNetworkIdle,
        AfterCpuIdle,
        AfterPlayback,
        AfterUpdates,
    };
    enum class Loop { Keep, Start, Stop };
    enum class Window { Keep, Show, Hide };

    Request request = Request::Run;
    Mode mode = Mode::Keep;
    // The countdown's length in countdown mode, the time of day in clock
    // mode; unused while the mode is kept.
    QTime time;
    // For AfterExit: a process id or a program's name.
    QString program;
    // For AfterIdle and the quiet-time modes: 1 to 1440.
    int idleMinutes = 0;
    // The entry of the action list as the user wrote it; empty keeps the
    // current one.
    QString action;
    std::optional<bool> force;
    // What the reminder says.
    std::optional<QString> message;
    // A saved preset to apply as the whole request, or the name to save
    // the choices under once the request's own are made.
    QString preset;
    QString savePreset;
    Loop loop = Loop::Keep;
    Window window = Window::Keep;
    // For RunAtLogin: on or off.
    bool runAtLogin = false;
};

// Exit statuses of the program and of a hand-over to a running instance.
enum ExitStatus {
    ExitOk = 0,
    ExitFailed = 1,     // the request was fine but could not be carried out
    ExitBadRequest = 2, // a wrong option or value: nothing was done
    ExitNotRunning = 3, // --status, --stop: no Vesper runs from this folder
    ExitNoAnswer = 4,   // the running Vesper did not answer in time: the request lapsed unanswered
};

namespace CommandLine {

struct Parsed {
    CommandLineOptions options;
    QString error;  // one line without the program's name, empty when the command line is good
    bool ok() const { return error.isEmpty(); }
};

// Reads the arguments that follow the program's name.
Parsed Parse(const QStringList& arguments);

// The usage, in Chinese and in English, ending with a line break.
QString Usage();
// "Vesper" and the version, ending with a line break.
QString VersionText();

// "H:MM:SS", "MM:SS" or a whole number of minutes, up to 23:59:59.
std::optional<QTime> ParseCountdown(const QString& text);
// "HH:MM" or "HH:MM:SS".
std::optional<QTime> ParseTimeOfDay(const QString& text);

// One row of the action list, in the list's order.
struct ActionRow {
    int id = 0;
    QString name;
};

// The position in rows of the action that text names: one of the words
// for ids 1 to 8, an id, or the exact name of a row. Without one, nullopt
// and a one-line reason in error.
std::optional<int> FindAction(const QString& text, const std::vector<ActionRow>& rows, QString& error);

// Why a text given for `field` (a reminder, a preset's name) cannot be
// kept, in both languages: empty, longer than `maxLength`, or holding a
// line break or another control character. Empty when it can.
QString TextRefusal(const QString& field, const QString& text, int maxLength);

// A message in both languages of the program, Chinese first.
QString Both(const QString& chinese, const QString& english);

// Text from outside (a file, another process) fit for a terminal: control
// characters written as escapes (\n, \x1b), the rest as it is.
QString Escaped(const QString& text);
// Prefixes a message with the program's name, as every line Vesper writes
// to the terminal is, its control characters escaped.
QString Line(const QString& message);
// A wrong request's message with the pointer to --help, on the same line.
QString WithHelpHint(const QString& message);

// Writes text to a terminal stream in the system's encoding, at once.
void Print(std::FILE* stream, const QString& text);

}  // namespace CommandLine
