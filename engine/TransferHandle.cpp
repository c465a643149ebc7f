/*
 * Lets other threads drive a transfer that lives on a task loop. Each command is posted as a task
 * in call order and acts on the live transfer only if one is still there when it runs. After every
 * watched batch the loop copies the transfer's state into Shared under its mutex, and Snapshot
 * copies it back out from any thread. Shared is held by the handle and by every posted task, so it
 * outlives the handle until the queued tasks have run.
 */
#include "engine/TransferHandle.h"

#include "engine/TFTP_Reader.h"
#include "engine/TFTP_Writer.h"
#include "platform/Backend.h"

#include <mutex>
#include <tuple>
#include <utility>

namespace ostrel {

namespace {

// What changes whenever anything a snapshot shows changes: a snapshot is
// only copied out when this moved, so that a batch in which the transfer
// did nothing costs no copy.
using Progress = std::tuple<int, TransferPhase, std::int64_t, std::int64_t, int, int, std::int64_t, bool, bool>;

// Puts every value a snapshot shows into one tuple, so a single comparison tells whether anything
// moved; element 6, the record's Added count, is what Publish checks before copying the record.
Progress ProgressOf(const TFTP_Base& transfer)
{
    return {transfer.GetStage(),
            transfer.Phase(),
            transfer.GetLastBlock(),
            transfer.BytesMoved(),
            transfer.RepeatsSinceProgress(),
            transfer.UnreachableAnswers(),
            transfer.Record().Added(),
            transfer.ServerAnswered(),
            transfer.OptionsInEffect()};
}

}  // namespace

struct TransferHandle::Shared {
    // --- the loop's alone ---
    std::shared_ptr<TFTP_Base> transfer;
    // The id that Watch returned, which Unwatch needs at teardown.
    int watcher = 0;
    // Empty until the first publish, so the first one always copies, record included.
    std::optional<Progress> published;

    // --- any thread, under the mutex ---
    mutable std::mutex mutex;
    TransferSnapshot latest;  // without its record, which is kept apart
    TransferRecord record;

    // Copies the transfer's state out, if it moved since the last copy.
    void Publish()
    {
        const Progress now = ProgressOf(*transfer);
        if (published == now) {
            return;
        }
        // The record is copied only on the first publish or when its Added count changed.
        const bool recordMoved = !published || std::get<6>(*published) != std::get<6>(now);
        published = now;
        // The snapshot is taken before the lock, so readers wait only for the moves below.
        TransferSnapshot shot = transfer->Snapshot(recordMoved);
        const std::lock_guard<std::mutex> lock(mutex);
        if (recordMoved) {
            // The record is moved out of the snapshot and kept apart, leaving latest without one.
            record = std::exchange(shot.record, {});
        }
        latest = std::move(shot);
    }
};

TransferHandle::TransferHandle(Factory make, TaskLoop& loop)
    : loop_(loop)
    , shared_(std::make_shared<Shared>())
{
    // The transfer is made on the loop's thread; until this task has run, Snapshot returns a
    // default-constructed TransferSnapshot.
    loop_.Post([&loop, shared = shared_, make = std::move(make)] {
        shared->transfer = make();
        shared->watcher = loop.Watch([shared] { shared->Publish(); });
        shared->Publish();
    });
}

std::unique_ptr<TransferHandle> TransferHandle::ForSend()
{
    return std::make_unique<TransferHandle>([] { return TFTP_Writer::Create(); }, Backend::Current().TransferLoop());
}

std::unique_ptr<TransferHandle> TransferHandle::ForReceive()
{
    return std::make_unique<TransferHandle>([] { return TFTP_Reader::Create(); }, Backend::Current().TransferLoop());
}

TransferHandle::~TransferHandle()
{
    Teardown();
}

void TransferHandle::Command(std::function<void(TFTP_Base&)> command)
{
    // Once torn down nothing more is posted; a command posted earlier but run after the teardown
    // task finds the transfer reset and is skipped.
    if (tornDown_) {
        return;
    }
    loop_.Post([shared = shared_, command = std::move(command)] {
        if (shared->transfer) {
            command(*shared->transfer);
        }
    });
}

void TransferHandle::Visit(std::function<void(TFTP_Base&)> task)
{
    Command(std::move(task));
}

void TransferHandle::SetRemoteName(std::string name)
{
    Command([name = std::move(name)](TFTP_Base& transfer) { transfer.SetRemoteName(name); });
}

void TransferHandle::SetNegotiateOptions(bool negotiate)
{
    Command([negotiate](TFTP_Base& transfer) { transfer.SetNegotiateOptions(negotiate); });
}

void TransferHandle::SetRequestedSizes(std::optional<int> blockSize, std::optional<int> windowSize)
{
    Command([blockSize, windowSize](TFTP_Base& transfer) { transfer.SetRequestedSizes(blockSize, windowSize); });
}

void TransferHandle::SetComputeDigests(bool compute)
{
    Command([compute](TFTP_Base& transfer) { transfer.SetComputeDigests(compute); });
}

void TransferHandle::StartTransfer(FolderItemPtr file, std::string address, std::string password, int mode)
{
    // Kept on this side so that Password answers without the loop; the copy is taken before
    // password is moved into the task.
    password_ = password;
    Command([file = std::move(file), address = std::move(address), password = std::move(password),
             mode](TFTP_Base& transfer) { transfer.StartTransfer(file, address, password, mode); });
}

void TransferHandle::Stop()
{
    Command([](TFTP_Base& transfer) { transfer.Stop(); });
}

void TransferHandle::Abort()
{
    Command([](TFTP_Base& transfer) { transfer.Abort(); });
}

void TransferHandle::Close()
{
    Command([](TFTP_Base& transfer) { transfer.Close(); });
}

void TransferHandle::Teardown()
{
    if (tornDown_) {
        return;
    }
    tornDown_ = true;
    loop_.Post([&loop = loop_, shared = shared_] {
        if (!shared->transfer) {
            return;
        }
        shared->transfer->Teardown();
        // Published before Unwatch and reset, because after them no batch would copy out the
        // torn-down state.
        shared->Publish();
        loop.Unwatch(shared->watcher);
        shared->transfer.reset();
    });
}

TransferSnapshot TransferHandle::Snapshot(bool withRecord) const
{
    // Copies under the mutex; the record is added only when asked for, since latest holds none.
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    TransferSnapshot shot = shared_->latest;
    if (withRecord) {
        shot.record = shared_->record;
    }
    return shot;
}

}  // namespace ostrel
