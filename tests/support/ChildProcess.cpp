/*
 * Runs a helper program with its standard input and output on pipes, in one version for Windows
 * and one for POSIX. The constructor builds the pipes, starts the child and closes the child's
 * ends in the parent; a failure is kept in error_ and leaves started_ unset, which kill() and
 * wait() check first. read() and write() pass single bytes, so a test can keep step with the
 * child. wait() collects the ending and sets ended_, after which kill() refuses; the destructor
 * does both if wait() was not called.
 */
#include "ChildProcess.h"

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace testing_support {

namespace {

// One argument as the C runtime of the child splits its command line again:
// quotes around it, backslashes doubled only where they precede a quote.
void appendQuoted(std::wstring& line, const std::wstring& argument)
{
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote the run is doubled plus one to escape the quote: one backslash and a
        // quote become three backslashes and a quote. Before another character the run stays as it
        // is.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // The closing quote follows, so trailing backslashes are doubled; otherwise an argument ending
    // in one would escape that quote and run into the next argument.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::wstring wide(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

void closeHandle(void*& handle)
{
    if (handle)
        CloseHandle(static_cast<HANDLE>(handle));
    // Cleared so that closeInput() and then the destructor close the handle only once.
    handle = nullptr;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childInput = nullptr, ourInput = nullptr, ourOutput = nullptr, childOutput = nullptr;
    if (!CreatePipe(&childInput, &ourInput, &inheritable, 0)) {
        error_ = "CreatePipe failed: " + std::to_string(GetLastError());
        return;
    }
    if (!CreatePipe(&ourOutput, &childOutput, &inheritable, 0)) {
        error_ = "CreatePipe failed: " + std::to_string(GetLastError());
        CloseHandle(childInput);
        CloseHandle(ourInput);
        return;
    }
    // Only the child's ends are inherited; ours staying behind in the child
    // would keep its input open after closeInput().
    SetHandleInformation(ourInput, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(ourOutput, HANDLE_FLAG_INHERIT, 0);
    input_ = ourInput;
    output_ = ourOutput;

    std::wstring line;
    appendQuoted(line, wide(program));
    for (const std::string& argument : arguments) {
        line += L' ';
        appendQuoted(line, wide(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    BOOL created = FALSE;
    DWORD reason = 0;
    // Wine now and then answers a start under load with an internal error
    // that the next attempt does not see again.
    for (int attempt = 0; attempt < 3 && !created; ++attempt) {
        // CreateProcessW may write into the command line, hence the modifiable buffer; handle
        // inheritance must be on for the pipe ends to reach the child.
        created = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
        reason = created ? 0 : GetLastError();
        if (reason != ERROR_INTERNAL_ERROR)
            break;
    }
    // With a copy of childOutput open here, read() would wait on after the child's death instead
    // of seeing the pipe end.
    CloseHandle(childInput);
    CloseHandle(childOutput);
    if (!created) {
        error_ = "cannot start " + program + ": error " + std::to_string(reason);
        closeHandle(input_);
        closeHandle(output_);
        return;
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    started_ = true;
}

ChildProcess::~ChildProcess()
{
    if (started_ && !ended_) {
        kill();
        wait();
    }
    closeHandle(input_);
    closeHandle(output_);
    closeHandle(process_);
}

char ChildProcess::read()
{
    char c = 0;
    DWORD n = 0;
    // End of pipe and errors both come back as 0, so a zero byte from the child cannot be told
    // from them.
    if (!output_ || !ReadFile(static_cast<HANDLE>(output_), &c, 1, &n, nullptr) || n != 1)
        return 0;
    return c;
}

bool ChildProcess::write(char c)
{
    DWORD n = 0;
    return input_ && WriteFile(static_cast<HANDLE>(input_), &c, 1, &n, nullptr) && n == 1;
}

void ChildProcess::closeInput()
{
    closeHandle(input_);
}

bool ChildProcess::kill()
{
    // TerminateProcess fails on a process that has already ended, so a
    // success means that the kill is what ended it.
    if (!started_ || ended_ || !TerminateProcess(static_cast<HANDLE>(process_), 137))
        return false;
    killed_ = true;
    return true;
}

ChildProcess::Ending ChildProcess::wait()
{
    Ending ending;
    if (!started_)
        return ending;
    WaitForSingleObject(static_cast<HANDLE>(process_), INFINITE);
    ended_ = true;
    DWORD code = 0;
    GetExitCodeProcess(static_cast<HANDLE>(process_), &code);
    // The exit code cannot tell, since a child may itself return 137; killed_ decides.
    ending.byItself = !killed_;
    ending.code = static_cast<int>(code);
    return ending;
}

}  // namespace testing_support

#else

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    int input[2];
    int output[2];
    // Close-on-exec keeps these descriptors out of other children too: a second child holding the
    // first one's pipe ends would keep that pipe open.
    if (::pipe2(input, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        ::close(input[0]);
        ::close(input[1]);
        return;
    }
    input_ = input[1];
    output_ = output[0];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 lose the close-on-exec flag, so the child's standard input and
    // output survive the exec.
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::vector<std::string> args = arguments;
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    // Pointers are taken after the insert, which may move the strings; args must outlive the spawn
    // call.
    for (std::string& argument : args)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int result = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    if (result != 0) {
        error_ = "cannot start " + program + ": " + std::strerror(result);
        pid_ = -1;
        return;
    }
    started_ = true;
}

ChildProcess::~ChildProcess()
{
    if (started_ && !ended_) {
        kill();
        wait();
    }
    if (input_ >= 0)
        ::close(input_);
    if (output_ >= 0)
        ::close(output_);
}

char ChildProcess::read()
{
    char c = 0;
    ssize_t n;
    do
        n = ::read(output_, &c, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? c : 0;
}

bool ChildProcess::write(char c)
{
    ssize_t n;
    do
        n = ::write(input_, &c, 1);
    while (n < 0 && errno == EINTR);
    return n == 1;
}

void ChildProcess::closeInput()
{
    if (input_ >= 0)
        ::close(input_);
    // Marks it closed, so the destructor does not close a number the system may have given out
    // again.
    input_ = -1;
}

bool ChildProcess::kill()
{
    // ended_ matters because the system may reuse a pid once wait() has collected it. A child that
    // ended but was not collected still accepts the signal, so true here does not prove that the
    // kill ended it; wait() tells.
    return started_ && !ended_ && ::kill(pid_, SIGKILL) == 0;
}

ChildProcess::Ending ChildProcess::wait()
{
    Ending ending;
    if (!started_)
        return ending;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    // A child ended by SIGKILL has no exit status, so it gives byItself false and code -1.
    ending.byItself = WIFEXITED(status);
    ending.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ending;
}

}  // namespace testing_support

#endif
