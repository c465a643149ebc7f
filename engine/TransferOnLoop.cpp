#include "engine/TransferOnLoop.h"

#include "engine/TFTP_Reader.h"
#include "engine/TFTP_Writer.h"
#include "platform/Backend.h"

#include <mutex>
#include <tuple>
#include <utility>

namespace ostrel {

namespace {

// What a snapshot's texts and the record follow: when none of it moved, a
// batch that only moved the counters updates those in place, without a copy
// of any text (lock-step, that is every block).
using Shape = std::tuple<int, TransferPhase, std::int64_t, bool, bool>;
// The counters that move block by block.
using Counters = std::tuple<std::int64_t, std::int64_t, int, int>;

Shape ShapeOf(const TFTP_Base& transfer)
{
    return {transfer.GetStage(), transfer.Phase(), transfer.Record().Added(), transfer.ServerAnswered(),
            transfer.OptionsInEffect()};
}

Counters CountersOf(const TFTP_Base& transfer)
{
    return {transfer.GetLastBlock(), transfer.BytesMoved(), transfer.RepeatsSinceProgress(),
            transfer.UnreachableAnswers()};
}

}  // namespace

struct TransferOnLoop::Shared {
    // --- the loop's alone ---
    std::shared_ptr<TFTP_Base> transfer;
    int watcher = 0;
    std::optional<Shape> shape;
    std::optional<Counters> counters;
    // Who is told of the end, once, on the thread of `home`.
    Backend* home = nullptr;
    std::weak_ptr<std::function<void()>> ended;
    // The loop's claim for this transfer, until it has its socket or ended.
    TaskLoop* claimedOn = nullptr;

    // --- any thread, under the mutex ---
    mutable std::mutex mutex;
    TransferSnapshot latest;  // without its record, which is kept apart
    TransferRecord record;

    // Copies the transfer out; tells of its end once the copy shows it, so
    // that whoever is told reads the ended snapshot.
    void Publish()
    {
        CopyOut();
        if (claimedOn != nullptr && HasSocketOrEnded()) {
            SettleClaim();
        }
        if (home != nullptr && TransferStage::HasEnded(transfer->GetStage())) {
            std::exchange(home, nullptr)->PostToOwnThread([ended = ended] {
                if (const auto alive = ended.lock()) {
                    (*alive)();
                }
            });
        }
    }

    bool HasSocketOrEnded() const
    {
        const TransferPhase phase = transfer->Phase();
        return phase != TransferPhase::New && phase != TransferPhase::LookingUp;
    }

    void SettleClaim() { std::exchange(claimedOn, nullptr)->SettleClaim(); }

    // Copies the transfer's state out, as far as it moved since the last
    // copy.
    void CopyOut()
    {
        const Shape shapeNow = ShapeOf(*transfer);
        const Counters countersNow = CountersOf(*transfer);
        if (shape == shapeNow && counters == countersNow) {
            return;
        }
        counters = countersNow;
        if (shape == shapeNow) {
            const std::lock_guard<std::mutex> lock(mutex);
            std::tie(latest.lastBlock, latest.bytesMoved, latest.repeatsSinceProgress, latest.unreachableAnswers) =
                countersNow;
            return;
        }
        const bool recordMoved = !shape || std::get<2>(*shape) != std::get<2>(shapeNow);
        shape = shapeNow;
        TransferSnapshot shot = transfer->Snapshot(recordMoved);
        const std::lock_guard<std::mutex> lock(mutex);
        if (recordMoved) {
            record = std::exchange(shot.record, {});
        }
        latest = std::move(shot);
    }
};

TransferOnLoop::TransferOnLoop(Factory make, TaskLoop& loop)
    : loop_(loop)
    , shared_(std::make_shared<Shared>())
{
    loop_.Post([&loop, shared = shared_, make = std::move(make)] {
        shared->transfer = make();
        shared->claimedOn = &loop;
        shared->watcher = loop.Watch([shared] { shared->Publish(); });
        shared->Publish();
    });
}

std::unique_ptr<TransferOnLoop> TransferOnLoop::ForSend()
{
    return std::make_unique<TransferOnLoop>([] { return TFTP_Writer::Create(); }, Backend::Current().TransferLoop());
}

std::unique_ptr<TransferOnLoop> TransferOnLoop::ForReceive()
{
    return std::make_unique<TransferOnLoop>([] { return TFTP_Reader::Create(); }, Backend::Current().TransferLoop());
}

TransferOnLoop::~TransferOnLoop()
{
    Teardown();
}

void TransferOnLoop::Command(std::function<void(TFTP_Base&)> command)
{
    if (tornDown_) {
        return;
    }
    loop_.Post([shared = shared_, command = std::move(command)] {
        if (shared->transfer) {
            command(*shared->transfer);
        }
    });
}

void TransferOnLoop::Visit(std::function<void(TFTP_Base&)> task)
{
    Command(std::move(task));
}

void TransferOnLoop::SetRemoteName(std::string name)
{
    Command([name = std::move(name)](TFTP_Base& transfer) { transfer.SetRemoteName(name); });
}

void TransferOnLoop::SetNegotiateOptions(bool negotiate)
{
    Command([negotiate](TFTP_Base& transfer) { transfer.SetNegotiateOptions(negotiate); });
}

void TransferOnLoop::SetRequestedSizes(std::optional<int> blockSize, std::optional<int> windowSize)
{
    Command([blockSize, windowSize](TFTP_Base& transfer) { transfer.SetRequestedSizes(blockSize, windowSize); });
}

void TransferOnLoop::SetComputeDigests(bool compute)
{
    Command([compute](TFTP_Base& transfer) { transfer.SetComputeDigests(compute); });
}

void TransferOnLoop::SetFinalWait(bool wait)
{
    Command([wait](TFTP_Base& transfer) { transfer.SetFinalWait(wait); });
}

void TransferOnLoop::OnEnded(std::function<void()> ended)
{
    ended_ = std::make_shared<std::function<void()>>(std::move(ended));
    loop_.Post([shared = shared_, home = &Backend::Current(), ended = std::weak_ptr(ended_)] {
        shared->home = home;
        shared->ended = ended;
    });
}

void TransferOnLoop::StartTransfer(FolderItemPtr file, std::string address, std::string password, int mode)
{
    password_ = password;
    Command([file = std::move(file), address = std::move(address), password = std::move(password),
             mode](TFTP_Base& transfer) { transfer.StartTransfer(file, address, password, mode); });
}

void TransferOnLoop::Stop()
{
    Command([](TFTP_Base& transfer) { transfer.Stop(); });
}

void TransferOnLoop::Abort()
{
    Command([](TFTP_Base& transfer) { transfer.Abort(); });
}

void TransferOnLoop::Close()
{
    Command([](TFTP_Base& transfer) { transfer.Close(); });
}

void TransferOnLoop::Teardown()
{
    if (tornDown_) {
        return;
    }
    tornDown_ = true;
    ended_.reset();
    loop_.Post([&loop = loop_, shared = shared_] {
        if (!shared->transfer) {
            return;
        }
        shared->transfer->Teardown();
        shared->Publish();
        if (shared->claimedOn != nullptr) {
            shared->SettleClaim();  // torn down before it started
        }
        loop.Unwatch(shared->watcher);
        shared->transfer.reset();
    });
}

TransferSnapshot TransferOnLoop::Snapshot(bool withRecord) const
{
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    TransferSnapshot shot = shared_->latest;
    if (withRecord) {
        shot.record = shared_->record;
    }
    return shot;
}

}  // namespace ostrel
