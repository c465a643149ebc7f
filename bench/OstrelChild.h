#pragma once
// The Ostrel side of one measurement, run in a child process of its own
// (`ostrel_bench --ostrel-child send|receive ADDRESS FILE`): one transfer
// with TFTP_Writer or TFTP_Reader on the real backend's transfer loop (the
// I/O thread), in binary mode, as the application runs it. It prints what the parent needs as "key value" lines and
// exits 0 only when the transfer succeeded.

#include "bench/Kit.h"
#include "platform/TaskLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ostrel {
class TFTP_Base;
}

namespace ostrel::bench {

class OstrelChild {
public:
    static constexpr const char* Argument = "--ostrel-child";
    static constexpr const char* SendDirection = "send";
    static constexpr const char* ReceiveDirection = "receive";
    static constexpr int BinaryMode = 0;

    // Report keys.
    static constexpr const char* DataDoneKey = "data-done-ns";
    static constexpr const char* EndedKey = "ended-ns";
    static constexpr const char* StageKey = "stage";
    static constexpr const char* CodeKey = "code";
    static constexpr const char* TextKey = "text";

    // argv after the internal argument: direction, address, local file.
    static int Main(int argc, char** argv);

    static bool IsDirection(const std::string& text);
    // A transfer of `direction` (SendDirection or ReceiveDirection; nullptr
    // for anything else) that notes in `dataDoneNs` when its data has moved
    // and calls `onEnded` when it ends.
    static std::shared_ptr<TFTP_Base> MakeTransfer(const std::string& direction, std::int64_t& dataDoneNs,
                                                   std::function<void()> onEnded);
    // Installs the real backend (once) and gives the loop a new transfer
    // runs on, as the application does (an I/O thread; several transfers
    // get the threads in turn). Transfers are made in a task posted to it,
    // once the backend is in place, and live on that loop: whatever reads
    // or lets go of them later runs there too (TaskLoop::Call).
    static TaskLoop& NextTransferLoop();
    // Waits until EndEventLoop.
    static void WaitForEnd();
    // Any thread: WaitForEnd returns.
    static void EndEventLoop();
    // Prints how a transfer ended; every key is preceded by `keyPrefix`.
    static void PrintReport(const TFTP_Base& transfer, std::int64_t dataDoneNs, std::int64_t endedNs,
                            const std::string& keyPrefix);

    // Runs one transfer of `direction` with the local `file` against
    // `address` in the event loop, `prepare`d before it starts, and prints
    // its report, then `printMore` of it. The child's exit code.
    static int RunOne(const std::string& direction, const std::string& address, const std::string& file,
                      const std::function<void(TFTP_Base&)>& prepare,
                      const std::function<void(const TFTP_Base&)>& printMore);

    // Reads a value back from a child's report (empty when absent).
    static std::string ReportValue(const std::string& report, const std::string& key);
    // The moment (CLOCK_MONOTONIC ns) the child reported under `key`
    // (DataDoneKey, with a loop child's prefix), checked to lie within its
    // run; throws BenchError otherwise.
    static std::int64_t DataDoneNs(const ChildResult& result, const std::string& key);
};

}  // namespace ostrel::bench
