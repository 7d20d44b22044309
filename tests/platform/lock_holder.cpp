// Holds the instance lock of a folder for the instance lock tests, as a
// running Vesper would.
//
//   lock_holder FOLDER
//       Tries to take the lock of FOLDER and says how it went with one byte
//       on standard output: "a" taken, "h" held by another process, "f" the
//       system could not tell (the reason follows on standard error). Keeps
//       what it got until its standard input ends, then exits 0.

#include "platform/InstanceLock.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 64;
    platform::InstanceLock lock(argv[1]);
    std::string error;
    char answer = 'f';
    switch (lock.TryAcquire(error)) {
    case platform::InstanceLock::Result::Acquired:
        answer = 'a';
        break;
    case platform::InstanceLock::Result::HeldElsewhere:
        answer = 'h';
        break;
    case platform::InstanceLock::Result::Failed:
        std::fprintf(stderr, "lock_holder: %s\n", error.c_str());
        break;
    }
    std::fputc(answer, stdout);
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
