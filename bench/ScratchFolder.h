#pragma once
// The benchmark's temporary folder (under $TMPDIR, else /tmp), removed with
// everything in it when the object goes, whether the run succeeded or not,
// unless it is to be kept for what it shows about a failure.

#include <filesystem>

namespace ostrel::bench {

class ScratchFolder {
public:
    static constexpr const char* DefaultPrefix = "ostrel-bench";

    // Named "PREFIX-XXXXXX".
    explicit ScratchFolder(const char* prefix = DefaultPrefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // A sub-folder, made on first use. `worldWritable` for the folder the
    // server (running as root, but checking permissions) creates files in.
    std::filesystem::path Folder(const char* name, bool worldWritable = false) const;
    // Leaves the folder in place when the object goes.
    void Keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

}  // namespace ostrel::bench
