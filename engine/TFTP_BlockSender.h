#pragma once
// The sending side of the data exchange, for either role: the DATA packets
// from the one after the last acknowledged block to the last one prepared,
// and which of them go out. New blocks go as the window allows (one at a
// time in lock-step, a window of them with RFC 7440); a block goes again only
// when it is known or presumed lost, which its owner decides: this class
// says what an ACK means and how long ago each block went. Packets are made
// and read by the owner; the sender only keeps them until acknowledged, so
// memory stays flat in the file's size.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

class TFTP_BlockSender {
public:
    // Takes the packets that go at one moment, in order: a whole window at
    // once, so that it can leave in one system call.
    using SendFunction = std::function<void(const std::vector<std::string*>& packets)>;

    explicit TFTP_BlockSender(SendFunction send)
        : send_(std::move(send))
    {
    }

    void SetWindowSize(int blocks) { windowSize_ = blocks; }
    int WindowSize() const { return windowSize_; }

    // A DATA packet prepared after the last one; `last` when it is the
    // file's final, short block.
    void Add(std::string packet, bool last);
    // An empty string to make the next packet in: the storage of one
    // acknowledged, when there is one, so that a transfer allocates no
    // memory block by block.
    std::string TakeSpare();
    // Blocks held, acknowledged ones excluded.
    std::size_t Held() const { return blocks_.size(); }
    bool FinalPrepared() const { return final_ != 0; }

    std::int64_t Acknowledged() const { return acknowledged_; }
    // The block sent last: after a rewind, the one before the block that
    // goes next, even when later ones went before.
    std::int64_t LastSent() const { return lastSent_; }
    std::int64_t FinalBlock() const { return final_; }
    bool FinalSent() const { return final_ != 0 && lastSent_ == final_; }
    bool FinalAcknowledged() const { return final_ != 0 && acknowledged_ == final_; }
    // Blocks sent and not acknowledged.
    bool Outstanding() const { return lastSent_ > acknowledged_; }

    // What an ACK said about the blocks.
    struct AckNews {
        enum class Kind {
            Stale,     // a block long acknowledged, or one never sent
            Repeat,    // the last block acknowledged, again
            Progress,  // blocks up to it arrived
        };
        Kind kind = Kind::Stale;
        std::int64_t bytes = 0;  // file bytes newly acknowledged
        // When the acknowledged block went, if it went once: the ACK then
        // times a round trip (after several sendings nobody knows which one
        // was answered).
        std::optional<std::int64_t> sentOnceAtUs;
    };
    // Takes an ACK of `wireBlock` (16 bits).
    AckNews Acknowledge(int wireBlock);

    // Sends the blocks the window allows after the last one sent, `most` at
    // most; how many. They never went, or went before a rewind.
    int SendNew(std::int64_t nowUs, int most = std::numeric_limits<int>::max());
    // Whether the blocks that go next never went (none went again after a
    // rewind that is still to catch up).
    bool SendingNew() const { return lastSent_ >= highestSent_; }
    // Whether the window allows a block after the last one sent.
    bool WindowOpen() const { return lastSent_ < WindowEnd(); }
    // The next block to go is the first one not acknowledged; an ACK of a
    // block sent before still counts.
    void Rewind() { lastSent_ = acknowledged_; }
    // Sends every block sent and not acknowledged again, from the first.
    void SendAgain(std::int64_t nowUs);
    // Sends the block before the last one sent again, alone (the last one
    // when it is the only one out), if any is out. A receiver in order
    // answers it with the last block it holds, where the block it took
    // last, again, may be only a duplicate from the network, which a
    // receiver need not answer.
    void SendEarlierAgain(std::int64_t nowUs);
    // When the first block not acknowledged last went (NowUs).
    std::int64_t FirstOutstandingSentAtUs() const;

private:
    struct Block {
        std::string packet;
        std::int64_t sentAtUs = 0;
        int sends = 0;
    };

    // The last block the window allows, as far as blocks are prepared.
    std::int64_t WindowEnd() const { return std::min(acknowledged_ + windowSize_, prepared_); }
    // Marks `block` sent now and adds it to what goes out next.
    void Queue(Block& block, std::int64_t nowUs);
    void Flush();

    SendFunction send_;
    std::deque<Block> blocks_;  // from block acknowledged_ + 1 on
    std::vector<std::string*> outgoing_;
    std::vector<std::string> spares_;  // at most a window of them
    int windowSize_ = 1;
    std::int64_t acknowledged_ = 0;
    std::int64_t lastSent_ = 0;
    std::int64_t highestSent_ = 0;  // the last block that ever went
    std::int64_t prepared_ = 0;
    std::int64_t final_ = 0;
};

}  // namespace ostrel
