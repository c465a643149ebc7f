#pragma once
// The digests of files the server has sent whole, by the file's identity
// (device, inode, size, modification and change times, and the mode it
// was sent in), so that a file that many devices fetch (a boot image, a
// firmware) is hashed once instead of once per device. A changed file has
// another identity and is hashed again. A file changed within the last
// moments is not remembered: on a file system with coarse times a change
// right after it could keep the same identity (git's "racily clean" rule).
// Bounded: the oldest entries go first. Reads of a settled file that run at
// the same time, before its digests are known, share their hashing.

#include "platform/SharedDigests.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

class DigestCache {
public:
    static constexpr std::size_t MostEntries = 256;
    // A file changed this recently (seconds before it was opened) is not
    // remembered.
    static constexpr std::time_t SettleSeconds = 2;

    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t changedNs = 0;
        bool textMode = false;
        bool operator==(const Identity&) const = default;
    };
    struct Digests {
        std::string sha256;
        std::string md5;
    };

    // The identity of the open file `fd` as sent in that mode, if it may
    // be remembered: not when it changed within SettleSeconds of `now`, or
    // cannot be read.
    static std::optional<Identity> IdentityOf(int fd, bool textMode, std::time_t now);

    const Digests* Find(const Identity& identity) const;
    void Remember(const Identity& identity, Digests digests);
    // The hashing of a file not yet remembered, shared by every read of it
    // that runs while one does.
    std::shared_ptr<SharedDigests> Sharing(const Identity& identity);

private:
    std::deque<std::pair<Identity, Digests>> entries_;  // oldest first
    // Held by the reads that share them: gone with the last one.
    std::vector<std::pair<Identity, std::weak_ptr<SharedDigests>>> hashing_;
};

}  // namespace ostrel
