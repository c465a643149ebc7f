/*
 * Keeps the Serve window's rows in a deque, newest at the front, and one TransferMeter per running
 * id. Started adds a row and Watch refreshes the running rows and their rates. Finished marks a
 * row done, adding one if there is none, counts it toward the day's figures and trims the finished
 * rows to KeptFinished.
 */
#include "window/ServeJournal.h"

#include <algorithm>

namespace ostrel {

void ServeJournal::Started(const ServedTransfer& transfer, const QDateTime& at, std::int64_t nowMs)
{
    // A second start for an id already held is ignored, so no id gets two rows.
    if (Find(transfer.id)) {
        return;
    }
    ServeRow row;
    row.id = transfer.id;
    row.started = at;
    row.clientAddress = transfer.clientAddress;
    row.clientPort = transfer.clientPort;
    row.read = transfer.read;
    row.name = transfer.name;
    row.textMode = transfer.textMode;
    row.snapshot = transfer.snapshot;
    rows_.push_front(std::move(row));
    meters_[transfer.id].Restart(nowMs);
}

void ServeJournal::Watch(const std::vector<ServedTransfer>& running, std::int64_t nowMs)
{
    for (const ServedTransfer& transfer : running) {
        ServeRow* row = Find(transfer.id);
        // Ids never started here are skipped, and so are rows already finished, so a late snapshot
        // cannot overwrite a finished row.
        if (!row || row->finished) {
            continue;
        }
        row->snapshot = transfer.snapshot;
        TransferMeter& meter = meters_[transfer.id];
        meter.Sample(nowMs, transfer.snapshot.bytesMoved);
        row->bytesPerSecond = meter.Rate();
    }
}

void ServeJournal::Finished(const FinishedTransfer& done, const QDateTime& at,
                            const std::optional<TransferSnapshot>& snapshot)
{
    ServeRow* row = Find(done.id);
    if (!row) {
        // Refused, or begun and ended between two looks.
        ServeRow fresh;
        fresh.id = done.id;
        fresh.started = at;
        fresh.clientAddress = done.clientAddress;
        fresh.clientPort = done.clientPort;
        fresh.read = done.read;
        fresh.name = done.name;
        rows_.push_front(std::move(fresh));
        row = &rows_.front();
    }
    row->finished = true;
    // The live rate and the meter belong to running rows only. RowView works out a finished row's
    // rate from its snapshot.
    row->bytesPerSecond.reset();
    meters_.erase(done.id);
    // With no snapshot the request was refused, so the refusal is kept instead.
    if (snapshot) {
        row->snapshot = *snapshot;
    } else {
        row->refusal = done.refusal;
    }
    // Counted under the date of `at`; a refusal may start a new day but adds no bytes.
    Count(*row, at.date());
    ++finishedRows_;
    // Worked: with 1000 finished rows kept, a 1001st drops the oldest finished row and raises
    // Dropped to 1.
    while (finishedRows_ > KeptFinished) {
        DropOldestFinished();
    }
}

void ServeJournal::Clear()
{
    // Running rows stay. The day's figures are left as they are.
    std::erase_if(rows_, [](const ServeRow& row) { return row.finished; });
    finishedRows_ = 0;
    dropped_ = 0;
}

const ServeRow* ServeJournal::Row(std::uint64_t id) const
{
    const auto found = std::find_if(rows_.begin(), rows_.end(), [id](const ServeRow& row) { return row.id == id; });
    return found == rows_.end() ? nullptr : &*found;
}

bool ServeJournal::HasFinished() const
{
    return finishedRows_ > 0;
}

ServeRow* ServeJournal::Find(std::uint64_t id)
{
    return const_cast<ServeRow*>(std::as_const(*this).Row(id));
}

void ServeJournal::Count(const ServeRow& row, const QDate& day)
{
    // A different date starts the counts again, so the figures always belong to a single day.
    if (day != countedDay_) {
        countedDay_ = day;
        completedToday_ = 0;
        bytesToday_ = 0;
    }
    if (row.refusal) {
        return;
    }
    bytesToday_ += row.snapshot.bytesMoved;
    if (row.snapshot.stage == TransferStage::Succeeded) {
        ++completedToday_;
    }
}

void ServeJournal::DropOldestFinished()
{
    // Oldest at the back; a transfer that still runs is never dropped.
    const auto oldest = std::find_if(rows_.rbegin(), rows_.rend(), [](const ServeRow& row) { return row.finished; });
    if (oldest == rows_.rend()) {
        return;
    }
    // std::next(oldest).base() is the forward iterator to the same element that the reverse
    // iterator points at.
    rows_.erase(std::next(oldest).base());
    --finishedRows_;
    ++dropped_;
}

}  // namespace ostrel
