/*
 * Drives one whole benchmark run and returns its BenchResults. Run first checks that the tftp-hpa
 * client is executable, measures the RSS of an empty child, writes the random payloads into the
 * served folder, starts tftpd-hpa and the optional CPU load, then measures each size in both
 * directions, and after that the optional cases with several transfers at once. For each case,
 * MeasureAlternately repeats MeasureCase, which calls Measure. Measure links or prepares each
 * transfer's files, builds the client command lines, runs them through ClientRuns with a
 * byte-for-byte check, deletes the local files and turns the child results into a Sample. For
 * Ostrel, the data time ends when the child reports its data done, not when it exits.
 */
#include "bench/BenchRunner.h"

#include "bench/BenchReport.h"
#include "bench/ClientCommands.h"
#include "bench/ClientRuns.h"
#include "bench/CpuLoad.h"
#include "bench/Kit.h"
#include "bench/OstrelChild.h"
#include "bench/OstrelLoopChild.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace ostrel::bench {

namespace {

// Every child gets this limit, the empty-child floor measurement included.
constexpr std::chrono::seconds ClientTimeLimit{600};
// Exits at once, so its peak RSS is the least any child process can show.
constexpr const char* EmptyChild = "/bin/true";

}  // namespace

BenchRunner::BenchRunner(BenchOptions options, std::filesystem::path selfBinary)
    : options_(std::move(options))
    , self_(std::move(selfBinary))
    , workspace_("ostrel-bench")
{
}

BenchResults BenchRunner::Run()
{
    BenchResults results;
    // Checked before any file is made or the server started, so a missing client fails at once.
    if (::access(options_.programs.tftp.c_str(), X_OK) != 0) {
        throw BenchError(options_.programs.tftp + " is missing: install tftp-hpa");
    }
    // The floor is measured while nothing else of the run exists; the payloads must be in the
    // served folder before the server starts serving it.
    results.rssFloorKiB = MeasureRssFloor();
    MakePayloads();
    StartServer();
    // Started once everything is in place and ended (by pid) before the
    // server, also when a measurement fails.
    const CpuLoad load(options_.busy);
    results.loadProcesses = load.Processes();

    // AllSizes puts the reference size first; ClientsFor decides whether tftp-hpa runs for a size.
    for (const std::uint64_t size : AllSizes()) {
        for (const Direction direction : {Direction::Send, Direction::Receive}) {
            MeasureAlternately(direction, size, ClientsFor(size), 1, results);
        }
    }
    // These cases always set both clients against each other at TogetherSizeMB, with
    // options_.together transfers in each.
    if (options_.together > 0) {
        for (const Direction direction : {Direction::Send, Direction::Receive}) {
            MeasureAlternately(direction, BenchOptions::TogetherSizeMB, {Client::Ostrel, Client::TftpHpa},
                               options_.together, results);
        }
    }
    server_.reset();
    return results;
}

void BenchRunner::MeasureAlternately(Direction direction, std::uint64_t sizeMB, const std::vector<Client>& clients,
                                     int transfers, BenchResults& results)
{
    std::vector<BenchCase> cases;
    for (const Client client : clients) {
        // One case per client, all sharing direction, size and transfer count, so each run adds
        // one sample to each.
        cases.push_back(BenchCase{direction, sizeMB, client, {}, transfers});
    }
    for (int run = 0; run < options_.repeat; ++run) {
        // Alternating which client goes first evens out drifts of the
        // machine (page cache, other load) between the two.
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // With two clients, even runs measure Ostrel then tftp-hpa, and odd runs tftp-hpa then
            // Ostrel; with one client the index is always 0.
            const std::size_t index = run % 2 == 0 ? i : cases.size() - 1 - i;
            MeasureCase(cases[index], run);
        }
    }
    // Cases join the results only after all their runs are done.
    for (BenchCase& c : cases) {
        results.cases.push_back(std::move(c));
    }
}

void BenchRunner::StartServer()
{
    server_ = workspace_.StartServer(options_.programs.tftpd);
}

std::vector<std::uint64_t> BenchRunner::AllSizes() const
{
    // The reference size is always measured, and first; repeats of it in the options are dropped:
    // sizes {100, 1, 10} with a reference of 1 give {1, 100, 10}.
    std::vector<std::uint64_t> sizes = {BenchOptions::ReferenceSizeMB};
    for (const std::uint64_t size : options_.sizesMB) {
        if (size != BenchOptions::ReferenceSizeMB) {
            sizes.push_back(size);
        }
    }
    return sizes;
}

std::vector<Client> BenchRunner::ClientsFor(std::uint64_t sizeMB) const
{
    // The 1 MB file is Ostrel's memory reference; it is compared with
    // tftp-hpa only when it was asked for as a size of its own.
    const bool compared = std::find(options_.sizesMB.begin(), options_.sizesMB.end(), sizeMB) != options_.sizesMB.end();
    // With a reference size of 1 that is not among the requested sizes, only Ostrel runs for it.
    if (compared) {
        return {Client::Ostrel, Client::TftpHpa};
    }
    return {Client::Ostrel};
}

long BenchRunner::MeasureRssFloor()
{
    const ChildResult result = ChildProcess::Run({EmptyChild}, workspace_.Logs(), ClientTimeLimit);
    return result.maxRssKiB;
}

void BenchRunner::MakePayloads()
{
    std::vector<std::uint64_t> sizes = AllSizes();
    // The together size is added only when it is not already a measured size, so no payload is
    // written twice.
    if (options_.together > 0 && std::find(sizes.begin(), sizes.end(), BenchOptions::TogetherSizeMB) == sizes.end()) {
        sizes.push_back(BenchOptions::TogetherSizeMB);
    }
    for (const std::uint64_t size : sizes) {
        std::fprintf(stderr, "making %s\n", PayloadName(size).c_str());
        PayloadFiles::MakeRandomFile(Payload(size), size * BytesPerMB);
        // Checked between files, so Ctrl-C takes effect before the next large file is written.
        Interruption::ThrowIfRequested();
    }
}

void BenchRunner::MeasureCase(BenchCase& benchCase, int run)
{
    const Sample sample = Measure(benchCase, run);
    benchCase.samples.Add(sample);
    const double megabytes = static_cast<double>(benchCase.sizeMB) * benchCase.transfers;
    // The progress line shows this run's own rate: 4 transfers of 100 MB in 8 s print 50.00 MB/s.
    std::fprintf(stderr, "%-7s %2dx %4llu MB  %-8s run %d/%d: %8.2f MB/s  %6.2f CPU s  %7ld KiB\n",
                 DirectionName(benchCase.direction), benchCase.transfers,
                 static_cast<unsigned long long>(benchCase.sizeMB), BenchReport::ClientName(benchCase.client), run + 1,
                 options_.repeat, megabytes / sample.dataSeconds, sample.cpuSeconds, sample.maxRssKiB);
}

BenchRunner::TransferFiles BenchRunner::FilesFor(const BenchCase& benchCase, int run, int index) const
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a chain
    // of + that starts from a literal.
    std::string tag;
    // A single transfer (index -1) gets no suffix in its names.
    if (index >= 0) {
        tag += '-';
        tag += std::to_string(index);
    }
    TransferFiles files;
    if (benchCase.direction == Direction::Send) {
        // The remote name is the local file's name, so each send goes out
        // from a link to the payload under a name of its own: the server
        // refuses to replace a file it did not create world-writable, and
        // every arrival is checked on its own.
        files.remote = "up-";
        files.remote += ClientTag(benchCase.client);
        files.remote += '-';
        files.remote += std::to_string(benchCase.sizeMB);
        files.remote += "M-";
        files.remote += std::to_string(run);
        files.remote += tag;
        files.remote += ".bin";
        // Ostrel, 100 MB, run 2, index 3 gives "up-ostrel-100M-2-3.bin"; the run number keeps
        // names apart across runs, and the link is removed again after each Measure.
        files.local = workspace_.Outbox() / files.remote;
        files.arrived = workspace_.Served() / files.remote;
        std::filesystem::create_hard_link(Payload(benchCase.sizeMB), files.local);
    } else {
        // The same remote file for every receive, each into a folder of
        // its own when several run at once.
        files.remote = PayloadName(benchCase.sizeMB);
        // Concurrent receives go into Inbox()/each-0, each-1 and so on; a single receive goes into
        // Inbox() itself; the received file is the one that is verified.
        const std::filesystem::path folder = index < 0 ? workspace_.Inbox() : workspace_.Inbox() / ("each" + tag);
        std::filesystem::create_directories(folder);
        files.local = folder / files.remote;
        files.arrived = files.local;
    }
    return files;
}

std::vector<std::string> BenchRunner::TftpCommand(Direction direction, const TransferFiles& files) const
{
    return ClientCommands::TftpHpa(options_.programs.tftp, server_->Port(), direction == Direction::Send,
                                   files.local.string(), files.remote);
}

const char* BenchRunner::OstrelDirection(Direction direction)
{
    return direction == Direction::Send ? OstrelChild::SendDirection : OstrelChild::ReceiveDirection;
}

Sample BenchRunner::Measure(const BenchCase& benchCase, int run)
{
    // Several transfers get indices 0..N-1; a single one gets -1.
    const bool together = benchCase.transfers > 1;
    std::vector<TransferFiles> files;
    for (int i = 0; i < benchCase.transfers; ++i) {
        files.push_back(FilesFor(benchCase, run, together ? i : -1));
    }
    std::vector<std::vector<std::string>> commands;
    if (benchCase.client == Client::Ostrel) {
        // Ostrel runs as this same binary in child mode: the loop child takes the address and then
        // a direction and local path per transfer, while the single child takes direction, address
        // and path; no remote name is passed, because it equals the local file's name in both
        // directions.
        std::vector<std::string> command = {self_.string()};
        if (together) {
            command.insert(command.end(), {OstrelLoopChild::Argument, server_->ClientAddress()});
            for (const TransferFiles& each : files) {
                command.insert(command.end(), {OstrelDirection(benchCase.direction), each.local.string()});
            }
        } else {
            command.insert(command.end(),
                           {OstrelChild::Argument, OstrelDirection(benchCase.direction), server_->ClientAddress(),
                            files[0].local.string()});
        }
        commands.push_back(std::move(command));
    } else {
        // tftp-hpa gets one process per transfer.
        for (const TransferFiles& each : files) {
            commands.push_back(TftpCommand(benchCase.direction, each));
        }
    }

    ClientRuns::Job job{std::move(commands), {}};
    for (const TransferFiles& each : files) {
        // Each arrival is paired with the payload it must match.
        job.arrivals.emplace_back(Payload(benchCase.sizeMB), each.arrived);
    }
    const std::string what =
        std::string(DirectionName(benchCase.direction)) + " by " + BenchReport::ClientName(benchCase.client);
    const std::vector<ChildResult> results = ClientRuns(workspace_.Logs(), ClientTimeLimit).RunAndVerify(job, what);
    for (const TransferFiles& each : files) {
        // The payload survives: a send removes only its hard link, a receive its received copy;
        // when RunAndVerify throws, the files stay.
        std::filesystem::remove(each.local);
    }
    return ToSample(benchCase, results);
}

Sample BenchRunner::ToSample(const BenchCase& benchCase, const std::vector<ChildResult>& results) const
{
    // Several clients at once count from the first start to the last end,
    // with their CPU time added up.
    Sample sample = ClientRuns::Together(results);
    // For Ostrel, dataSeconds is replaced by the child's own data-done moment minus its start, in
    // nanoseconds: 2,500,000,000 ns gives 2.5 s; tftp-hpa keeps the figure from Together.
    if (benchCase.client == Client::Ostrel) {
        // A single transfer passes 0, so the key without a prefix is read.
        const std::int64_t dataDoneNs = OstrelDataDoneNs(results[0], benchCase.transfers > 1 ? benchCase.transfers : 0);
        sample.dataSeconds = static_cast<double>(dataDoneNs - results[0].startNs) / 1e9;
    }
    return sample;
}

std::int64_t BenchRunner::OstrelDataDoneNs(const ChildResult& result, int transfersInOneLoop)
{
    // The last of the transfers' moments; a single transfer's key has no prefix.
    if (transfersInOneLoop == 0) {
        return OstrelChild::DataDoneNs(result, OstrelChild::DataDoneKey);
    }
    // Starting from 0 and taking the maximum yields the moment the last of the looped transfers
    // finished.
    std::int64_t last = 0;
    for (int i = 0; i < transfersInOneLoop; ++i) {
        const std::string prefix = OstrelLoopChild::KeyPrefix(static_cast<std::size_t>(i));
        last = std::max(last, OstrelChild::DataDoneNs(result, prefix + OstrelChild::DataDoneKey));
    }
    return last;
}

std::string BenchRunner::PayloadName(std::uint64_t sizeMB)
{
    // A size of 100 gives "payload-100M.bin"; receives fetch this same name from the server.
    return "payload-" + std::to_string(sizeMB) + "M.bin";
}

const char* BenchRunner::ClientTag(Client client)
{
    return client == Client::Ostrel ? "ostrel" : "tftp-hpa";
}

std::filesystem::path BenchRunner::Payload(std::uint64_t sizeMB) const
{
    // Payloads live in the served folder, so the server can hand them out for receives.
    return workspace_.Served() / PayloadName(sizeMB);
}

}  // namespace ostrel::bench
