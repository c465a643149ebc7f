#pragma once
// One line of the Serve window's table: a transfer the server ran or runs,
// or a request it refused, with what the window last learnt of it.

#include "engine/TransferSnapshot.h"
#include "server/Refusal.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel {

struct ServeRow {
    std::uint64_t id = 0;
    QDateTime started;
    std::string clientAddress;
    int clientPort = 0;
    bool read = true;
    std::string name;  // as the client sent it: untrusted bytes
    bool textMode = false;
    bool finished = false;
    std::optional<Refusal> refusal;  // refused before any transfer began
    // The latest look at the transfer; once finished, with its record.
    TransferSnapshot snapshot;
    std::optional<double> bytesPerSecond;  // while it runs, over the recent past
};

}  // namespace ostrel
