#pragma once
// A transfer the server runs, as those who watch it see it: the request
// that started it and the transfer's state as one value. The id stays the
// same from the transfer's start to its end (and in FinishedTransfer), so
// that a table row can follow it; the snapshot is what crosses to whoever
// shows it, never the transfer itself.

#include "engine/TransferSnapshot.h"

#include <cstdint>
#include <string>

namespace ostrel {

struct ServedTransfer {
    std::uint64_t id = 0;
    std::string clientAddress;
    int clientPort = 0;
    bool read = true;
    std::string name;  // as the client sent it: untrusted bytes
    bool textMode = false;
    TransferSnapshot snapshot;
};

}  // namespace ostrel
