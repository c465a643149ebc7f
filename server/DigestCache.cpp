/*
 * Decides whether a file's hashing may be shared and hands out the shared SharedDigests.
 * IdentityOf turns the open file's stat fields into an Identity, refusing a file that changed too
 * recently. Sharing looks that identity up in a FIFO of at most MostEntries entries, after first
 * dropping abandoned hashings. Modified and Changed pick the stat time fields under their Apple or
 * other names.
 */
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
    // The later of the modification and change times decides. For example, with now 1000 and
    // SettleSeconds 2, a change at second 999 gives no identity, while a change at 998 is shared.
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

std::shared_ptr<SharedDigests> DigestCache::Sharing(const Identity& identity)
{
    // Held here alone and unfinished: every read of it stopped early.
    std::erase_if(entries_,
                  [](const auto& entry) { return !entry.second->Finished() && entry.second.use_count() == 1; });
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&identity](const auto& entry) { return entry.first == identity; });
    if (found != entries_.end()) {
        return found->second;
    }
    // The oldest entry goes even if reads still use it. Those reads keep their pointer, and a
    // later read of the same file starts a new hashing.
    if (entries_.size() >= MostEntries) {
        entries_.pop_front();
    }
    return entries_.emplace_back(identity, std::make_shared<SharedDigests>()).second;
}

}  // namespace ostrel
