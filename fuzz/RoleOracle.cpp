/*
 * Holds one transfer, client or server, sending or receiving, to the rules any transfer must keep,
 * by mirroring its exchange step by step. CheckStart must come first, since it fixes the local
 * port and a server's peer port; CheckDatagram or CheckClock then judge each record, and CheckEnd
 * the result. Each step's packets pass through CheckEveryStep and CheckSent, which share the state
 * kept here: the peer's port once adopted, the granted sizes, the blocks acknowledged, sent and
 * held, and the time of the last progress. Only a step that moves the exchange on counts as
 * progress, resetting both the repeat count behind the loss-evidence wait and the silence limit.
 */
#include "fuzz/RoleOracle.h"

#include "engine/TransferStage.h"
#include "fuzz/TftpWire.h"

#include <algorithm>
#include <set>
#include <vector>

namespace ostrel::fuzz {

namespace {

// The error text of a give-up for silence; only that failure is held to the no-progress limit.
constexpr const char* NoResponseText = "No response from server.";
// What a client asks (TFTP_Options::ToAsk for an IPv4 server), restated.
constexpr std::int64_t ClientAsksBlockSize = 1468;
constexpr std::int64_t ClientAsksWindowSize = 64;
// What a server may grant: blksize within 8..65464, windowsize within 1..65535, timeout within
// 1..255; anything outside is not grantable and may be left out.
constexpr std::int64_t SmallestBlockSize = 8;
constexpr std::int64_t LargestBlockSize = 65464;
constexpr std::int64_t LargestWindowSize = 65535;
constexpr std::int64_t LargestTimeout = 255;

using TransferStage::HasEnded;

// A request's option fields as a server must read them: up to the last zero
// byte, name and value pairs (a name without a value left out), and of each
// name the first with a numeric value.
std::map<std::string, std::int64_t> AskedOptions(const std::string& fields)
{
    // Bytes past the last zero byte are an unterminated tail and dropped; with no zero byte at
    // all, rfind gives npos, npos + 1 wraps to 0 and nothing is read.
    const std::string whole = fields.substr(0, fields.rfind('\0') + 1);
    std::vector<std::string> strings;
    std::size_t start = 0;
    // Whole ends with a zero byte, so find always finds one here.
    while (start < whole.size()) {
        const std::size_t end = whole.find('\0', start);
        strings.push_back(whole.substr(start, end - start));
        start = end + 1;
    }
    std::map<std::string, std::int64_t> asked;
    // Pairs are taken from the start: with strings blksize, 1024, tsize the odd last name has no
    // value and is left out.
    for (std::size_t i = 0; i + 1 < strings.size(); i += 2) {
        // Each pair is re-encoded and handed to OptionPairs, so only a pair it accepts counts,
        // keyed by the name as it gives it back; emplace keeps the first of a repeated name.
        const auto pairs = wire::OptionPairs(strings[i] + '\0' + strings[i + 1] + '\0');
        const auto value = wire::NumberIn(strings[i + 1]);
        if (pairs && value) {
            asked.emplace(pairs->front().first, *value);
        }
    }
    return asked;
}

bool InRange(std::int64_t value, std::int64_t low, std::int64_t high)
{
    return value >= low && value <= high;
}

}  // namespace

RoleOracle::RoleOracle(Transfer transfer)
    : transfer_(std::move(transfer))
{
}

bool RoleOracle::FromPeer(const std::string& address, int port) const
{
    // Before the peer's port is known, any port at the peer's address counts as the peer.
    return address == transfer_.peerAddress && (!peerPort_ || port == *peerPort_);
}

// --- every step ---

void RoleOracle::CheckEveryStep(const Step& step, std::size_t mostPackets, bool forDatagram)
{
    // The caller sets the limit: one packet at the start and for most datagrams, a window for a
    // sender's expiry or ACK.
    Require(step.sent.size() <= mostPackets,
            std::to_string(step.sent.size()) + " packets for one event (" + Listed(step.sent) + "), at most " +
                std::to_string(mostPackets));
    // Reset for each step, so repeats_ counts steps that sent again, not blocks: a go-back of five
    // blocks in one step adds one.
    repeatedInStep_ = false;
    for (const auto& sent : step.sent) {
        CheckSent(sent, step, forDatagram);
    }
    // Without granted options repeats_ stays 0, so the loss evidence stays at its floor.
    if (repeatedInStep_ && granted_) {
        ++repeats_;  // the adaptive timer backs off
    }
    // Stages compare by their order, so this holds them to moving forward only.
    Require(step.after.stage >= step.stageBefore, "the stage moved back");
    // The stage before is tested, not after: the step that ends the transfer may still send its
    // last packet.
    if (HasEnded(step.stageBefore)) {
        Require(step.after.stage == step.stageBefore, "an ended transfer changed its stage");
        Require(step.sent.empty(), "an ended transfer sent a packet");
    }
    // Once options are granted, the engine's sizes must match them for as long as it runs.
    if (granted_ && !HasEnded(step.after.stage)) {
        Require(step.after.blockSize == blockSize_ && step.after.windowSize == windowSize_,
                "the transfer runs with other sizes than the OACK says");
    }
}

void RoleOracle::CheckSent(const sim::SentDatagram& sent, const Step& step, bool forDatagram)
{
    Require(sent.toAddress == transfer_.peerAddress, "a packet went to another address: " + sent.toAddress);
    // localPort_ is 0 until CheckStart records the first packet's port; every later packet must
    // leave from it.
    Require(localPort_ == 0 || sent.fromPort == localPort_, "a packet left from another local port");
    const std::string& packet = sent.data;
    const int opcode = wire::OpcodeOf(packet);
    // Only a client sends to the request port, and there only the request is allowed, compared by
    // the low byte of TFTP's two-byte opcode.
    const bool request = !transfer_.server && sent.toPort == transfer_.requestPort;
    if (request) {
        Require(wire::ByteAt(packet, 1) == (transfer_.receive ? wire::OpReadRequest : wire::OpWriteRequest),
                "the request port got something other than the request");
        return;
    }
    // OACK and ERROR are judged before the port check, since an ERROR may go to a stranger port.
    if (wire::IsOptionAck(packet)) {
        Require(transfer_.server, "a client sent an OACK");
        return;
    }
    if (opcode == wire::OpError) {
        // An ERROR, whatever the block size, may be no larger than a full plain DATA packet.
        Require(packet.size() <= wire::FullDataSize, "an ERROR larger than a plain DATA packet");
        return;
    }
    // Any DATA or ACK before the peer's port is known fails here.
    Require(peerPort_ && sent.toPort == *peerPort_, "a packet other than ERROR went to a port not the peer's");
    if (transfer_.receive) {
        Require(wire::IsAck(packet), "a receiver sent something other than an ACK or an ERROR");
        const std::int64_t block = wire::NumberOf(packet);
        // held_ counts the blocks taken in order, so ACK 0 is allowed from the start and ACK n
        // only once block n arrived in order.
        Require(block <= held_,
                "ACK " + std::to_string(block) + " of a block not held (" + std::to_string(held_) + " held in order)");
        // CheckEnd compares this with held_ to require the final block's ACK.
        highestAckSent_ = std::max(highestAckSent_, block);
        return;
    }
    Require(opcode == wire::OpData, "a sender sent something other than DATA or an ERROR");
    CheckDataSent(packet, step, forDatagram);
}

void RoleOracle::CheckDataSent(const std::string& packet, const Step& step, bool forDatagram)
{
    // blockSize_ stays 512 until a granted OACK changes it.
    const auto size = static_cast<std::size_t>(blockSize_);
    Require(packet.size() <= wire::HeaderSize + size, "a DATA packet larger than the block size in effect");
    const std::int64_t block = wire::NumberOf(packet);
    // The final block is the short one: a 1024-byte file at 512 has blocks 1, 2 and an empty block
    // 3, so finalBlock is 1024 / 512 + 1 = 3.
    const std::int64_t finalBlock = static_cast<std::int64_t>(transfer_.content.size() / size) + 1;
    Require(block >= 1 && block <= finalBlock, "DATA " + std::to_string(block) + " is not a block of the file");
    // Block n starts at (n - 1) * size; substr clips at the file's end, so the final block holds
    // whatever remains, possibly nothing.
    const auto offset = static_cast<std::size_t>(block - 1) * size;
    Require(wire::PayloadOf(packet) == std::string_view(transfer_.content).substr(offset, size),
            "DATA " + std::to_string(block) + " does not hold the file's bytes at the block size in effect");
    // With block 4 acknowledged and a window of 8, blocks up to 12 may be out.
    Require(block <= acked_ + windowSize_, "DATA " + std::to_string(block) + " past the window");
    const auto last = lastSentAt_.find(block);
    // A block never sent before must be the one after highestSent_; one sent before is a repeat.
    if (last == lastSentAt_.end()) {
        Require(block == highestSent_ + 1, "a new block skipped one");
        highestSent_ = block;
    } else {
        // A go-back for a datagram waits for the loss evidence, which
        // doubles with each repeat since the last progress.
        const std::int64_t evidenceMs =
            std::min(LossEvidenceFloorMs << std::min(repeats_, 16), std::int64_t{LongestLossEvidenceMs});
        // A lock-step sender repeats only on expiry. For a windowed one, three repeats give 5 << 3
        // = 40 ms of loss evidence; the shift stops at 16 and the wait at 3000 ms; repeats for the
        // clock are not held to it.
        Require(!forDatagram || windowSize_ > 1, "a lock-step sender sent a block again for a datagram");
        Require(!forDatagram || step.to - last->second >= evidenceMs,
                "DATA " + std::to_string(block) + " sent again for a datagram " +
                    std::to_string(step.to - last->second) + " ms after its last sending, " + std::to_string(repeats_) +
                    " repeats since the last progress");
        // Marks the step, so CheckEveryStep counts one repeat for it.
        repeatedInStep_ = true;
    }
    // Every sending, first or repeat, restarts the block's evidence clock.
    lastSentAt_[block] = step.to;
}

// The peer's transfer port, as the engine adopts it: once, from the
// datagram of the step, and never another.
void RoleOracle::FollowPeerPort(const Step& step, std::optional<int> deliveredFrom)
{
    // Nothing to follow while the engine has no peer port.
    if (!step.after.peerPort) {
        return;
    }
    if (peerPort_) {
        Require(*step.after.peerPort == *peerPort_, "the peer's port changed");
        return;
    }
    // The first port the engine adopts must be the source port of the datagram being judged.
    Require(deliveredFrom && *deliveredFrom == *step.after.peerPort,
            "the peer's port was taken from something other than its answer");
    peerPort_ = step.after.peerPort;
}

// --- the start ---

void RoleOracle::CheckStart(const Step& step)
{
    Require(!step.sent.empty(), "the start sent nothing");
    // The start's first packet fixes the local port every later packet must leave from.
    localPort_ = step.sent.front().fromPort;
    // The start counts as progress, so the silence limit runs from it.
    progressAt_ = step.to;
    if (transfer_.server) {
        // A server knows its peer from the request, so its port is fixed here and FollowPeerPort
        // only holds the engine to it.
        peerPort_ = step.after.peerPort;
        Require(peerPort_.has_value(), "a server does not know its peer's port");
        const std::string& first = step.sent.front().data;
        // Only the first packet is looked at: an OACK there is checked against the request,
        // anything else means no options are in effect.
        if (wire::IsOptionAck(first)) {
            CheckServerOffer(first, step.after);
        } else {
            Require(!step.after.optionsInEffect, "options in effect without an OACK");
        }
    }
    CheckEveryStep(step, 1, false);
}

void RoleOracle::CheckServerOffer(const std::string& oack, const TransferState& after)
{
    Require(transfer_.options, "an OACK for a request without options");
    // substr(2) skips the two-byte opcode.
    const auto offered = wire::OptionPairs(std::string_view(oack).substr(2));
    Require(offered.has_value(), "a malformed OACK");
    // The request's options as a server must read them, to compare each grant with what was asked.
    const auto asked = AskedOptions(transfer_.requestFields);
    std::set<std::string> names;
    for (const auto& [name, text] : *offered) {
        Require(names.insert(name).second, "the OACK names " + name + " twice");
        const auto value = wire::NumberIn(text);
        Require(value.has_value(), "the OACK's " + name + " is not a number");
        const auto wanted = asked.find(name);
        Require(wanted != asked.end(), "the OACK grants " + name + ", which was not asked");
        if (name == "blksize") {
            // blksize must be the smaller of the asked and the allowed: 1468 asked with 1024
            // allowed must be granted as 1024.
            Require(InRange(wanted->second, SmallestBlockSize, LargestBlockSize) &&
                        *value == std::min<std::int64_t>(wanted->second, transfer_.allowedBlockSize),
                    "blksize " + text + " is not what was asked, within what is allowed");
            blockSize_ = static_cast<int>(*value);
        } else if (name == "windowsize") {
            Require(InRange(wanted->second, 1, LargestWindowSize) &&
                        *value == std::min<std::int64_t>(wanted->second, transfer_.allowedWindowSize),
                    "windowsize " + text + " is not what was asked, within what is allowed");
            windowSize_ = static_cast<int>(*value);
        } else if (name == "timeout") {
            // timeout is echoed exactly, never lowered.
            Require(InRange(wanted->second, 1, LargestTimeout) && *value == wanted->second,
                    "timeout " + text + " is not the one asked");
        } else if (name == "tsize") {
            // On a write the engine receives, so tsize echoes the size the client told; on a read
            // it is the content's size.
            const std::int64_t told =
                transfer_.receive ? wanted->second : static_cast<std::int64_t>(transfer_.content.size());
            Require(*value == told, "tsize " + text + " is not the file's size on a read, or the one told on a write");
        } else {
            Broken("the OACK grants an option the server does not know: " + name);
        }
    }
    // What could be granted is.
    for (const auto& [name, value] : asked) {
        // An option asked within range but missing from the OACK fails; windowsize 0, say, is not
        // grantable and may be left out.
        const bool grantable = (name == "blksize" && InRange(value, SmallestBlockSize, LargestBlockSize)) ||
            (name == "windowsize" && InRange(value, 1, LargestWindowSize)) ||
            (name == "timeout" && InRange(value, 1, LargestTimeout)) || name == "tsize";
        Require(!grantable || names.count(name) == 1, "the OACK leaves out " + name + ", which could be granted");
    }
    // granted_ is set only after every check passed; from here CheckEveryStep holds the engine to
    // these sizes.
    Require(after.optionsInEffect, "an OACK went out without its options in effect");
    granted_ = true;
}

// An OACK the client took: it names only options asked, each within what
// was asked, and the client runs with what it says.
void RoleOracle::CheckClientGrant(const std::string& oack, const Step& step)
{
    const auto offered = wire::OptionPairs(std::string_view(oack).substr(2));
    // An OACK is invalid outright when the client asked no options or it is malformed.
    bool valid = transfer_.options && offered.has_value();
    std::set<std::string> names;
    // Options the OACK leaves out keep their plain values: wire::BlockSize and a window of 1.
    int blockSize = wire::BlockSize;
    int windowSize = 1;
    // A malformed OACK iterates an empty list.
    for (const auto& [name, text] : offered.value_or(decltype(offered)::value_type{})) {
        const auto value = wire::NumberIn(text);
        // A repeated name or a value that is not a number makes it invalid and stops the loop.
        valid = valid && names.insert(name).second && value.has_value();
        if (!valid) {
            break;
        }
        // Bounds are what the client asks, so blksize 2048 or windowsize 100 fall through to the
        // last branch and make it invalid; tsize passes whatever its value, timeout within 1..255.
        if (name == "blksize" && InRange(*value, SmallestBlockSize, ClientAsksBlockSize)) {
            blockSize = static_cast<int>(*value);
        } else if (name == "windowsize" && InRange(*value, 1, ClientAsksWindowSize)) {
            windowSize = static_cast<int>(*value);
        } else if (!(name == "tsize" || (name == "timeout" && InRange(*value, 1, LargestTimeout)))) {
            valid = false;
        }
    }
    // An ERROR with the options-refused code among the step's packets is the client's refusal.
    const bool refused = std::any_of(step.sent.begin(), step.sent.end(), [](const sim::SentDatagram& sent) {
        return wire::IsError(sent.data) && wire::NumberOf(sent.data) == wire::ErrorOptionsRefused;
    });
    // The first step that puts options in effect is the taking: the OACK must be valid, and its
    // sizes become the ones the engine is held to.
    if (step.after.optionsInEffect && !granted_) {
        Require(valid, "an OACK was taken that names an option not asked, or a value beyond the one asked");
        blockSize_ = blockSize;
        windowSize_ = windowSize;
        granted_ = true;
        Progress(step);
    } else if (refused) {
        Require(!valid, "an OACK within what was asked was refused");
        Require(step.after.stage == TransferStage::Failed, "a refused OACK did not end the transfer");
    }
}

// --- datagrams ---

void RoleOracle::CheckDatagram(const std::string& address, int port, const std::string& data, const Step& step)
{
    const bool running = !HasEnded(step.stageBefore);
    // A datagram after the end is not from the peer and adopts no port; CheckEveryStep still
    // forbids any answer.
    const bool fromPeer = running && FromPeer(address, port);
    if (running && address == transfer_.peerAddress) {
        FollowPeerPort(step, port);
    }
    // The engine's own view of the exchange, mirrored before its packets
    // are judged.
    std::size_t mostPackets = 1;
    bool newBlocksAllowed = true;
    // A client's OACK is judged first, so a sending client's packet limit is the window it just
    // granted.
    if (fromPeer && wire::IsOptionAck(data) && !transfer_.server) {
        CheckClientGrant(data, step);
        if (!transfer_.receive) {
            mostPackets = static_cast<std::size_t>(windowSize_);
        }
    } else if (fromPeer && !transfer_.receive && wire::IsAck(data)) {
        // An ACK that moves the window on, or opens the exchange, may be
        // answered with new blocks; a repeated or stale one only with a
        // go-back, and CheckDataSent holds that to the loss evidence.
        const std::int64_t block = wire::NumberOf(data);
        // An ACK above acked_ and no higher than highestSent_ moves the window: with blocks 1..8
        // out and 3 acknowledged, ACK 5 sets acked_ to 5.
        if (block > acked_ && block <= highestSent_) {
            acked_ = block;
            Progress(step);
        } else if (block == 0 && highestSent_ == 0 && !step.sent.empty()) {
            Progress(step);  // the exchange opens
        } else {
            // The new-block check for this runs after CheckEveryStep.
            newBlocksAllowed = false;
        }
        mostPackets = static_cast<std::size_t>(windowSize_);
    } else if (fromPeer && transfer_.receive && wire::IsData(data, static_cast<std::size_t>(blockSize_))) {
        // Only the next block in order is taken, its number compared modulo wire::BlockNumberSpan,
        // so held_ keeps counting past the wrap while the wire number starts over.
        const std::int64_t block = wire::NumberOf(data);
        if (!finalHeld_ && block == (held_ + 1) % wire::BlockNumberSpan) {
            ++held_;
            payloads_.append(wire::PayloadOf(data));
            // A payload shorter than the block size is the last and nothing is taken after it; a
            // file filling whole blocks ends with an empty one.
            finalHeld_ = wire::PayloadOf(data).size() < static_cast<std::size_t>(blockSize_);
            Progress(step);
        }
    }
    // A client sending to the request port again in this step is retrying with the plain request.
    const bool plainRequestFollows = !transfer_.server &&
        std::any_of(step.sent.begin(), step.sent.end(),
                    [this](const sim::SentDatagram& sent) { return sent.toPort == transfer_.requestPort; });
    // That retry resets the silence clock, giving the plain request the full limit.
    if (fromPeer && wire::IsError(data) && plainRequestFollows) {
        Progress(step);  // a refusal of the options: the plain request has its own chance
    }
    // Another address gets no answer and changes no stage.
    if (running && address != transfer_.peerAddress) {
        Require(step.sent.empty(), "a packet from another address was answered");
        Require(step.after.stage == step.stageBefore, "a packet from another address changed the stage");
    } else if (running && !FromPeer(address, port)) {
        // Another port at the peer's address leaves the stage alone, and only ERROR 5 back to that
        // port may go.
        Require(step.after.stage == step.stageBefore, "a packet from a stranger port changed the stage");
        for (const auto& sent : step.sent) {
            Require(sent.toPort == port && wire::IsError(sent.data) &&
                        wire::NumberOf(sent.data) == wire::ErrorUnknownTransferID,
                    "a stranger port got something other than ERROR 5");
        }
    } else if (fromPeer && peerPort_ && wire::IsError(data)) {
        // With the peer's port known, its ERROR must end the transfer with nothing sent back.
        Require(step.sent.empty(), "the peer's ERROR was answered");
        Require(step.after.stage == TransferStage::Failed, "the peer's ERROR did not end the transfer");
    }
    // Read before CheckEveryStep, which raises highestSent_ through CheckDataSent, so a new block
    // sent for a stale ACK shows as a change.
    const std::int64_t highestBefore = highestSent_;
    CheckEveryStep(step, mostPackets, true);
    Require(newBlocksAllowed || highestSent_ == highestBefore, "a repeated or stale ACK sent a new block");
}

// --- the clock ---

void RoleOracle::CheckClock(const Step& step)
{
    // An expiry may bring a whole window from a sender, but a single packet from a receiver.
    const std::size_t mostPackets = transfer_.receive ? 1 : static_cast<std::size_t>(windowSize_);
    CheckEveryStep(step, mostPackets, false);
    // An ended transfer has no timing left to judge.
    if (HasEnded(step.stageBefore)) {
        return;
    }
    const std::int64_t sinceProgress = step.to - progressAt_;
    // Together these put the give-up in the step that reaches the limit: with progress at 2000 ms,
    // failing at 19000 is too soon and still running at 20001 is too late.
    if (step.after.stage == TransferStage::Failed && step.after.errorText == NoResponseText) {
        Require(sinceProgress >= NoProgressLimitMs,
                "gave up " + std::to_string(sinceProgress) + " ms after the last progress");
    }
    Require(HasEnded(step.after.stage) || sinceProgress <= NoProgressLimitMs,
            "still running " + std::to_string(sinceProgress) + " ms after the last progress");
}

// --- the end ---

void RoleOracle::CheckEnd(const TransferState& state, const Folder& folderAfter)
{
    Require(HasEnded(state.stage), "the transfer never ended");
    Folder expected = transfer_.folderBefore;
    if (state.stage == TransferStage::Succeeded) {
        if (transfer_.receive) {
            Require(finalHeld_, "a receive succeeded before its short block");
            Require(highestAckSent_ == held_, "a receive succeeded without acknowledging its last block");
            // A successful receive adds exactly the bytes taken in order under the file's name.
            expected[transfer_.fileName] = payloads_;
        } else {
            // For 1024 bytes at 512 the final block is 3, so ACK 3 must have come.
            const auto finalBlock =
                static_cast<std::int64_t>(transfer_.content.size() / static_cast<std::size_t>(blockSize_)) + 1;
            Require(acked_ == finalBlock, "a send succeeded before its final block was acknowledged");
        }
    }
    // Without success the folder must be unchanged, so a failed receive leaves no partial file
    // behind.
    Require(folderAfter == expected,
            transfer_.receive ? "the folder after a receive is not as it should be"
                              : "a send changed the local folder");
}

}  // namespace ostrel::fuzz
