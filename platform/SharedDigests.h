#pragma once
// The digests of one stream of bytes that several transfers read from its
// start, each at its own pace: a server sending the same unchanged file to
// many devices at once. Each byte is hashed once, by whichever transfer
// reaches it first, so that fifty devices fetching one boot image cost one
// hashing of it instead of fifty. Any transfer may stop early; the others
// carry the hashing on as they pass the point it reached. Once finished,
// they are the digests of any later reader of the same stream too, with
// nothing hashed again. A transfer that reads alone hashes as a Digests
// would.
//
// Used from one thread at a time: the loop the transfers run on.

#include "platform/Digests.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

class SharedDigests {
public:
    // The bytes at `offset` of the stream, as one reader passes them in
    // its order; bytes already hashed are skipped. Bytes beyond the point
    // reached would leave a gap: the digests are then never given.
    void Add(std::int64_t offset, std::string_view bytes);
    // A reader that passed `length` bytes, the whole stream, is done. True
    // when the digests are those of exactly those bytes; then readable.
    bool Finish(std::int64_t length);
    bool Finished() const { return digests_.Finished(); }
    // Lower-case hexadecimal; empty until a Finish that returned true.
    const std::string& Sha256() const { return digests_.Sha256(); }
    const std::string& Md5() const { return digests_.Md5(); }

private:
    Digests digests_;
    std::int64_t hashed_ = 0;  // bytes from the start handed to digests_
    bool gap_ = false;
};

}  // namespace ostrel
