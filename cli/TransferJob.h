#pragma once
// One transfer of a command line: makes the engine's transfer object for its
// set-up, starts it, stops it on request and lets it go when done. What the
// transfer did is read from Transfer() once it has ended; while it runs,
// ProgressPoll reads it.

#include "cli/TransferSpec.h"
#include "engine/TFTP_Base.h"

#include <cstdint>
#include <memory>

namespace ostrel {

class TransferJob {
public:
    // `position`: where the transfer stands among those of its command line.
    TransferJob(TransferSpec spec, std::size_t position);
    ~TransferJob();
    TransferJob(const TransferJob&) = delete;
    TransferJob& operator=(const TransferJob&) = delete;

    const TransferSpec& Spec() const { return spec_; }
    std::size_t Position() const { return position_; }
    // Makes the transfer object and starts it; a failure at the start (the
    // local file, the address) leaves it ended at once.
    void Start();
    bool Started() const { return transfer_ != nullptr; }
    bool Ended() const;
    // Stops it as the window's Stop does: a receive leaves no partial file
    // and an existing file untouched. A transfer not started yet never will.
    void Interrupt();
    bool Interrupted() const { return interrupted_; }
    // Null until started.
    const TFTP_Base* Transfer() const { return transfer_.get(); }
    // The request's port, from the host as typed.
    int RequestPort() const;
    // The moment Start ran, on the backend's clock.
    std::int64_t StartedAtMs() const { return startedAtMs_; }

private:
    TransferSpec spec_;
    std::size_t position_;
    std::shared_ptr<TFTP_Base> transfer_;
    bool interrupted_ = false;
    std::int64_t startedAtMs_ = 0;
};

}  // namespace ostrel
