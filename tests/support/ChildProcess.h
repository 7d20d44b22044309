#pragma once

#include <string>
#include <vector>

namespace testing_support {

// A helper program that a test starts, talks to through its standard input
// and output, and may kill at any moment: plain C++, so that the same tests
// run on Linux and on Windows.
//
// On Windows a program named without a folder is found beside the test
// program, as CreateProcess looks there first.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    // Kills the child if it still runs: a failed test must not leave it
    // behind holding a lock or a file.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return started_; }
    const std::string& error() const { return error_; }

    // One byte of its output; 0 once it has closed its output or ended.
    char read();
    bool write(char c);
    // Its standard input reaches its end, as when the test is gone.
    void closeInput();

    // Ends it at once, as a crash, a power cut of the process or the task
    // manager would: no code of its own runs any more.
    bool kill();

    struct Ending {
        bool byItself = false;  // returned from main or called exit
        int code = -1;          // its exit status when it ended by itself
    };
    // Waits until it has ended.
    Ending wait();

private:
    bool started_ = false;
    bool ended_ = false;
    std::string error_;
#ifdef _WIN32
    void* process_ = nullptr;
    void* input_ = nullptr;   // our end of its standard input
    void* output_ = nullptr;  // our end of its standard output
    bool killed_ = false;
#else
    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
#endif
};

}  // namespace testing_support
