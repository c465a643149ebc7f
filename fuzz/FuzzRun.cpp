/*
 * Plays one fuzz input as a transfer in a simulated world. It prepares the scratch folder, starts
 * a client or served transfer, feeds each record in as an injected datagram or a clock advance,
 * then runs the clock on until the transfer ends. Each action goes through Observe, which gathers
 * the clock span, what the transfer sent and its state afterwards into a Step for the oracles to
 * check. SetContext comes before each action, so an oracle's report can describe what was being
 * played. Start picks the oracles: a RoleOracle always, plus a TransferOracle only for a plain
 * client.
 */
#include "fuzz/FuzzRun.h"

#include "engine/TFTP_Reader.h"
#include "engine/TFTP_Request.h"
#include "engine/TFTP_ServedRead.h"
#include "engine/TFTP_ServedWrite.h"
#include "engine/TFTP_Writer.h"
#include "engine/TransferStage.h"
#include "fuzz/ScratchFolder.h"
#include "fuzz/TftpWire.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace ostrel::fuzz {

namespace {

constexpr const char* SentFileName = "up.bin";
constexpr const char* ReceivedFileName = "down.bin";
// Beside the transfer's file: no transfer may touch it.
constexpr const char* NeighbourFileName = "neighbour.txt";
// Records from another address pick one of these by which modulo 3, so which 4 gives 10.0.0.1.
constexpr std::array<const char*, 3> OtherAddresses = {"192.0.2.8", "10.0.0.1", "fd00::7"};
// Far past the most due events a transfer may have before it gives up.
constexpr int MostClockStepsToEnd = 2000;
// Hex shows at most this many bytes of a datagram, then an ellipsis.
constexpr std::size_t BytesShownInMessage = 24;

void WriteFile(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Hex(const std::string& bytes)
{
    std::string text;
    // Each byte prints as two hex digits and a space, which is three characters plus the
    // terminating null.
    char digits[4];
    for (std::size_t i = 0; i < std::min(bytes.size(), BytesShownInMessage); ++i) {
        std::snprintf(digits, sizeof digits, "%02x ", static_cast<unsigned char>(bytes[i]));
        text += digits;
    }
    return bytes.size() > BytesShownInMessage ? text + "..." : text;
}

}  // namespace

// The peer is the client when the engine serves, and the server otherwise. Tracing is on when
// OSTREL_FUZZ_TRACE is set to any value.
FuzzRun::FuzzRun(const FuzzInput& input, std::filesystem::path folder)
    : input_(input)
    , folder_(std::move(folder))
    , fileName_(input.receive ? ReceivedFileName : SentFileName)
    , peerAddress_(input.server ? ClientAddress : TransferOracle::ServerAddress)
    , peerPort_(input.server ? ClientPort : ServerPort)
    , trace_(std::getenv("OSTREL_FUZZ_TRACE") != nullptr)
{
}

FuzzRun::~FuzzRun()
{
    // A FuzzRun that never started a transfer has nothing to tear down.
    if (transfer_) {
        transfer_->Teardown();
    }
}

void FuzzRun::PrepareFolder() const
{
    // Emptied first so that files from an earlier input cannot enter this run's folder
    // comparisons.
    ScratchFolder::Empty(folder_);
    WriteFile(folder_ / NeighbourFileName, "not yours");
    // A send always needs its source file. A receive gets one, with the same Pattern content, only
    // when the input asks for an existing target.
    if (!input_.receive || input_.existingTarget) {
        WriteFile(folder_ / fileName_, wire::Pattern(input_.fileSize));
    }
}

Folder FuzzRun::ReadFolder() const
{
    Folder files;
    // A folder that cannot be listed yields an empty listing instead of an exception.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored)) {
        files[entry.path().filename().string()] = ReadFile(entry.path());
    }
    return files;
}

TransferState FuzzRun::State() const
{
    TransferState state;
    state.stage = transfer_->GetStage();
    state.errorCode = transfer_->TerminationErrorCode();
    state.errorText = transfer_->TerminationErrorString();
    state.blockSize = transfer_->BlockSize();
    state.windowSize = transfer_->WindowSize();
    state.optionsInEffect = transfer_->OptionsInEffect();
    // The peer port stays at its default until the server has answered.
    if (transfer_->ServerAnswered()) {
        state.peerPort = transfer_->TargetPort();
    }
    return state;
}

Step FuzzRun::Observe(const std::function<void()>& action)
{
    Step step;
    // The stage is read before the action so that the Step holds the transition. The clock and the
    // sent datagrams are read after it.
    step.from = world_.Now();
    step.stageBefore = transfer_->GetStage();
    action();
    step.to = world_.Now();
    step.sent = world_.TakeSent();
    step.after = State();
    if (trace_) {
        std::fprintf(stderr, "  %lld-%lld ms: stage %d -> %d, sent %s\n", static_cast<long long>(step.from),
                     static_cast<long long>(step.to), step.stageBefore, step.after.stage, Listed(step.sent).c_str());
    }
    return step;
}

void FuzzRun::SetContext(const std::function<std::string()>& describe)
{
    // Kept here as well, so Play's trace prints the same description the oracles get.
    describe_ = describe;
    for (const auto& oracle : oracles_) {
        oracle->SetContext(describe);
    }
}

void FuzzRun::Play()
{
    PrepareFolder();
    Start();
    for (std::size_t index = 0; index < input_.records.size(); ++index) {
        const auto& record = input_.records[index];
        // The text is built only when asked for and reads the clock then, so it names the time of
        // that moment.
        SetContext([&record, index, this] {
            std::ostringstream text;
            text << "record " << index << " at " << world_.Now() << " ms: ";
            if (record.kind == FuzzInput::Kind::Advance) {
                text << "clock advance of " << record.ms << " ms";
            } else {
                text << "datagram kind " << static_cast<int>(record.kind) << " (" << record.data.size()
                     << " bytes: " << Hex(record.data) << ")";
            }
            return text.str();
        });
        if (trace_) {
            std::fprintf(stderr, "%s\n", describe_().c_str());
        }
        if (record.kind == FuzzInput::Kind::Advance) {
            Advance(record.ms);
        } else {
            Deliver(record);
        }
    }
    SetContext([this] { return "running to the end at " + std::to_string(world_.Now()) + " ms"; });
    // After the records the clock runs on, so a transfer left waiting still reaches an end before
    // the end checks.
    RunToEnd();
    const TransferState end = State();
    const Folder folder = ReadFolder();
    for (const auto& oracle : oracles_) {
        oracle->CheckEnd(end, folder);
    }
}

void FuzzRun::Start()
{
    // RoleOracle gets the settings any role and mode must respect, including the folder as it
    // stood before the start.
    RoleOracle::Transfer transfer;
    transfer.server = input_.server;
    transfer.receive = input_.receive;
    transfer.options = input_.options;
    transfer.fileName = fileName_;
    if (!input_.receive) {
        transfer.content = wire::Pattern(input_.fileSize);
    }
    transfer.peerAddress = peerAddress_;
    transfer.requestPort = TransferOracle::RequestPort;
    transfer.requestFields = input_.requestFields;
    transfer.allowedBlockSize = input_.allowedBlockSize;
    transfer.allowedWindowSize = input_.allowedWindowSize;
    transfer.folderBefore = ReadFolder();
    oracles_.push_back(std::make_unique<RoleOracle>(transfer));
    // The exact TransferOracle applies only to a client without options.
    if (!input_.server && !input_.options) {
        TransferOracle::Transfer exact;
        exact.receive = input_.receive;
        exact.fileName = fileName_;
        exact.mode = input_.textMode ? "netascii" : "octet";
        exact.content = transfer.content;
        exact.folderBefore = transfer.folderBefore;
        oracles_.push_back(std::make_unique<TransferOracle>(std::move(exact)));
    }
    SetContext([] { return std::string("the start"); });
    // The start is an observed step itself, so the oracles can check the first datagrams sent.
    const Step step = input_.server ? StartServer() : StartClient();
    for (const auto& oracle : oracles_) {
        oracle->CheckStart(step);
    }
}

Step FuzzRun::StartClient()
{
    if (input_.receive) {
        transfer_ = TFTP_Reader::Create();
    } else {
        transfer_ = TFTP_Writer::Create();
    }
    transfer_->SetNegotiateOptions(input_.options);
    return Observe([this] {
        transfer_->StartTransfer(std::make_shared<FolderItem>(folder_ / fileName_), TransferOracle::ServerAddress, "",
                                 input_.textMode ? TFTP_Base::TextMode : 0);
    });
}

Step FuzzRun::StartServer()
{
    // A receiving server answers a write request, and a sending one answers a read.
    const int opcode = input_.receive ? TFTP_Request::WriteOpcode : TFTP_Request::ReadOpcode;
    // The request is built as wire bytes and parsed the way an arriving one would be, with the
    // input's option fields appended after the mode.
    const auto request = TFTP_Request::Parse(wire::Request(opcode, fileName_, input_.textMode ? "netascii" : "octet") +
                                             (input_.options ? input_.requestFields : std::string()));
    if (!request) {
        std::abort();  // the harness's own request is always one
    }
    // The limits are already in range, since Parse or the seeds supplied them.
    const TFTP_Options::ServerAllows allows{input_.allowedBlockSize, input_.allowedWindowSize};
    auto file = std::make_shared<FolderItem>(folder_ / fileName_);
    std::function<void()> serve;
    if (input_.receive) {
        auto served = TFTP_ServedWrite::Create();
        // The local request is captured by reference. That holds only because serve runs inside
        // Observe within this call.
        serve = [=, &request] { served->Serve(*request, ClientAddress, ClientPort, file, allows); };
        transfer_ = std::move(served);
    } else {
        auto served = TFTP_ServedRead::Create();
        serve = [=, &request] { served->Serve(*request, ClientAddress, ClientPort, file, allows); };
        transfer_ = std::move(served);
    }
    return Observe(serve);
}

void FuzzRun::Deliver(const FuzzInput::Record& record)
{
    std::string address = peerAddress_;
    int port = peerPort_;
    if (record.kind == FuzzInput::Kind::FromStrangerPort) {
        // Stranger ports lie just above the peer's: which 0 is peerPort_ + 1, and which 3 is
        // peerPort_ + 4.
        port = peerPort_ + 1 + record.which;
    } else if (record.kind == FuzzInput::Kind::FromOtherAddress) {
        address = OtherAddresses[static_cast<std::size_t>(record.which) % OtherAddresses.size()];
    }
    // The datagram is addressed to whatever port the transfer has bound at this moment.
    const Step step = Observe([&] { world_.Inject(address, port, transfer_->MyPort(), record.data); });
    for (const auto& oracle : oracles_) {
        oracle->CheckDatagram(address, port, record.data, step);
    }
}

// One due event at a time (an expiry, at most one per step), and no step
// longer than a plain period.
void FuzzRun::Advance(std::int64_t ms)
{
    while (ms > 0) {
        // Once ended nothing is due any more: the rest goes in one step.
        const bool ended = TransferStage::HasEnded(transfer_->GetStage());
        // For example, with 100 ms asked and the next event 30 ms away, the first step is 30 ms,
        // so that expiry is seen alone. The rest follows in later steps.
        std::int64_t chunk = ended ? ms : std::min<std::int64_t>(ms, TransferOracle::LongestClockStepMs);
        if (const auto next = world_.NextEventAt(); next && !ended) {
            // The floor of 1 ms keeps time moving when an event is already due.
            chunk = std::clamp<std::int64_t>(*next - world_.Now(), 1, chunk);
        }
        const Step step = Observe([&] { world_.Advance(chunk); });
        for (const auto& oracle : oracles_) {
            oracle->CheckClock(step);
        }
        ms -= chunk;
    }
}

void FuzzRun::RunToEnd()
{
    // MostClockStepsToEnd bounds the loop, so a transfer that never ends cannot hang the fuzzer.
    // The end checks then judge it as it stands.
    for (int steps = 0; steps < MostClockStepsToEnd && !TransferStage::HasEnded(transfer_->GetStage()); ++steps) {
        Advance(TransferOracle::LongestClockStepMs);
    }
}

}  // namespace ostrel::fuzz
