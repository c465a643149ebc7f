/*
 * Keeps a bounded account. Each entry is timed from the origin and its text is cut. The first
 * KeptAtStart entries stay fixed, and later ones slide through a tail.
 */
#include "engine/TransferRecord.h"

#include <utility>

namespace ostrel {

void TransferRecord::Add(std::int64_t nowMs, Entry entry)
{
    entry.atMs = nowMs - originMs_;
    if (entry.text.size() > LongestText) {
        entry.text.resize(LongestText);
    }
    if (start_.size() < KeptAtStart) {
        start_.push_back(std::move(entry));
        return;
    }
    end_.push_back(std::move(entry));
    // With a tail of 100, the 101st tail entry drops the oldest one there and counts it as
    // omitted.
    if (end_.size() > KeptAtEnd) {
        end_.pop_front();
        ++omitted_;
    }
}

std::vector<TransferRecord::Entry> TransferRecord::Entries() const
{
    std::vector<Entry> entries(start_.begin(), start_.end());
    entries.insert(entries.end(), end_.begin(), end_.end());
    return entries;
}

}  // namespace ostrel
