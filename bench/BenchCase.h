#pragma once
// One measured case: which direction, which file size, which client, how
// many transfers at once (each of a file of that size), and its samples.

#include "bench/SampleSet.h"

#include <cstdint>

namespace ostrel::bench {

enum class Direction { Send, Receive };

inline const char* DirectionName(Direction direction)
{
    return direction == Direction::Send ? "send" : "receive";
}

enum class Client { Ostrel, TftpHpa };

struct BenchCase {
    Direction direction = Direction::Send;
    std::uint64_t sizeMB = 0;
    Client client = Client::Ostrel;
    SampleSet samples;
    int transfers = 1;
};

}  // namespace ostrel::bench
