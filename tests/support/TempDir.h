#pragma once
// A fresh temporary folder (under $TMPDIR, else /tmp) for a test or a
// benchmark run, removed with all it holds when the object goes, whether
// the run succeeded or not, unless it is kept for what it shows about a
// failure.

#include <filesystem>
#include <string>

namespace ostrel::testsupport {

class TempDir {
public:
    static constexpr const char* TestPrefix = "ostrel-test";

    // Named "PREFIX-XXXXXX".
    explicit TempDir(const char* prefix = TestPrefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // A sub-folder, made on first use. `worldWritable` for the folder a
    // server (running as root, but checking permissions) creates files in.
    std::filesystem::path Folder(const char* name, bool worldWritable = false) const;
    // Leaves the folder in place when the object goes.
    void Keep() { kept_ = true; }

    // Whole-file helpers for test data.
    static void WriteFile(const std::filesystem::path& file, const std::string& bytes);
    static std::string ReadFile(const std::filesystem::path& file);
    // Names of the entries in the folder, sorted.
    std::string Listing() const;

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

}  // namespace ostrel::testsupport
