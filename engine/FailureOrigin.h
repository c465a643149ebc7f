#pragma once
// Where a transfer's failure came from: an ERROR from the peer, the local
// file, or the exchange itself (no answer, a socket or a protocol fault),
// or the user's stop.

namespace ostrel {

enum class FailureOrigin { None, ServerError, LocalFile, Exchange, StoppedByUser };

}  // namespace ostrel
