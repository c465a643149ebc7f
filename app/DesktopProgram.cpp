#include "app/DesktopProgram.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace ostrel {

namespace {

constexpr const char* ProgramName = OSTREL_DESKTOP_PROGRAM;
// From the folder of `ostrel` to that of the desktop program, as installed.
constexpr const char* InstalledFromHere = OSTREL_DESKTOP_FROM_BINDIR;
constexpr int CannotStart = 127;  // as a shell says of a program it cannot run

}  // namespace

std::vector<std::filesystem::path> DesktopProgram::Candidates(const std::filesystem::path& thisProgram)
{
    const std::filesystem::path folder = thisProgram.parent_path();
    return {folder / ProgramName, (folder / InstalledFromHere / ProgramName).lexically_normal()};
}

int DesktopProgram::Exec(char** argv)
{
    std::error_code ignored;
    const auto candidates = Candidates(std::filesystem::read_symlink("/proc/self/exe", ignored));
    int lastError = ENOENT;
    std::filesystem::path tried = candidates.back();  // the installed place, when none is there
    for (const std::filesystem::path& candidate : candidates) {
        if (::access(candidate.c_str(), X_OK) != 0) {
            continue;
        }
        ::execv(candidate.c_str(), argv);
        lastError = errno;  // found but not started
        tried = candidate;
    }
    std::fprintf(stderr, "ostrel: cannot start the desktop program %s: %s\n", tried.c_str(), std::strerror(lastError));
    return CannotStart;
}

}  // namespace ostrel
