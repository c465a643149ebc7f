#pragma once
// How a window's sender recovers from a loss (RFC 7440). A receiver drops
// every block after a missing one, and tells it with one ACK; a window sent
// at once therefore loses the rest of the window to each loss, and on a lossy
// path it goes again and again: six to seven times the file's blocks with 5 %
// of datagrams lost, duplicated and reordered.
//
// So once a loss is shown the window goes Burst blocks at a time, a pace
// apart (the smoothed round trip): news of a gap mostly comes before the
// next burst goes, and a loss costs the rest of its burst. A pace of the
// round trip plus its variation would be surer, but on a path that reorders
// it is several times the round trip, and the pacing as slow.
//
// Where the receiver stands is asked with one block, the first not
// acknowledged (a probe): a receiver that holds it answers at once with the
// last block it holds (a duplicate of ours or of the network's), one that
// lacks it takes it in order and stays silent. Every PollAfterBursts bursts
// of new blocks, the block before the last one sent goes again (a poll; the
// last one again may pass for the network's duplicate): a receiver that is
// in order answers it, one that waits past a gap whose ACK was lost answers
// nothing, and the silence is a loss too. A whole window with no loss ends
// the pacing.
//
// This class decides; the sender sends and keeps the timer. Every step is
// driven by the sender's events: a pace's expiry (AtPace), an ACK (AtAck),
// and what it sent (Probed, Polled).

#include "engine/TFTP_BlockSender.h"

#include <cstdint>

namespace ostrel {

class TFTP_WindowPacer {
public:
    static constexpr int Burst = 4;
    static constexpr int PollAfterBursts = 2;
    // The pace is never shorter than this: on loopback a round trip can be
    // a few tens of microseconds, about what waking a thread from a timer
    // takes.
    static constexpr std::int64_t ShortestPaceUs = 100;

    // Smaller windows are a burst already: they go whole.
    static bool Paces(int windowSize) { return windowSize > Burst; }

    bool Active() const { return active_; }
    // A loss is shown: pacing starts, with a probe.
    void Start() { active_ = true; }

    // What the sender does when a pace expires.
    enum class Step {
        Probe,          // send the first block not acknowledged, alone
        WaitForProof,   // a probe went without progress: the next waits for the loss evidence
        Burst,          // send the next Burst blocks
        PollThenBurst,  // send the block before the last one sent again, then a burst
    };
    // `mayProbe`: no probe since the last progress, or the loss evidence
    // has passed since the last one. `outstanding`: blocks out and not
    // acknowledged; `sendingNew`: the next blocks never went.
    Step AtPace(bool mayProbe, bool outstanding, bool sendingNew);
    // Sent: a probe of the block after `acknowledged`; a poll after
    // `lastSent` went. A receiver in order answers the poll with an ACK of
    // `lastSent`; one short of it shows that block lost.
    void Probed(std::int64_t acknowledged);
    void Polled(std::int64_t lastSent) { pollFor_ = lastSent; }

    // What the sender does on an ACK.
    enum class Reply {
        Nothing,  // the pace runs on
        PaceNow,  // the window was out: the next step goes at once
        Leave,    // a whole window without loss: windows go whole again
    };
    // An ACK the block sender took (`news`), with the blocks acknowledged
    // and outstanding after it.
    Reply AtAck(TFTP_BlockSender::AckNews::Kind kind, std::int64_t acknowledged, bool outstanding, int windowSize);

    // Whether the timer's expiry is the next pace, or a wait (for the
    // window's ACK or the loss evidence) whose expiry is a probe.
    bool PaceArmed() const { return paceArmed_; }
    void ArmedPace() { paceArmed_ = true; }
    void ArmedWait() { paceArmed_ = false; }

private:
    bool active_ = false;
    bool paceArmed_ = false;
    bool lossHeard_ = false;
    std::int64_t probeFor_ = 0;   // the block probed (0: none out)
    std::int64_t pollFor_ = 0;    // the ACK that answers the poll (0: none out)
    std::int64_t calmSince_ = 0;  // acknowledged at the last probe
    int burstsUnanswered_ = 0;
};

}  // namespace ostrel
