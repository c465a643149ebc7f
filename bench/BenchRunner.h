#pragma once
// Runs the whole measurement: makes the random files, starts tftpd-hpa on
// loopback (and the CPU load for a busy run), and for each size and
// direction runs Ostrel's engine and tftp-hpa's client alternately, each in
// a child process of its own, a number of times; then many transfers at
// once, Ostrel's in one process and tftp-hpa's in as many processes. Every transfer is verified byte for byte before
// its figures count; the first failure ends the run with a BenchError.

#include "bench/BenchOptions.h"
#include "bench/BenchResults.h"
#include "bench/BenchWorkspace.h"
#include "bench/Kit.h"
#include "support/TftpdServer.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::bench {

class BenchRunner {
public:
    BenchRunner(BenchOptions options, std::filesystem::path selfBinary);

    BenchResults Run();

private:
    static constexpr std::uint64_t BytesPerMB = 1024 * 1024;

    std::vector<std::uint64_t> AllSizes() const;
    std::vector<Client> ClientsFor(std::uint64_t sizeMB) const;
    void MakePayloads();
    void StartServer();
    long MeasureRssFloor();
    void MeasureCase(BenchCase& benchCase, int run);

    // One transfer's files: the local one, the name on the server, and
    // where the data arrives.
    struct TransferFiles {
        std::filesystem::path local;
        std::string remote;
        std::filesystem::path arrived;
    };

    void MeasureAlternately(Direction direction, std::uint64_t sizeMB, const std::vector<Client>& clients,
                            int transfers, BenchResults& results);
    // Runs the case's transfers once: one client process, or for several
    // transfers Ostrel's one process or tftp-hpa's one process each.
    Sample Measure(const BenchCase& benchCase, int run);
    // index: which of several transfers at once, -1 for a single one.
    TransferFiles FilesFor(const BenchCase& benchCase, int run, int index) const;
    static const char* OstrelDirection(Direction direction);
    std::vector<std::string> TftpCommand(Direction direction, const TransferFiles& files) const;
    Sample ToSample(const BenchCase& benchCase, const std::vector<ChildResult>& results) const;
    // transfersInOneLoop: 0 for a single transfer's child.
    static std::int64_t OstrelDataDoneNs(const ChildResult& result, int transfersInOneLoop);

    static std::string PayloadName(std::uint64_t sizeMB);
    static const char* ClientTag(Client client);
    std::filesystem::path Payload(std::uint64_t sizeMB) const;

    BenchOptions options_;
    std::filesystem::path self_;
    BenchWorkspace workspace_;
    std::unique_ptr<testsupport::TftpdServer> server_;
};

}  // namespace ostrel::bench
