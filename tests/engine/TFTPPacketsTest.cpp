// The packet builders and readers, and the parsing of the server's address
// text, as tables of cases.

#include "engine/ServerAddress.h"
#include "engine/TFTP_Base.h"
#include "engine/TFTP_Reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ostrel {
namespace {

using namespace std::string_literals;

// One row of the builder table: a label printed on failure, the bytes a builder returned, and the
// bytes the wire layout calls for.
struct BuiltPacket {
    const char* what;
    std::string built;
    std::string expected;
};

TEST(TFTPPackets, BuildersProduceTheWireLayout)
{
    // Each row is built while the array is initialised. The literals are split wherever the next
    // character could be read as a hex digit, because a hex escape takes every hex digit after it:
    // "ab\x00" "cd" keeps "cd" as text rather than one escape \x00cd. The s suffix keeps the
    // embedded zero bytes, which a plain char pointer would stop at. Worked rows: block 256 gives
    // 01 00; 65536 and 65537 keep only the low 16 bits, giving 00 00 and 00 01; the ACK of 65536 +
    // 258 carries 258, that is 01 02.
    const BuiltPacket cases[] = {
        {"write request, binary, no password", TFTP_Base::MakeRequestString(2, "a.bin", "octet", ""),
         "\x00\x02"s
         "a.bin\x00"s
         "octet\x00"s},
        {"read request, text, password", TFTP_Base::MakeRequestString(1, "a.bin", "netascii", "pw"),
         "\x00\x01"s
         "a.bin\x00"s
         "netascii\x00"s
         "pw\x00"s},
        {"error 5", TFTP_Base::MakeErrorPacketString(5),
         "\x00\x05\x00\x05"s
         "Unknown transfer ID.\x00"s},
        {"error 3", TFTP_Base::MakeErrorPacketString(3),
         "\x00\x05\x00\x03"s
         "Disk full or allocation exceeded.\x00"s},
        {"error outside the table", TFTP_Base::MakeErrorPacketString(9), "\x00\x05\x00\x09\x00"s},
        {"error with a text of its own", TFTP_Base::MakeErrorPacketString(0, "Couldn't read file"),
         "\x00\x05\x00\x00"s
         "Couldn't read file\x00"s},
        {"an own text ends at a zero byte",
         TFTP_Base::MakeErrorPacketString(0,
                                          "ab\x00"
                                          "cd"s),
         "\x00\x05\x00\x00"
         "ab\x00"s},
        {"block 0", TFTP_Base::MakeBlockString(0), "\x00\x00"s},
        {"block 1", TFTP_Base::MakeBlockString(1), "\x00\x01"s},
        {"block 256", TFTP_Base::MakeBlockString(256), "\x01\x00"s},
        {"block 65535", TFTP_Base::MakeBlockString(65535), "\xFF\xFF"s},
        {"block 65536 wraps", TFTP_Base::MakeBlockString(65536), "\x00\x00"s},
        {"block 65537 wraps", TFTP_Base::MakeBlockString(65537), "\x00\x01"s},
        {"ack 1", TFTP_Reader::MakeACKString(1), "\x00\x04\x00\x01"s},
        {"ack past the rollover", TFTP_Reader::MakeACKString(65536 + 258), "\x00\x04\x01\x02"s},
    };
    // All rows fail on this one line, so the streamed label is what tells them apart in the
    // output.
    for (const auto& c : cases) {
        EXPECT_EQ(c.built, c.expected) << c.what;
    }
    // The sizes are counted independently of the table. A request is 2 opcode bytes + 5 name + 1
    // zero + 5 mode + 1 zero = 14, so an empty password adds no field at all. Error 5 is a 4-byte
    // header + 20 bytes of text + 1 zero = 25.
    EXPECT_EQ(TFTP_Base::MakeRequestString(2, "a.bin", "octet", "").size(), 14u);
    EXPECT_EQ(TFTP_Base::MakeErrorPacketString(5).size(), 25u);
}

// One row for the readers. number is checked against both the block and the error reader, since
// both read the same two bytes after the opcode; -1 marks a field the packet is too short to hold.
struct ReadPacket {
    const char* what;
    std::string packet;
    int opcode;
    int number;
    std::string errorMessage;
    TFTP_Base::PacketKind kind;
};

TEST(TFTPPackets, ReadersAreStrictAndNeverReadPastTheEnd)
{
    using Kind = TFTP_Base::PacketKind;
    // Worked rows: FF FF must read 65535, so the two bytes are combined as unsigned. A 5-byte ACK
    // still yields its opcode and number, but KindOf calls it Malformed. The opcode is all 16
    // bits, 0x0704 rather than 4, so a set high byte never matches a known kind. For a request,
    // bytes 2 and 3 ('f' then zero) read as 0x6600, and the message reader returns the text from
    // byte 4, "octet". A text stops at its first zero byte or at the packet's end, and an empty
    // one reads as "No error message.".
    const ReadPacket cases[] = {
        {"4-byte error", "\x00\x05\x00\x01"s, 5, 1, "No error message.", Kind::Error},
        {"5-byte error", "\x00\x05\x00\x01\x00"s, 5, 1, "No error message.", Kind::Error},
        {"one-byte text", "\x00\x05\x00\x01\x41\x00"s, 5, 1, "A", Kind::Error},
        {"text without terminator keeps every byte",
         "\x00\x05\x00\x02"
         "Denied"s,
         5, 2, "Denied", Kind::Error},
        {"the text ends at its zero byte",
         "\x00\x05\x00\x00"
         "a\x00z\x00"s,
         5, 0, "a", Kind::Error},
        {"3-byte error", "\x00\x05\x00"s, 5, -1, "No error message.", Kind::Malformed},
        {"block 256", "\x00\x03\x01\x00"s, 3, 256, "No error message.", Kind::Data},
        {"full DATA", "\x00\x03\x00\x01"s + std::string(512, 'd'), 3, 1, std::string(512, 'd'), Kind::Data},
        {"DATA one byte too long", "\x00\x03\x00\x01"s + std::string(513, 'd'), 3, 1, std::string(513, 'd'),
         Kind::OversizedData},
        {"2-byte DATA has no block number", "\x00\x03"s, 3, -1, "No error message.", Kind::Malformed},
        {"3-byte DATA", "\x00\x03\x02"s, 3, -1, "No error message.", Kind::Malformed},
        {"block 65535 is never negative", "\x00\x04\xFF\xFF"s, 4, 65535, "No error message.", Kind::Ack},
        {"3-byte ACK", "\x00\x04\x01"s, 4, -1, "No error message.", Kind::Malformed},
        {"5-byte ACK", "\x00\x04\x00\x01\x00"s, 4, 1, "No error message.", Kind::Malformed},
        {"the opcode's high byte counts", "\x07\x04\x00\x01"s, 0x0704, 1, "No error message.", Kind::Malformed},
        {"DATA behind a high byte",
         "\x01\x03\x00\x01"
         "x"s,
         0x0103, 1, "x", Kind::Malformed},
        {"unknown opcode", "\x00\x09\x00\x01"s, 9, 1, "No error message.", Kind::Malformed},
        {"a request",
         "\x00\x01"
         "f\x00"
         "octet\x00"s,
         1, 0x6600, "octet", Kind::Other},
        {"a bare request opcode", "\x00\x02"s, 2, -1, "No error message.", Kind::Malformed},
        {"empty packet", ""s, -1, -1, "No error message.", Kind::Malformed},
        {"one byte", "\x00"s, -1, -1, "No error message.", Kind::Malformed},
    };
    // Every reader runs on every row, including rows of another kind, so each must cope with any
    // length and any opcode.
    for (const auto& c : cases) {
        EXPECT_EQ(TFTP_Base::GetOPCode(c.packet), c.opcode) << c.what;
        EXPECT_EQ(TFTP_Base::GetBlockNumber(c.packet), c.number) << c.what;
        EXPECT_EQ(TFTP_Base::GetErrorNumber(c.packet), c.number) << c.what;
        EXPECT_EQ(TFTP_Base::GetErrorMessage(c.packet), c.errorMessage) << c.what;
        EXPECT_EQ(TFTP_Base::KindOf(c.packet), c.kind) << c.what;
    }
}

// expected is empty where Parse must reject the text.
struct AddressCase {
    const char* text;
    std::optional<std::pair<std::string, int>> expected;
};

TEST(ServerAddressText, HostAndOptionalPort)
{
    using HostPort = std::pair<std::string, int>;
    // The rows set the rules. Port 69 applies when none is given. A text with more than one colon
    // is taken whole as an IPv6 host, and brackets are needed to add a port to one. A port must be
    // all digits within 1..65535, so 0, 65536, a sign, trailing letters and a value past int range
    // all fail. An empty host, empty brackets, an unclosed bracket, or anything after "]" other
    // than ":" and a port is rejected.
    const AddressCase cases[] = {
        {"192.0.2.7", HostPort{"192.0.2.7", 69}},
        {"router.example", HostPort{"router.example", 69}},
        {"192.0.2.7:6969", HostPort{"192.0.2.7", 6969}},
        {"router.example:1", HostPort{"router.example", 1}},
        {"router.example:65535", HostPort{"router.example", 65535}},
        {"[2001:db8::7]:6969", HostPort{"2001:db8::7", 6969}},
        {"[2001:db8::7]", HostPort{"2001:db8::7", 69}},
        {"2001:db8::7", HostPort{"2001:db8::7", 69}},
        {"::1", HostPort{"::1", 69}},
        {"", std::nullopt},
        {":69", std::nullopt},
        {"[]:69", std::nullopt},
        {"host:", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:99999999999", std::nullopt},
        {"host:-1", std::nullopt},
        {"host:+69", std::nullopt},
        {"host:6x", std::nullopt},
        {"[2001:db8::7", std::nullopt},
        {"[2001:db8::7]6969", std::nullopt},
        {"[2001:db8::7]:", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = ServerAddress::Parse(c.text);
        // ASSERT returns from the test on a mismatch, so below, a parsed value also means
        // c.expected holds one and is safe to dereference.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->Host(), c.expected->first) << c.text;
            EXPECT_EQ(parsed->Port(), c.expected->second) << c.text;
        }
    }
}

}  // namespace
}  // namespace ostrel
