/*
 * Runs the transfers at most parallel_ at a time. Jobs wait in the order given, and StartWaiting
 * moves them into running_. Poll runs on each timer tick and at each job's end. It reports ended
 * and interrupted jobs, starts the next ones, and ends the batch once both lists are empty. The
 * exit code kept is the highest of all outcomes.
 */
#include "cli/TransferBatch.h"

#include "cli/TransferOutcome.h"
#include "platform/Backend.h"

#include <algorithm>

namespace ostrel {

TransferBatch::TransferBatch(std::vector<TransferSpec> specs, int parallel, BatchReport& report)
    : parallel_(static_cast<std::size_t>(std::max(parallel, 1)))
    , report_(report)
{
    for (TransferSpec& spec : specs)
        waiting_.push_back(std::make_unique<TransferJob>(std::move(spec), waiting_.size()));
    poll_.SetPeriod(PollPeriodMs);
    poll_.Action = [this] { Poll(); };
}

void TransferBatch::Start(std::function<void()> finished)
{
    whenFinished_ = std::move(finished);
    StartWaiting();
    poll_.SetMode(Timer::ModeMultiple);
}

void TransferBatch::Interrupt()
{
    for (auto& job : running_)
        job->Interrupt();
    for (auto& job : waiting_)
        job->Interrupt();
}

void TransferBatch::Poll()
{
    // Ended transfers are reported in the order they were given.
    auto ended = std::stable_partition(running_.begin(), running_.end(), [](const auto& job) { return !job->Ended(); });
    std::vector<std::unique_ptr<TransferJob>> done(std::make_move_iterator(ended),
                                                   std::make_move_iterator(running_.end()));
    running_.erase(ended, running_.end());
    for (auto& job : done)
        Finish(std::move(job));
    // Only interrupted jobs at the front are finished here; the first one not interrupted ends the
    // sweep.
    while (!waiting_.empty() && waiting_.front()->Interrupted()) {
        Finish(std::move(waiting_.front()));
        waiting_.pop_front();
    }
    StartWaiting();
    std::vector<const TransferJob*> running;
    for (const auto& job : running_)
        running.push_back(job.get());
    report_.Poll(running, Backend::Current().NowMs());
    // finished_ keeps End and the callback to one call, since Poll is also entered from a job's
    // end.
    if (running_.empty() && waiting_.empty() && !finished_) {
        finished_ = true;
        poll_.SetMode(Timer::ModeOff);
        report_.End();
        if (whenFinished_)
            whenFinished_();
    }
}

void TransferBatch::StartWaiting()
{
    while (running_.size() < parallel_ && !waiting_.empty() && !waiting_.front()->Interrupted()) {
        running_.push_back(std::move(waiting_.front()));
        waiting_.pop_front();
        // Its end is told at once: the next one starts, or the command
        // ends, without waiting for the next poll.
        running_.back()->Start([this] { Poll(); });
    }
}

void TransferBatch::Finish(std::unique_ptr<TransferJob> job)
{
    const TransferOutcome outcome = TransferOutcome::Of(*job);
    exitCode_ = std::max(exitCode_, outcome.exitCode);
    report_.Finished(*job, outcome);
}

}  // namespace ostrel
