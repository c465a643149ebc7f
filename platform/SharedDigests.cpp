/*
 * Keeps the point hashed_ reached from the stream's start and feeds digests_ only the bytes past
 * it.
 */
#include "platform/SharedDigests.h"

namespace ostrel {

void SharedDigests::Add(std::int64_t offset, std::string_view bytes)
{
    const std::int64_t end = offset + static_cast<std::int64_t>(bytes.size());
    if (gap_ || end <= hashed_ || digests_.Finished()) {
        return;
    }
    if (offset > hashed_) {
        gap_ = true;
        return;
    }
    // With hashed_ at 100, Add(60, 80 bytes) ends at 140: its first 40 bytes are skipped, the last
    // 40 are hashed, and hashed_ becomes 140.
    digests_.Add(bytes.substr(static_cast<std::size_t>(hashed_ - offset)));
    hashed_ = end;
}

bool SharedDigests::Finish(std::int64_t length)
{
    if (gap_ || length != hashed_) {
        return false;
    }
    digests_.Finish();
    return true;
}

}  // namespace ostrel
