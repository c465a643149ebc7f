#pragma once
// How one finished transfer of a command line ended, for the exit code, the
// outcome line, the summary and the JSON object: which side failed and the
// words the window would show, with the server's text made safe to print.

#include <string>

namespace ostrel {

class TransferJob;

class TransferOutcome {
public:
    // Exit codes; with several transfers the program exits with the highest.
    static constexpr int Success = 0;
    static constexpr int ServerRefused = 1;
    static constexpr int NoAnswer = 2;
    static constexpr int LocalFileProblem = 3;
    static constexpr int UsageError = 4;
    static constexpr int ProtocolFailure = 5;
    static constexpr int Interrupted = 130;

    // Where a failure lies, as the JSON object names it.
    static constexpr const char* ServerSide = "server";
    static constexpr const char* LocalSide = "local";
    static constexpr const char* NetworkSide = "network";
    static constexpr const char* ProtocolSide = "protocol";
    static constexpr const char* InterruptedSide = "interrupted";

    // Of a job that has ended (or was interrupted before it started).
    static TransferOutcome Of(const TransferJob& job);

    bool Succeeded() const { return exitCode == Success; }

    int exitCode = Success;
    // Empty after a success.
    std::string side;
    // "Transfer completed successfully", or "Error: " and the reason.
    std::string verdict;
    // Why it failed, in the window's words (empty after a success).
    std::string reason;
    // What moved in how long, or where it stopped (and the TFTP error code).
    std::string details;
    // The server's TFTP error code, when the server refused.
    int serverErrorCode = 0;

private:
    static int ExchangeFailureCode(const TransferJob& job);
};

}  // namespace ostrel
