/*
 * Starts dnsmasq through LoopbackServer with a command line that serves only TFTP reads from the
 * server's root folder. The port in the given settings is always replaced by TftpPort.
 */
#include "support/DnsmasqServer.h"

#include <string>
#include <utility>
#include <vector>

namespace ostrel::testsupport {

namespace {

std::vector<std::string> DnsmasqCommandLine(const LoopbackServer& server, int /*port: always TftpPort*/)
{
    // The port argument goes unused because OnTftpPort has already fixed the settings' port;
    // MaxTransfers becomes --tftp-max.
    return {"--keep-in-foreground",
            "--port=0",
            "--enable-tftp",
            "--tftp-root=" + server.Root().string(),
            "--listen-address=" + server.Address(),
            "--bind-interfaces",
            "--conf-file=/dev/null",
            "--no-resolv",
            "--no-hosts",
            "--user=root",
            "--pid-file=",
            "--tftp-max=" + std::to_string(DnsmasqServer::MaxTransfers)};
}

}  // namespace

namespace {

LoopbackServer::Settings OnTftpPort(LoopbackServer::Settings settings)
{
    // Any port the caller chose is overwritten here.
    settings.port = DnsmasqServer::TftpPort;
    return settings;
}

}  // namespace

DnsmasqServer::DnsmasqServer(Settings settings)
    : LoopbackServer(OnTftpPort(std::move(settings)), DefaultBinary, "install dnsmasq-base", DnsmasqCommandLine)
{
}

}  // namespace ostrel::testsupport
