/*
 * Turns each poll of a job into a status text, restarting the meter from the job's start time at
 * the first snapshot.
 */
#include "cli/ProgressPoll.h"

#include "cli/TransferJob.h"
#include "report/TransferStatus.h"

namespace ostrel {

void ProgressPoll::Sample(const TransferJob& job, std::int64_t nowMs)
{
    const std::optional<TransferSnapshot> shot = job.Snapshot();
    if (!shot)
        return;
    if (!begun_) {
        meter_.Restart(job.StartedAtMs());
        begun_ = true;
    }
    meter_.Sample(nowMs, shot->bytesMoved);
    const QString meter = TransferStatus::Meter(*shot, meter_);
    // With no answer from the server and nothing to meter yet, the status says it waits for the
    // host.
    if (shot->serverAnswered || !meter.isEmpty())
        status_ = meter;
    else
        status_ = TransferStatus::Waiting(*shot, QString::fromStdString(job.Spec().host));
}

}  // namespace ostrel
