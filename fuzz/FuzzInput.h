#pragma once
// The fuzz target's input: one transfer, the engine's role in it, and what
// the peer does to it.
//
//   byte 0      flags: bit 0 the engine receives the file (else it sends),
//               bit 1 text mode, bit 2 a file of the target's name exists
//               before a receive, bit 3 the engine is the server (else the
//               client), bit 4 options (a client asks its own; a server's
//               request carries the fields below)
//   byte 1      whole blocks of 512 bytes of the local file, modulo 9
//   byte 2      signed offset added to them, in bytes (the size is at least 0)
//   server only:
//   bytes 3-4   the largest block size the server allows, 8 + value modulo 65457
//   byte 5      the largest window it allows, 1 + value modulo 64
//   server with options only:
//   byte 6      length of the request's option fields, then those bytes
//   records     until the input ends, each starting with a tag byte whose
//               value modulo 4 gives the kind:
//     0  datagram from the peer's transfer port   [tag][which][len hi][len lo][bytes]
//     1  datagram from another port of the peer   [tag][which][len hi][len lo][bytes]
//     2  datagram from another address            [tag][which][len hi][len lo][bytes]
//     3  clock advance, in ms                     [tag][ms hi][ms lo]
//   `which` picks the stranger port or the other address (unused for 0); a
//   length past the end of the input takes what is left. A client's peer
//   is the server at TransferOracle::ServerAddress, whose transfer port
//   (FuzzRun::ServerPort) the client learns from its first answer; a
//   server's is the client at FuzzRun::ClientAddress, ClientPort.
//
// The local file's size is used by a send (its content is wire::Pattern) and
// by a receive that starts over an existing file. Parse reads any bytes
// (inputs of the first format, a plain client, read the same); Encode
// writes a FuzzInput back, for the seed files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::fuzz {

struct FuzzInput {
    enum class Kind { FromPeerPort, FromStrangerPort, FromOtherAddress, Advance };

    struct Record {
        Kind kind = Kind::FromPeerPort;
        int which = 0;     // datagram records: stranger port or other address
        std::string data;  // datagram records: the bytes
        int ms = 0;        // Advance
    };

    // The flag bits of byte 0 that choose the role and the mode.
    static constexpr std::uint8_t ServerFlag = 8;
    static constexpr std::uint8_t OptionsFlag = 16;

    static constexpr std::size_t BlockSize = 512;
    static constexpr int BlockChoices = 9;
    static constexpr int SmallestBlockSize = 8;
    static constexpr int LargestBlockSize = 65464;
    static constexpr int WindowChoices = 64;

    bool receive = false;
    bool textMode = false;
    bool existingTarget = false;
    bool server = false;
    bool options = false;
    std::size_t fileSize = 0;
    // A server's limits and the option fields its request carries.
    int allowedBlockSize = 1468;
    int allowedWindowSize = 8;
    std::string requestFields;
    std::vector<Record> records;

    static FuzzInput Parse(const std::uint8_t* bytes, std::size_t size);
    // The bytes that Parse reads back as this input (fileSize must be one
    // the header can express: whole blocks below 9 plus -128..127).
    std::string Encode() const;

    // Builders for the seeds.
    FuzzInput& Peer(std::string data) { return Add({Kind::FromPeerPort, 0, std::move(data), 0}); }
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
