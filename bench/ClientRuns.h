#pragma once
// How every benchmark runs its clients: one at a time or side by side in a
// process group of their own, each measured (see ChildProcess), under a
// time limit; a client that fails or overruns ends the run with a
// BenchError that carries what it wrote. And whether a file arrived whole.

#include "bench/Kit.h"
#include "bench/Sample.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::bench {

class ClientRuns {
public:
    using Command = std::vector<std::string>;
    // Clients run at once, and the files they must deliver: each arrival
    // beside the file it must equal.
    struct Job {
        std::vector<Command> commands;
        std::vector<std::pair<std::filesystem::path, std::filesystem::path>> arrivals;  // expected, arrived
    };

    // The children's output files go to `logs`.
    ClientRuns(std::filesystem::path logs, std::chrono::seconds timeLimit);

    ChildResult RunOne(const Command& command) const;
    std::vector<ChildResult> RunSideBySide(const std::vector<Command>& commands) const;
    // The job's clients side by side; then every arrival verified (`what`
    // names the transfer in a failure) and removed.
    std::vector<ChildResult> RunAndVerify(const Job& job, const std::string& what) const;

    // Several clients at once as one sample: from the first start to the
    // last end, their CPU time added up, the largest peak RSS.
    static Sample Together(const std::vector<ChildResult>& results);
    // Whether `arrived` holds `expected`'s bytes; a server may acknowledge
    // the last block before it has closed the file (atftpd writes through
    // stdio), so a file short of it is looked at again for a few seconds.
    static bool ArrivedIntact(const std::filesystem::path& expected, const std::filesystem::path& arrived);
    // Throws unless `arrived` holds `expected`'s bytes; `what` and the
    // client's output say which transfer.
    static void Verify(const std::filesystem::path& expected, const std::filesystem::path& arrived,
                       const ChildResult& client, const std::string& what);
    // A child's output without its trailing blank.
    static std::string Trimmed(const std::string& text);

private:
    void Check(const Command& command, const ChildResult& result) const;

    std::filesystem::path logs_;
    std::chrono::seconds timeLimit_;
};

}  // namespace ostrel::bench
