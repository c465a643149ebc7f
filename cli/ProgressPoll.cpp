#include "cli/ProgressPoll.h"

#include "cli/TransferJob.h"
#include "report/TransferStatus.h"

namespace ostrel {

void ProgressPoll::Sample(const TransferJob& job, std::int64_t nowMs)
{
    const TFTP_Base* transfer = job.Transfer();
    if (!transfer)
        return;
    if (!begun_) {
        meter_.Restart(job.StartedAtMs());
        begun_ = true;
    }
    meter_.Sample(nowMs, transfer->BytesMoved());
    const TransferSnapshot shot = transfer->Snapshot();
    const QString meter = TransferStatus::Meter(shot, meter_);
    if (transfer->ServerAnswered() || !meter.isEmpty())
        status_ = meter;
    else
        status_ = TransferStatus::Waiting(shot, QString::fromStdString(job.Spec().host));
}

}  // namespace ostrel
