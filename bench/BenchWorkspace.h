#pragma once
// Where a measuring program works: a scratch folder with the folder that
// the server serves (and writes sent files into), Ostrel's outbox and inbox,
// and the children's output files; and the loopback tftpd-hpa or atftpd
// serving it, stopped from the signal handler on Ctrl-C.

#include "bench/Kit.h"
#include "support/LoopbackServer.h"
#include "support/TftpdServer.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::bench {

class BenchWorkspace {
public:
    // The scratch folder's name starts with `prefix`, the command's.
    explicit BenchWorkspace(const char* prefix);

    ScratchFolder& Scratch() { return scratch_; }
    const std::filesystem::path& Served() const { return served_; }
    const std::filesystem::path& Outbox() const { return outbox_; }
    const std::filesystem::path& Inbox() const { return inbox_; }
    const std::filesystem::path& Logs() const { return logs_; }

    // Starts `binary` on 127.0.0.1, serving Served(), with more options
    // when given. Throws BenchError when it does not start.
    std::unique_ptr<testsupport::TftpdServer> StartServer(const std::string& binary,
                                                          std::vector<std::string> extraArguments = {}) const;
    // The same with atftpd (empty `binary`: the build's copy), its log in
    // Logs().
    std::unique_ptr<testsupport::LoopbackServer> StartAtftpd(const std::string& binary) const;

    // What every server started here is given: Served() as its folder,
    // its process group to end on Ctrl-C, its output in Logs()/NAME.log.
    testsupport::LoopbackServer::Settings ServerSettings(const std::string& name, const std::string& binary,
                                                         std::vector<std::string> extraArguments = {}) const;
    // Starts a Server (a LoopbackServer) and tells where it serves; throws
    // BenchError when it does not start.
    template <class Server>
    std::unique_ptr<Server> Start(testsupport::LoopbackServer::Settings settings, const std::string& name) const
    {
        try {
            auto server = std::make_unique<Server>(std::move(settings));
            std::fprintf(stderr, "%s serving on %s\n", name.c_str(), server->ClientAddress().c_str());
            return server;
        } catch (const std::runtime_error& failure) {
            Interruption::ThrowIfRequested();
            throw BenchError(failure.what());
        }
    }

private:
    ScratchFolder scratch_;
    std::filesystem::path served_;
    std::filesystem::path outbox_;
    std::filesystem::path inbox_;
    std::filesystem::path logs_;
};

}  // namespace ostrel::bench
