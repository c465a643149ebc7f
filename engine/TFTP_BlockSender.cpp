/*
 * Keeps a send's DATA packets in order from the oldest unacknowledged block and tracks, per block,
 * how often and when it was sent. Add appends prepared packets; SendNew sends those within the
 * window; Acknowledge slides the front past what the receiver holds and keeps freed buffers for
 * TakeSpare. SendAgain and SendEarlierAgain repeat outstanding blocks. Each send goes through
 * Queue and then Flush, which passes the queued packets to send_ by pointer in one call.
 */
#include "engine/TFTP_BlockSender.h"

#include "engine/TFTP_Base.h"

#include <algorithm>
#include <cassert>

namespace ostrel {

void TFTP_BlockSender::Add(std::string packet, bool last)
{
    assert(final_ == 0 && "nothing follows the final block");
    blocks_.push_back(Block{std::move(packet)});
    ++prepared_;
    if (last) {
        final_ = prepared_;
    }
}

std::string TFTP_BlockSender::TakeSpare()
{
    if (spares_.empty()) {
        return {};
    }
    std::string spare = std::move(spares_.back());
    spares_.pop_back();
    spare.clear();
    return spare;
}

TFTP_BlockSender::AckNews TFTP_BlockSender::Acknowledge(int wireBlock)
{
    AckNews news;
    // Which block the ACK names, counted on from the last one acknowledged.
    const std::int64_t ahead = (wireBlock - acknowledged_ % TFTP_Base::BlockNumberSpan + TFTP_Base::BlockNumberSpan) %
        TFTP_Base::BlockNumberSpan;
    // The 16-bit wire number is mapped onto the counter, counted on from the last acknowledged
    // block: with acknowledged_ 65535 and wireBlock 1, ahead is (1 - 65535 + 65536) % 65536 = 2,
    // naming block 65537.
    if (ahead == 0) {
        news.kind = AckNews::Kind::Repeat;
        return news;
    }
    if (ahead > highestSent_ - acknowledged_) {
        return news;  // never sent: it means nothing
    }
    news.kind = AckNews::Kind::Progress;
    const Block& named = blocks_[static_cast<std::size_t>(ahead - 1)];
    // Only a block sent once gives a round trip; after a repeat, the ACK could answer either
    // sending.
    if (named.sends == 1) {
        news.sentOnceAtUs = named.sentAtUs;
    }
    for (std::int64_t i = 0; i < ahead; ++i) {
        std::string& packet = blocks_.front().packet;
        news.bytes += static_cast<std::int64_t>(packet.size()) - TFTP_Base::HeaderSize;
        // At most windowSize_ buffers are kept as spares; the rest are dropped with their blocks.
        if (spares_.size() < static_cast<std::size_t>(windowSize_)) {
            spares_.push_back(std::move(packet));
        }
        blocks_.pop_front();
    }
    acknowledged_ += ahead;
    lastSent_ = std::max(lastSent_, acknowledged_);  // the receiver holds them: none goes again
    return news;
}

int TFTP_BlockSender::SendNew(std::int64_t nowUs, int most)
{
    const std::int64_t windowEnd = WindowEnd();
    int sent = 0;
    while (lastSent_ < windowEnd && sent < most) {
        ++lastSent_;
        highestSent_ = std::max(highestSent_, lastSent_);
        // blocks_ starts at block acknowledged_ + 1, so block lastSent_ sits at index lastSent_ -
        // acknowledged_ - 1.
        Queue(blocks_[static_cast<std::size_t>(lastSent_ - acknowledged_ - 1)], nowUs);
        ++sent;
    }
    Flush();
    return sent;
}

void TFTP_BlockSender::SendAgain(std::int64_t nowUs)
{
    for (std::int64_t i = 0; i < lastSent_ - acknowledged_; ++i) {
        Queue(blocks_[static_cast<std::size_t>(i)], nowUs);
    }
    Flush();
}

void TFTP_BlockSender::SendEarlierAgain(std::int64_t nowUs)
{
    if (!Outstanding()) {
        return;
    }
    // The block before the last one sent, but never an acknowledged one: with acknowledged_ 10 and
    // lastSent_ 11 it is block 11, index 0.
    const std::int64_t block = std::max(lastSent_ - 1, acknowledged_ + 1);
    Queue(blocks_[static_cast<std::size_t>(block - acknowledged_ - 1)], nowUs);
    Flush();
}

std::int64_t TFTP_BlockSender::FirstOutstandingSentAtUs() const
{
    return Outstanding() ? blocks_.front().sentAtUs : 0;
}

void TFTP_BlockSender::Queue(Block& block, std::int64_t nowUs)
{
    block.sentAtUs = nowUs;
    ++block.sends;
    outgoing_.push_back(&block.packet);
}

void TFTP_BlockSender::Flush()
{
    if (!outgoing_.empty()) {
        send_(outgoing_);
        outgoing_.clear();
    }
}

}  // namespace ostrel
