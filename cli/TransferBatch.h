#pragma once
// Runs a command line's transfers: at most `parallel` at once, the next one
// starting as one ends, each watched by a poll on the event loop (the
// engine tells nobody when a transfer ends; it is read, as the window reads
// it). Ends with the highest exit code of its transfers.

#include "cli/BatchReport.h"
#include "cli/TransferJob.h"
#include "platform/Timer.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace ostrel {

class TransferBatch {
public:
    // How often the transfers are looked at: often enough for a progress
    // line that moves smoothly and for a prompt end, rarely enough to cost
    // nothing beside the transfers.
    static constexpr int PollPeriodMs = 100;

    TransferBatch(std::vector<TransferSpec> specs, int parallel, BatchReport& report);

    // Starts the first transfers at once; `finished` runs, on the event
    // loop, when the last one has ended and been reported.
    void Start(std::function<void()> finished);
    // Stops the running transfers and gives up those not started.
    void Interrupt();
    bool Finished() const { return finished_; }
    int ExitCode() const { return exitCode_; }

private:
    void Poll();
    void StartWaiting();
    void Finish(std::unique_ptr<TransferJob> job);

    std::deque<std::unique_ptr<TransferJob>> waiting_;
    std::vector<std::unique_ptr<TransferJob>> running_;
    std::size_t parallel_;
    BatchReport& report_;
    Timer poll_;
    std::function<void()> whenFinished_;
    bool finished_ = false;
    int exitCode_ = 0;
};

}  // namespace ostrel
