#include "engine/TFTP_WindowPacer.h"

namespace ostrel {

TFTP_WindowPacer::Step TFTP_WindowPacer::AtPace(bool mayProbe, bool outstanding, bool sendingNew)
{
    if (lossHeard_) {
        return mayProbe ? Step::Probe : Step::WaitForProof;
    }
    if (pollFor_ != 0) {
        // No answer to the poll: the receiver is past a gap whose ACK was
        // lost, and waits for the missing block alone.
        pollFor_ = 0;
        return Step::Probe;
    }
    probeFor_ = 0;  // unanswered: the receiver took it in order (or lost it, and a gap will say so)
    // Polls go only among new blocks: after a probe the receiver may hold
    // blocks far past the last one acknowledged, and only going through
    // them all reaches the one it lacks.
    const bool poll = burstsUnanswered_ >= PollAfterBursts && outstanding && sendingNew;
    ++burstsUnanswered_;
    return poll ? Step::PollThenBurst : Step::Burst;
}

void TFTP_WindowPacer::Probed(std::int64_t acknowledged)
{
    probeFor_ = acknowledged + 1;
    calmSince_ = acknowledged;
    pollFor_ = 0;
    burstsUnanswered_ = 0;
    lossHeard_ = false;
}

TFTP_WindowPacer::Reply TFTP_WindowPacer::AtAck(TFTP_BlockSender::AckNews::Kind kind, std::int64_t acknowledged,
                                                bool outstanding, int windowSize)
{
    using Kind = TFTP_BlockSender::AckNews::Kind;
    if (kind == Kind::Stale) {
        return Reply::Nothing;
    }
    burstsUnanswered_ = 0;
    if (kind == Kind::Progress) {
        const bool answered =
            (probeFor_ != 0 && acknowledged >= probeFor_) || (pollFor_ != 0 && acknowledged >= pollFor_);
        if (answered) {
            probeFor_ = 0;
            pollFor_ = 0;
        }
        if (!outstanding) {
            lossHeard_ = false;  // every block out arrived, whatever earlier ACKs suggested
        } else if (!answered) {
            lossHeard_ = true;  // a gap after the block named, or the answer to a duplicate
        }
    } else if (outstanding || probeFor_ != 0) {
        lossHeard_ = true;  // the same block again: the next one is still missing
    }
    // Calm counts from the last probe: a receiver that acknowledges every
    // block sends ACKs short of the blocks out that the last one of a
    // burst clears.
    if (!lossHeard_ && acknowledged - calmSince_ >= windowSize) {
        *this = TFTP_WindowPacer();
        return Reply::Leave;
    }
    return paceArmed_ ? Reply::Nothing : Reply::PaceNow;
}

}  // namespace ostrel
