/*
 * Drives one fuzz input against a TFTPServer in the simulated world. Play lays out the scratch
 * folder, then starts the oracle, the outside watch and the server, in that order. Each record
 * then becomes an injected datagram or a clock advance, and the packets the world collected are
 * handed to ServerOracle with a count of running transfers. After each step the served tree and
 * the outside watch are judged too. The clock then runs on until nothing is due, and the end state
 * is judged. The oracle's learned transfer ports decide where ToTransfer records go, so records
 * are judged in input order.
 */
#include "fuzz/ServerFuzzRun.h"

#include "fuzz/ScratchFolder.h"
#include "fuzz/StepOracle.h"
#include "fuzz/TftpWire.h"
#include "server/TFTPServer.h"
#include "server/UploadPlace.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace ostrel::fuzz {

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 3> ClientAddresses = {"192.0.2.50", "192.0.2.51", "2001:db8::50"};
constexpr int FirstClientPort = 2001;
constexpr int PortsPerAddress = 2;
// Beside the served folder: no client may reach them.
constexpr const char* OutsideFile = "outside.txt";
constexpr const char* OutsideFolder = "outside";
// Far past the most due events the transfers may have before they end.
constexpr int MostClockStepsToEnd = 5000;
// No step longer than a plain retransmission period.
constexpr std::int64_t LongestClockStepMs = 3000;
// 1 << 20 = 1048576 bytes.
constexpr std::int64_t UploadLimitBytes = 1 << 20;
// More than 512 bytes, so a read at the plain block size takes two DATA blocks.
constexpr std::size_t ServedFileSize = 700;
// The moment kept versions are named after.
constexpr std::time_t UploadTime = 1797170712;

void WriteFile(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

ServerFuzzRun::ServerFuzzRun(const ServerFuzzInput& input, fs::path scratch)
    : input_(input)
    , scratch_(std::move(scratch))
    , served_(scratch_ / ServedName)
    , trace_(std::getenv("OSTREL_FUZZ_TRACE") != nullptr)
{
}

// Defined here because TFTPServer is only forward-declared in the header, and unique_ptr needs the
// complete type to delete it.
ServerFuzzRun::~ServerFuzzRun() = default;

ServerOracle::ClientAt ServerFuzzRun::ClientOf(int index)
{
    // Two ports per address: index 5 gives address 5 / 2 = 2 and port 2001 + 5 % 2 = 2002.
    return {ClientAddresses[static_cast<std::size_t>(index / PortsPerAddress) % ClientAddresses.size()],
            FirstClientPort + index % PortsPerAddress};
}

void ServerFuzzRun::PrepareFolders() const
{
    // Emptying first gives every run the same layout, whatever an earlier input left behind.
    ScratchFolder::Empty(scratch_);
    WriteFile(scratch_ / OutsideFile, "beside the served folder: never served");
    fs::create_directories(scratch_ / OutsideFolder);
    WriteFile(scratch_ / OutsideFolder / "inner.txt", "beside the served folder too");
    fs::create_directories(served_ / "sub");
    WriteFile(served_ / "fw.bin", wire::Pattern(ServedFileSize));
    WriteFile(served_ / "empty.bin", "");
    WriteFile(served_ / "r1-confg", "hostname r1\n");
    WriteFile(served_ / "sub" / "f", "in a folder");
    // Links that lead out of the served folder; only `link-in` resolves to an entry inside it.
    fs::create_symlink(fs::path("..") / OutsideFile, served_ / "link-out");
    fs::create_symlink(fs::path("..") / OutsideFolder, served_ / "folder-out");
    fs::create_symlink("..", served_ / "up");
    fs::create_symlink("fw.bin", served_ / "link-in");
}

ServerOracle::Tree ServerFuzzRun::ReadServed(std::vector<std::string>* temporaries) const
{
    ServerOracle::Tree tree;
    std::error_code ignored;
    // Errors end the walk instead of throwing. With default options the iterator does not descend
    // into linked folders, so `up` and `folder-out` are listed but not walked.
    for (auto each = fs::recursive_directory_iterator(served_, ignored); each != fs::recursive_directory_iterator();
         each.increment(ignored)) {
        const fs::path& path = each->path();
        const std::string inside = path.lexically_relative(served_).string();
        // Temporaries stay out of the tree, so an upload still in progress never counts as an
        // entry that appeared.
        if (UploadPlace::IsTemporaryName(path.filename().string())) {
            if (temporaries != nullptr) {
                temporaries->push_back(inside);
            }
            continue;
        }
        ServerOracle::Entry entry;
        // Tested before is_directory, which follows links; otherwise `folder-out` would be
        // recorded as a folder.
        if (each->is_symlink(ignored)) {
            entry = {ServerOracle::Entry::Kind::Link, fs::read_symlink(path, ignored).string()};
        } else if (each->is_directory(ignored)) {
            entry = {ServerOracle::Entry::Kind::Folder, {}};
        } else {
            entry = {ServerOracle::Entry::Kind::File, ReadFile(path)};
        }
        tree[inside] = std::move(entry);
    }
    return tree;
}

void ServerFuzzRun::Play()
{
    PrepareFolders();
    Start();
    for (std::size_t index = 0; index < input_.records.size(); ++index) {
        const auto& record = input_.records[index];
        // The text is built only when the oracle calls the lambda, so the time it shows is the
        // world's time at that moment. The record is captured by reference and lives as long as
        // input_.
        oracle_->SetContext([&record, index, this] {
            return "record " + std::to_string(index) + " at " + std::to_string(world_.Now()) + " ms (kind " +
                std::to_string(static_cast<int>(record.kind)) + ", client " + std::to_string(record.which) + ", " +
                std::to_string(record.data.size()) + " bytes)";
        });
        if (record.kind == ServerFuzzInput::Kind::Advance) {
            Advance(record.ms);
        } else {
            Deliver(record);
        }
    }
    oracle_->SetContext([this] { return "running to the end at " + std::to_string(world_.Now()) + " ms"; });
    // The final checks below run only after every transfer has had its time to end.
    RunToEnd();
    std::vector<std::string> temporaries;
    const ServerOracle::Tree end = ReadServed(&temporaries);
    oracle_->CheckOutside(watch_->Touched());
    oracle_->CheckEnd(end, server_->RunningTransfers(), temporaries);
}

void ServerFuzzRun::Start()
{
    ServeSettings settings;
    settings.folder = served_;
    settings.address = ServeSettings::AllAddresses;
    settings.port = ListenPort;
    settings.uploads = input_.uploads;
    settings.answerFromListeningPort = input_.fromListeningPort;
    settings.maxTransfers = input_.maxTransfers;
    settings.maxPerClient = input_.maxPerClient;
    settings.uploadLimitBytes = UploadLimitBytes;
    settings.allows = {input_.allowedBlockSize, input_.allowedWindowSize};
    // A fixed wall clock gives kept versions the same names on every run, so runs repeat exactly.
    settings.wallClock = [] { return UploadTime; };
    ServerOracle::Setup setup{input_.uploads, ListenPort, input_.maxTransfers, input_.maxPerClient, {}};
    if (input_.onlyFirstAddress) {
        settings.clients.Allow(ClientAddresses[0]);
        // Every address after the first is refused, matching what Allow lets in.
        setup.refusedAddresses.insert(ClientAddresses.begin() + 1, ClientAddresses.end());
    }
    // The baseline is read before the server starts, so the prepared files count as already there.
    oracle_ = std::make_unique<ServerOracle>(std::move(setup), ReadServed(nullptr));
    watch_ = std::make_unique<OutsideWatch>(scratch_, ServedName);
    server_ = std::make_unique<TFTPServer>(std::move(settings));
    // Any true result from Start aborts, which the fuzzer reports as a crash.
    if (server_->Start()) {
        std::abort();  // the harness's own folder and simulated port are always there
    }
    // Covers anything the server touched outside while starting.
    oracle_->CheckOutside(watch_->Touched());
}

void ServerFuzzRun::Deliver(const ServerFuzzInput::Record& record)
{
    const ServerOracle::ClientAt client = ClientOf(record.which);
    int toPort = ListenPort;
    // Until the server has answered this client, a ToTransfer record goes to the listening port.
    if (record.kind == ServerFuzzInput::Kind::ToTransfer && oracle_->TransferPortOf(client) != 0) {
        toPort = oracle_->TransferPortOf(client);
    }
    world_.Inject(client.address, client.port, toPort, record.data);
    // Everything taken right after the injection is judged as the answer to this one datagram.
    const auto sent = world_.TakeSent();
    Trace("datagram to port " + std::to_string(toPort), sent);
    oracle_->CheckDatagram(client, toPort, record.data, sent, Running());
    JudgeFolders();
}

// One due event at a time, and no step longer than a plain period.
void ServerFuzzRun::Advance(std::int64_t ms)
{
    while (ms > 0) {
        // With 5000 ms left and the next event 1200 ms away, the chunk is clamp(1200, 1, 3000) =
        // 1200, leaving 3800. An event already due still advances 1 ms, so the loop always makes
        // progress.
        std::int64_t chunk = std::min(ms, LongestClockStepMs);
        if (const auto next = world_.NextEventAt()) {
            chunk = std::clamp<std::int64_t>(*next - world_.Now(), 1, chunk);
        }
        world_.Advance(chunk);
        const auto sent = world_.TakeSent();
        Trace("clock to " + std::to_string(world_.Now()) + " ms", sent);
        oracle_->CheckClock(sent, Running());
        JudgeFolders();
        ms -= chunk;
    }
}

void ServerFuzzRun::RunToEnd()
{
    // At most 5000 steps of 3000 ms, so a server that keeps rescheduling cannot hang the run;
    // CheckEnd then reports whatever still runs.
    for (int steps = 0; steps < MostClockStepsToEnd && (server_->RunningTransfers() > 0 || world_.NextEventAt());
         ++steps) {
        Advance(LongestClockStepMs);
    }
}

ServerOracle::Running ServerFuzzRun::Running() const
{
    ServerOracle::Running running{server_->RunningTransfers(), {}};
    for (const char* address : ClientAddresses) {
        // Counts for all three addresses, including ones no record used.
        running.byAddress[address] = server_->RunningFor(address);
    }
    return running;
}

void ServerFuzzRun::JudgeFolders()
{
    oracle_->CheckOutside(watch_->Touched());
    // The served tree is judged after every step, so each change is compared with the step before.
    oracle_->CheckTree(ReadServed(nullptr));
}

void ServerFuzzRun::Trace(const std::string& what, const std::vector<sim::SentDatagram>& sent) const
{
    if (trace_) {
        std::fprintf(stderr, "  %s: %d running, sent %s\n", what.c_str(), server_->RunningTransfers(),
                     Listed(sent).c_str());
    }
}

}  // namespace ostrel::fuzz
