#pragma once
// Where the windows live. On Linux the desktop application is a program of
// its own, ostrel-desktop, installed with the other programs that only
// Ostrel starts, so that `ostrel` with a command word (the command line)
// loads none of the display's libraries: it starts in a fraction of the
// time and runs where no desktop is installed. `ostrel` without one hands
// over to it in place, with the same arguments.

#include <filesystem>
#include <vector>

namespace ostrel {

class DesktopProgram {
public:
    // Replaces this process with the desktop program. Returns only when it
    // cannot: the exit code, after saying why on standard error.
    static int Exec(char** argv);

    // Where it is looked for, in order: beside `thisProgram` (the build
    // folder), then where the installation puts it relative to it.
    static std::vector<std::filesystem::path> Candidates(const std::filesystem::path& thisProgram);
};

}  // namespace ostrel
