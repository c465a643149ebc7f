/*
 * Drives the command-line benchmark. Run writes the two random payloads into the served folder,
 * holds an optional CPU load, and then measures start-up, single, parallel and delayed in that
 * order, each part appending to the results. Each of the last three parts builds its cases plus a
 * lambda that makes one run's ClientRuns::Job: the commands to start and the file pairs expected
 * to match afterwards. Alternately runs those jobs through clients_. Files to send get a fresh
 * hard-linked name in the outbox for every run.
 */
#include "bench/cli/CliRunner.h"

#include "bench/ClientCommands.h"
#include "bench/CpuLoad.h"
#include "bench/Kit.h"
#include "bench/OstrelChild.h"
#include "support/TftpdServer.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>

namespace ostrel::bench {

namespace {

constexpr std::chrono::seconds ClientTimeLimit{900};
constexpr int StartupLimitMs = 10'000;
constexpr std::uint64_t BytesPerMB = 1024 * 1024;
constexpr std::uint64_t PlainBlockBytes = 512;
constexpr int FastWindow = 64;
constexpr std::chrono::milliseconds DelayedLinkOneWay{5};
constexpr const char* SinglePayload = "single.bin";
constexpr const char* DelayedPayload = "delayed.bin";
constexpr const char* Send = "send";
constexpr const char* Receive = "receive";

std::uint64_t BlocksOf(std::uint64_t bytes, std::uint64_t blockBytes)
{
    // A transfer of whole blocks ends with a short or empty final DATA packet, hence the +1. For
    // example, 8 MB / 512 = 16384 full blocks plus one empty block gives 16385.
    return bytes / blockBytes + 1;
}

}  // namespace

CliRunner::CliRunner(CliOptions options, std::filesystem::path selfBinary)
    : options_(std::move(options))
    , self_(std::move(selfBinary))
    , workspace_("ostrel-bench-cli")
    , clients_(workspace_.Logs(), ClientTimeLimit)
{
}

CliResults CliRunner::Run()
{
    // Runs before any payload is written.
    options_.programs.RequireClients();
    MakePayloads();
    CliResults results;
    // Lives until Run returns, so the load covers all four parts. Its process count goes into the
    // report heading.
    const CpuLoad load(options_.busy);
    results.loadProcesses = load.Processes();
    MeasureStartup(results);
    MeasureSingle(results);
    MeasureParallel(results);
    MeasureDelayed(results);
    return results;
}

void CliRunner::MakePayloads()
{
    for (const auto& [name, sizeMB] :
         {std::pair{SinglePayload, options_.sizeMB}, std::pair{DelayedPayload, options_.delayedSizeMB}}) {
        std::fprintf(stderr, "making %s\n", name);
        PayloadFiles::MakeRandomFile(workspace_.Served() / name, sizeMB * BytesPerMB);
        // Checked between the two payloads, so an interruption during a large file stops before
        // the next one is made.
        Interruption::ThrowIfRequested();
    }
}

void CliRunner::MeasureStartup(CliResults& results)
{
    for (int run = 0; run < options_.startups; ++run) {
        results.startupMs.push_back(StartupMs(run));
    }
}

double CliRunner::StartupMs(int run) const
{
    // Because nothing answers, the measured span ends at the first request datagram; the client is
    // then killed.
    const LoopbackSocket silent;  // takes the request, never answers
    const std::filesystem::path local = workspace_.Inbox() / ("startup-" + std::to_string(run) + ".bin");
    // `false` makes this a receive. The requested name never reaches a real server.
    const ClientRuns::Command command = ClientCommands::OstrelCli(
        options_.programs.ostrel, {ClientCommands::OnLoopback(silent.Port())}, false, local.string(), "startup.bin");
    // Taken before Start, so process creation and exec count in the delay.
    const std::int64_t startNs = ChildProcess::MonotonicNs();
    const pid_t pid = ChildProcess::Start(command, workspace_.Logs() / "startup-output.txt");
    // Registered with Interruption only while it runs, and cleared once it has been reaped.
    Interruption::SetCurrentChild(pid);
    pollfd wait{silent.Fd(), POLLIN, 0};
    int ready = 0;
    do {
        // Waits at most 10 s for the request. An EINTR retries unless an interruption was asked
        // for, and each retry starts the full 10 s again.
        ready = ::poll(&wait, 1, StartupLimitMs);
    } while (ready < 0 && errno == EINTR && !Interruption::Requested());
    // Taken right after poll returns, whether data arrived, it timed out or it failed; only the
    // ready case uses it.
    const std::int64_t arrivedNs = ChildProcess::MonotonicNs();
    ::kill(pid, SIGTERM);
    int status = 0;
    // Reaps the killed client, retrying on EINTR, so no zombie is left behind.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    Interruption::SetCurrentChild(-1);
    // Comes before the timeout check, so an interrupted wait is reported as an interruption, not
    // as a missing request.
    Interruption::ThrowIfRequested();
    // 0 is the timeout and a negative value is a poll failure; both end the benchmark.
    if (ready <= 0) {
        throw BenchError("ostrel receive sent no request within " + std::to_string(StartupLimitMs) + " ms");
    }
    // Nanoseconds to milliseconds.
    return static_cast<double>(arrivedNs - startNs) / 1e6;
}

std::filesystem::path CliRunner::Outgoing(const std::filesystem::path& payload, const std::string& name) const
{
    const std::filesystem::path local = workspace_.Outbox() / name;
    // A link, not a copy, so the multi-megabyte payload is not duplicated. It throws if the name
    // already exists, which the per-run tags avoid.
    std::filesystem::create_hard_link(payload, local);
    return local;
}

void CliRunner::MeasureSingle(CliResults& results)
{
    const auto server = workspace_.StartServer(options_.programs.tftpd);
    const std::filesystem::path payload = workspace_.Served() / SinglePayload;
    const std::uint64_t bytes = options_.sizeMB * BytesPerMB;
    std::vector<CliCase> cases;
    for (const char* direction : {Send, Receive}) {
        for (const char* client : {"ostrel", "tftp-hpa", "engine"}) {
            // Three clients times two directions gives six cases. Blocks are counted at the plain
            // 512-byte size.
            cases.push_back(CliCase{"single", client, direction, bytes, BlocksOf(bytes, PlainBlockBytes), {}});
        }
    }
    Alternately(
        std::move(cases),
        [&](const CliCase& which, const std::string& tag) {
            const bool send = which.direction == Send;
            // The engine's child names the file on the server after the local one.
            const std::string remote = send ? "up-" + which.client + "-" + tag + ".bin" : SinglePayload;
            // A per-run folder keeps each receive's local copy apart while the file name stays
            // single.bin.
            const std::filesystem::path folder = workspace_.Inbox() / (which.client + "-" + tag);
            std::filesystem::create_directories(folder);
            const std::filesystem::path local = send ? Outgoing(payload, remote) : folder / SinglePayload;
            ClientRuns::Job job;
            // The pair is the original and where its copy must appear: the served folder for a
            // send, the local file for a receive.
            job.arrivals.emplace_back(payload, send ? workspace_.Served() / remote : local);
            if (which.client == "ostrel") {
                job.commands.push_back(ClientCommands::OstrelCli(options_.programs.ostrel, {server->ClientAddress()},
                                                                 send, local.string(), remote));
            } else if (which.client == "tftp-hpa") {
                job.commands.push_back(
                    ClientCommands::TftpHpa(options_.programs.tftp, server->Port(), send, local.string(), remote));
            } else {
                // The engine case runs this same binary as OstrelChild. It gets no remote name,
                // only the direction, the server address and the local file.
                job.commands.push_back({self_.string(), OstrelChild::Argument,
                                        send ? OstrelChild::SendDirection : OstrelChild::ReceiveDirection,
                                        server->ClientAddress(), local.string()});
            }
            return job;
        },
        results);
}

void CliRunner::MeasureParallel(CliResults& results)
{
    std::vector<std::unique_ptr<testsupport::TftpdServer>> servers;
    std::vector<std::string> addresses;
    for (int i = 0; i < options_.servers; ++i) {
        const std::string name = "tftpd-hpa-" + std::to_string(i);
        auto settings = workspace_.ServerSettings(name, options_.programs.tftpd);
        // Each server gets its own world-writable root under the scratch folder, so each receives
        // its own copy.
        settings.root = workspace_.Scratch().Folder(name.c_str(), true);
        servers.push_back(workspace_.Start<testsupport::TftpdServer>(settings, name));
        addresses.push_back(servers.back()->ClientAddress());
    }
    const std::filesystem::path payload = workspace_.Served() / SinglePayload;
    // Counts every server's copy together: for example, 8 MB to 5 servers is 40 MB.
    const std::uint64_t bytes = options_.sizeMB * BytesPerMB * static_cast<std::uint64_t>(options_.servers);
    std::vector<CliCase> cases;
    for (const char* client : {"ostrel", "tftp-hpa"}) {
        cases.push_back(CliCase{"parallel", client, Send, bytes, BlocksOf(bytes, PlainBlockBytes), {}});
    }
    Alternately(
        std::move(cases),
        [&](const CliCase& which, const std::string& tag) {
            const std::string remote = "up-" + which.client + "-" + tag + ".bin";
            ClientRuns::Job job;
            if (which.client == "ostrel") {
                job.commands.push_back(ClientCommands::OstrelCli(options_.programs.ostrel, addresses, true,
                                                                 payload.string(), remote,
                                                                 {"--parallel", std::to_string(servers.size())}));
            }
            // tftp-hpa gets one process per server, all in one job. Both clients expect one
            // arrival per server root.
            for (const auto& server : servers) {
                if (which.client == "tftp-hpa") {
                    job.commands.push_back(ClientCommands::TftpHpa(options_.programs.tftp, server->Port(), true,
                                                                   payload.string(), remote));
                }
                job.arrivals.emplace_back(payload, server->Root() / remote);
            }
            return job;
        },
        results);
}

void CliRunner::MeasureDelayed(CliResults& results)
{
    const auto server = workspace_.StartAtftpd(options_.programs.atftpd);
    FaultSettings delayed;
    delayed.oneWayDelay = DelayedLinkOneWay;
    // The relay sits between the clients and atftpd and adds 5 ms each way. Clients are pointed at
    // the relay's port, not the server's.
    FaultRelay relay(server->Port(), delayed);
    const std::filesystem::path payload = workspace_.Served() / DelayedPayload;
    const std::uint64_t bytes = options_.delayedSizeMB * BytesPerMB;
    std::vector<CliCase> cases;
    for (const char* direction : {Send, Receive}) {
        for (const char* client : {"ostrel --fast", "atftp"}) {
            // Blocks stay 0 because the block size is negotiated; the report prints "-" for them.
            cases.push_back(CliCase{"delayed", client, direction, bytes, 0, {}});
        }
    }
    Alternately(
        std::move(cases),
        [&](const CliCase& which, const std::string& tag) {
            const bool send = which.direction == Send;
            // The tag includes the position within the run, so send names never repeat across
            // cases or runs.
            const std::string remote = send ? "up-" + tag + ".bin" : DelayedPayload;
            const std::filesystem::path local =
                send ? Outgoing(payload, remote) : workspace_.Inbox() / ("delayed-" + tag + ".bin");
            ClientRuns::Job job;
            job.arrivals.emplace_back(payload, send ? workspace_.Served() / remote : local);
            job.commands.push_back(which.client == "atftp"
                                       ? ClientCommands::Atftp(options_.programs.atftp, relay.Port(), send,
                                                               local.string(), remote,
                                                               ClientCommands::AtftpFastOptions(FastWindow))
                                       : ClientCommands::OstrelCli(options_.programs.ostrel, {relay.ClientAddress()},
                                                                   send, local.string(), remote, {"--fast"}));
            return job;
        },
        results);
}

void CliRunner::Alternately(std::vector<CliCase> cases, const MakeJob& makeJob, CliResults& results)
{
    for (int run = 0; run < options_.repeat; ++run) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // Even runs go in order and odd runs in reverse. With four cases, run 0 is 0,1,2,3 and
            // run 1 is 3,2,1,0. The tag uses the position, not the case index.
            CliCase& which = cases[run % 2 == 0 ? i : cases.size() - 1 - i];
            const std::string tag = std::to_string(run) + "-" + std::to_string(i);
            const Sample sample = ClientRuns::Together(
                clients_.RunAndVerify(makeJob(which, tag), which.part + " " + which.direction + " by " + which.client));
            which.samples.Add(sample);
            std::fprintf(stderr, "%-8s %-14s %-7s run %d/%d: %8.2f MB/s  %6.2f CPU s\n", which.part.c_str(),
                         which.client.c_str(), which.direction.c_str(), run + 1, options_.repeat,
                         static_cast<double>(which.bytes) / BytesPerMB / sample.wholeSeconds, sample.cpuSeconds);
        }
    }
    // Appended only after every run has finished, so a throw partway through adds none of this
    // part's cases.
    results.cases.insert(results.cases.end(), cases.begin(), cases.end());
}

}  // namespace ostrel::bench
