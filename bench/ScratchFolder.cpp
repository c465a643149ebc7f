/*
 * Makes a uniquely named folder under $TMPDIR (or /tmp) with mkdtemp and hands out sub-folders of
 * it. The destructor removes the whole tree unless Keep() was called first.
 */
#include "bench/ScratchFolder.h"

#include "bench/BenchError.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace ostrel::bench {

namespace {
constexpr const char* UniqueSuffix = "-XXXXXX";
}

ScratchFolder::ScratchFolder(const char* prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR both fall back to /tmp.
    const std::filesystem::path base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    std::string pattern = (base / (std::string(prefix) + UniqueSuffix)).string();
    // mkdtemp rewrites the trailing X's in place, so it needs a writable, nul-terminated copy of
    // the pattern rather than the string's own buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw BenchError("cannot make a temporary folder in " + base.string());
    }
    path_ = buffer.data();
}

ScratchFolder::~ScratchFolder()
{
    if (kept_) {
        return;
    }
    std::error_code ignored;
    // The error is swallowed, so a failed removal never throws out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::Folder(const char* name, bool worldWritable) const
{
    const std::filesystem::path folder = path_ / name;
    // create_directories does nothing for a folder that already exists, so later calls with the
    // same name reuse it.
    std::filesystem::create_directories(folder);
    // The folders above must be reachable by the server too.
    std::filesystem::permissions(path_,
                                 std::filesystem::perms::all ^ std::filesystem::perms::group_write ^
                                     std::filesystem::perms::others_write);
    // The root was just set to 0755 (all less group and others write) on this call. Only a
    // world-writable request opens the sub-folder itself to 0777.
    if (worldWritable) {
        std::filesystem::permissions(folder, std::filesystem::perms::all);
    }
    return folder;
}

}  // namespace ostrel::bench
