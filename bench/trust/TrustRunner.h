#pragma once
// Runs the robustness parts asked for: makes the files, starts tftpd-hpa
// on loopback (a second one with a short retransmission time for the slow
// part), and for every run starts a relay, the Ostrel children, waits for
// them, and judges every transfer: Ostrel's report, the bytes compared
// with their source, the relay's counts. A failed transfer does not stop
// the run: it is counted, and its report goes to the failure log; the
// scratch folder is then kept.

#include "bench/BenchWorkspace.h"
#include "bench/Kit.h"
#include "bench/trust/FailureLog.h"
#include "bench/trust/RunSummary.h"
#include "bench/trust/TrustOptions.h"
#include "support/TftpdServer.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::bench {

struct ChildResult;

class TrustRunner {
public:
    TrustRunner(TrustOptions options, std::filesystem::path selfBinary);

    std::vector<RunSummary> Run();

    int FailureCount() const { return failures_.Count(); }
    const std::filesystem::path& FailureFile() const { return failures_.File(); }

private:
    // How the Ostrel side of a run is laid out.
    enum class Layout { ProcessEach, OneLoop };

    void RunLoad(Layout layout, std::vector<RunSummary>& summaries);
    void RunSlowServer(std::vector<RunSummary>& summaries);
    void RunFaults(std::vector<RunSummary>& summaries);

    RunSummary RunTransfers(const std::string& part, int run, int runs, std::vector<PlannedTransfer> plan,
                            const testsupport::TftpdServer& server, const FaultSettings& faults, Layout layout,
                            std::chrono::seconds limit);
    std::vector<std::string> ChildCommand(const std::string& address, const PlannedTransfer& plan) const;
    std::vector<std::string> LoopCommand(const std::string& address, const std::vector<PlannedTransfer>& plan) const;
    TransferOutcome Judge(const PlannedTransfer& plan, const ChildResult& child, const std::string& keyPrefix,
                          const FaultRelay& relay) const;
    void Report(const RunSummary& summary);

    PlannedTransfer Plan(bool send, const std::string& tag, const std::filesystem::path& payload) const;
    static void Prepare(const PlannedTransfer& plan);
    static void CleanUp(const PlannedTransfer& plan);
    std::filesystem::path MakePayload(const std::string& name, std::uint64_t sizeKB) const;

    TrustOptions options_;
    std::filesystem::path self_;
    BenchWorkspace workspace_;
    FailureLog failures_;
};

}  // namespace ostrel::bench
