#pragma once
// The options a request may carry (RFC 2347): the block size (RFC 2348), the
// server's retransmission timeout and the transfer size (RFC 2349) and the
// window size (RFC 7440), and the checks on the server's answer, the OACK.
// A server may only lower the block and window sizes it was asked for and
// may only answer options it was asked; anything else is refused.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

class TFTP_Options {
public:
    static constexpr int PlainBlockSize = 512;
    static constexpr int PlainWindowSize = 1;
    // The largest block a 1500-byte Ethernet frame carries without IP
    // fragmentation: 1500 less the IP header (20 or 40), UDP (8) and TFTP (4).
    static constexpr int BlockSizeIPv4 = 1468;
    static constexpr int BlockSizeIPv6 = 1448;
    static constexpr int SmallestBlockSize = 8;  // RFC 2348
    // Blocks in flight before an ACK: at a 10 ms round trip the benchmark
    // moves twice as much with 64 as with 32 (one window a round trip); the
    // gain levels out near 64 (RFC 7440) and some servers refuse more.
    static constexpr int RequestedWindowSize = 64;
    // The server's retransmission timeout asked for, in seconds: short, so
    // that a lost packet costs the server little (RFC 2349 allows 1 to 255).
    static constexpr int RequestedTimeoutSeconds = 1;

    // What the server grants; what it does not mention stays plain.
    struct Granted {
        int blockSize = PlainBlockSize;
        int windowSize = PlainWindowSize;
        std::optional<std::int64_t> transferSize;
    };

    // What a transfer asks for: the block size that fits the address
    // family, and the file's size when sending (0 when receiving, which asks
    // the server for it).
    static TFTP_Options ToAsk(bool ipv6, std::int64_t transferSize);

    // Asks for these sizes instead (each left as it is when nullopt).
    void SetSizes(std::optional<int> blockSize, std::optional<int> windowSize)
    {
        blockSize_ = blockSize.value_or(blockSize_);
        windowSize_ = windowSize.value_or(windowSize_);
    }
    static constexpr int LargestBlockSize = 65464;   // RFC 2348
    static constexpr int LargestWindowSize = 65535;  // RFC 7440

    // The option fields that follow the mode in a request.
    std::string RequestFields() const;

    // Reads an OACK's fields (the packet after its opcode). nullopt when the
    // server answered an option not asked for, a larger size than asked, or
    // malformed fields; `why` then says which, for the user.
    std::optional<Granted> Accept(std::string_view fields, std::string& why) const;

    // --- the server's side ---
    // What a server lets a client have at most.
    struct ServerAllows {
        int largestBlockSize = BlockSizeIPv4;
        int largestWindowSize = RequestedWindowSize;
    };
    // What a server answers to a request's option fields (the request after
    // its mode): each option at most what the client asked and what the
    // server allows; values out of their range, options unknown or given
    // twice are left out, as RFC 2347 asks. `sizeToRead` is the file's size
    // for a read request (tsize then tells it), nullopt for a write (tsize
    // then echoes the client's). Nothing granted: `fields` is empty and no
    // OACK is due.
    struct Offer {
        Granted granted;
        int timeoutSeconds = 0;  // 0: not asked
        std::string fields;      // the OACK's fields, in the request's order
    };
    static Offer Grant(std::string_view fields, const ServerAllows& allows, std::optional<std::int64_t> sizeToRead);

    int BlockSize() const { return blockSize_; }
    int WindowSize() const { return windowSize_; }

private:
    int blockSize_ = PlainBlockSize;
    int windowSize_ = PlainWindowSize;
    std::int64_t transferSize_ = 0;
    int timeoutSeconds_ = RequestedTimeoutSeconds;
};

}  // namespace ostrel
