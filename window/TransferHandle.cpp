#include "window/TransferHandle.h"

namespace ostrel {

TransferHandle::Order TransferHandle::OrderOf(const TransferWindowState& state, FolderItemPtr file)
{
    const TransferWindowState::SetUp& setUp = state.setUp;
    Order order;
    order.send = setUp.direction == TransferWindowState::DirectionSend;
    order.file = std::move(file);
    order.address = setUp.address.toStdString();
    order.password = setUp.password.toStdString();
    // Left alone, the request carries the local file's name byte for byte;
    // a typed name goes as UTF-8, without leading or trailing spaces.
    if (!state.remoteFollowsLocal)
        order.remoteName = setUp.remote.trimmed().toUtf8().toStdString();
    order.mode = setUp.mode;
    order.negotiate = setUp.negotiate;
    return order;
}

TransferHandle::~TransferHandle()
{
    Release();
}

void TransferHandle::Start(const Order& order)
{
    Release();
    transfer_ = order.send ? TransferOnLoop::ForSend() : TransferOnLoop::ForReceive();
    transfer_->SetNegotiateOptions(order.negotiate);
    transfer_->SetComputeDigests(true);
    // A name that cannot be sent is refused by the transfer before any
    // request, and shown by the poll like any other failed start.
    transfer_->SetRemoteName(order.remoteName);
    transfer_->StartTransfer(order.file, order.address, order.password, order.mode);
}

void TransferHandle::Stop()
{
    if (transfer_)
        transfer_->Stop();
}

void TransferHandle::StopAndRelease()
{
    if (transfer_) {
        transfer_->Stop();
        transfer_->Close();
    }
    Release();
}

void TransferHandle::Release()
{
    if (!transfer_)
        return;
    transfer_.reset();  // tears it down on its loop
}

std::optional<TransferSnapshot> TransferHandle::Snapshot(bool withRecord) const
{
    if (!transfer_)
        return std::nullopt;
    return transfer_->Snapshot(withRecord);
}

}  // namespace ostrel
