#pragma once
// Runs the GUI-stall benchmark (see StallOptions::Usage): Ostrel's
// transfers in this process, as the application runs them (on the I/O
// thread, watched from the main thread through their snapshots as the
// window watches them), through a relay that counts, to tftpd-hpa.

#include "bench/BenchWorkspace.h"
#include "bench/Kit.h"
#include "bench/stall/StallOptions.h"
#include "bench/stall/StallResults.h"

#include <filesystem>
#include <memory>
#include <string>

namespace ostrel::bench {

class StallRunner {
public:
    StallRunner(StallOptions options, std::filesystem::path selfBinary);
    ~StallRunner();
    StallRunner(const StallRunner&) = delete;
    StallRunner& operator=(const StallRunner&) = delete;

    StallResults Run();

private:
    StallRun Measure(bool send, bool hold, int run);
    // Starts the transfer and watches it from this thread until it ends,
    // this thread held for the hold from a quarter of the file on when
    // `hold`; the seconds until its data was done, or a negative number
    // when it failed.
    double Watch(bool send, const std::string& remoteName, const std::filesystem::path& local, bool hold) const;
    std::int64_t ServerRepeats(bool send, const std::string& remoteName) const;

    StallOptions options_;
    BenchWorkspace workspace_;
    std::filesystem::path payload_;
    std::unique_ptr<testsupport::TftpdServer> server_;
    std::unique_ptr<FaultRelay> relay_;
};

}  // namespace ostrel::bench
