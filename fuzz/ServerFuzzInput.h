#pragma once
// The server fuzz target's input: how the server is set, then what its
// clients send it and how the clock moves.
//
//   byte 0      flags: bits 0-1 the upload policy (off, new names,
//               versions, replace), bit 2 answer from the listening port,
//               bit 3 only the first client address is allowed
//   byte 1      most transfers at once, 1 + value modulo 6
//   byte 2      most per client address, 1 + value modulo 3
//   bytes 3-4   the largest block size allowed, 8 + value modulo 65457
//   byte 5      the largest window allowed, 1 + value modulo 64
//   records     until the input ends, each starting with a tag byte whose
//               value modulo 3 gives the kind:
//     0  datagram to the listening port        [tag][which][len hi][len lo][bytes]
//     1  datagram to the client's transfer     [tag][which][len hi][len lo][bytes]
//     2  clock advance, in ms                  [tag][ms hi][ms lo]
//   `which` picks one of ClientCount clients (three addresses, two ports
//   each); the transfer's port is the one the server last answered that
//   client from (the listening port until it has). A length past the end
//   of the input takes what is left.

#include "server/UploadPolicy.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::fuzz {

struct ServerFuzzInput {
    enum class Kind { ToListeningPort, ToTransfer, Advance };

    struct Record {
        Kind kind = Kind::ToListeningPort;
        int which = 0;  // the client, 0 to ClientCount - 1
        std::string data;
        int ms = 0;
    };

    static constexpr int ClientCount = 6;
    static constexpr int MostTransfersChoices = 6;
    static constexpr int MostPerClientChoices = 3;
    static constexpr int SmallestBlockSize = 8;
    static constexpr int LargestBlockSize = 65464;
    static constexpr int WindowChoices = 64;

    UploadPolicy uploads = UploadPolicy::Off;
    bool fromListeningPort = false;
    bool onlyFirstAddress = false;
    int maxTransfers = 1;
    int maxPerClient = 1;
    int allowedBlockSize = 1468;
    int allowedWindowSize = 8;
    std::vector<Record> records;

    static ServerFuzzInput Parse(const std::uint8_t* bytes, std::size_t size);
    // The bytes that Parse reads back as this input, for the seed files.
    std::string Encode() const;

    // Builders for the seeds.
    ServerFuzzInput& Listened(int client, std::string data)
    {
        return Add({Kind::ToListeningPort, client, std::move(data), 0});
    }
    ServerFuzzInput& Followed(int client, std::string data)
    {
        return Add({Kind::ToTransfer, client, std::move(data), 0});
    }
    ServerFuzzInput& Wait(int ms) { return Add({Kind::Advance, 0, {}, ms}); }

private:
    ServerFuzzInput& Add(Record record)
    {
        records.push_back(std::move(record));
        return *this;
    }
};

}  // namespace ostrel::fuzz
