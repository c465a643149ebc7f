#include "server/DigestCache.h"

#include <sys/stat.h>

#include <algorithm>

namespace ostrel {

namespace {
constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;

std::int64_t Nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * NanosecondsPerSecond + time.tv_nsec;
}

#if defined(__APPLE__)
const timespec& Modified(const struct stat& status)
{
    return status.st_mtimespec;
}
const timespec& Changed(const struct stat& status)
{
    return status.st_ctimespec;
}
#else
const timespec& Modified(const struct stat& status)
{
    return status.st_mtim;
}
const timespec& Changed(const struct stat& status)
{
    return status.st_ctim;
}
#endif
}  // namespace

std::optional<DigestCache::Identity> DigestCache::IdentityOf(int fd, bool textMode, std::time_t now)
{
    struct stat status { };
    if (::fstat(fd, &status) != 0) {
        return std::nullopt;
    }
    const std::time_t latestChange = std::max(Modified(status).tv_sec, Changed(status).tv_sec);
    if (latestChange > now - SettleSeconds) {
        return std::nullopt;
    }
    return Identity{static_cast<std::uint64_t>(status.st_dev),
                    static_cast<std::uint64_t>(status.st_ino),
                    static_cast<std::int64_t>(status.st_size),
                    Nanoseconds(Modified(status)),
                    Nanoseconds(Changed(status)),
                    textMode};
}

const DigestCache::Digests* DigestCache::Find(const Identity& identity) const
{
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&identity](const auto& entry) { return entry.first == identity; });
    return found == entries_.end() ? nullptr : &found->second;
}

void DigestCache::Remember(const Identity& identity, Digests digests)
{
    if (Find(identity) != nullptr) {
        return;
    }
    if (entries_.size() >= MostEntries) {
        entries_.pop_front();
    }
    entries_.emplace_back(identity, std::move(digests));
}

std::shared_ptr<SharedDigests> DigestCache::Sharing(const Identity& identity)
{
    std::erase_if(hashing_, [](const auto& entry) { return entry.second.expired(); });
    for (const auto& [hashed, digests] : hashing_) {
        if (hashed == identity) {
            return digests.lock();
        }
    }
    auto digests = std::make_shared<SharedDigests>();
    hashing_.emplace_back(identity, digests);
    return digests;
}

}  // namespace ostrel
