// The digests against published values, whole and fed in pieces.

#include "platform/Digests.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ostrel
