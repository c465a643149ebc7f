#include "fuzz/FuzzRun.h"

#include "engine/TFTP_Reader.h"
#include "engine/TFTP_Writer.h"
#include "engine/TransferStage.h"
#include "fuzz/TftpWire.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace ostrel::fuzz {

namespace {

constexpr const char* SentFileName = "up.bin";
constexpr const char* ReceivedFileName = "down.bin";
constexpr std::array<const char*, 3> OtherAddresses = {"192.0.2.8", "10.0.0.1", "fd00::7"};
// Far past the longest a transfer may stay silent before it gives up.
constexpr int MostClockStepsToEnd = 100;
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
    char digits[4];
    for (std::size_t i = 0; i < std::min(bytes.size(), BytesShownInMessage); ++i) {
        std::snprintf(digits, sizeof digits, "%02x ", static_cast<unsigned char>(bytes[i]));
        text += digits;
    }
    return bytes.size() > BytesShownInMessage ? text + "..." : text;
}

}  // namespace

FuzzRun::FuzzRun(const FuzzInput& input, std::filesystem::path folder)
    : input_(input)
    , folder_(std::move(folder))
    , fileName_(input.receive ? ReceivedFileName : SentFileName)
{
}

FuzzRun::~FuzzRun()
{
    if (transfer_) {
        transfer_->Teardown();
    }
}

void FuzzRun::PrepareFolder() const
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
    if (!input_.receive || input_.existingTarget) {
        WriteFile(folder_ / fileName_, wire::Pattern(input_.fileSize));
    }
}

Folder FuzzRun::ReadFolder() const
{
    Folder files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored)) {
        files[entry.path().filename().string()] = ReadFile(entry.path());
    }
    return files;
}

TransferState FuzzRun::State() const
{
    return {transfer_->GetStage(), transfer_->TerminationErrorCode(), transfer_->TerminationErrorString()};
}

Step FuzzRun::Observe(const std::function<void()>& action)
{
    Step step;
    step.from = world_.Now();
    step.stageBefore = transfer_->GetStage();
    action();
    step.to = world_.Now();
    step.sent = world_.TakeSent();
    step.after = State();
    return step;
}

void FuzzRun::Play()
{
    PrepareFolder();
    Start();
    for (std::size_t index = 0; index < input_.records.size(); ++index) {
        const auto& record = input_.records[index];
        oracle_->SetContext([&record, index, this] {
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
        if (record.kind == FuzzInput::Kind::Advance) {
            Advance(record.ms);
        } else {
            Deliver(record);
        }
    }
    oracle_->SetContext([this] { return "running to the end at " + std::to_string(world_.Now()) + " ms"; });
    RunToEnd();
    oracle_->CheckEnd(State(), ReadFolder());
}

void FuzzRun::Start()
{
    TransferOracle::Transfer transfer;
    transfer.receive = input_.receive;
    transfer.fileName = fileName_;
    transfer.mode = input_.textMode ? "netascii" : "octet";
    if (!input_.receive) {
        transfer.content = wire::Pattern(input_.fileSize);
    }
    transfer.folderBefore = ReadFolder();
    oracle_.emplace(std::move(transfer));
    oracle_->SetContext([] { return std::string("the start"); });

    if (input_.receive) {
        transfer_ = TFTP_Reader::Create();
    } else {
        transfer_ = TFTP_Writer::Create();
    }
    const Step step = Observe([this] {
        transfer_->StartTransfer(std::make_shared<FolderItem>(folder_ / fileName_), TransferOracle::ServerAddress, "",
                                 input_.textMode ? TFTP_Base::TextMode : 0);
    });
    oracle_->CheckStart(step);
}

void FuzzRun::Deliver(const FuzzInput::Record& record)
{
    std::string address = TransferOracle::ServerAddress;
    int port = ServerPort;
    if (record.kind == FuzzInput::Kind::FromStrangerPort) {
        port = ServerPort + 1 + record.which;
    } else if (record.kind == FuzzInput::Kind::FromOtherAddress) {
        address = OtherAddresses[static_cast<std::size_t>(record.which) % OtherAddresses.size()];
    }
    const Step step = Observe([&] { world_.Inject(address, port, transfer_->MyPort(), record.data); });
    oracle_->CheckDatagram(address, port, record.data, step);
}

void FuzzRun::Advance(std::int64_t ms)
{
    while (ms > 0) {
        // Once ended nothing is due any more: the rest goes in one step.
        const bool ended = TransferStage::HasEnded(transfer_->GetStage());
        const std::int64_t chunk = ended ? ms : std::min<std::int64_t>(ms, TransferOracle::LongestClockStepMs);
        const Step step = Observe([&] { world_.Advance(chunk); });
        oracle_->CheckClock(step);
        ms -= chunk;
    }
}

void FuzzRun::RunToEnd()
{
    for (int steps = 0; steps < MostClockStepsToEnd && !TransferStage::HasEnded(transfer_->GetStage()); ++steps) {
        Advance(TransferOracle::LongestClockStepMs);
    }
}

}  // namespace ostrel::fuzz
