#pragma once
// What the Serve window knows of the server's transfers: a row per transfer
// or refused request, newest first, kept up to date from the server's
// snapshots. Finished rows stay until cleared; past the last KeptFinished
// the oldest go, and are counted. Today's figures (transfers completed,
// bytes moved) count on across Clear and start again with each new day.

#include "report/TransferMeter.h"
#include "server/FinishedTransfer.h"
#include "server/ServedTransfer.h"
#include "window/ServeRow.h"

#include <QDate>
#include <QDateTime>

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace ostrel {

class ServeJournal {
public:
    static constexpr std::size_t KeptFinished = 1000;

    // A transfer began at `at` (the clock's `nowMs`).
    void Started(const ServedTransfer& transfer, const QDateTime& at, std::int64_t nowMs);
    // The running transfers as the server shows them now.
    void Watch(const std::vector<ServedTransfer>& running, std::int64_t nowMs);
    // A transfer ended, or a request was refused, at `at`.
    // `snapshot`: the transfer as it ended (none when refused), taken where
    // the transfer runs.
    void Finished(const FinishedTransfer& done, const QDateTime& at,
                  const std::optional<TransferSnapshot>& snapshot = std::nullopt);
    // Forgets the finished rows and the count of dropped ones.
    void Clear();

    const std::deque<ServeRow>& Rows() const { return rows_; }
    const ServeRow* Row(std::uint64_t id) const;
    std::int64_t Dropped() const { return dropped_; }
    bool HasFinished() const;
    // Completed transfers and bytes moved on `day`.
    int CompletedOn(const QDate& day) const { return day == countedDay_ ? completedToday_ : 0; }
    std::int64_t BytesOn(const QDate& day) const { return day == countedDay_ ? bytesToday_ : 0; }

private:
    ServeRow* Find(std::uint64_t id);
    void Count(const ServeRow& row, const QDate& day);
    void DropOldestFinished();

    std::deque<ServeRow> rows_;
    std::map<std::uint64_t, TransferMeter> meters_;  // of the running rows
    std::size_t finishedRows_ = 0;
    std::int64_t dropped_ = 0;
    QDate countedDay_;
    int completedToday_ = 0;
    std::int64_t bytesToday_ = 0;
};

}  // namespace ostrel
