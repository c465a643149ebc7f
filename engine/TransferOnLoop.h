#pragma once
// What the window, the command line and the server's front hold instead of
// a transfer object: the transfer itself lives on the backend's transfer
// loop (on the real backend, the I/O thread; in the simulation, the
// simulated loop) and is made, started, stopped and let go of there, by
// tasks posted in the order of the calls. Those who watch it read a
// TransferSnapshot, which the loop copies out after each batch of events:
// nobody outside the loop ever touches the live transfer.
//
// The commands have the shape of TFTP_Base's: the setters before
// StartTransfer, then Stop, Abort, Close, Teardown. A command posted after
// Teardown finds nothing and does nothing. Destroying the handle tears the
// transfer down.

#include "engine/TFTP_Base.h"
#include "engine/TransferSnapshot.h"
#include "platform/FolderItem.h"
#include "platform/TaskLoop.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ostrel {

class TransferOnLoop {
public:
    using Factory = std::function<std::shared_ptr<TFTP_Base>()>;

    // Makes the transfer with `make` on `loop`.
    TransferOnLoop(Factory make, TaskLoop& loop);
    // A client's send or receive on the current backend's transfer loop.
    static std::unique_ptr<TransferOnLoop> ForSend();
    static std::unique_ptr<TransferOnLoop> ForReceive();
    ~TransferOnLoop();
    TransferOnLoop(const TransferOnLoop&) = delete;
    TransferOnLoop& operator=(const TransferOnLoop&) = delete;

    // --- before StartTransfer, as TFTP_Base's ---
    void SetRemoteName(std::string name);
    void SetNegotiateOptions(bool negotiate);
    void SetRequestedSizes(std::optional<int> blockSize, std::optional<int> windowSize);
    void SetComputeDigests(bool compute);
    void SetFinalWait(bool wait);
    // `ended` runs once the transfer has ended, on the thread that calls
    // this (through its backend's PostToOwnThread), so that those who wait
    // for the end need not poll for it; never after Teardown or the
    // handle's end.
    void OnEnded(std::function<void()> ended);

    // --- commands, taking effect on the loop in this order ---
    void StartTransfer(FolderItemPtr file, std::string address, std::string password, int mode);
    void Stop();
    void Abort();
    void Close();
    void Teardown();

    // Any thread: the transfer as the loop last copied it out (stage New
    // until the start has run); the record only when asked for.
    TransferSnapshot Snapshot(bool withRecord = false) const;
    // The password given to StartTransfer (it never changes on the loop).
    const std::string& Password() const { return password_; }

    // Runs `task` on the loop with the live transfer, after the commands
    // given before; not at all once it is torn down. For those that live
    // on the loop themselves (a benchmark's hooks, a server).
    void Visit(std::function<void(TFTP_Base&)> task);
    // The loop the transfer lives on.
    TaskLoop& Loop() const { return loop_; }

private:
    struct Shared;
    // Posts `command` for the live transfer, if there still is one then.
    void Command(std::function<void(TFTP_Base&)> command);

    TaskLoop& loop_;
    std::shared_ptr<Shared> shared_;
    std::string password_;
    bool tornDown_ = false;
    // What OnEnded was given; the loop holds it weakly.
    std::shared_ptr<std::function<void()>> ended_;
};

}  // namespace ostrel
