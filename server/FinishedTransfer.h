#pragma once
// What the server tells about each request it answered once it is done
// with it: a transfer that ran (and how it ended, in the transfer itself,
// with its record), or a request it refused before any transfer began.

#include "engine/TFTP_Base.h"
#include "server/Refusal.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ostrel {

struct FinishedTransfer {
    std::uint64_t id = 0;  // the transfer's (ServedTransfer::id), or the refusal's own
    std::string clientAddress;
    int clientPort = 0;
    bool read = true;
    std::string name;                           // as the client sent it: untrusted bytes
    std::shared_ptr<const TFTP_Base> transfer;  // null when refused
    Refusal refusal;                            // the ERROR sent, when refused

    bool Succeeded() const { return transfer && transfer->GetStage() == TransferStage::Succeeded; }
};

}  // namespace ostrel
