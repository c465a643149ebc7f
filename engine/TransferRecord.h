#pragma once
// A short account of one transfer, for the user to read or copy into a
// ticket: the request, the server's answer, every repeat, every ERROR either
// way, and the end. Bounded whatever happens on the wire: the first and the
// last entries are kept, and the number left out between them is counted.
// Nothing here touches the disk.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel {

class TransferRecord {
public:
    enum class Event {
        LookingUp,        // address, port: the name being looked up and the port asked
        RequestSent,      // address, port; value: 1 when it asks for options; value2: the repeat it is (0: the first)
        RequestReceived,  // address, port: the client; value: the opcode; value2: 1 with options; text: the name
        ServerAnswered,   // address, port: the server's transfer port
        OptionsGranted,   // value: block size; value2: window size
        Repeated,         // value: the repeat in a row (1 for the first); value2: the block (0: the request)
        ErrorReceived,    // address, port; value: its code; text: its text
        ErrorSent,        // address, port; value: its code; text: its text
        Unreachable,      // address, port: nothing listens there, said the computer at the address
        LastBlock,        // value: the last block, received; value2: the bytes received
        SizeDiffers,      // value: the size the server told; value2: the bytes received
        Ended,            // value: 1 on success; value2: bytes moved; text: why it failed
    };

    struct Entry {
        explicit Entry(Event what)
            : event(what)
        {
        }
        Entry& Values(std::int64_t first, std::int64_t second = 0)
        {
            value = first;
            value2 = second;
            return *this;
        }
        Entry& Peer(std::string peerAddress, int peerPort)
        {
            address = std::move(peerAddress);
            port = peerPort;
            return *this;
        }
        Entry& Text(std::string words)
        {
            text = std::move(words);
            return *this;
        }

        std::int64_t atMs = 0;  // since the record began
        Event event = Event::Ended;
        std::int64_t value = 0;
        std::int64_t value2 = 0;
        std::string address;
        int port = 0;
        std::string text;
    };

    static constexpr std::size_t KeptAtStart = 100;
    static constexpr std::size_t KeptAtEnd = 100;
    // Texts from the network are cut to this many bytes.
    static constexpr std::size_t LongestText = 200;

    // The moment entries count from.
    void Begin(std::int64_t nowMs) { originMs_ = nowMs; }
    std::int64_t OriginMs() const { return originMs_; }
    void Add(std::int64_t nowMs, Entry entry);
    // The entries kept, in order; Omitted() of them were dropped between
    // the first KeptAtStart and the rest.
    std::vector<Entry> Entries() const;
    std::int64_t Omitted() const { return omitted_; }
    // Entries ever added: it grows with each one, kept or not.
    std::int64_t Added() const { return static_cast<std::int64_t>(start_.size() + end_.size()) + omitted_; }
    // Where the entries left out fall: after this many of Entries().
    std::size_t OmittedAfter() const { return start_.size(); }

private:
    std::int64_t originMs_ = 0;
    std::vector<Entry> start_;
    std::deque<Entry> end_;
    std::int64_t omitted_ = 0;
};

}  // namespace ostrel
