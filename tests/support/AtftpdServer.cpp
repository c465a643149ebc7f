#include "support/AtftpdServer.h"

#include <string>
#include <utility>
#include <vector>

namespace ostrel::testsupport {

const char* const AtftpdServer::DefaultBinary = OSTREL_ATFTPD_BINARY;

namespace {

std::vector<std::string> AtftpdCommandLine(const LoopbackServer& server, int port)
{
    // Its log goes to the test's output, which shows it when a test fails.
    return {"--daemon",       "--no-fork",
            "--bind-address", server.Address(),
            "--port",         std::to_string(port),
            "--user",         "root.root",
            "--logfile",      "-",
            "--no-multicast", server.Root().string()};
}

}  // namespace

AtftpdServer::AtftpdServer()
    : AtftpdServer(Settings{})
{
}

AtftpdServer::AtftpdServer(Settings settings)
    : LoopbackServer(std::move(settings), DefaultBinary, "build the target ostrel_atftpd", AtftpdCommandLine)
{
}

}  // namespace ostrel::testsupport
