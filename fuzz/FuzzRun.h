#pragma once
// Plays one fuzz input against the engine in the simulated world: prepares
// the local folder, starts the transfer (a client's against the server at
// TransferOracle::ServerAddress, or a server's answering the request of the
// client at ClientAddress), hands it each record (a datagram from the peer's
// transfer port, another of its ports or another address, or a stretch of
// virtual time, taken one due event at a time), lets the clock run until the
// transfer ends, and has the oracles judge every step and the end:
// RoleOracle always, TransferOracle's exact rules too for a plain client.
// With OSTREL_FUZZ_TRACE set, each record and step is told on stderr.

#include "engine/TFTP_Base.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/RoleOracle.h"
#include "fuzz/TransferOracle.h"
#include "support/sim/SimWorld.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace ostrel::fuzz {

class FuzzRun {
public:
    // The port a client's server answers from.
    static constexpr int ServerPort = 3456;
    // A server's client, and the port its request came from.
    static constexpr const char* ClientAddress = "192.0.2.50";
    static constexpr int ClientPort = 2001;

    // `folder` is the run's own, emptied first.
    FuzzRun(const FuzzInput& input, std::filesystem::path folder);
    ~FuzzRun();
    FuzzRun(const FuzzRun&) = delete;
    FuzzRun& operator=(const FuzzRun&) = delete;

    void Play();

private:
    void PrepareFolder() const;
    Folder ReadFolder() const;
    TransferState State() const;
    Step Observe(const std::function<void()>& action);
    void SetContext(const std::function<std::string()>& describe);

    void Start();
    Step StartClient();
    Step StartServer();
    void Deliver(const FuzzInput::Record& record);
    void Advance(std::int64_t ms);
    void RunToEnd();

    const FuzzInput& input_;
    std::filesystem::path folder_;
    std::string fileName_;
    std::string peerAddress_;
    int peerPort_ = 0;
    bool trace_ = false;  // OSTREL_FUZZ_TRACE set: every step told on stderr
    std::function<std::string()> describe_;
    sim::SimWorld world_;  // before the transfer, which must go first
    std::shared_ptr<TFTP_Base> transfer_;
    // RoleOracle, and for a plain client TransferOracle too.
    std::vector<std::unique_ptr<StepOracle>> oracles_;
};

}  // namespace ostrel::fuzz
