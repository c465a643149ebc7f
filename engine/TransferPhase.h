#pragma once
// The phases of one transfer, in the order a transfer goes through them.
// Each transfer changes its phase in one place (TFTP_Base::EnterPhase), so
// the state diagram reads off the calls to it:
//
//   New -> LookingUp -> AskingOptions -> PlainAfterError   -> LockStep -> FinalBlock -> Succeeded
//                    \              \-> PlainAfterSilence -/ Windowed -/
//                     \-> Requesting ------------------------/
//   (any phase before Succeeded) -> Failed
//
// A server's transfer starts from the request it was given:
//
//   New -> OfferingOptions -> LockStep or Windowed -> FinalBlock -> Succeeded
//      \-> LockStep ----------/
//
// A name given as an address literal skips LookingUp. The stage the window
// reads (TransferStage) follows from the phase.

#include "engine/TransferStage.h"

namespace ostrel {

enum class TransferPhase {
    New,                // made, not started
    LookingUp,          // the server's name is being looked up
    Requesting,         // the plain request is out, unanswered
    AskingOptions,      // the request with options is out, unanswered
    PlainAfterError,    // the server refused the options: the plain request is out
    PlainAfterSilence,  // the request with options went unanswered twice: the plain one is out
    OfferingOptions,    // a server's option answer (OACK) is out, unanswered
    LockStep,           // the server answered: blocks move one at a time
    Windowed,           // the server answered: blocks move a window at a time
    FinalBlock,         // the last block sent and its ACK awaited, or received and lingering
    Succeeded,
    Failed,
};

constexpr int StageOf(TransferPhase phase)
{
    switch (phase) {
    case TransferPhase::New:
    case TransferPhase::LookingUp:
        return TransferStage::New;
    case TransferPhase::FinalBlock:
        return TransferStage::FinalBlock;
    case TransferPhase::Succeeded:
        return TransferStage::Succeeded;
    case TransferPhase::Failed:
        return TransferStage::Failed;
    default:
        return TransferStage::Running;
    }
}

// Whether the peer's first answer is awaited: the request is out and the
// server has not yet answered it, or a server's OACK is out.
constexpr bool AwaitsAnswer(TransferPhase phase)
{
    return phase == TransferPhase::Requesting || phase == TransferPhase::AskingOptions ||
        phase == TransferPhase::PlainAfterError || phase == TransferPhase::PlainAfterSilence ||
        phase == TransferPhase::OfferingOptions;
}

// Whether the request is out and the server has not yet answered it.
constexpr bool IsRequestPhase(TransferPhase phase)
{
    return phase == TransferPhase::Requesting || phase == TransferPhase::AskingOptions ||
        phase == TransferPhase::PlainAfterError || phase == TransferPhase::PlainAfterSilence;
}

}  // namespace ostrel
