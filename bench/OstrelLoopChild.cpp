#include "bench/OstrelLoopChild.h"

#include "bench/Kit.h"
#include "bench/OstrelChild.h"
#include "engine/TFTP_Base.h"
#include "engine/TransferStage.h"
#include "platform/FolderItem.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace ostrel::bench {

namespace {
constexpr int UsageExit = 2;
constexpr int FailedExit = 1;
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

    for (int i = 1; i < argc; i += ArgumentsPerTransfer) {
        if (!OstrelChild::IsDirection(argv[i])) {
            std::fprintf(stderr, "unknown direction: %s\n", argv[i]);
            return UsageExit;
        }
    }

    // Sized once: the transfers keep references into these.
    std::vector<std::int64_t> dataDoneNs(count, 0);
    std::vector<std::int64_t> endedNs(count, 0);
    std::vector<std::shared_ptr<TFTP_Base>> transfers;
    std::size_t running = count;
    OstrelChild::RunEventLoop([&] {
        for (std::size_t i = 0; i < count; ++i) {
            const std::string direction = argv[1 + ArgumentsPerTransfer * i];
            transfers.push_back(OstrelChild::MakeTransfer(direction, dataDoneNs[i], [i, &endedNs, &running] {
                if (endedNs[i] != 0) {
                    return;
                }
                endedNs[i] = ChildProcess::MonotonicNs();
                if (--running == 0) {
                    OstrelChild::EndEventLoop();
                }
            }));
        }
        // All are made before any starts: one that fails at once must not
        // end the loop before the others exist.
        for (std::size_t i = 0; i < count; ++i) {
            auto file = std::make_shared<FolderItem>(argv[2 + ArgumentsPerTransfer * i]);
            transfers[i]->StartTransfer(file, address, std::string(), OstrelChild::BinaryMode);
        }
    });

    bool allSucceeded = true;
    OstrelChild::OnTransferLoop([&] {
        for (std::size_t i = 0; i < count; ++i) {
            OstrelChild::PrintReport(*transfers[i], dataDoneNs[i], endedNs[i], KeyPrefix(i));
            allSucceeded = allSucceeded && transfers[i]->GetStage() == TransferStage::Succeeded;
            transfers[i]->Teardown();
        }
        transfers.clear();
    });
    return allSucceeded ? 0 : FailedExit;
}

}  // namespace ostrel::bench
