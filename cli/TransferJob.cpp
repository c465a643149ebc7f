#include "cli/TransferJob.h"

#include "engine/ServerAddress.h"
#include "engine/TFTP_Reader.h"
#include "engine/TFTP_Writer.h"
#include "platform/Backend.h"

#include <utility>

namespace ostrel {

TransferJob::TransferJob(TransferSpec spec, std::size_t position)
    : spec_(std::move(spec))
    , position_(position)
{
}

TransferJob::~TransferJob()
{
    if (transfer_)
        transfer_->Teardown();
}

void TransferJob::Start()
{
    if (transfer_ || interrupted_)
        return;
    if (spec_.send)
        transfer_ = TFTP_Writer::Create();
    else
        transfer_ = TFTP_Reader::Create();
    transfer_->SetRemoteName(spec_.remoteName);
    transfer_->SetNegotiateOptions(spec_.fast);
    transfer_->SetRequestedSizes(spec_.blockSize, spec_.windowSize);
    transfer_->SetComputeDigests(spec_.digests);
    startedAtMs_ = Backend::Current().NowMs();
    transfer_->StartTransfer(std::make_shared<FolderItem>(spec_.localPath), spec_.host,
                             spec_.password.value_or(std::string()), spec_.text ? TFTP_Base::TextMode : 0);
}

bool TransferJob::Ended() const
{
    return transfer_ ? TransferStage::HasEnded(transfer_->GetStage()) : interrupted_;
}

void TransferJob::Interrupt()
{
    if (Ended())
        return;
    interrupted_ = true;
    if (transfer_)
        transfer_->Stop();  // as the window's Stop: the server is told
}

int TransferJob::RequestPort() const
{
    const auto address = ServerAddress::Parse(spec_.host);
    return address ? address->Port() : ServerAddress::DefaultPort;
}

}  // namespace ostrel
