/*
 * Wraps one transfer of a command line around the engine's TransferOnLoop. Start builds the send
 * or receive object from the spec, sets it up and starts it; Ended, Snapshot and Interrupt then
 * read it or stop it through that handle. Until Start runs, only interrupted_ decides whether the
 * job counts as ended.
 */
#include "cli/TransferJob.h"

#include "engine/ServerAddress.h"
#include "platform/Backend.h"

#include <utility>

namespace ostrel {

TransferJob::TransferJob(TransferSpec spec, std::size_t position)
    : spec_(std::move(spec))
    , position_(position)
{
}

TransferJob::~TransferJob() = default;

void TransferJob::Start(std::function<void()> ended)
{
    // A second Start, or a Start after Interrupt, does nothing, so a job interrupted while it
    // waited is never started.
    if (handle_ || interrupted_)
        return;
    handle_ = spec_.send ? TransferOnLoop::ForSend() : TransferOnLoop::ForReceive();
    handle_->SetRemoteName(spec_.remoteName);
    handle_->SetNegotiateOptions(spec_.fast);
    handle_->SetRequestedSizes(spec_.blockSize, spec_.windowSize);
    handle_->SetComputeDigests(spec_.digests);
    // The caller waits for the command to end: a receive ends with its
    // final ACK, as tftp-hpa's and atftp's do.
    handle_->SetFinalWait(false);
    handle_->OnEnded(std::move(ended));
    startedAtMs_ = Backend::Current().NowMs();
    handle_->StartTransfer(std::make_shared<FolderItem>(spec_.localPath), spec_.host,
                           spec_.password.value_or(std::string()), spec_.text ? TFTP_Base::TextMode : 0);
}

bool TransferJob::Ended() const
{
    // Without a handle, the job has ended only if it was interrupted before it started.
    return handle_ ? TransferStage::HasEnded(handle_->Snapshot().stage) : interrupted_;
}

std::optional<TransferSnapshot> TransferJob::Snapshot(bool withRecord) const
{
    if (!handle_)
        return std::nullopt;
    return handle_->Snapshot(withRecord);
}

void TransferJob::Interrupt()
{
    if (Ended())
        return;
    interrupted_ = true;
    if (handle_)
        handle_->Stop();  // as the window's Stop: the server is told
}

int TransferJob::RequestPort() const
{
    const auto address = ServerAddress::Parse(spec_.host);
    return address ? address->Port() : ServerAddress::DefaultPort;
}

}  // namespace ostrel
