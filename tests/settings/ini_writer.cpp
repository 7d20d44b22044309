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
//
// Plain C++ with standard input and output, so that it is built for Linux
// and for Windows alike.

#include "storage/Ini.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool report(char c)
{
    // Unbuffered in effect: the test counts each write as it is stored.
    return std::fputc(c, stdout) != EOF && std::fflush(stdout) == 0;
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
        if (std::fgetc(stdin) == EOF)
            return 3;
        for (int i = 0; i < count; ++i) {
            if (!ini.WriteNumber("Many", (prefix + std::to_string(i)).c_str(), i))
                return 1;
        }
        return 0;
    }
    return 64;
}
