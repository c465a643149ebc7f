#pragma once
// The fuzz target's input: one transfer and what the server side does to it.
//
//   byte 0      flags: bit 0 receive (else send), bit 1 text mode,
//               bit 2 a file of the target's name exists before a receive
//   byte 1      whole blocks of the local file, modulo 5
//   byte 2      signed offset added to them, in bytes (the size is at least 0)
//   records     until the input ends, each starting with a tag byte whose
//               value modulo 4 gives the kind:
//     0  datagram from the server's transfer port  [tag][which][len hi][len lo][bytes]
//     1  datagram from another port of the server  [tag][which][len hi][len lo][bytes]
//     2  datagram from another address             [tag][which][len hi][len lo][bytes]
//     3  clock advance, in ms                      [tag][ms hi][ms lo]
//   `which` picks the stranger port or the other address (unused for 0); a
//   length past the end of the input takes what is left.
//
// The local file's size is used by a send (its content is wire::Pattern) and
// by a receive that starts over an existing file. Parse reads any bytes;
// Encode writes a FuzzInput back, for the seed files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::fuzz {

struct FuzzInput {
    enum class Kind { FromServerPort, FromStrangerPort, FromOtherAddress, Advance };

    struct Record {
        Kind kind = Kind::FromServerPort;
        int which = 0;     // datagram records: stranger port or other address
        std::string data;  // datagram records: the bytes
        int ms = 0;        // Advance
    };

    static constexpr std::size_t BlockSize = 512;
    static constexpr int BlockChoices = 5;

    bool receive = false;
    bool textMode = false;
    bool existingTarget = false;
    std::size_t fileSize = 0;
    std::vector<Record> records;

    static FuzzInput Parse(const std::uint8_t* bytes, std::size_t size);
    // The bytes that Parse reads back as this input (fileSize must be one
    // the header can express: whole blocks below 5 plus -128..127).
    std::string Encode() const;

    // Builders for the seeds.
    FuzzInput& Server(std::string data) { return Add({Kind::FromServerPort, 0, std::move(data), 0}); }
    FuzzInput& Stranger(int which, std::string data)
    {
        return Add({Kind::FromStrangerPort, which, std::move(data), 0});
    }
    FuzzInput& Other(int which, std::string data) { return Add({Kind::FromOtherAddress, which, std::move(data), 0}); }
    FuzzInput& Wait(int ms) { return Add({Kind::Advance, 0, {}, ms}); }

private:
    FuzzInput& Add(Record record)
    {
        records.push_back(std::move(record));
        return *this;
    }
};

}  // namespace ostrel::fuzz
