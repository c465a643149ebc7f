#pragma once
// Plays one fuzz input against the engine in the simulated world: prepares
// the local folder, starts the transfer against the server at
// TransferOracle::ServerAddress, hands it each record (a datagram from the
// server's transfer port, another of its ports or another address, or a
// stretch of virtual time), lets the clock run until the transfer ends, and
// has the oracle judge every step and the end.

#include "engine/TFTP_Base.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/TransferOracle.h"
#include "support/sim/SimWorld.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace ostrel::fuzz {

class FuzzRun {
public:
    // The port the harness's server answers from.
    static constexpr int ServerPort = 3456;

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

    void Start();
    void Deliver(const FuzzInput::Record& record);
    void Advance(std::int64_t ms);
    void RunToEnd();

    const FuzzInput& input_;
    std::filesystem::path folder_;
    std::string fileName_;
    sim::SimWorld world_;  // before the transfer, which must go first
    std::shared_ptr<TFTP_Base> transfer_;
    std::optional<TransferOracle> oracle_;
};

}  // namespace ostrel::fuzz
