/*
 * Runs one transfer inside a child process and reports it as "key value" lines on stdout, and
 * reads such lines back on the parent's side. MakeTransfer wraps the writer or reader in
 * ObservedTransfer, which stamps dataDoneNs when the data has moved and calls onEnded when the
 * transfer shuts down. RunOne posts creation and start of the transfer to a transfer loop, then
 * blocks the calling thread on a process-wide mutex and condition variable until onEnded calls
 * EndEventLoop. Afterwards, on that same loop, it prints the report, reads the final stage, tears
 * the transfer down and releases it. ReportValue and DataDoneNs parse the printed report in the
 * parent.
 */
#include "bench/OstrelChild.h"

#include "bench/ClientRuns.h"
#include "bench/Kit.h"
#include "bench/ObservedTransfer.h"
#include "engine/TFTP_Reader.h"
#include "engine/TFTP_Writer.h"
#include "engine/TransferStage.h"
#include "platform/FolderItem.h"
#include "platform/real/RealBackend.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <utility>

namespace ostrel::bench {

namespace {

// Exit codes: 2 for bad arguments, 1 for a transfer that did not succeed, 0 otherwise.
constexpr int UsageExit = 2;
constexpr int FailedExit = 1;

template <class Direction>
std::shared_ptr<TFTP_Base> Observed(int dataDoneStage, std::int64_t& dataDoneNs, std::function<void()> onEnded)
{
    // The stamp writes through a reference, so the caller's dataDoneNs must outlive the transfer;
    // RunOne keeps it on its stack until after teardown.
    return std::make_shared<ObservedTransfer<Direction>>(
        dataDoneStage, [&dataDoneNs] { dataDoneNs = ChildProcess::MonotonicNs(); }, std::move(onEnded));
}

// Error texts come from the server: one line, printable bytes only.
std::string OneLine(const std::string& text)
{
    std::string line;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes and bytes from 0x7F up become '?', so a newline in a server's text cannot
        // start a line of its own in the line-based report: "bad\nfile" prints as "bad?file".
        line += byte >= 0x20 && byte < 0x7F ? c : '?';
    }
    return line;
}

}  // namespace

std::shared_ptr<TFTP_Base> OstrelChild::MakeTransfer(const std::string& direction, std::int64_t& dataDoneNs,
                                                     std::function<void()> onEnded)
{
    // Each direction's data is done at a different stage: a send at Succeeded, a receive at
    // FinalBlock.
    if (direction == SendDirection) {
        return Observed<TFTP_Writer>(TransferStage::Succeeded, dataDoneNs, std::move(onEnded));
    }
    if (direction == ReceiveDirection) {
        return Observed<TFTP_Reader>(TransferStage::FinalBlock, dataDoneNs, std::move(onEnded));
    }
    // Both Main and the loop child check IsDirection before calling this.
    return nullptr;
}

void OstrelChild::PrintReport(const TFTP_Base& transfer, std::int64_t dataDoneNs, std::int64_t endedNs,
                              const std::string& keyPrefix)
{
    const char* prefix = keyPrefix.c_str();
    // Prints five lines, each key preceded by the prefix, e.g. with prefix "0." the lines begin
    // "0.stage", "0.code", "0.data-done-ns", "0.ended-ns", "0.text".
    std::printf("%s%s %d\n%s%s %d\n%s%s %lld\n%s%s %lld\n%s%s %s\n", prefix, StageKey, transfer.GetStage(), prefix,
                CodeKey, transfer.TerminationErrorCode(), prefix, DataDoneKey, static_cast<long long>(dataDoneNs),
                prefix, EndedKey, static_cast<long long>(endedNs), prefix, TextKey,
                OneLine(transfer.TerminationErrorString()).c_str());
}

namespace {

// The flag is never reset, so once a transfer has ended any later WaitForEnd returns at once.
struct LoopEnd {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
};

LoopEnd& End()
{
    static LoopEnd end;
    return end;
}

}  // namespace

TaskLoop& OstrelChild::NextTransferLoop()
{
    // A function-local static initializer runs once even when called from several places; the
    // comma expression gives it a bool to hold.
    static const bool installed = (RealBackend::Install(), true);
    (void)installed;
    return Backend::Current().TransferLoop();
}

void OstrelChild::WaitForEnd()
{
    std::unique_lock<std::mutex> lock(End().mutex);
    // The predicate covers an end that came before the wait began, and spurious wakeups.
    End().changed.wait(lock, [] { return End().ended; });
}

void OstrelChild::EndEventLoop()
{
    // Setting the flag under the lock keeps a waiter between its check and its sleep from missing
    // the notification.
    const std::lock_guard<std::mutex> lock(End().mutex);
    End().ended = true;
    End().changed.notify_all();
}

bool OstrelChild::IsDirection(const std::string& text)
{
    return text == SendDirection || text == ReceiveDirection;
}

int OstrelChild::Main(int argc, char** argv)
{
    // argv starts after the internal argument, so exactly direction, address and file.
    if (argc != 3 || !IsDirection(argv[0])) {
        std::fprintf(stderr, "usage: ostrel_bench %s send|receive ADDRESS FILE\n", Argument);
        return UsageExit;
    }
    return RunOne(argv[0], argv[1], argv[2], {}, {});
}

int OstrelChild::RunOne(const std::string& direction, const std::string& address, const std::string& file,
                        const std::function<void(TFTP_Base&)>& prepare,
                        const std::function<void(const TFTP_Base&)>& printMore)
{
    auto item = std::make_shared<FolderItem>(file);
    std::int64_t dataDoneNs = 0;
    std::int64_t endedNs = 0;
    std::shared_ptr<TFTP_Base> transfer;
    TaskLoop& loop = NextTransferLoop();
    // Everything is captured by reference; these locals stay in place because RunOne blocks until
    // the end and the teardown below.
    loop.Post([&] {
        transfer = MakeTransfer(direction, dataDoneNs, [&endedNs] {
            endedNs = ChildProcess::MonotonicNs();
            EndEventLoop();
        });
        if (prepare) {
            prepare(*transfer);
        }
        transfer->StartTransfer(item, address, std::string(), BinaryMode);
        loop.SettleClaim();
    });
    // Returns only after onEnded has stamped endedNs and called EndEventLoop.
    WaitForEnd();

    bool succeeded = false;
    // The transfer lives on its loop, so it is read, torn down and released there.
    loop.Call([&] {
        PrintReport(*transfer, dataDoneNs, endedNs, std::string());
        if (printMore) {
            printMore(*transfer);
        }
        // Only the Succeeded stage gives exit 0; the report is printed either way.
        succeeded = transfer->GetStage() == TransferStage::Succeeded;
        transfer->Teardown();
        transfer.reset();
    });
    return succeeded ? 0 : FailedExit;
}

std::string OstrelChild::ReportValue(const std::string& report, const std::string& key)
{
    std::istringstream lines(report);
    std::string line;
    // The trailing space and the match at column 0 keep "0.stage" from matching a line "10.stage
    // 3" or a longer key; the first matching line wins.
    const std::string prefix = key + " ";
    while (std::getline(lines, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return line.substr(prefix.size());
        }
    }
    return {};
}

std::int64_t OstrelChild::DataDoneNs(const ChildResult& result, const std::string& key)
{
    const std::string done = ReportValue(result.output, key);
    // A missing value becomes 0, which the range check below rejects; a non-numeric value makes
    // std::stoll throw.
    const long long doneNs = done.empty() ? 0 : std::stoll(done);
    // The moment must fall after the child's start and no later than its end; anything else means
    // the report is missing or does not belong to this run.
    if (doneNs <= result.startNs || doneNs > result.endNs) {
        throw BenchError("Ostrel's child gave no time for the end of the data: " + ClientRuns::Trimmed(result.output));
    }
    return doneNs;
}

}  // namespace ostrel::bench
