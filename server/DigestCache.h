#pragma once
// The hashing of the files the server sends, by the file's identity
// (device, inode, size, modification and change times, and the mode it is
// sent in), so that a file that many devices fetch (a boot image, a
// firmware) is hashed once instead of once per device: every read of it
// shares one SharedDigests, those that run at once and those that follow.
// A changed file has another identity and is hashed again. A file changed
// within the last moments is not shared: on a file system with coarse
// times a change right after it could keep the same identity (git's
// "racily clean" rule). Bounded: the oldest entries go first, and a
// hashing that every read of it left unfinished is dropped.

#include "platform/SharedDigests.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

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
    // The identity of the open file `fd` as sent in that mode, if its
    // hashing may be shared: not when it changed within SettleSeconds of
    // `now`, or cannot be read.
    static std::optional<Identity> IdentityOf(int fd, bool textMode, std::time_t now);

    // The digests for a read of the file: finished when an earlier read
    // sent it whole, being hashed when reads of it run, new otherwise.
    std::shared_ptr<SharedDigests> Sharing(const Identity& identity);

private:
    std::deque<std::pair<Identity, std::shared_ptr<SharedDigests>>> entries_;  // oldest first
};

}  // namespace ostrel
