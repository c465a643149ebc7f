#include "bench/BenchWorkspace.h"

#include "bench/BenchError.h"
#include "bench/Interruption.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace ostrel::bench {

BenchWorkspace::BenchWorkspace(const char* prefix) : scratch_(prefix)
{
    served_ = scratch_.Folder("served", true);
    outbox_ = scratch_.Folder("outbox");
    inbox_ = scratch_.Folder("inbox");
    logs_ = scratch_.Folder("logs");
}

std::unique_ptr<testsupport::TftpdServer> BenchWorkspace::StartServer(const std::string& binary,
                                                                      std::vector<std::string> extraArguments) const
{
    testsupport::TftpdServer::Settings settings;
    settings.root = served_;
    settings.binary = binary;
    // Ctrl-C must end the server's process group from the signal handler.
    settings.groupChanged = Interruption::SetServerGroup;
    settings.abandon = Interruption::Requested;
    settings.extraArguments = std::move(extraArguments);
    try {
        auto server = std::make_unique<testsupport::TftpdServer>(std::move(settings));
        std::fprintf(stderr, "tftpd-hpa serving on %s\n", server->ClientAddress().c_str());
        return server;
    } catch (const std::runtime_error& failure) {
        Interruption::ThrowIfRequested();
        throw BenchError(failure.what());
    }
}

}  // namespace ostrel::bench
