#pragma once
// The transfer window's one hold on its transfer: every command to the
// transfer (its set-up and start, the user's stop, the release) is here,
// and the window reads it only as a snapshot. The transfer itself runs on
// the backend's transfer loop (the I/O thread), where the commands are
// posted in order: nothing the window does holds a transfer up, and
// nothing that holds the window up holds a transfer.

#include "engine/TransferOnLoop.h"
#include "engine/TransferSnapshot.h"
#include "platform/FolderItem.h"
#include "window/TransferWindowState.h"

#include <memory>
#include <optional>
#include <string>

namespace ostrel {

class TransferHandle {
public:
    // What a Start asks for.
    struct Order {
        bool send = true;
        FolderItemPtr file;
        std::string address;
        std::string password;
        // Empty: the local file's own name, byte for byte.
        std::string remoteName;
        int mode = 0;
        bool negotiate = false;
    };

    // What the window set up as `state` asks for, with `file` as the local
    // file.
    static Order OrderOf(const TransferWindowState& state, FolderItemPtr file);

    TransferHandle() = default;
    TransferHandle(const TransferHandle&) = delete;
    TransferHandle& operator=(const TransferHandle&) = delete;
    // A window destroyed without closing must not leave a transfer behind.
    ~TransferHandle();

    // Releases any earlier transfer and starts a new one, digests on.
    void Start(const Order& order);
    // The user's stop: the transfer ends, telling the server.
    void Stop();
    // Stops the transfer and releases it: its window closes.
    void StopAndRelease();
    // Releases the transfer: nothing more reaches it.
    void Release();

    bool Exists() const { return transfer_ != nullptr; }
    // The transfer as it stands; none without one. The record, which grows
    // with what happens on the wire, only when asked for.
    std::optional<TransferSnapshot> Snapshot(bool withRecord = false) const;
    // The transfer on its loop, for tests that look into the engine
    // (TransferOnLoop::Visit); null without one.
    TransferOnLoop* OnLoop() const { return transfer_.get(); }

private:
    std::unique_ptr<TransferOnLoop> transfer_;
};

}  // namespace ostrel
