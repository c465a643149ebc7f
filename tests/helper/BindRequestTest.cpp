// The helper's request, read strictly before anything is bound, and its
// check that an address is this computer's.

#include "helper/BindRequest.h"
#include "helper/LocalAddresses.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <optional>
#include <vector>

namespace ostrel {
namespace {

// Puts the program name in front, so the words become argv[1] onward, as the helper receives them.
std::optional<BindRequest> Parse(std::vector<const char*> words)
{
    words.insert(words.begin(), "ostrel-bind-helper");
    // Passes argc and the word array with no terminating null pointer added.
    return BindRequest::Parse(static_cast<int>(words.size()), words.data());
}

TEST(BindRequest, OnlyOneNumericAddressAndOnePortBelow1024AreAccepted)
{
    struct Case {
        std::vector<const char*> words;
        bool accepted;
        int family;
    };
    const Case cases[] = {
        {{"127.0.0.1", "69"}, true, AF_INET},
        {{"0.0.0.0", "1023"}, true, AF_INET},
        {{"::", "69"}, true, AF_INET6},
        {{"::1", "1"}, true, AF_INET6},
        {{"2001:db8::7", "69"}, true, AF_INET6},
        {{"::ffff:127.0.0.1", "69"}, true, AF_INET6},
        // Ports: plain decimal from 1 to 1023.
        {{"127.0.0.1", "0"}, false, 0},
        {{"127.0.0.1", "1024"}, false, 0},
        {{"127.0.0.1", "6969"}, false, 0},
        {{"127.0.0.1", "069"}, false, 0},
        {{"127.0.0.1", "+69"}, false, 0},
        {{"127.0.0.1", "-1"}, false, 0},
        {{"127.0.0.1", " 69"}, false, 0},
        {{"127.0.0.1", "69 "}, false, 0},
        {{"127.0.0.1", "0x45"}, false, 0},
        {{"127.0.0.1", "4294967365"}, false, 0},  // 69 past 2^32
        {{"127.0.0.1", ""}, false, 0},
        // Addresses: numeric, whole, no scope, no brackets, no name.
        {{"localhost", "69"}, false, 0},
        {{"127.1", "69"}, false, 0},
        {{"0177.0.0.1", "69"}, false, 0},
        {{"127.0.0.1.5", "69"}, false, 0},
        {{"[::1]", "69"}, false, 0},
        {{"fe80::1%lo", "69"}, false, 0},
        {{"127.0.0.1:69", "69"}, false, 0},
        {{"", "69"}, false, 0},
        {{"127.0.0.1\n", "69"}, false, 0},
        // Exactly two words: no options, nothing more.
        {{"127.0.0.1"}, false, 0},
        {{}, false, 0},
        {{"127.0.0.1", "69", "--any"}, false, 0},
        {{"--address=127.0.0.1", "69"}, false, 0},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* word : c.words) {
            shown += std::string("\"") + word + "\" ";
        }
        SCOPED_TRACE(shown);
        const auto request = Parse(c.words);
        // ASSERT stops at the first mismatch, since the checks below read a value that would not
        // exist.
        ASSERT_EQ(request.has_value(), c.accepted);
        if (request) {
            EXPECT_EQ(request->Family(), c.family);
            // stoi runs only for accepted cases, and each of those has a plain decimal second
            // word.
            EXPECT_EQ(request->Port(), std::stoi(c.words[1]));
            // The length follows the family: sockaddr_in6 for IPv6 and sockaddr_in for IPv4.
            EXPECT_EQ(request->AddressLength(), c.family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in));
        }
    }
}

TEST(BindRequest, TheUnspecifiedAddressesAreEverywhere)
{
    EXPECT_TRUE(Parse({"0.0.0.0", "69"})->IsUnspecified());
    EXPECT_TRUE(Parse({"::", "69"})->IsUnspecified());
    EXPECT_FALSE(Parse({"127.0.0.1", "69"})->IsUnspecified());
    EXPECT_FALSE(Parse({"::1", "69"})->IsUnspecified());
}

TEST(LocalAddresses, OnlyThisComputersAddressesAndTheUnspecifiedOnes)
{
    struct Case {
        const char* address;
        bool local;
    };
    // 192.0.2.0/24 and 2001:db8::/32 are for documentation: no interface has them.
    const Case cases[] = {
        {"127.0.0.1", true}, {"0.0.0.0", true}, {"::", true}, {"192.0.2.1", false}, {"2001:db8::1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Each address is parsed with port 69, so only the address decides the outcome.
        const auto request = Parse({c.address, "69"});
        ASSERT_TRUE(request);
        EXPECT_EQ(LocalAddresses::Includes(request->Address()), c.local);
    }
}

}  // namespace
}  // namespace ostrel
