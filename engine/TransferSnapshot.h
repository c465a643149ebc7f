#pragma once
// What a transfer shows to those who watch it, as one value: the window's
// poll, the command line's progress line, the server's table and the
// reports read this instead of the live transfer, so that the transfer can
// run where they are not (on another thread) and what they show is
// consistent within one look. Made by TFTP_Base::Snapshot.

#include "engine/FailureOrigin.h"
#include "engine/TransferRecord.h"
#include "engine/TransferStage.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel {

struct TransferSnapshot {
    int stage = TransferStage::New;
    bool receiving = false;
    bool lookingUpServer = false;
    bool serverAnswered = false;
    bool finishing = false;
    int repeatsSinceProgress = 0;
    int unreachableAnswers = 0;

    std::string targetAddress;
    int targetPort = 0;
    std::string remoteName;

    bool optionsInEffect = false;
    int blockSize = 0;
    int windowSize = 0;
    std::optional<std::int64_t> transferSize;

    std::int64_t bytesMoved = 0;
    std::optional<std::int64_t> bytesExpected;
    std::int64_t lastBlock = 0;
    std::optional<std::int64_t> dataDoneMs;
    bool sizeDiffersFromTold = false;

    FailureOrigin origin = FailureOrigin::None;
    // The ERROR code and text the transfer ended with (either side's).
    int errorCode = 0;
    std::string errorText;
    int localErrorCode = 0;

    // After a success, when digests were asked for.
    std::string sha256;
    std::string md5;
    // Copied only when asked for (Snapshot(true)): the record is the one
    // part that grows with what happens on the wire.
    TransferRecord record;
};

}  // namespace ostrel
