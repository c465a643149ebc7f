/*
 * Supplies tftpd-hpa's arguments to LoopbackServer, which passes in the port and serves its own
 * root folder.
 */
#include "support/TftpdServer.h"

#include <utility>
#include <vector>

namespace ostrel::testsupport {

namespace {

std::vector<std::string> TftpdCommandLine(const LoopbackServer& server, int port)
{
    // The port comes from LoopbackServer's call and is joined to the address.
    return {
        "-L", "-s", server.Root().string(), "-c", "-u", "root", "-a", LoopbackServer::WithPort(server.Address(), port)};
}

}  // namespace

namespace {

LoopbackServer::Settings OnAddress(std::string loopbackAddress)
{
    // Only the address is set; every other setting keeps its default.
    LoopbackServer::Settings settings;
    settings.address = std::move(loopbackAddress);
    return settings;
}

}  // namespace

TftpdServer::TftpdServer(std::string loopbackAddress)
    : TftpdServer(OnAddress(std::move(loopbackAddress)))
{
}

TftpdServer::TftpdServer(Settings settings)
    : LoopbackServer(std::move(settings), DefaultBinary, "install tftpd-hpa", TftpdCommandLine)
{
}

}  // namespace ostrel::testsupport
