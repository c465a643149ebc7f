#pragma once
// A requested file name read as a path inside the served folder, before
// anything is opened. Both '/' and '\' separate folders (devices written
// for other systems send either); leading separators are dropped, so
// "/boot/x" is "boot/x" in the folder; empty and "." parts are skipped. A
// ".." part anywhere, a drive letter ("C:"), a NUL or control byte, or more
// than LongestName bytes is refused with ERROR 2, whatever the folder
// holds, so that no name can even ask for something outside it.

#include "server/Refusal.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel {

class ServedName {
public:
    static constexpr std::size_t LongestName = 255;

    // The parts of the path, in order (never empty), or why the name is
    // refused.
    using Parts = std::vector<std::string>;
    static std::variant<Parts, Refusal> Resolve(std::string_view requested);
    // The parts joined with '/', as the name is shown and recorded.
    static std::string Joined(const Parts& parts);

private:
    static bool HasControlByte(std::string_view name);
    static bool StartsWithDriveLetter(std::string_view name);
};

}  // namespace ostrel
