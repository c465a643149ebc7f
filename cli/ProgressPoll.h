#pragma once
// The one place where the command line reads a transfer while it runs: once
// per poll it samples the bytes moved and words what the transfer is doing,
// as the window does (the wait for the server, the repeats, the figures).
// It reads the transfer's snapshot, never the live transfer, which runs on
// the I/O thread.

#include "report/TransferMeter.h"

#include <QString>

#include <cstdint>

namespace ostrel {

class TransferJob;

class ProgressPoll {
public:
    // Samples `job`, started, at `nowMs`.
    void Sample(const TransferJob& job, std::int64_t nowMs);
    // What the transfer does, as of the last sample.
    const QString& Status() const { return status_; }

private:
    bool begun_ = false;
    TransferMeter meter_;
    QString status_;
};

}  // namespace ostrel
