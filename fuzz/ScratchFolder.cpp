/*
 * Makes one unique temporary folder per process on first use, registers its removal at exit, and
 * empties or removes folders with every error ignored.
 */
#include "fuzz/ScratchFolder.h"

#include <cstdlib>
#include <string>

#include <stdlib.h>

namespace ostrel::fuzz {

namespace {
std::filesystem::path& Made()
{
    static std::filesystem::path folder;
    return folder;
}
}  // namespace

const std::filesystem::path& ScratchFolder::ForProcess()
{
    if (Made().empty()) {
        std::string name = (std::filesystem::temp_directory_path() / "ostrel-fuzz-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so the name is built as a mutable string; failure
        // aborts.
        if (mkdtemp(name.data()) == nullptr) {
            std::abort();
        }
        Made() = name;
        std::atexit(Remove);
    }
    return Made();
}

void ScratchFolder::Empty(const std::filesystem::path& folder)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

void ScratchFolder::Remove()
{
    std::error_code ignored;
    std::filesystem::remove_all(Made(), ignored);
}

}  // namespace ostrel::fuzz
