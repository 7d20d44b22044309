// Writes settings for the process tests of the settings file.
//
//   ini_writer flip PATH
//       Forever stores Global/Flip, alternating a long and a short value,
//       and reports each stored write with one byte "w" on standard output
//       ("f" and exit 2 when a write fails).
//   ini_writer keys PATH PREFIX COUNT
//       Waits for one byte on standard input, then stores Many/PREFIX0 ..
//       Many/PREFIX<COUNT-1> with their numbers as values; exit 1 when a
//       write fails.

#include "storage/Ini.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

bool report(char c)
{
    for (;;) {
        const ssize_t n = ::write(STDOUT_FILENO, &c, 1);
        if (n == 1)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 64;
    const std::string mode = argv[1];
    CIni ini;
    ini.SetPath(argv[2]);

    if (mode == "flip") {
        const std::string values[2] = {std::string(3000, 'a'), std::string(40, 'b')};
        for (unsigned long i = 1;; ++i) {
            if (!ini.WriteText("Global", "Flip", values[i % 2].c_str())) {
                report('f');
                return 2;
            }
            if (!report('w'))
                return 0;  // the test has gone
        }
    }
    if (mode == "keys" && argc == 5) {
        const std::string prefix = argv[3];
        const int count = std::atoi(argv[4]);
        char go = 0;
        if (::read(STDIN_FILENO, &go, 1) != 1)
            return 3;
        for (int i = 0; i < count; ++i) {
            if (!ini.WriteNumber("Many", (prefix + std::to_string(i)).c_str(), i))
                return 1;
        }
        return 0;
    }
    return 64;
}
