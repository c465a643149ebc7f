#pragma once
// Where a measuring program works: a scratch folder with the folder that
// the server serves (and writes sent files into), Ostrel's outbox and inbox,
// and the children's output files; and the loopback tftpd-hpa or atftpd
// serving it, stopped from the signal handler on Ctrl-C.

#include "bench/Kit.h"
#include "support/LoopbackServer.h"
#include "support/TftpdServer.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::bench {

class BenchWorkspace {
public:
    static constexpr const char* DefaultPrefix = "ostrel-bench";

    explicit BenchWorkspace(const char* prefix = DefaultPrefix);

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

private:
    testsupport::LoopbackServer::Settings ServerSettings(const std::string& binary,
                                                         std::vector<std::string> extraArguments) const;
    template <class Server>
    std::unique_ptr<Server> Started(testsupport::LoopbackServer::Settings settings, const char* name) const;

    ScratchFolder scratch_;
    std::filesystem::path served_;
    std::filesystem::path outbox_;
    std::filesystem::path inbox_;
    std::filesystem::path logs_;
};

}  // namespace ostrel::bench
