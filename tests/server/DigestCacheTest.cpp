// The hashing shared by file identity: a settled file's is shared, a
// recent one's is not, another mode or a changed file is another
// identity; a hashing lasts while a read holds it or once it is finished,
// and the oldest entries go first.

#include "server/DigestCache.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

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

// What a read that sent the file whole leaves behind.
std::shared_ptr<SharedDigests> Finished(std::shared_ptr<SharedDigests> digests)
{
    EXPECT_TRUE(digests->Finish(0));
    return digests;
}

TEST(DigestCacheTest, ASettledFileIsSharedByItsIdentityAndAChangedOneIsNot)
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
    const auto sent = Finished(cache.Sharing(*binary));
    EXPECT_EQ(cache.Sharing(*binary), sent);
    EXPECT_NE(cache.Sharing(*text), sent);

    TempDir::WriteFile(file, "other");  // the same size, new bytes
    const auto changed = IdentityOf(file, false, later);
    ASSERT_TRUE(changed);
    EXPECT_NE(cache.Sharing(*changed), sent);
}

TEST(DigestCacheTest, AHashingLastsWhileAReadHoldsItOrOnceItIsFinished)
{
    DigestCache cache;
    const DigestCache::Identity identity;
    auto running = cache.Sharing(identity);
    EXPECT_EQ(cache.Sharing(identity), running) << "reads at once share it";
    running->Add(0, "abc");
    running.reset();  // every read of it stopped early
    running = cache.Sharing(identity);
    EXPECT_TRUE(running->Finish(0)) << "hashed anew: nothing of the abandoned one is kept";
    running.reset();
    EXPECT_TRUE(cache.Sharing(identity)->Finished()) << "kept for the reads that follow";
}

TEST(DigestCacheTest, TheOldestEntriesGoFirst)
{
    DigestCache cache;
    DigestCache::Identity identity;
    std::vector<const SharedDigests*> sent;
    for (std::size_t i = 0; i <= DigestCache::MostEntries; ++i) {
        identity.inode = i;
        sent.push_back(Finished(cache.Sharing(identity)).get());
    }
    identity.inode = DigestCache::MostEntries;
    EXPECT_EQ(cache.Sharing(identity).get(), sent.back());
    identity.inode = 1;
    EXPECT_EQ(cache.Sharing(identity).get(), sent[1]);
    identity.inode = 0;
    EXPECT_FALSE(cache.Sharing(identity)->Finished()) << "dropped: hashed anew";
}

}  // namespace
}  // namespace ostrel
