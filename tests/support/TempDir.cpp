/*
 * Creates a uniquely named folder with mkdtemp under the system temporary path, and the destructor
 * removes it with everything inside unless Keep was called. The static helpers read and write
 * whole files, throwing on failure.
 */
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace ostrel::testsupport {

TempDir::TempDir(const char* prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the trailing XXXXXX inside the buffer, so pattern becomes the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    if (kept_) {
        return;
    }
    std::error_code ignored;
    // Owner rights on the top folder are restored first so that rights taken away there do not
    // stop removal; errors go into ignored instead of being thrown.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Folder(const char* name, bool worldWritable) const
{
    namespace fs = std::filesystem;
    const fs::path folder = path_ / name;
    fs::create_directories(folder);
    // The folders above must be reachable by the server too.
    fs::permissions(path_, fs::perms::all ^ fs::perms::group_write ^ fs::perms::others_write);
    if (worldWritable) {
        fs::permissions(folder, fs::perms::all);
    }
    return folder;
}

void TempDir::WriteFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open and a failed write both throw.
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::string TempDir::ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TempDir::Listing() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::ostringstream out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Single spaces between names and none at the ends; an empty folder gives an empty string.
        out << (i ? " " : "") << names[i];
    }
    return out.str();
}

}  // namespace ostrel::testsupport
