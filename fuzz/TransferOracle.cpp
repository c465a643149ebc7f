/*
 * Judges a plain client's transfer against a model of its own, one step at a time. CheckStart must
 * come first: it requires the request alone and learns the local port and the first timer start.
 * Each datagram is routed by sender address, server port, ERROR or not, and direction, and
 * progress restarts the model's timer. Clock steps are held to the retransmission schedule.
 * CheckEnd compares the folder with the blocks the model counted.
 */
#include "fuzz/TransferOracle.h"

#include "engine/TransferStage.h"
#include "fuzz/TftpWire.h"

#include <cstdio>

namespace ostrel::fuzz {

namespace {

// With a 3000 ms period, GiveUpAfterMs is 3000 * 6 = 18000 ms after the last progress.
constexpr int MaxRepeats = 5;
// Five repeats, then the sixth expiry gives up.
constexpr std::int64_t GiveUpAfterMs = std::int64_t{TransferOracle::RetransmitPeriodMs} * (MaxRepeats + 1);
// Both texts are compared byte for byte with what the engine reports or sends.
constexpr const char* NoResponseText = "No response from server.";
constexpr const char* UnknownTransferIDText = "Unknown transfer ID.";

using TransferStage::HasEnded;

// Only these five stages are accepted; any other value reported by the engine fails.
bool IsStage(int stage)
{
    return stage == TransferStage::New || stage == TransferStage::Running || stage == TransferStage::FinalBlock ||
        stage == TransferStage::Succeeded || stage == TransferStage::Failed;
}

// The interval is half-open, (from, to]. A step from 3000 to 6000 holds an expiry at 6000 but not
// one at 3000, so adjoining steps never both claim one instant.
bool Within(std::int64_t time, const Step& step)
{
    return step.from < time && time <= step.to;
}

// Text from the engine, shown with every byte outside printable ASCII escaped.
std::string Printable(const std::string& text)
{
    // The backslash itself is escaped too, so every escape in the output is unambiguous; a tab
    // shows as \x09.
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= ' ' && byte < 0x7f && c != '\\') {
            shown += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        }
    }
    return shown;
}

int ModeOpcode(bool receive)
{
    return receive ? wire::OpReadRequest : wire::OpWriteRequest;
}

}  // namespace

// request_ is built from transfer_, not from the moved-from argument. This works because transfer_
// is declared before request_ and so is initialised first.
TransferOracle::TransferOracle(Transfer transfer)
    : transfer_(std::move(transfer))
    , request_(wire::Request(ModeOpcode(transfer_.receive), transfer_.fileName, transfer_.mode))
{
}

// --- every step ---

void TransferOracle::CheckEveryStep(const Step& step)
{
    // The destination address is checked here for every packet; ExpectOnly checks only port and
    // content.
    for (const auto& sent : step.sent) {
        Require(sent.toAddress == ServerAddress,
                "a packet went to another address than the server's: " + sent.toAddress);
        // localPort_ stays 0 until CheckStart learns it, so the start step itself is exempt.
        Require(localPort_ == 0 || sent.fromPort == localPort_, "a packet left from another local port");
        if (sent.toPort == RequestPort) {
            Require(sent.data == request_, "only the request goes to the server's request port");
        }
        // Only the request may exceed a full DATA packet, since its file name and mode set its
        // length.
        Require(sent.data.size() <= wire::FullDataSize || sent.data == request_,
                "a packet larger than a full DATA packet was sent");
    }
    Require(step.sent.size() <= 1, "more than one packet was sent for one event");
    Require(IsStage(step.after.stage), "an unknown stage " + std::to_string(step.after.stage));
    // Stage values are compared numerically, so they are taken to rise as the transfer advances.
    Require(step.after.stage >= step.stageBefore, "the stage moved back");
    if (HasEnded(step.stageBefore)) {
        Require(step.after.stage == step.stageBefore, "an ended transfer changed its stage");
        Require(step.sent.empty(), "an ended transfer sent a packet");
    }
}

void TransferOracle::ExpectOnly(const Step& step, int port, const std::string& packet, const std::string& what)
{
    // The port and data must both match, and no other packet may be written.
    Require(step.sent.size() == 1 && step.sent.front().toPort == port && step.sent.front().data == packet,
            "expected exactly " + what + " to port " + std::to_string(port));
}

void TransferOracle::ExpectIgnored(const Step& step, const std::string& what)
{
    // An ignored packet must neither draw a reply nor move the stage.
    Require(step.sent.empty(), what + " was answered");
    Require(step.after.stage == step.stageBefore, what + " changed the stage");
}

// step.sent.front() must exist; every caller runs ExpectOnly first. Progress learns or keeps the
// server port, records the packet that later expiries must repeat, and restarts the timer at the
// step's end.
void TransferOracle::Progress(int port, const Step& step)
{
    serverPort_ = port;
    lastToServer_ = step.sent.front();
    progressAt_ = step.to;
    repeats_ = 0;
}

// --- the start ---

void TransferOracle::CheckStart(const Step& step)
{
    CheckEveryStep(step);
    Require(step.after.stage == TransferStage::Running, "the transfer did not start");
    ExpectOnly(step, RequestPort, request_, "the request");
    // serverPort_ stays unset here, because the server answers from a transfer port learned only
    // on the first progress.
    localPort_ = step.sent.front().fromPort;
    lastToServer_ = step.sent.front();
    progressAt_ = step.to;
}

// --- datagrams ---

void TransferOracle::CheckDatagram(const std::string& address, int port, const std::string& data, const Step& step)
{
    CheckEveryStep(step);
    // Once the transfer has ended, only the rules in CheckEveryStep apply to further datagrams.
    if (HasEnded(step.stageBefore)) {
        return;
    }
    // The order matters. A foreign address is ignored, then a known-but-different server port is a
    // stranger, then an ERROR from the server ends the transfer. Before serverPort_ is set, any
    // port on the server address passes to the direction checks.
    if (address != ServerAddress) {
        ExpectIgnored(step, "a packet from another address");
    } else if (serverPort_ && port != *serverPort_) {
        CheckStranger(port, data, step);
    } else if (wire::IsError(data)) {
        ExpectServerError(data, step);
    } else if (transfer_.receive) {
        CheckReceiverPacket(port, data, step);
    } else {
        CheckSenderPacket(port, data, step);
    }
}

void TransferOracle::CheckStranger(int port, const std::string& data, const Step& step)
{
    // A stranger never changes the stage, whatever it sends.
    Require(step.after.stage == step.stageBefore, "a packet from another port of the server changed the stage");
    if (wire::IsError(data)) {
        Require(step.sent.empty(), "an ERROR from another port of the server was answered");
        return;
    }
    // Garbage may be answered or not; a well-formed packet must be turned away.
    if (step.sent.empty() && !wire::IsData(data) && !wire::IsAck(data)) {
        return;
    }
    ExpectOnly(step, port, wire::Error(wire::ErrorUnknownTransferID, UnknownTransferIDText),
               "ERROR 5 for a packet from another port of the server");
}

void TransferOracle::ExpectServerError(const std::string& data, const Step& step)
{
    Require(step.sent.empty(), "the server's ERROR was answered");
    Require(step.after.stage == TransferStage::Failed, "the server's ERROR did not end the transfer");
    Require(step.after.errorCode == wire::NumberOf(data), "the server's error code was not kept");
    const std::string text = wire::ErrorTextOf(data);
    // An ERROR with empty text puts no rule on errorText.
    Require(text.empty() || step.after.errorText == text,
            "the server's error text was not kept (got \"" + Printable(step.after.errorText) + "\")");
}

void TransferOracle::ExpectIllegalOperation(int port, const Step& step, bool orIgnored)
{
    // When orIgnored is true, silence with an unchanged stage also passes; otherwise there must be
    // exactly one ERROR 4 to that port and the transfer must fail.
    if (orIgnored && step.sent.empty() && step.after.stage == step.stageBefore) {
        return;
    }
    Require(step.sent.size() == 1 && step.sent.front().toPort == port &&
                wire::OpcodeOf(step.sent.front().data) == wire::OpError &&
                wire::NumberOf(step.sent.front().data) == wire::ErrorIllegalOperation,
            "an oversized DATA was not answered with ERROR 4");
    Require(step.after.stage == TransferStage::Failed, "an oversized DATA did not end the transfer");
}

void TransferOracle::CheckReceiverPacket(int port, const std::string& data, const Step& step)
{
    if (wire::IsOversizeData(data)) {
        // From the known transfer port it ends the transfer; before the port
        // is known either reading holds.
        ExpectIllegalOperation(port, step, !serverPort_);
        return;
    }
    if (!wire::IsData(data)) {
        ExpectIgnored(step, "a packet a receiver does not act on");
        return;
    }
    // Block numbers are compared modulo BlockNumberSpan, so the count wraps. With blocks_ = 3,
    // DATA 4 is new and DATA 3 is a repeat.
    const std::int64_t awaited = blocks_ + 1;
    const int block = wire::NumberOf(data);
    if (step.stageBefore == TransferStage::Running && block == awaited % wire::BlockNumberSpan) {
        ExpectOnly(step, port, wire::Ack(awaited), "the ACK of the awaited block");
        const auto payload = wire::PayloadOf(data);
        // Any payload under 512 bytes is final, including an empty one. A 1024-byte file therefore
        // ends with an empty third block.
        finalBlock_ = payload.size() < wire::BlockSize;
        Require(step.after.stage == (finalBlock_ ? TransferStage::FinalBlock : TransferStage::Running),
                "the stage after a new block");
        ++blocks_;
        payloads_.append(payload);
        Progress(port, step);
    } else if (serverPort_ && block == (awaited - 1) % wire::BlockNumberSpan) {
        ExpectOnly(step, port, wire::Ack(awaited - 1), "the ACK again for a repeated block");
        Require(step.after.stage == step.stageBefore, "a repeated block changed the stage");
    } else if (step.stageBefore == TransferStage::FinalBlock && block == awaited % wire::BlockNumberSpan) {
        // A block past the end: ignored, or taken as the end of the wait.
        Require(step.sent.empty(), "a block past the end was answered");
        Require(step.after.stage == TransferStage::FinalBlock || step.after.stage == TransferStage::Succeeded,
                "a block past the end failed the transfer");
    } else {
        ExpectIgnored(step, "a DATA block that is not awaited");
    }
}

void TransferOracle::CheckSenderPacket(int port, const std::string& data, const Step& step)
{
    if (wire::IsOversizeData(data)) {
        ExpectIllegalOperation(port, step, true);
        return;
    }
    if (!wire::IsAck(data)) {
        ExpectIgnored(step, "a packet a sender does not act on");
        return;
    }
    // An ACK must name the last block sent. With blocks_ = 0, ACK 0 answers the request. An older
    // ACK must be ignored and must not trigger a resend.
    if (wire::NumberOf(data) != blocks_ % wire::BlockNumberSpan) {
        ExpectIgnored(step, "an ACK of a block other than the last one sent");
        return;
    }
    if (finalBlock_) {
        Require(step.sent.empty(), "the final ACK was answered");
        Require(step.after.stage == TransferStage::Succeeded, "the final ACK did not end the send");
        return;
    }
    const std::int64_t next = blocks_ + 1;
    // For a 1100-byte file with blocks_ = 2, the offset is 1024 and the payload is 76 bytes, which
    // is short and so final.
    const auto offset = static_cast<std::size_t>(blocks_) * wire::BlockSize;
    const std::string payload = transfer_.content.substr(offset, wire::BlockSize);
    ExpectOnly(step, port, wire::Data(next, payload), "the next block of the file");
    finalBlock_ = payload.size() < wire::BlockSize;
    Require(step.after.stage == (finalBlock_ ? TransferStage::FinalBlock : TransferStage::Running),
            "the stage after sending a block");
    blocks_ = next;
    payloads_ += payload;
    Progress(port, step);
}

// --- the clock ---

void TransferOracle::CheckClock(const Step& step)
{
    CheckEveryStep(step);
    if (HasEnded(step.stageBefore)) {
        return;
    }
    Require(step.to - step.from <= LongestClockStepMs, "the harness took too long a clock step");
    // If the last progress was at 1000 with two repeats so far, the next expiry is due at 1000 +
    // 3000 * 3 = 10000.
    const std::int64_t nextExpiry = progressAt_ + std::int64_t{RetransmitPeriodMs} * (repeats_ + 1);
    // After acknowledging its final block, a receiver sends nothing and succeeds exactly at the
    // next expiry.
    if (transfer_.receive && step.stageBefore == TransferStage::FinalBlock) {
        Require(step.sent.empty(), "the final wait sent a packet");
        if (step.after.stage == TransferStage::Succeeded) {
            Require(Within(nextExpiry, step), "the final wait ended before or after its period");
        } else {
            Require(step.after.stage == TransferStage::FinalBlock, "the final wait ended in failure");
            Require(nextExpiry > step.to, "the final wait outlasted its period");
        }
        return;
    }
    // A packet sent on the clock must be a repeat of the last packet, sent in the step that holds
    // the due expiry.
    if (!step.sent.empty()) {
        Require(Within(nextExpiry, step), "a packet was repeated when no expiry was due");
        Require(step.sent.front().data == lastToServer_.data && step.sent.front().toPort == lastToServer_.toPort,
                "an expiry sent something other than the last packet");
        ++repeats_;
        Require(repeats_ <= MaxRepeats, "more repeats than the retry limit");
        return;
    }
    if (step.after.stage == TransferStage::Failed) {
        // If progress was at 1000, the give-up must fall in the step holding 19000, after exactly
        // five repeats.
        Require(repeats_ == MaxRepeats && Within(progressAt_ + GiveUpAfterMs, step),
                "gave up before or after the sixth expiry without progress");
        Require(step.after.errorText == NoResponseText, "gave up with \"" + Printable(step.after.errorText) + "\"");
        return;
    }
    // If nothing was sent and the transfer did not fail, no expiry may have fallen inside this
    // step.
    Require(step.after.stage == step.stageBefore, "the stage changed on the clock alone");
    Require(nextExpiry > step.to, "an expiry passed without a repeat or the end");
}

// --- the end ---

void TransferOracle::CheckEnd(const TransferState& state, const Folder& folderAfter)
{
    Require(HasEnded(state.stage), "the transfer never ended");
    // Any outcome other than success must leave the folder exactly as before, including a target
    // file that already existed.
    Folder expected = transfer_.folderBefore;
    if (state.stage == TransferStage::Succeeded) {
        // Success is accepted only after the short block was acknowledged or sent.
        Require(finalBlock_, "succeeded before the short block");
        if (transfer_.receive) {
            expected[transfer_.fileName] = payloads_;
        } else {
            Require(payloads_ == transfer_.content, "the blocks sent are not the file");
        }
    }
    Require(folderAfter == expected,
            transfer_.receive ? "the folder after a receive is not as it should be"
                              : "a send changed the local folder");
}

}  // namespace ostrel::fuzz
