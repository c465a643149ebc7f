/*
 * Maps the count handed out onto the kept entries, which are a first and a last stretch around a
 * gap of omitted ones.
 */
#include "cli/RecordFollower.h"

#include "report/TransferReport.h"

namespace ostrel {

std::vector<std::string> RecordFollower::TakeNew(const TransferRecord& record)
{
    const std::vector<TransferRecord::Entry> entries = record.Entries();
    const auto keptAtStart = static_cast<std::int64_t>(record.OmittedAfter());
    const std::int64_t omitted = record.Omitted();
    const std::int64_t total = static_cast<std::int64_t>(entries.size()) + omitted;
    std::vector<std::string> lines;
    while (handedOut_ < total) {
        // With 3 kept at the start and 10 omitted, handedOut_ 3 falls in the gap: one line tells
        // 10 omitted, the count jumps to 13, and that maps to kept index 3.
        if (handedOut_ >= keptAtStart && handedOut_ < keptAtStart + omitted) {
            // Gone before this poll: skip to the first entry still kept.
            lines.push_back(TransferReport::OmittedLine(keptAtStart + omitted - handedOut_).toStdString());
            handedOut_ = keptAtStart + omitted;
            continue;
        }
        const std::int64_t kept = handedOut_ < keptAtStart ? handedOut_ : handedOut_ - omitted;
        lines.push_back(TransferReport::EntryLine(entries[static_cast<std::size_t>(kept)]).toStdString());
        ++handedOut_;
    }
    return lines;
}

}  // namespace ostrel
