#pragma once
// What the transfer window holds, apart from its widgets: what it is set up
// to transfer, the local file's size, whether the name on the server
// follows the local file, where the transfer stands, and what the last
// Start ran with. The window keeps it up to date as the user edits; the
// presenter (TransferPresenter) computes everything the window shows from
// it and the transfer's snapshot. Plain values: a test writes one directly.

#include "engine/TransferStage.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel {

struct TransferWindowState {
    // status: nothing running, or the transfer stage the window last
    // reacted to.
    static constexpr int StatusIdle = 0;
    static constexpr int StatusRunning = TransferStage::Running;
    static constexpr int StatusSucceeded = TransferStage::Succeeded;
    static constexpr int StatusFailed = TransferStage::Failed;

    // The direction, which is also the index of the Send/Receive buttons.
    static constexpr int DirectionSend = 0;
    static constexpr int DirectionReceive = 1;

    // The mode, which is also the index of the Transfer Type menu items and
    // the engine's mode number.
    static constexpr int ModeBinary = 0;
    static constexpr int ModeText = 1;

    // What a Start would run: compared with what the last one ran.
    struct SetUp {
        int direction = DirectionSend;
        QString address;
        QString password;
        // The name on the server as typed or followed, untrimmed.
        QString remote;
        // The local file: its name as the file system has it (any bytes),
        // as decoded for the user, and its path; all empty without a file.
        std::string fileName;
        QString localName;
        QString localPath;
        int mode = ModeBinary;
        bool negotiate = false;

        bool operator==(const SetUp&) const = default;
    };

    SetUp setUp;
    // The local file's name safe for one line, as its label shows it.
    QString shownName;
    // The file to send's size; 0 without one.
    std::uint64_t fileBytes = 0;
    // Until the user types in the name on the server, or after the reset.
    bool remoteFollowsLocal = true;
    int status = StatusIdle;
    // What the last Start ran with, while its transfer is kept.
    std::optional<SetUp> ranAs;
    // 1 for the first window of its title name, 2 for the next, ...
    int titleNumber = 1;
};

}  // namespace ostrel
