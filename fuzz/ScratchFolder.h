#pragma once
// The fuzz targets' one scratch folder per process, made on first use and
// removed at exit; each run empties it first.

#include <filesystem>

namespace ostrel::fuzz {

class ScratchFolder {
public:
    static const std::filesystem::path& ForProcess();
    // Removes everything in `folder`, keeping the folder.
    static void Empty(const std::filesystem::path& folder);

private:
    static void Remove();
};

}  // namespace ostrel::fuzz
