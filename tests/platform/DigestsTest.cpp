// The digests against published values, whole and fed in pieces.

#include "platform/Digests.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ostrel {
namespace {

TEST(DigestsTest, MatchPublishedValuesHoweverTheBytesArrive)
{
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        const char* sha256;
        const char* md5;
    };
    const Case cases[] = {
        {"nothing",
         {},
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc at once",
         {"abc"},
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "900150983cd24fb0d6963f7d28e17f72"},
        {"abc in pieces, one empty",
         {"a", "", "bc"},
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "900150983cd24fb0d6963f7d28e17f72"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Digests digests;
        EXPECT_TRUE(digests.Sha256().empty());
        for (const auto& piece : c.pieces) {
            digests.Add(piece);
        }
        digests.Finish();
        digests.Add("more");  // after the end: changes nothing
        digests.Finish();
        EXPECT_EQ(digests.Sha256(), c.sha256);
        EXPECT_EQ(digests.Md5(), c.md5);
    }
}

TEST(DigestsTest, LongStreamsAreHashedInOrderBesideTheCallerEvenInterleaved)
{
    // Many chunks, so that the hashing thread runs and the callers wait for
    // it at times; the pieces straddle the chunks' edges, and two streams
    // hand their chunks to the one thread in turn.
    const std::string a(1000, 'a');
    const std::string b(999, 'b');
    Digests first;
    Digests second;
    Digests abandoned;
    for (int i = 0; i < 1000; ++i) {
        first.Add(a);
        abandoned.Add(b);
        second.Add(b);
    }
    second.Add(std::string(1000, 'b'));
    first.Finish();
    second.Finish();
    EXPECT_EQ(first.Sha256(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(first.Md5(), "7707d6ae4e027c70eea2a935c2296f21");
    // A million 'b's.
    EXPECT_EQ(second.Sha256(), "e57d44305d1b321432135bd8ee95e1612d88662ab611b8c64518a2e4479d3ad9");
    EXPECT_EQ(second.Md5(), "05093f151ce1ea141547d73845a46f5e");

    // Dropped half-way: its waiting chunks are skipped, nobody waits.
    auto dropped = std::make_unique<Digests>();
    for (std::size_t i = 0; i < 4 * HashingThread::MostWaiting; ++i) {
        dropped->Add(std::string(Digests::ChunkSize, 'b'));
    }
    dropped.reset();
}

}  // namespace
}  // namespace ostrel
