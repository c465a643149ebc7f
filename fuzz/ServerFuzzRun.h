#pragma once
// Plays one server fuzz input in the simulated world: lays out a folder
// with the served folder inside it (files, a subfolder, links that lead out
// of it and one that stays in, and files beside it that no client may
// reach), starts a TFTPServer on it as the input sets it, hands it each
// record (a datagram from one of several clients to the listening port or
// to the port its transfer answers from, or a stretch of virtual time,
// taken one due event at a time), lets the clock run until every transfer
// has ended, and has ServerOracle judge every step and the end. With
// OSTREL_FUZZ_TRACE set, each record and step is told on stderr.

#include "fuzz/OutsideWatch.h"
#include "fuzz/ServerFuzzInput.h"
#include "fuzz/ServerOracle.h"
#include "support/sim/SimWorld.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {
class TFTPServer;
}

namespace ostrel::fuzz {

class ServerFuzzRun {
public:
    static constexpr int ListenPort = 69;
    static constexpr const char* ServedName = "served";

    // `scratch` is the run's own, emptied first.
    ServerFuzzRun(const ServerFuzzInput& input, std::filesystem::path scratch);
    ~ServerFuzzRun();
    ServerFuzzRun(const ServerFuzzRun&) = delete;
    ServerFuzzRun& operator=(const ServerFuzzRun&) = delete;

    void Play();

private:
    static ServerOracle::ClientAt ClientOf(int index);
    void PrepareFolders() const;
    // The served folder's entries; temporaries apart, in `temporaries`.
    ServerOracle::Tree ReadServed(std::vector<std::string>* temporaries) const;
    void Start();
    void Deliver(const ServerFuzzInput::Record& record);
    void Advance(std::int64_t ms);
    void RunToEnd();
    void JudgeFolders();
    ServerOracle::Running Running() const;
    void Trace(const std::string& what, const std::vector<sim::SentDatagram>& sent) const;

    const ServerFuzzInput& input_;
    std::filesystem::path scratch_;
    std::filesystem::path served_;
    bool trace_ = false;
    sim::SimWorld world_;  // before the server, which must go first
    std::unique_ptr<OutsideWatch> watch_;
    std::unique_ptr<ServerOracle> oracle_;
    std::unique_ptr<TFTPServer> server_;
};

}  // namespace ostrel::fuzz
