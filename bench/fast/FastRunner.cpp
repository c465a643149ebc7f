/*
 * Drives the fast-transfer benchmark. It checks that the external clients exist, writes one random
 * payload per needed size and optionally starts CPU load. Then, for each server in turn, it starts
 * the server, measures every delay, runs the window comparison on atftpd alone and measures the
 * fault settings, appending the cases to the results. Cases measured together share one relay and
 * reverse their order every other run. Each measurement builds a command line, runs the client
 * under a time limit, checks the arrived file against the payload, deletes it and turns the
 * child's timings into a Sample.
 */
#include "bench/fast/FastRunner.h"

#include "bench/ClientCommands.h"
#include "bench/ClientRuns.h"
#include "bench/CpuLoad.h"
#include "bench/Kit.h"
#include "bench/OstrelChild.h"
#include "bench/fast/FastChild.h"
#include "bench/fast/FastReport.h"
#include "engine/TFTP_Options.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace ostrel::bench {

namespace {

// Cap on one client run; a lock-step transfer over a long delay can last minutes.
constexpr std::chrono::seconds ClientTimeLimit{900};
constexpr std::uint64_t BytesPerKiB = 1024;
constexpr const char* Loopback = "127.0.0.1";
// Passed as the relay's window cap, it leaves the window request as asked.
constexpr int NoWindowCap = 0;

// A key absent from the child's report reads as 0; a value that is not a number makes std::stoi
// throw.
int ValueOf(const std::string& report, const char* key)
{
    const std::string value = OstrelChild::ReportValue(report, key);
    return value.empty() ? 0 : std::stoi(value);
}

}  // namespace

FastRunner::FastRunner(FastOptions options, std::filesystem::path selfBinary)
    : options_(std::move(options))
    , self_(std::move(selfBinary))
    , workspace_("ostrel-fastbench")
{
}

FastResults FastRunner::Run()
{
    // Only clients that will be measured need their binary. A binary that is absent or not
    // executable stops the run before any payload is made.
    for (const auto& [client, binary] :
         {std::pair{FastClient::TftpHpa, options_.tftpBinary}, std::pair{FastClient::Atftp, options_.atftpBinary}}) {
        if (options_.Measures(client) && ::access(binary.c_str(), X_OK) != 0) {
            throw BenchError(binary + " is missing: install tftp-hpa and atftp");
        }
    }
    FastResults results;
    MakePayloads();
    // Started once everything is in place and ended (by pid) before the
    // servers, also when a measurement fails.
    const CpuLoad load(options_.busy);
    results.loadProcesses = load.Processes();
    // Each server runs for all of its measurements and is stopped when its pointer leaves the loop
    // body, before the next server starts.
    for (const FastServer server : options_.servers) {
        const std::unique_ptr<testsupport::LoopbackServer> running = StartServer(server);
        for (const std::chrono::microseconds delay : options_.delays) {
            MeasureDelay(server, running->Port(), delay, results);
        }
        // Only atftpd grants windows, so the window comparison runs against it alone.
        if (server == FastServer::Atftpd) {
            MeasureWindows(running->Port(), results);
        }
        MeasureFaults(server, running->Port(), results);
    }
    return results;
}

std::unique_ptr<testsupport::LoopbackServer> FastRunner::StartServer(FastServer server) const
{
    if (server == FastServer::TftpdHpa) {
        return workspace_.StartServer(options_.tftpdBinary);
    }
    return workspace_.StartAtftpd(options_.atftpdBinary);
}

void FastRunner::MakePayloads()
{
    // The set merges equal sizes so each payload is written once. The Direct size is always added,
    // because windowed clients use it at every delay.
    std::set<std::uint64_t> sizes;
    for (const std::chrono::microseconds delay : options_.delays) {
        sizes.insert(options_.LockStepSizeKiB(delay));
    }
    sizes.insert(options_.LockStepSizeKiB(FastOptions::Direct));
    if (!options_.faults.empty()) {
        sizes.insert(options_.faultSizeKiB);
    }
    for (const std::uint64_t size : sizes) {
        std::fprintf(stderr, "making %s\n", PayloadName(size).c_str());
        PayloadFiles::MakeRandomFile(Payload(size), size * BytesPerKiB);
        // Checked after each file, so an interrupt does not wait for all the payloads.
        Interruption::ThrowIfRequested();
    }
}

bool FastRunner::IsOstrel(FastClient client)
{
    return client == FastClient::OstrelPlain || client == FastClient::OstrelFast;
}

bool FastRunner::Windowed(FastServer server, FastClient client)
{
    // tftpd-hpa grants no window: every client there goes block by block.
    return server == FastServer::Atftpd && (client == FastClient::OstrelFast || client == FastClient::Atftp);
}

FastCase FastRunner::MakeCase(FastServer server, std::chrono::microseconds delay, Direction direction,
                              FastClient client, int window) const
{
    FastCase fastCase;
    fastCase.server = server;
    fastCase.delay = delay;
    fastCase.direction = direction;
    fastCase.client = client;
    fastCase.window = window;
    // Windowed transfers take the Direct size at every delay because they do not pay one round
    // trip per block; lock-step ones get the size LockStepSizeKiB gives for the delay.
    fastCase.sizeKiB =
        Windowed(server, client) ? options_.LockStepSizeKiB(FastOptions::Direct) : options_.LockStepSizeKiB(delay);
    return fastCase;
}

void FastRunner::MeasureDelay(FastServer server, int serverPort, std::chrono::microseconds delay, FastResults& results)
{
    const int asked = TFTP_Options::RequestedWindowSize;
    for (const Direction direction : {Direction::Send, Direction::Receive}) {
        std::vector<FastCase> cases;
        for (const FastClient client : options_.clients) {
            // Clients that ask for a window are labelled with the requested size; the others carry
            // 0.
            const bool asks = client == FastClient::OstrelFast || client == FastClient::Atftp;
            cases.push_back(MakeCase(server, delay, direction, client, asks ? asked : 0));
        }
        // Each direction is measured as its own alternating group, through an uncapped relay or,
        // for Direct, straight to the server.
        MeasureAlternately(std::move(cases), serverPort, delay, NoWindowCap, results);
    }
}

void FastRunner::MeasureWindows(int serverPort, FastResults& results)
{
    // The asked window itself is measured with the others; Ostrel asks for
    // less only through a relay that lowers its request, and cannot ask for
    // more at all.
    const std::chrono::microseconds delay = std::max(options_.delays.back(), std::chrono::microseconds(0));
    // The delay is the last configured one with Direct raised to 0, so the comparison always runs
    // through a relay.
    const int asked = TFTP_Options::RequestedWindowSize;
    for (const int window : options_.windows) {
        if (window == asked) {
            continue;
        }
        for (const Direction direction : {Direction::Send, Direction::Receive}) {
            std::vector<FastCase> cases;
            // Ostrel fast joins only below the requested window, where the relay's cap can lower
            // its request; atftp asks for each window itself.
            if (window < asked && options_.Measures(FastClient::OstrelFast)) {
                cases.push_back(MakeCase(FastServer::Atftpd, delay, direction, FastClient::OstrelFast, window));
            }
            if (options_.Measures(FastClient::Atftp)) {
                cases.push_back(MakeCase(FastServer::Atftpd, delay, direction, FastClient::Atftp, window));
            }
            for (FastCase& each : cases) {
                each.windowComparison = true;
            }
            // Windows above the requested one run uncapped, so atftp's larger request reaches the
            // server unchanged.
            MeasureAlternately(std::move(cases), serverPort, delay, window < asked ? window : NoWindowCap, results);
        }
    }
}

void FastRunner::MeasureFaults(FastServer server, int serverPort, FastResults& results)
{
    for (const FaultSettings& faults : options_.faults) {
        for (const Direction direction : {Direction::Send, Direction::Receive}) {
            std::vector<FastCase> cases;
            // Only the two windowed clients are measured under faults. Each asks for the requested
            // window at 0 delay, and the fixed fault size then replaces the size MakeCase chose.
            for (const FastClient client : {FastClient::OstrelFast, FastClient::Atftp}) {
                if (options_.Measures(client)) {
                    FastCase fastCase = MakeCase(server, std::chrono::microseconds(0), direction, client,
                                                 TFTP_Options::RequestedWindowSize);
                    fastCase.sizeKiB = options_.faultSizeKiB;
                    fastCase.faults = faults;
                    cases.push_back(std::move(fastCase));
                }
            }
            // The fault settings themselves go to the relay, so their own delay and cap apply
            // rather than MeasureDelay's.
            MeasureAlternately(std::move(cases), serverPort, faults, results);
        }
    }
}

double FastRunner::SentPerBlock(const FastCase& fastCase, std::uint64_t sent)
{
    // Blocks are counted as whole block sizes plus one final short or empty block, and one
    // datagram is taken off the count. With a granted 1024-byte block, 4096 KiB make 4097 blocks,
    // and 4500 datagrams give 4499 / 4097 ≈ 1.098.
    const std::uint64_t bytes = fastCase.sizeKiB * BytesPerKiB;
    // Without a granted size, as for clients other than Ostrel, the IPv4 default block size is
    // used.
    const std::uint64_t blockSize = fastCase.grantedBlockSize > 0
        ? static_cast<std::uint64_t>(fastCase.grantedBlockSize)
        : TFTP_Options::BlockSizeIPv4;
    const double blocks = static_cast<double>(bytes / blockSize + 1);
    return static_cast<double>(sent > 0 ? sent - 1 : 0) / blocks;
}

void FastRunner::MeasureAlternately(std::vector<FastCase> cases, int serverPort, std::chrono::microseconds delay,
                                    int windowCap, FastResults& results)
{
    std::optional<FaultSettings> settings;
    // Direct measures without a relay; every other delay, 0 included, goes through one with that
    // delay and cap.
    if (delay != FastOptions::Direct) {
        settings.emplace();
        settings->oneWayDelay = delay;
        settings->windowSizeCap = windowCap;
    }
    MeasureAlternately(std::move(cases), serverPort, settings, results);
}

void FastRunner::MeasureAlternately(std::vector<FastCase> cases, int serverPort,
                                    std::optional<FaultSettings> relaySettings, FastResults& results)
{
    // One relay serves every run of these cases and is torn down when this function returns.
    std::optional<FaultRelay> relay;
    if (relaySettings) {
        relay.emplace(serverPort, *relaySettings);
    }
    const int clientPort = relay ? relay->Port() : serverPort;
    // A receive's file has the same name every run: the relay adds its
    // transfers up, and each run's count is what came since the last.
    std::map<std::string, std::uint64_t> sentBefore;
    for (int run = 0; run < options_.repeat; ++run) {
        // Turning the order round every other run evens out drifts of the
        // machine (page cache, other load) between the clients.
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // Even runs go forward and odd runs backward: with three cases, run 0 measures 0, 1, 2
            // and run 1 measures 2, 1, 0.
            FastCase& fastCase = cases[run % 2 == 0 ? i : cases.size() - 1 - i];
            // The file names are built before the try, so a failure can still remove the files.
            const TransferFiles files = FilesFor(fastCase, run);
            Sample sample;
            try {
                sample = Measure(fastCase, clientPort, files);
            } catch (const BenchError& failure) {
                // Under faults another client may give up; that is a figure
                // too. Ostrel giving up ends the run.
                if (!fastCase.faults || IsOstrel(fastCase.client)) {
                    throw;
                }
                // A run that gave up leaves no sample and no per-block count, only this tally.
                ++fastCase.failedRuns;
                std::filesystem::remove(files.arrived);  // the next case may use the same names
                std::filesystem::remove(files.local);
                std::fprintf(stderr, "%s failed: %s\n", FastReport::ClientLabel(fastCase).c_str(), failure.what());
                continue;
            }
            fastCase.samples.Add(sample);
            // KiB over 1024 is MB, so the printed rate matches the report's MB/s.
            const double megabytes = static_cast<double>(fastCase.sizeKiB) / static_cast<double>(BytesPerKiB);
            std::fprintf(stderr, "%-9s %-8s %-7s %-13s %5llu KiB run %d/%d: %8.2f MB/s  %6.2f CPU s  %6ld KiB\n",
                         FastReport::ServerName(fastCase.server), FastReport::DelayName(fastCase.delay).c_str(),
                         DirectionName(fastCase.direction), FastReport::ClientLabel(fastCase).c_str(),
                         static_cast<unsigned long long>(fastCase.sizeKiB), run + 1, options_.repeat,
                         megabytes / sample.dataSeconds, sample.cpuSeconds, sample.maxRssKiB);
            // Per-block counts need a relay and are only kept for fault cases.
            if (relay && fastCase.faults) {
                relay->Settle();
                const TransferCounts counts = relay->CountsFor(files.remote);
                // A send counts datagrams going to the server and a receive those going to the
                // client: whichever side sends the file's data.
                const std::uint64_t sent =
                    (fastCase.direction == Direction::Send ? counts.toServer : counts.toClient).arrived;
                // Subtracting the last count for this name leaves each run's figure with only its
                // own datagrams; a send's name is new every run, so its entry starts at 0.
                fastCase.sentPerBlock.push_back(SentPerBlock(fastCase, sent - sentBefore[files.remote]));
                sentBefore[files.remote] = sent;
                std::fprintf(stderr, "  sent per block: %.3f\n", fastCase.sentPerBlock.back());
            }
        }
    }
    // Cases are appended only after all runs, so a thrown failure leaves none of this group in the
    // results.
    for (FastCase& fastCase : cases) {
        results.cases.push_back(std::move(fastCase));
    }
}

Sample FastRunner::Measure(FastCase& fastCase, int clientPort, const TransferFiles& files)
{
    // Each run gets a fresh ClientRuns with the workspace's logs and the 900 s limit.
    const ChildResult result =
        ClientRuns(workspace_.Logs(), ClientTimeLimit).RunOne(Command(fastCase, clientPort, files));
    if (!ClientRuns::ArrivedIntact(Payload(fastCase.sizeKiB), files.arrived)) {
        // tftp-hpa exits 0 even when the server refused: its output says why.
        throw BenchError(FastReport::ClientLabel(fastCase) + ": " + files.arrived.filename().string() +
                         " did not arrive intact (" + ClientRuns::Trimmed(result.output) + ")");
    }
    // Removed on success, so the next run, which may reuse a receive's name, starts clean.
    std::filesystem::remove(files.arrived);
    std::filesystem::remove(files.local);

    Sample sample;
    sample.cpuSeconds = result.CpuSeconds();
    sample.maxRssKiB = result.maxRssKiB;
    sample.wholeSeconds = result.WallSeconds();
    // Ostrel's figure ends with the last block's acknowledgement, before a
    // receive's wait for a repeated last block; the others' with the process.
    const std::int64_t dataDoneNs =
        IsOstrel(fastCase.client) ? OstrelChild::DataDoneNs(result, OstrelChild::DataDoneKey) : result.endNs;
    // Nanoseconds from the child's start to its data-done mark (Ostrel) or its process end
    // (others), as seconds.
    sample.dataSeconds = static_cast<double>(dataDoneNs - result.startNs) / 1e9;
    // Only Ostrel reports what it was granted; other clients keep 0, which the report prints as a
    // dash and SentPerBlock replaces with the default block size.
    if (IsOstrel(fastCase.client)) {
        NoteGranted(fastCase, result);
    }
    return sample;
}

FastRunner::TransferFiles FastRunner::FilesFor(const FastCase& fastCase, int run) const
{
    TransferFiles files;
    if (fastCase.direction == Direction::Send) {
        // A name of its own for every send: the servers do not replace a
        // file they did not create, and every arrival is checked on its own.
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on
        // a literal + std::string.
        for (const std::string& piece :
             {std::string("up-"), FastReport::ClientTag(fastCase.client), std::string("-w"),
              std::to_string(fastCase.window), std::string("-"), std::string(FastReport::ServerName(fastCase.server)),
              std::string("-"), std::to_string(fastCase.delay.count()), std::string("us-"), std::to_string(run),
              std::string(".bin")}) {
            // For example, atftp at window 32 against atftpd at 5000 µs in run 1 sends
            // "up-atftp-w32-atftpd-5000us-1.bin".
            files.remote += piece;
        }
        files.local = workspace_.Outbox() / files.remote;
        files.arrived = workspace_.Served() / files.remote;
        // A hard link gives the sender the payload without copying it; the per-run name keeps the
        // link from meeting an existing file.
        std::filesystem::create_hard_link(Payload(fastCase.sizeKiB), files.local);
    } else {
        // A receive fetches the payload by its served name into the inbox, where the intact check
        // reads it.
        files.remote = PayloadName(fastCase.sizeKiB);
        files.local = workspace_.Inbox() / files.remote;
        files.arrived = files.local;
    }
    return files;
}

std::vector<std::string> FastRunner::Command(const FastCase& fastCase, int clientPort, const TransferFiles& files) const
{
    const bool send = fastCase.direction == Direction::Send;
    switch (fastCase.client) {
    case FastClient::OstrelPlain:
    case FastClient::OstrelFast:
        // Ostrel runs as this program in its child mode unless another binary is given.
        return {options_.ostrelBinary.empty() ? self_.string() : options_.ostrelBinary,
                FastChild::Argument,
                fastCase.client == FastClient::OstrelFast ? FastChild::Fast : FastChild::Plain,
                send ? OstrelChild::SendDirection : OstrelChild::ReceiveDirection,
                ClientCommands::OnLoopback(clientPort),
                files.local.string()};
    case FastClient::TftpHpa:
        return ClientCommands::TftpHpa(options_.tftpBinary, clientPort, send, files.local.string(), files.remote);
    case FastClient::Atftp:
        break;
    }
    // atftp's window comes from the case, so window-comparison runs ask for each window directly.
    return ClientCommands::Atftp(options_.atftpBinary, clientPort, send, files.local.string(), files.remote,
                                 ClientCommands::AtftpFastOptions(fastCase.window));
}

void FastRunner::NoteGranted(FastCase& fastCase, const ChildResult& result)
{
    // A key that is absent gives 0, which reads as nothing granted.
    fastCase.grantedBlockSize = ValueOf(result.output, FastChild::BlockSizeKey);
    fastCase.grantedWindowSize = ValueOf(result.output, FastChild::WindowSizeKey);
}

std::string FastRunner::PayloadName(std::uint64_t sizeKiB)
{
    // 4096 KiB gives "payload-4096K.bin"; sends and receives of one size share it.
    return "payload-" + std::to_string(sizeKiB) + "K.bin";
}

std::filesystem::path FastRunner::Payload(std::uint64_t sizeKiB) const
{
    // Kept in the served directory, so the servers can hand it out for receives.
    return workspace_.Served() / PayloadName(sizeKiB);
}

}  // namespace ostrel::bench
