// The digests against published values, whole and fed in pieces, and the
// digests that readers of one stream share.

#include "platform/Digests.h"
#include "platform/SharedDigests.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(SharedDigestsTest, EachByteIsHashedOnceWhoeverPassesItFirst)
{
    // Readers of one stream take turns, a block each, from its start. A
    // byte hashed twice or skipped would change the digests: they must be
    // the stream's own for every reader that read it all.
    const std::string stream = [] {
        std::string bytes(200'000, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>((i * 131) % 251);
        }
        return bytes;
    }();
    Digests whole;
    whole.Add(stream);
    whole.Finish();

    struct Reader {
        std::size_t block;
        std::size_t stopsAt;      // the stream's size for a reader that reads it all
        std::size_t joinsAt = 0;  // the turn it starts on
        std::size_t skips = 0;    // bytes it jumps over once, at its start
    };
    struct Case {
        const char* what;
        std::vector<Reader> readers;
        bool digestsGiven;
    };
    const std::size_t all = stream.size();
    const std::vector<Case> cases = {
        {"one reader alone", {{512, all}}, true},
        {"two at different block sizes", {{512, all}, {1468, all}}, true},
        {"the leader stops half-way, one behind reads on", {{1468, all / 2}, {512, all}}, true},
        {"a reader joins after another has finished", {{8192, all}, {512, all, 200}}, true},
        {"a reader jumps ahead of the bytes hashed", {{512, all, 0, 4096}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharedDigests shared;
        std::vector<std::size_t> at(c.readers.size(), 0);
        for (std::size_t i = 0; i < c.readers.size(); ++i) {
            at[i] = c.readers[i].skips;
        }
        int finished = 0;
        for (std::size_t turn = 0; turn < all; ++turn) {
            bool moved = false;
            for (std::size_t i = 0; i < c.readers.size(); ++i) {
                const Reader& reader = c.readers[i];
                if (turn < reader.joinsAt || at[i] >= reader.stopsAt) {
                    continue;
                }
                const std::size_t length = std::min(reader.block, reader.stopsAt - at[i]);
                shared.Add(static_cast<std::int64_t>(at[i]), std::string_view(stream).substr(at[i], length));
                at[i] += length;
                moved = true;
                if (at[i] == all) {
                    ++finished;
                    EXPECT_EQ(shared.Finish(static_cast<std::int64_t>(all)), c.digestsGiven);
                }
            }
            if (!moved && turn > c.readers.back().joinsAt) {
                break;
            }
        }
        EXPECT_GT(finished, 0);
        EXPECT_EQ(shared.Sha256(), c.digestsGiven ? whole.Sha256() : "");
        EXPECT_EQ(shared.Md5(), c.digestsGiven ? whole.Md5() : "");
        // A reader of another length never takes them.
        EXPECT_FALSE(shared.Finish(static_cast<std::int64_t>(all) - 1));
    }
}

}  // namespace
}  // namespace ostrel
