#pragma once
// Watches the folder above the served one (inotify, on Linux) for anything
// done to the entries beside the served folder, or to that folder itself:
// opened, read, written, made, removed or moved. The served folder's own
// entry is not watched: the server opens it.

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::fuzz {

class OutsideWatch {
public:
    OutsideWatch(const std::filesystem::path& above, std::string servedName);
    ~OutsideWatch();
    OutsideWatch(const OutsideWatch&) = delete;
    OutsideWatch& operator=(const OutsideWatch&) = delete;

    // The entries touched since the last call ("." for the folder itself).
    std::vector<std::string> Touched();

private:
    int fd_ = -1;
    std::string servedName_;
};

}  // namespace ostrel::fuzz
