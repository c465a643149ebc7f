/*
 * Runs benchmark client commands, alone or started together in one ChildGroup, under the time
 * limit given at construction, and turns an overrun or a failed exit into a BenchError carrying
 * the child's trimmed output. RunAndVerify builds on RunSideBySide: once the clients have ended,
 * each expected/arrived pair is compared, with a short polling wait for files that are still
 * short, and the arrived file is deleted. Together folds the results of one side-by-side run into
 * a single Sample.
 */
#include "bench/ClientRuns.h"

#include "bench/Kit.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

namespace ostrel::bench {

namespace {
// A file still short is looked at again every SettlePoll until SettleLimit has passed, so at most
// about 5000 checks before the arrival counts as not intact.
constexpr std::chrono::seconds SettleLimit{5};
constexpr std::chrono::milliseconds SettlePoll{1};
}  // namespace

ClientRuns::ClientRuns(std::filesystem::path logs, std::chrono::seconds timeLimit)
    : logs_(std::move(logs))
    , timeLimit_(timeLimit)
{
}

std::string ClientRuns::Trimmed(const std::string& text)
{
    // Trailing spaces, newlines, carriage returns and tabs are dropped, e.g. "refused\r\n" gives
    // "refused"; a text made only of these gives an empty string.
    const auto end = text.find_last_not_of(" \n\r\t");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

void ClientRuns::Check(const Command& command, const ChildResult& result) const
{
    // The timeout is tested first, so an overrun reports the time limit rather than an exit code.
    if (result.timedOut) {
        throw BenchError(command[0] + " took longer than " + std::to_string(timeLimit_.count()) + " s");
    }
    if (!result.Succeeded()) {
        throw BenchError(command[0] + " failed (exit " + std::to_string(result.exitCode) +
                         "): " + Trimmed(result.output));
    }
}

ChildResult ClientRuns::RunOne(const Command& command) const
{
    ChildResult result = ChildProcess::Run(command, logs_, timeLimit_);
    Check(command, result);
    return result;
}

std::vector<ChildResult> ClientRuns::RunSideBySide(const std::vector<Command>& commands) const
{
    // A single command goes through RunOne and needs no process group.
    if (commands.size() == 1) {
        return {RunOne(commands[0])};
    }
    // Every command is started before any is waited for, so they run at once; WaitAll applies one
    // limit to all of them.
    ChildGroup group(logs_);
    for (const Command& command : commands) {
        group.Start(command);
    }
    const std::vector<ChildResult> results = group.WaitAll(timeLimit_);
    // Each result is checked against the command at the same index.
    for (std::size_t i = 0; i < results.size(); ++i) {
        Check(commands[i], results[i]);
    }
    return results;
}

std::vector<ChildResult> ClientRuns::RunAndVerify(const Job& job, const std::string& what) const
{
    const std::vector<ChildResult> ended = RunSideBySide(job.commands);
    // Arrivals may outnumber clients: arrival i is credited to client i, or to the last client
    // once i runs past the end, e.g. one client sending to three servers gives three arrivals all
    // judged with ended[0].
    for (std::size_t i = 0; i < job.arrivals.size(); ++i) {
        const auto& [expected, arrived] = job.arrivals[i];
        // One client may deliver several arrivals (a send to many servers).
        Verify(expected, arrived, ended[std::min(i, ended.size() - 1)], what);
        // Reached only when Verify did not throw, so an arrival that failed stays on disk.
        std::filesystem::remove(arrived);
    }
    return ended;
}

Sample ClientRuns::Together(const std::vector<ChildResult>& results)
{
    Sample sample;
    // Seeding with the first result lets min and max compare real times; clients spanning 100–300
    // ns and 150–400 ns give 300 ns of wall time.
    std::int64_t startNs = results.front().startNs;
    std::int64_t endNs = results.front().endNs;
    for (const ChildResult& result : results) {
        startNs = std::min(startNs, result.startNs);
        endNs = std::max(endNs, result.endNs);
        sample.cpuSeconds += result.CpuSeconds();
        sample.maxRssKiB = std::max(sample.maxRssKiB, result.maxRssKiB);
    }
    sample.wholeSeconds = static_cast<double>(endNs - startNs) / 1e9;
    // No separate end-of-data moment is known for these clients, so the data time is the whole
    // span.
    sample.dataSeconds = sample.wholeSeconds;
    return sample;
}

bool ClientRuns::ArrivedIntact(const std::filesystem::path& expected, const std::filesystem::path& arrived)
{
    // The common case costs one comparison and no wait.
    if (PayloadFiles::SameContents(expected, arrived)) {
        return true;
    }
    // The wait is told, since a client sees the same.
    const auto start = std::chrono::steady_clock::now();
    while (!PayloadFiles::SameContents(expected, arrived)) {
        if (std::chrono::steady_clock::now() > start + SettleLimit) {
            return false;
        }
        // Lets Ctrl-C break the wait instead of sitting out the remaining seconds.
        Interruption::ThrowIfRequested();
        std::this_thread::sleep_for(SettlePoll);
    }
    const std::chrono::duration<double, std::milli> late = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "%s was incomplete when the client ended, complete %.1f ms later\n",
                 arrived.filename().c_str(), late.count());
    return true;
}

void ClientRuns::Verify(const std::filesystem::path& expected, const std::filesystem::path& arrived,
                        const ChildResult& client, const std::string& what)
{
    // The client's output is appended in parentheses only when it wrote something.
    if (!ArrivedIntact(expected, arrived)) {
        // tftp-hpa exits 0 even when the server refused: its output says why.
        throw BenchError(what + ": " + arrived.filename().string() + " did not arrive intact" +
                         (client.output.empty() ? std::string() : " (" + Trimmed(client.output) + ")"));
    }
}

}  // namespace ostrel::bench
