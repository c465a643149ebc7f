#pragma once
// Runs the whole fast-transfer measurement: makes the random files, starts
// the CPU load for a busy run, then for each server (tftpd-hpa, atftpd) and
// each one-way delay (a FaultRelay of its own per delay, none for "direct")
// runs the four clients alternately, each transfer in a child process of its
// own, sending and receiving; against atftpd at the longest delay it also
// compares window sizes. Every transfer is verified byte for byte before its
// figures count; the first failure ends the run with a BenchError.

#include "bench/BenchWorkspace.h"
#include "bench/Kit.h"
#include "bench/fast/FastCase.h"
#include "bench/fast/FastOptions.h"
#include "support/LoopbackServer.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::bench {

class FastRunner {
public:
    FastRunner(FastOptions options, std::filesystem::path selfBinary);

    FastResults Run();

private:
    // One transfer's files: the local one, the name on the server, and
    // where the data arrives.
    struct TransferFiles {
        std::filesystem::path local;
        std::string remote;
        std::filesystem::path arrived;
    };

    void MakePayloads();
    std::unique_ptr<testsupport::LoopbackServer> StartServer(FastServer server) const;
    void MeasureDelay(FastServer server, int serverPort, std::chrono::microseconds delay, FastResults& results);
    void MeasureWindows(int serverPort, FastResults& results);
    void MeasureFaults(FastServer server, int serverPort, FastResults& results);
    // Through a relay of `delay` with `windowCap` (or straight to the
    // server for FastOptions::Direct), each case `repeat` times, the order
    // of the clients turned round every other run.
    void MeasureAlternately(std::vector<FastCase> cases, int serverPort, std::chrono::microseconds delay, int windowCap,
                            FastResults& results);
    // The same through a relay with these settings.
    void MeasureAlternately(std::vector<FastCase> cases, int serverPort, std::optional<FaultSettings> relaySettings,
                            FastResults& results);
    // The datagrams the file's sender sent per block: `sent` less the
    // request or the option answer.
    static double SentPerBlock(const FastCase& fastCase, std::uint64_t sent);
    FastCase MakeCase(FastServer server, std::chrono::microseconds delay, Direction direction, FastClient client,
                      int window) const;
    Sample Measure(FastCase& fastCase, int clientPort, const TransferFiles& files);
    TransferFiles FilesFor(const FastCase& fastCase, int run) const;
    std::vector<std::string> Command(const FastCase& fastCase, int clientPort, const TransferFiles& files) const;
    static void NoteGranted(FastCase& fastCase, const ChildResult& result);

    static bool IsOstrel(FastClient client);
    static bool Windowed(FastServer server, FastClient client);
    static std::string PayloadName(std::uint64_t sizeKiB);
    std::filesystem::path Payload(std::uint64_t sizeKiB) const;

    FastOptions options_;
    std::filesystem::path self_;
    BenchWorkspace workspace_;
};

}  // namespace ostrel::bench
