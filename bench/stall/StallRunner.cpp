/*
 * Makes one random payload, starts tftpd-hpa, and puts a default-settings relay in front of it. It
 * then runs each direction `repeat` times with the main thread free and `repeat` times with it
 * held. Each Measure gives the transfer its own name, hard-links the payload into the served
 * folder for a receive, and drives the transfer from this thread through Watch. It then compares
 * the bytes and asks the relay how many datagrams the server sent to the client under that name.
 * The relay and server live in members because both Watch and ServerRepeats need them.
 */
#include "bench/stall/StallRunner.h"

#include "bench/CpuLoad.h"
#include "engine/TransferOnLoop.h"
#include "engine/TransferSnapshot.h"
#include "engine/TransferStage.h"
#include "platform/FolderItem.h"
#include "platform/real/RealBackend.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

namespace ostrel::bench {

namespace {

constexpr std::uint64_t BytesPerMB = 1024 * 1024;
constexpr std::int64_t PlainBlockSize = 512;
constexpr int BinaryMode = 0;
// How often the main thread looks at the transfer, as the window's refresh.
constexpr std::chrono::milliseconds LookEvery{20};
constexpr std::chrono::seconds TransferTimeLimit{600};
constexpr double MillisecondsPerSecond = 1000.0;

}  // namespace

StallRunner::StallRunner(StallOptions options, std::filesystem::path /*selfBinary*/)
    : options_(std::move(options))
    , workspace_("ostrel-stall")
{
}

StallRunner::~StallRunner() = default;

StallResults StallRunner::Run()
{
    StallResults results;
    results.sizeMB = options_.sizeMB;
    results.holdMs = options_.holdMs;
    payload_ = workspace_.Outbox() / "payload.bin";
    PayloadFiles::MakeRandomFile(payload_, options_.sizeMB * BytesPerMB);
    server_ = workspace_.StartServer(options_.programs.tftpd);
    relay_ = std::make_unique<FaultRelay>(server_->Port(), FaultSettings{});
    // Installed before the first Measure, so every transfer made in Watch runs on the real
    // backend.
    RealBackend::Install();
    // Kept until Run returns, so any load covers every run of both directions.
    const CpuLoad load(options_.busy);
    results.loadProcesses = load.Processes();

    for (const bool send : {true, false}) {
        StallCase stallCase{send, {}, {}};
        // With repeat 3: run 0 measures held then free, run 1 free then held, and run 2 held then
        // free.
        for (int run = 0; run < options_.repeat; ++run) {
            // Alternately first, as the other benchmarks do.
            for (const bool hold : {run % 2 == 0, run % 2 != 0}) {
                (hold ? stallCase.held : stallCase.free).push_back(Measure(send, hold, run));
            }
        }
        results.cases.push_back(std::move(stallCase));
    }
    relay_.reset();
    server_.reset();
    return results;
}

StallRun StallRunner::Measure(bool send, bool hold, int run)
{
    // Example: "down-held-2". Each name is unique within the run, so the relay's counts and the
    // served file belong to this transfer alone.
    const std::string name = std::string(send ? "up-" : "down-") + (hold ? "held-" : "free-") + std::to_string(run);
    const std::filesystem::path served = workspace_.Served() / name;
    const std::filesystem::path local = send ? payload_ : workspace_.Inbox() / name;
    if (!send) {
        // The server's copy is a link to the payload, not a copy; removing it later leaves
        // payload_ intact.
        std::filesystem::create_hard_link(payload_, served);
    }
    StallRun result;
    const double seconds = Watch(send, name, local, hold);
    result.dataSeconds = seconds;
    // A negative time means the transfer failed, so the bytes are not compared. A send is checked
    // on the server's side, a receive on the inbox file.
    result.exact = seconds >= 0 && PayloadFiles::SameContents(payload_, send ? served : local);
    result.serverRepeats = ServerRepeats(send, name);
    std::fprintf(stderr, "%-7s %-4s run %d: %.3f s, server repeats %lld, %s\n", send ? "send" : "receive",
                 hold ? "held" : "free", run + 1, seconds, static_cast<long long>(result.serverRepeats),
                 result.exact ? "byte-exact" : "NOT byte-exact");
    std::filesystem::remove(served);
    if (!send) {
        std::filesystem::remove(local);
    }
    return result;
}

double StallRunner::Watch(bool send, const std::string& remoteName, const std::filesystem::path& local, bool hold) const
{
    auto transfer = send ? TransferOnLoop::ForSend() : TransferOnLoop::ForReceive();
    transfer->SetRemoteName(remoteName);
    transfer->StartTransfer(std::make_shared<FolderItem>(local), relay_->ClientAddress(), std::string(), BinaryMode);
    // Example: 32 MB is 33,554,432 bytes, so the hold begins once 8,388,608 bytes have moved.
    const auto quarter = static_cast<std::int64_t>(options_.sizeMB * BytesPerMB / 4);
    const auto limit = std::chrono::steady_clock::now() + TransferTimeLimit;
    bool held = false;
    TransferSnapshot shot = transfer->Snapshot();
    // Stages below FirstTerminal are still in progress; the loop polls every LookEvery until one
    // of the terminal stages is reached.
    while (shot.stage < TransferStage::FirstTerminal) {
        Interruption::ThrowIfRequested();
        if (std::chrono::steady_clock::now() > limit) {
            throw BenchError("a transfer did not end within " + std::to_string(TransferTimeLimit.count()) + " s");
        }
        // `held` makes the sleep happen at most once per transfer, at the first snapshot taken at
        // or past the quarter.
        if (hold && !held && shot.bytesMoved >= quarter) {
            // The window's thread busy elsewhere: nothing here looks at or
            // touches the transfer for the whole hold.
            std::this_thread::sleep_for(std::chrono::milliseconds(options_.holdMs));
            held = true;
        }
        std::this_thread::sleep_for(LookEvery);
        shot = transfer->Snapshot();
    }
    transfer->Teardown();
    // Any terminal stage other than Succeeded, or a success without a data-done time, is reported
    // as -1.
    if (shot.stage != TransferStage::Succeeded || !shot.dataDoneMs) {
        return -1;
    }
    // Example: a dataDoneMs of 4250 gives 4.25 s.
    return static_cast<double>(*shot.dataDoneMs) / MillisecondsPerSecond;
}

std::int64_t StallRunner::ServerRepeats(bool send, const std::string& remoteName) const
{
    relay_->Settle();
    const TransferCounts counts = relay_->CountsFor(remoteName);
    // The payload is always a whole number of MB and so a multiple of 512, which means it ends
    // with an empty block. Example: 32 MB is 65,536 full blocks, plus 1 gives 65,537.
    const auto blocks = static_cast<std::int64_t>(options_.sizeMB * BytesPerMB) / PlainBlockSize + 1;
    // A receive's server sends each block once; a send's acknowledges the
    // request and then each block.
    const std::int64_t due = send ? blocks + 1 : blocks;
    // Example for a 32 MB send: 65,538 datagrams are due, so 65,540 arrived gives 2 repeats. Fewer
    // than due gives a negative number.
    return static_cast<std::int64_t>(counts.toClient.arrived) - due;
}

}  // namespace ostrel::bench
