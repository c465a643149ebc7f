// The digests remembered by file identity: a settled file is remembered
// and found, a recent one is not, another mode or a changed file is
// another identity, and the oldest entries go first.

#include "server/DigestCache.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <string>

namespace ostrel {
namespace {

using testsupport::TempDir;

std::optional<DigestCache::Identity> IdentityOf(const std::filesystem::path& file, bool textMode, std::time_t now)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    auto identity = DigestCache::IdentityOf(fd, textMode, now);
    ::close(fd);
    return identity;
}

TEST(DigestCacheTest, ASettledFileIsRememberedByItsIdentityAndAChangedOneIsNot)
{
    TempDir dir;
    const auto file = dir / "image.bin";
    TempDir::WriteFile(file, "first");
    const std::time_t now = std::time(nullptr);

    EXPECT_FALSE(IdentityOf(file, false, now)) << "changed a moment ago: not to be trusted yet";
    const std::time_t later = now + DigestCache::SettleSeconds + 1;
    const auto binary = IdentityOf(file, false, later);
    const auto text = IdentityOf(file, true, later);
    ASSERT_TRUE(binary && text);
    EXPECT_FALSE(*binary == *text) << "sent as netascii is another stream of bytes";

    DigestCache cache;
    cache.Remember(*binary, {"sha", "md5"});
    ASSERT_NE(cache.Find(*binary), nullptr);
    EXPECT_EQ(cache.Find(*binary)->sha256, "sha");
    EXPECT_EQ(cache.Find(*text), nullptr);

    TempDir::WriteFile(file, "other");  // the same size, new bytes
    const auto changed = IdentityOf(file, false, later);
    ASSERT_TRUE(changed);
    EXPECT_EQ(cache.Find(*changed), nullptr);
}

TEST(DigestCacheTest, TheOldestEntriesGoFirst)
{
    DigestCache cache;
    DigestCache::Identity identity;
    for (std::size_t i = 0; i <= DigestCache::MostEntries; ++i) {
        identity.inode = i;
        cache.Remember(identity, {std::to_string(i), {}});
    }
    identity.inode = 0;
    EXPECT_EQ(cache.Find(identity), nullptr);
    identity.inode = DigestCache::MostEntries;
    ASSERT_NE(cache.Find(identity), nullptr);
    identity.inode = 1;
    EXPECT_NE(cache.Find(identity), nullptr);
}

}  // namespace
}  // namespace ostrel
