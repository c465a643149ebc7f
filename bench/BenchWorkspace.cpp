/*
 * Lays out the benchmark's scratch folder and starts loopback TFTP servers that serve part of it.
 * The constructor creates the served, outbox, inbox and logs folders under the scratch folder.
 * ServerSettings fills what every server shares (root, binary, Ctrl-C hooks, output file).
 * StartServer and StartAtftpd pass these settings to Start, which turns a start failure into a
 * BenchError unless Ctrl-C was requested.
 */
#include "bench/BenchWorkspace.h"

#include "bench/Kit.h"
#include "support/AtftpdServer.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace ostrel::bench {

BenchWorkspace::BenchWorkspace(const char* prefix)
    : scratch_(prefix)
{
    served_ = scratch_.Folder("served", true);
    outbox_ = scratch_.Folder("outbox");
    inbox_ = scratch_.Folder("inbox");
    logs_ = scratch_.Folder("logs");
}

testsupport::LoopbackServer::Settings BenchWorkspace::ServerSettings(const std::string& name, const std::string& binary,
                                                                     std::vector<std::string> extraArguments) const
{
    testsupport::LoopbackServer::Settings settings;
    settings.root = served_;
    settings.binary = binary;
    // Ctrl-C must end the server's process group from the signal handler.
    settings.groupChanged = Interruption::SetServerGroup;
    settings.abandon = Interruption::Requested;
    settings.extraArguments = std::move(extraArguments);
    // The name forms the file: "tftpd-hpa" writes Logs()/tftpd-hpa-output.txt.
    settings.output = logs_ / (name + "-output.txt");
    return settings;
}

std::unique_ptr<testsupport::TftpdServer> BenchWorkspace::StartServer(const std::string& binary,
                                                                      std::vector<std::string> extraArguments) const
{
    return Start<testsupport::TftpdServer>(ServerSettings("tftpd-hpa", binary, std::move(extraArguments)), "tftpd-hpa");
}

std::unique_ptr<testsupport::LoopbackServer> BenchWorkspace::StartAtftpd(const std::string& binary) const
{
    // Its log (a line per transfer) goes to a file rather than the report.
    const std::string log = (logs_ / "atftpd.log").string();
    // atftpd gets "--logfile" with the path as extra arguments, after the shared settings.
    return Start<testsupport::AtftpdServer>(ServerSettings("atftpd", binary, {"--logfile", log}), "atftpd");
}

}  // namespace ostrel::bench
