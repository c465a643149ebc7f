#pragma once
// How one transfer of a command line is set up: the direction, the local
// file, the name on the server, the server as typed, and the request's
// mode, options and password.

#include <optional>
#include <string>

namespace ostrel {

struct TransferSpec {
    bool send = true;
    std::string localPath;
    // Empty: the local file's name.
    std::string remoteName;
    std::string host;
    bool text = false;
    bool fast = false;
    std::optional<int> blockSize;
    std::optional<int> windowSize;
    std::optional<std::string> password;
    // SHA-256 and MD5, computed only where they are shown: they cost CPU
    // per block.
    bool digests = false;
};

}  // namespace ostrel
