/*
 * Runs several transfers in one child process, each on the loop NextTransferLoop hands out, from
 * an argv of one address followed by direction/file pairs. Timestamps, transfers and loops sit in
 * vectors indexed by transfer, sized before any task runs. Each end callback counts down an atomic
 * counter, and the last one wakes the main thread through OstrelChild::EndEventLoop. Then each
 * transfer is reported with the prefix "i.", torn down and released on its own loop.
 */
#include "bench/OstrelLoopChild.h"

#include "bench/Kit.h"
#include "bench/OstrelChild.h"
#include "engine/TFTP_Base.h"
#include "engine/TransferStage.h"
#include "platform/FolderItem.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace ostrel::bench {

namespace {
constexpr int UsageExit = 2;
constexpr int FailedExit = 1;
// E.g. "ADDR send a receive b" is argc 5 and gives (5 - 1) / 2 = 2 transfers; argc 4 is rejected
// because 3 words do not form pairs.
constexpr int ArgumentsPerTransfer = 2;
}  // namespace

std::string OstrelLoopChild::KeyPrefix(std::size_t index)
{
    return std::to_string(index) + ".";
}

int OstrelLoopChild::Main(int argc, char** argv)
{
    if (argc < 1 + ArgumentsPerTransfer || (argc - 1) % ArgumentsPerTransfer != 0) {
        std::fprintf(stderr, "usage: PROGRAM %s ADDRESS send|receive FILE [send|receive FILE]...\n", Argument);
        return UsageExit;
    }
    const std::string address = argv[0];
    const std::size_t count = static_cast<std::size_t>((argc - 1) / ArgumentsPerTransfer);

    // All directions are checked before any transfer starts, so bad input starts nothing.
    for (int i = 1; i < argc; i += ArgumentsPerTransfer) {
        if (!OstrelChild::IsDirection(argv[i])) {
            std::fprintf(stderr, "unknown direction: %s\n", argv[i]);
            return UsageExit;
        }
    }

    // Sized once: the transfers keep references into these.
    std::vector<std::int64_t> dataDoneNs(count, 0);
    std::vector<std::int64_t> endedNs(count, 0);
    std::vector<std::shared_ptr<TFTP_Base>> transfers(count);
    std::vector<TaskLoop*> loops(count);
    // Counted down on the loops' threads; the last one to end ends the wait.
    std::atomic<std::size_t> running = count;
    for (std::size_t i = 0; i < count; ++i) {
        loops[i] = &OstrelChild::NextTransferLoop();
        loops[i]->Post([&, i] {
            const std::string direction = argv[1 + ArgumentsPerTransfer * i];
            transfers[i] = OstrelChild::MakeTransfer(direction, dataDoneNs[i], [i, &endedNs, &running] {
                // A second end call for the same transfer is ignored, so the counter drops once
                // per transfer.
                if (endedNs[i] != 0) {
                    return;
                }
                endedNs[i] = ChildProcess::MonotonicNs();
                // fetch_sub returns the value before the decrement, so 1 means this was the last
                // transfer to end.
                if (running.fetch_sub(1) == 1) {
                    OstrelChild::EndEventLoop();
                }
            });
            auto file = std::make_shared<FolderItem>(argv[2 + ArgumentsPerTransfer * i]);
            transfers[i]->StartTransfer(file, address, std::string(), OstrelChild::BinaryMode);
            loops[i]->SettleClaim();
        });
    }
    OstrelChild::WaitForEnd();

    bool allSucceeded = true;
    for (std::size_t i = 0; i < count; ++i) {
        loops[i]->Call([&, i] {
            OstrelChild::PrintReport(*transfers[i], dataDoneNs[i], endedNs[i], KeyPrefix(i));
            // One failed transfer makes the exit code FailedExit, yet every transfer is still
            // reported and torn down.
            allSucceeded = allSucceeded && transfers[i]->GetStage() == TransferStage::Succeeded;
            transfers[i]->Teardown();
            transfers[i].reset();
        });
    }
    return allSucceeded ? 0 : FailedExit;
}

}  // namespace ostrel::bench
