/*
 * Builds the argument vectors for the clients the benchmarks run against a loopback server:
 * tftp-hpa, atftp and Ostrel's own command line. Each builder takes a send flag and places `local`
 * and `remote` where that client expects them for a put or a get. AtftpFastOptions produces the
 * option strings that Atftp turns into --option pairs.
 */
#include "bench/ClientCommands.h"

#include "engine/TFTP_Options.h"

namespace ostrel::bench::ClientCommands {

namespace {
constexpr const char* BinaryMode = "binary";
}  // namespace

std::string OnLoopback(int port)
{
    return std::string(Loopback) + ":" + std::to_string(port);
}

Command TftpHpa(const std::string& program, int port, bool send, const std::string& local, const std::string& remote)
{
    // Host and port are separate arguments; put names the local file first, get the remote one:
    // sending a.bin as up.bin gives "-c put a.bin up.bin".
    return {program,
            Loopback,
            std::to_string(port),
            "-m",
            BinaryMode,
            "-c",
            send ? "put" : "get",
            send ? local : remote,
            send ? remote : local};
}

Command Atftp(const std::string& program, int port, bool send, const std::string& local, const std::string& remote,
              const std::vector<std::string>& options)
{
    // Each option becomes its own "--option" pair, before the transfer arguments; host and port
    // come last.
    Command command = {program};
    for (const std::string& option : options) {
        command.insert(command.end(), {"--option", option});
    }
    command.insert(
        command.end(),
        {send ? "--put" : "--get", "--local-file", local, "--remote-file", remote, Loopback, std::to_string(port)});
    return command;
}

std::vector<std::string> AtftpFastOptions(int window)
{
    // A window of 8 gives "windowsize 8", next to Ostrel's block size and timeout; "tsize 0" asks
    // the size of the file.
    return {"blksize " + std::to_string(TFTP_Options::BlockSizeIPv4), "windowsize " + std::to_string(window), "tsize 0",
            "timeout " + std::to_string(TFTP_Options::RequestedTimeoutSeconds)};
}

Command OstrelCli(const std::string& program, const std::vector<std::string>& addresses, bool send,
                  const std::string& local, const std::string& remote, const std::vector<std::string>& extra)
{
    // The file given right after the verb is the local one for send and the remote one for
    // receive.
    Command command = {program, send ? "send" : "receive", send ? local : remote};
    command.insert(command.end(), addresses.begin(), addresses.end());
    // The other name follows as "--as" when sending and "-o" when receiving.
    command.insert(command.end(), {send ? "--as" : "-o", send ? remote : local, "--quiet"});
    command.insert(command.end(), extra.begin(), extra.end());
    return command;
}

}  // namespace ostrel::bench::ClientCommands
