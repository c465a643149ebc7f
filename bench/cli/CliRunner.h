#pragma once
// Runs the command-line benchmark: the start-up delay, then sends and
// receives alternating `ostrel` with tftp-hpa's client and the engine
// alone, a send to many tftpd-hpa at once, and --fast against atftp over
// the delayed link; every file verified byte for byte. The first failure
// ends the run with a BenchError.

#include "bench/BenchWorkspace.h"
#include "bench/ClientRuns.h"
#include "bench/cli/CliOptions.h"
#include "bench/cli/CliResults.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::bench {

class CliRunner {
public:
    CliRunner(CliOptions options, std::filesystem::path selfBinary);

    CliResults Run();

private:
    // One run of a case.
    using MakeJob = std::function<ClientRuns::Job(const CliCase& which, const std::string& tag)>;

    void MakePayloads();
    void MeasureStartup(CliResults& results);
    double StartupMs(int run) const;
    void MeasureSingle(CliResults& results);
    void MeasureParallel(CliResults& results);
    void MeasureDelayed(CliResults& results);
    // The cases `repeat` times, their order turned round every other run.
    void Alternately(std::vector<CliCase> cases, const MakeJob& makeJob, CliResults& results);
    // A file to send under a name of its own for each run (a server
    // refuses to replace a file it did not create): a link to `payload`.
    std::filesystem::path Outgoing(const std::filesystem::path& payload, const std::string& name) const;

    CliOptions options_;
    std::filesystem::path self_;
    BenchWorkspace workspace_;
    ClientRuns clients_;
};

}  // namespace ostrel::bench
