/*
 * Gives LoopbackServer ostrel's serve command line with no default program. An empty
 * Settings::binary fails the executable check, and the error asks for the built program.
 */
#include "support/OstrelServer.h"

#include <string>
#include <utility>
#include <vector>

namespace ostrel::testsupport {

namespace {

std::vector<std::string> ServeCommandLine(const LoopbackServer& server, int port)
{
    return {"serve", server.Root().string(), "--address", server.Address(), "--port", std::to_string(port)};
}

}  // namespace

OstrelServer::OstrelServer(Settings settings)
    : LoopbackServer(std::move(settings), "", "give the built ostrel as Settings::binary", ServeCommandLine)
{
}

}  // namespace ostrel::testsupport
