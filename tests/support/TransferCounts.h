#pragma once
// What the relay saw of one transfer (one client socket), each way.

#include <cstdint>
#include <string>

namespace ostrel::testsupport {

struct WayCounts {
    std::uint64_t arrived = 0;    // datagrams that reached the relay
    std::uint64_t delivered = 0;  // datagrams passed on, copies included
    std::uint64_t dropped = 0;
    std::uint64_t duplicated = 0;
    std::uint64_t reordered = 0;

    WayCounts& operator+=(const WayCounts& other)
    {
        arrived += other.arrived;
        delivered += other.delivered;
        dropped += other.dropped;
        duplicated += other.duplicated;
        reordered += other.reordered;
        return *this;
    }
};

struct TransferCounts {
    std::string fileName;  // from the client's request
    WayCounts toServer;    // what the client sent
    WayCounts toClient;    // what the server sent
    int serverPorts = 0;   // ports the server answered from

    std::uint64_t ClientSent() const { return toServer.arrived; }
    std::uint64_t ClientReceived() const { return toClient.delivered; }

    TransferCounts& operator+=(const TransferCounts& other)
    {
        toServer += other.toServer;
        toClient += other.toClient;
        serverPorts += other.serverPorts;
        return *this;
    }
};

}  // namespace ostrel::testsupport
