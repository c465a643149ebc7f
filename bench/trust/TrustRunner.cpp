/*
 * Runs the robustness parts that the options select and produces a RunSummary for each run. Run
 * calls RunLoad twice (once with a process per transfer, once with one looping child), then
 * RunSlowServer, then RunFaults. Each of these makes its payload files, starts a tftpd, builds
 * PlannedTransfers, and calls RunTransfers once per run. RunTransfers links the source files,
 * starts a FaultRelay and the children, waits up to a time limit, then judges every transfer from
 * the child's report, a byte comparison and the relay's counts. It removes the files of successful
 * transfers and reports failures to stderr and the failure log.
 */
#include "bench/trust/TrustRunner.h"

#include "bench/Kit.h"
#include "bench/OstrelChild.h"
#include "bench/OstrelLoopChild.h"
#include "bench/trust/TrustReport.h"
#include "engine/TransferStage.h"

#include <cstdio>
#include <sstream>
#include <system_error>
#include <utility>

namespace ostrel::bench {

namespace {

constexpr const char* ScratchPrefix = "ostrel-trust";
constexpr const char* FailureLogName = "failures.log";
constexpr const char* RetransmitOption = "-T";
constexpr std::uint64_t BytesPerKB = 1024;
// Used in Judge to turn a payload size into the fewest data blocks the transfer needs.
constexpr std::uint64_t BytesPerBlock = 512;
constexpr double NsPerSecond = 1e9;
constexpr std::chrono::seconds LoadLimit{600};
constexpr std::chrono::seconds SlowServerLimit{300};
// A lost datagram costs up to a 3 s period: a faulty run is slow by design.
constexpr std::chrono::seconds FaultsLimit{1800};

double SecondsSince(std::int64_t startNs, std::int64_t thenNs)
{
    return static_cast<double>(thenNs - startNs) / NsPerSecond;
}

// Returns 0 for an empty or unparsable value, so Judge falls back to other timings instead of
// throwing.
long long NumberOrZero(const std::string& text)
{
    try {
        return text.empty() ? 0 : std::stoll(text);
    } catch (const std::exception&) {
        return 0;
    }
}

// The lines of a report whose keys start with `prefix`.
std::string LinesWithPrefix(const std::string& report, const std::string& prefix)
{
    std::istringstream lines(report);
    std::string line;
    std::string kept;
    while (std::getline(lines, line)) {
        // Keeps a line only when it begins with the whole prefix. Lines shorter than the prefix
        // compare unequal and are dropped.
        if (line.compare(0, prefix.size(), prefix) == 0) {
            kept += line + "\n";
        }
    }
    return kept;
}

// For example, RunTag("slow", 2) gives "slow-r2". Plan then appends "-up.bin" or "-down.bin" to
// make the file names unique within a run.
std::string RunTag(const char* part, int run)
{
    return std::string(part) + "-r" + std::to_string(run);
}

}  // namespace

// failures_ uses workspace_'s scratch path, which works because workspace_ is declared, and so
// constructed, before failures_.
TrustRunner::TrustRunner(TrustOptions options, std::filesystem::path selfBinary)
    : options_(std::move(options))
    , self_(std::move(selfBinary))
    , workspace_(ScratchPrefix)
    , failures_(workspace_.Scratch().Path() / FailureLogName)
{
}

std::vector<RunSummary> TrustRunner::Run()
{
    std::vector<RunSummary> summaries;
    if (options_.load) {
        // The same load is run in both layouts, and each layout gets its own payloads and server.
        RunLoad(Layout::ProcessEach, summaries);
        RunLoad(Layout::OneLoop, summaries);
    }
    if (options_.slowServer) {
        RunSlowServer(summaries);
    }
    if (options_.faults) {
        RunFaults(summaries);
    }
    return summaries;
}

void TrustRunner::RunLoad(Layout layout, std::vector<RunSummary>& summaries)
{
    const int count = options_.loadTransfers;
    // A file of its own for each transfer: bytes that went to the wrong
    // transfer would not compare equal.
    std::vector<std::filesystem::path> payloads;
    for (int i = 0; i < count; ++i) {
        payloads.push_back(MakePayload("load-" + std::to_string(i) + ".bin", options_.loadSizeKB));
    }
    const auto server = workspace_.StartServer(options_.programs.tftpd);
    const bool oneLoop = layout == Layout::OneLoop;
    const std::string part = "load, " + std::to_string(count) + (oneLoop ? " in one loop" : " processes");
    for (int run = 1; run <= options_.loadRepeat; ++run) {
        std::vector<PlannedTransfer> plan;
        for (int i = 0; i < count; ++i) {
            const std::string tag = RunTag(oneLoop ? "load-loop" : "load-proc", run) + "-" + std::to_string(i);
            // Even-numbered transfers send and odd-numbered ones receive, so a load of 4 gives two
            // transfers each way.
            plan.push_back(Plan(i % 2 == 0, tag, payloads[static_cast<std::size_t>(i)]));
        }
        summaries.push_back(
            RunTransfers(part, run, options_.loadRepeat, std::move(plan), *server, FaultSettings{}, layout, LoadLimit));
    }
    // Payloads are removed only after every repeat, because each run's transfers link to them.
    for (const auto& payload : payloads) {
        std::filesystem::remove(payload);
    }
}

void TrustRunner::RunSlowServer(std::vector<RunSummary>& summaries)
{
    const auto payload = MakePayload("slow.bin", options_.slowSizeKB);
    const auto server =
        workspace_.StartServer(options_.programs.tftpd, {RetransmitOption, std::to_string(options_.slowRetransmitUs)});
    const std::string part = "tftpd -T " + std::to_string(options_.slowRetransmitUs) + ", ";
    // All send runs finish before any receive run starts. The part name becomes, for example,
    // "tftpd -T 20000, send".
    for (const bool send : {true, false}) {
        for (int run = 1; run <= options_.slowRepeat; ++run) {
            PlannedTransfer transfer = Plan(send, RunTag("slow", run), payload);
            const std::string name = part + transfer.Direction();
            summaries.push_back(RunTransfers(name, run, options_.slowRepeat, {std::move(transfer)}, *server,
                                             FaultSettings{}, Layout::ProcessEach, SlowServerLimit));
        }
    }
}

void TrustRunner::RunFaults(std::vector<RunSummary>& summaries)
{
    const auto payload = MakePayload("faults.bin", options_.faultSizeKB);
    const auto server = workspace_.StartServer(options_.programs.tftpd);
    for (int run = 1; run <= options_.faultRepeat; ++run) {
        const std::string tag = RunTag("faults", run);
        // Both transfers share the tag and the payload. Their names still differ by "-up.bin" and
        // "-down.bin", so the relay counts them separately.
        std::vector<PlannedTransfer> plan{Plan(true, tag, payload), Plan(false, tag, payload)};
        summaries.push_back(RunTransfers("faults, send + receive", run, options_.faultRepeat, std::move(plan), *server,
                                         options_.faultSettings, Layout::ProcessEach, FaultsLimit));
    }
}

RunSummary TrustRunner::RunTransfers(const std::string& part, int run, int runs, std::vector<PlannedTransfer> plan,
                                     const testsupport::TftpdServer& server, const FaultSettings& faults, Layout layout,
                                     std::chrono::seconds limit)
{
    // The source side of every transfer is linked before any child starts.
    for (const PlannedTransfer& transfer : plan) {
        Prepare(transfer);
    }
    FaultRelay relay(server.Port(), faults);
    RunSummary summary{part, run, runs, 0, {}};
    std::vector<ChildResult> children;
    {
        // The group lives only inside this block, so it is destroyed before the relay is settled
        // and the children are judged. Wall time runs from just before the first start to the
        // moment WaitAll returns.
        ChildGroup group(workspace_.Logs());
        const std::int64_t startNs = ChildProcess::MonotonicNs();
        if (layout == Layout::OneLoop) {
            group.Start(LoopCommand(relay.ClientAddress(), plan));
        } else {
            for (const PlannedTransfer& transfer : plan) {
                group.Start(ChildCommand(relay.ClientAddress(), transfer));
            }
        }
        children = group.WaitAll(limit);
        summary.wallSeconds = SecondsSince(startNs, ChildProcess::MonotonicNs());
    }
    // Called only after every child has been waited for.
    relay.Settle();
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const bool oneLoop = layout == Layout::OneLoop;
        // In the one-loop layout, every transfer reads the single child's result and picks out its
        // own report lines with KeyPrefix(i). Otherwise transfer i matches child i, because the
        // children were started in plan order.
        TransferOutcome outcome =
            Judge(plan[i], children[oneLoop ? 0 : i], oneLoop ? OstrelLoopChild::KeyPrefix(i) : std::string(), relay);
        if (outcome.Ok()) {
            // Failed transfers keep their files in place. Report then also keeps the scratch
            // folder.
            CleanUp(plan[i]);
        }
        summary.transfers.push_back(std::move(outcome));
    }
    Report(summary);
    return summary;
}

std::vector<std::string> TrustRunner::ChildCommand(const std::string& address, const PlannedTransfer& plan) const
{
    return {self_.string(), OstrelChild::Argument, plan.Direction(), address, plan.local.string()};
}

std::vector<std::string> TrustRunner::LoopCommand(const std::string& address,
                                                  const std::vector<PlannedTransfer>& plan) const
{
    std::vector<std::string> command{self_.string(), OstrelLoopChild::Argument, address};
    for (const PlannedTransfer& transfer : plan) {
        command.push_back(transfer.Direction());
        command.push_back(transfer.local.string());
    }
    return command;
}

TransferOutcome TrustRunner::Judge(const PlannedTransfer& plan, const ChildResult& child, const std::string& keyPrefix,
                                   const FaultRelay& relay) const
{
    const auto value = [&](const char* key) { return OstrelChild::ReportValue(child.output, keyPrefix + key); };
    TransferOutcome outcome;
    outcome.plan = plan;
    outcome.timedOut = child.timedOut;
    outcome.exitCode = child.exitCode;
    outcome.stage = value(OstrelChild::StageKey);
    outcome.code = value(OstrelChild::CodeKey);
    outcome.text = value(OstrelChild::TextKey);
    // Success means the reported stage equals the text of TransferStage::Succeeded. A missing
    // stage gives an empty string and counts as not successful.
    outcome.reportedSuccess = outcome.stage == std::to_string(TransferStage::Succeeded);
    outcome.intact = PayloadFiles::SameContents(plan.payload, plan.Arrived());
    const long long dataDoneNs = NumberOrZero(value(OstrelChild::DataDoneKey));
    const long long endedNs = NumberOrZero(value(OstrelChild::EndedKey));
    // Times are measured from the child's start. With no data-done time the data time is 0, and
    // with no end time the whole time falls back to the child's measured wall time.
    outcome.dataSeconds = dataDoneNs > 0 ? SecondsSince(child.startNs, dataDoneNs) : 0;
    outcome.wholeSeconds = endedNs > 0 ? SecondsSince(child.startNs, endedNs) : child.WallSeconds();
    outcome.counts = relay.CountsFor(plan.name);
    // For a 1024 KB payload: 1,048,576 / 512 = 2,048, plus 2, gives a least of 2,050 datagrams
    // sent.
    outcome.leastSent = std::filesystem::file_size(plan.payload) / BytesPerBlock + 2;
    // In the one-loop layout, only this transfer's lines of the shared output are kept.
    outcome.output = keyPrefix.empty() ? child.output : LinesWithPrefix(child.output, keyPrefix);
    return outcome;
}

void TrustRunner::Report(const RunSummary& summary)
{
    std::fprintf(stderr, "%s\n", TrustReport::RunLine(summary).c_str());
    for (const TransferOutcome& outcome : summary.transfers) {
        if (!outcome.Ok()) {
            // One failed transfer is enough to keep the scratch folder.
            workspace_.Scratch().Keep();
            failures_.Record(TrustReport::FailureEntry(summary, outcome));
        }
    }
}

PlannedTransfer TrustRunner::Plan(bool send, const std::string& tag, const std::filesystem::path& payload) const
{
    PlannedTransfer plan;
    plan.send = send;
    plan.name = tag + (send ? "-up.bin" : "-down.bin");
    plan.payload = payload;
    // The local file sits in Outbox when sending and in Inbox when receiving. The remote file
    // always sits in the served folder under the same name.
    plan.local = (send ? workspace_.Outbox() : workspace_.Inbox()) / plan.name;
    plan.remote = workspace_.Served() / plan.name;
    return plan;
}

// Needs the payload to exist and the link path to be free. The throwing overload of
// create_hard_link reports a failure as an exception.
void TrustRunner::Prepare(const PlannedTransfer& plan)
{
    // The side the bytes come from is a link to the payload.
    std::filesystem::create_hard_link(plan.payload, plan.send ? plan.local : plan.remote);
}

void TrustRunner::CleanUp(const PlannedTransfer& plan)
{
    // The error_code overloads do not throw when a file is already missing, for example the
    // destination of a transfer that never wrote it.
    std::error_code ignored;
    std::filesystem::remove(plan.local, ignored);
    std::filesystem::remove(plan.remote, ignored);
}

std::filesystem::path TrustRunner::MakePayload(const std::string& name, std::uint64_t sizeKB) const
{
    const std::filesystem::path file = workspace_.Served() / name;
    PayloadFiles::MakeRandomFile(file, sizeKB * BytesPerKB);
    // Checked right after the file is written, so an interrupt that came in during a large write
    // stops the run before the file is used.
    Interruption::ThrowIfRequested();
    return file;
}

}  // namespace ostrel::bench
