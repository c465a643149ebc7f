/*
 * Judges a TFTPServer from outside, one step at a time. It keeps per-client state keyed by address
 * and port, learned only from the server's non-ERROR answers: the transfer port, the granted block
 * size and window, and the DATA blocks of the current write. CheckDatagram and CheckClock bound
 * the packets of each step using that state. CheckTree compares each new tree with the one it last
 * saw. New entries are allowed only as completed uploads rebuilt from the logs, or as moved
 * earlier entries when versions are kept. CheckEnd adds the end-only rules.
 */
#include "fuzz/ServerOracle.h"

#include "fuzz/StepOracle.h"
#include "fuzz/TftpWire.h"

#include <algorithm>

namespace ostrel::fuzz {

namespace {
constexpr const char* BlockSizeOption = "blksize";
constexpr const char* WindowSizeOption = "windowsize";

std::string Shown(const ServerOracle::ClientAt& client)
{
    return client.address + " port " + std::to_string(client.port);
}

bool IsRequest(const std::string& data)
{
    const int opcode = wire::OpcodeOf(data);
    return opcode == wire::OpReadRequest || opcode == wire::OpWriteRequest;
}
}  // namespace

ServerOracle::ServerOracle(Setup setup, Tree before)
    : setup_(std::move(setup))
    , last_(std::move(before))
{
}

int ServerOracle::TransferPortOf(const ClientAt& client) const
{
    const auto found = clients_.find(client);
    return found == clients_.end() ? 0 : found->second.transferPort;
}

void ServerOracle::CheckDatagram(const ClientAt& from, int toPort, const std::string& data,
                                 const std::vector<sim::SentDatagram>& sent, const Running& running)
{
    // A client seen for the first time is created with defaults: transfer port 0, not served,
    // plain block size, window 1.
    Client& client = clients_[from];
    // A request sent to a transfer port is judged as an ordinary datagram.
    const bool request = toPort == setup_.listenPort && IsRequest(data);
    if (setup_.refusedAddresses.count(from.address) != 0) {
        Require(sent.empty(), "a client that is not allowed got an answer");
    }
    // At least 1, even if an OACK granted a window of 0. With a window of 4, one ACK may bring
    // four DATA packets.
    const std::size_t most = request ? 1 : static_cast<std::size_t>(std::max(1, client.window));
    Require(sent.size() <= most,
            "one datagram from " + Shown(from) + " brought " + std::to_string(sent.size()) + " packets (" +
                Listed(sent) + "), more than " + std::to_string(most));
    for (const auto& packet : sent) {
        Require(packet.toAddress == from.address && packet.toPort == from.port,
                "a datagram from " + Shown(from) + " was answered to " + packet.toAddress + " port " +
                    std::to_string(packet.toPort));
        // Learning comes first, so a DATA packet's size is checked against options learned from
        // this same step. The write flag matters only when the packet answers a request.
        Learn(client, packet, request, wire::OpcodeOf(data) == wire::OpWriteRequest);
        CheckSize(packet, client);
    }
    // A block the client sent to its transfer, as the transfer receives it.
    if (wire::OpcodeOf(data) == wire::OpData && toPort == client.transferPort) {
        client.uploadLog.emplace_back(wire::NumberOf(data), std::string(wire::PayloadOf(data)));
    }
    CheckRunning(running);
}

void ServerOracle::CheckClock(const std::vector<sim::SentDatagram>& sent, const Running& running)
{
    std::map<ClientAt, std::size_t> packetsTo;
    for (const auto& packet : sent) {
        const ClientAt to{packet.toAddress, packet.toPort};
        const auto found = clients_.find(to);
        // Retransmissions may go only to clients that some non-ERROR answer already marked as
        // served.
        Require(found != clients_.end() && found->second.served,
                "an expiry sent to " + Shown(to) + ", which no transfer serves");
        const Client& client = found->second;
        // Packets are counted per destination, so each client gets its own window.
        Require(++packetsTo[to] <= static_cast<std::size_t>(std::max(1, client.window)),
                "an expiry sent " + Shown(to) + " more than its window (" + Listed(sent) + ")");
        CheckSize(packet, client);
    }
    CheckRunning(running);
}

void ServerOracle::CheckOutside(const std::vector<std::string>& touched) const
{
    Require(touched.empty(),
            "something beside the served folder was touched: " +
                (touched.empty() ? std::string() : "\"" + touched.front() + "\""));
}

void ServerOracle::CheckTree(const Tree& now)
{
    std::vector<Entry> replaced;  // earlier entries whose path now holds another
    // First pass: every earlier path must still exist. A changed one is allowed only under
    // policies that may overwrite, and its old entry is kept for the versions check.
    for (const auto& [path, entry] : last_) {
        const auto found = now.find(path);
        Require(found != now.end(), "\"" + path + "\" disappeared from the folder");
        if (found->second != entry) {
            Require(setup_.uploads != UploadPolicy::Off && setup_.uploads != UploadPolicy::NewNames,
                    "\"" + path + "\" changed though the policy keeps existing files");
            replaced.push_back(entry);
        }
    }
    // Second pass: every new or changed entry must be explained.
    for (const auto& [path, entry] : now) {
        const auto earlier = last_.find(path);
        if (earlier != last_.end() && earlier->second == entry) {
            continue;
        }
        Require(setup_.uploads != UploadPolicy::Off, "\"" + path + "\" appeared though uploads are off");
        Require(NewEntryAllowed(entry, earlier != last_.end(), replaced),
                "\"" + path + "\" is visible but is no completed upload (" + std::to_string(entry.content.size()) +
                    " bytes)");
    }
    if (setup_.uploads == UploadPolicy::Versions) {
        for (const Entry& entry : replaced) {
            // The old entry may sit under any path; it is matched by kind and content. Overwriting
            // fw.bin must leave its old 700 bytes somewhere in the tree.
            const bool kept =
                std::any_of(now.begin(), now.end(), [&](const auto& each) { return each.second == entry; });
            Require(kept, "an earlier version was lost while keeping versions");
        }
    }
    // The next step is judged against this tree, not the first one.
    last_ = now;
}

void ServerOracle::CheckEnd(const Tree& now, int running, const std::vector<std::string>& temporaries)
{
    Require(running == 0, std::to_string(running) + " transfers still run long after their clients fell silent");
    Require(temporaries.empty(),
            "a temporary file was left behind: " + (temporaries.empty() ? std::string() : temporaries.front()));
    CheckTree(now);
}

void ServerOracle::CheckSize(const sim::SentDatagram& sent, const Client& client) const
{
    // DATA may be at most its header plus the block size granted to its client; any other packet
    // may be at most a plain full DATA packet.
    const std::size_t most =
        wire::OpcodeOf(sent.data) == wire::OpData ? wire::HeaderSize + client.blockSize : wire::FullDataSize;
    Require(sent.data.size() <= most,
            "a packet of " + std::to_string(sent.data.size()) + " bytes (" + Listed({sent}) + "), more than " +
                std::to_string(most));
}

void ServerOracle::CheckRunning(const Running& running) const
{
    Require(running.all <= setup_.maxTransfers,
            std::to_string(running.all) + " transfers run, over the limit of " + std::to_string(setup_.maxTransfers));
    for (const auto& [address, count] : running.byAddress) {
        Require(count <= setup_.maxPerClient,
                std::to_string(count) + " transfers run for " + address + ", over the limit of " +
                    std::to_string(setup_.maxPerClient));
    }
}

void ServerOracle::Learn(Client& client, const sim::SentDatagram& sent, bool answersRequest, bool writeRequest)
{
    // An ERROR teaches nothing: it neither sets the transfer port nor marks the client served.
    if (wire::IsError(sent.data)) {
        return;
    }
    // Any other answer, request or not, moves the transfer port to the port it came from.
    client.transferPort = sent.fromPort;
    client.served = true;
    if (!answersRequest) {
        return;
    }
    // A new request starts from the plain defaults, which an OACK may then raise.
    client.blockSize = PlainBlockSize;
    client.window = 1;
    if (wire::IsOptionAck(sent.data)) {
        LearnOptions(client, sent.data);
    }
    if (writeRequest) {
        // The previous write's completed content is saved before its log is cleared, so a file it
        // produced still passes later tree checks.
        if (const auto done = Completed(client)) {
            completed_.insert(*done);
        }
        client.uploadLog.clear();
        // Fixed for the whole write, so later option learning cannot change how its blocks are
        // judged.
        client.uploadBlockSize = client.blockSize;
    }
}

void ServerOracle::LearnOptions(Client& client, const std::string& oack) const
{
    // Skips the two-byte opcode before the name and value pairs.
    const auto pairs = wire::OptionPairs(std::string_view(oack).substr(2));
    Require(pairs.has_value(), "an OACK that is not a list of options");
    for (const auto& [name, value] : *pairs) {
        const auto number = wire::NumberIn(value);
        Require(number.has_value(), "an OACK's " + name + " is not a number");
        // Unknown option names are ignored, but their values must still be numbers.
        if (name == BlockSizeOption) {
            client.blockSize = static_cast<std::size_t>(*number);
        } else if (name == WindowSizeOption) {
            client.window = static_cast<int>(*number);
        }
    }
}

std::optional<std::string> ServerOracle::Completed(const Client& client)
{
    // As the receiver takes blocks: the next one in order, no larger than
    // the block size, until a short one ends the file.
    std::string bytes;
    int next = 1;
    // The log is walked in arrival order; duplicates and out-of-order blocks are skipped because
    // their number is not `next`. At block size 512, blocks 1 (512 bytes), 1 again and 2 (100
    // bytes) give 612 bytes. A file that is a multiple of the block size ends with an empty block.
    // Without a short block there is no result.
    for (const auto& [block, payload] : client.uploadLog) {
        if (block != next || payload.size() > client.uploadBlockSize) {
            continue;
        }
        bytes += payload;
        ++next;
        if (payload.size() < client.uploadBlockSize) {
            return bytes;
        }
    }
    return std::nullopt;
}

bool ServerOracle::IsCompletedUpload(const std::string& content) const
{
    if (completed_.count(content) != 0) {
        return true;
    }
    // A write still in progress also counts once its blocks reach a short one.
    return std::any_of(clients_.begin(), clients_.end(), [&](const auto& each) {
        const auto done = Completed(each.second);
        return done && *done == content;
    });
}

bool ServerOracle::NewEntryAllowed(const Entry& entry, bool existed, const std::vector<Entry>& replaced) const
{
    // Under NewNames an existing path may not change, even to a completed upload.
    if (existed && setup_.uploads == UploadPolicy::NewNames) {
        return false;
    }
    // Only files can be uploads; a new folder or link passes only as a moved earlier entry.
    if (entry.kind == Entry::Kind::File && IsCompletedUpload(entry.content)) {
        return true;
    }
    // Keeping versions, an earlier entry goes to a new name.
    return !existed && setup_.uploads == UploadPolicy::Versions &&
        std::find(replaced.begin(), replaced.end(), entry) != replaced.end();
}

}  // namespace ostrel::fuzz
