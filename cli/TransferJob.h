#pragma once
// One transfer of a command line: has the engine's transfer made for its
// set-up on the transfer loop (the I/O thread), starts it, stops it on
// request and lets it go when done. What the transfer did is read from its
// snapshots: ProgressPoll while it runs, the reports once it has ended.

#include "cli/TransferSpec.h"
#include "engine/TransferOnLoop.h"
#include "engine/TransferSnapshot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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
    // local file, the address) leaves it ended at once. `ended` runs on this
    // thread once it has ended.
    void Start(std::function<void()> ended);
    bool Started() const { return handle_ != nullptr; }
    bool Ended() const;
    // Stops it as the window's Stop does: a receive leaves no partial file
    // and an existing file untouched. A transfer not started yet never will.
    void Interrupt();
    bool Interrupted() const { return interrupted_; }
    // What the transfer shows, as the loop last copied it out; nothing
    // until started.
    std::optional<TransferSnapshot> Snapshot(bool withRecord = false) const;
    // The request's port, from the host as typed.
    int RequestPort() const;
    // The moment Start ran, on the backend's clock.
    std::int64_t StartedAtMs() const { return startedAtMs_; }

private:
    TransferSpec spec_;
    std::size_t position_;
    std::unique_ptr<TransferOnLoop> handle_;
    bool interrupted_ = false;
    std::int64_t startedAtMs_ = 0;
};

}  // namespace ostrel
