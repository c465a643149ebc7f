#pragma once
// The command lines of the clients the benchmarks run against a server on
// 127.0.0.1: tftp-hpa's, atftp's (with options), and Ostrel's own command
// line; each sends `local` as `remote` or receives `remote` into `local`.

#include <string>
#include <vector>

namespace ostrel::bench::ClientCommands {

using Command = std::vector<std::string>;

inline constexpr const char* Loopback = "127.0.0.1";

// "127.0.0.1:PORT".
std::string OnLoopback(int port);

Command TftpHpa(const std::string& program, int port, bool send, const std::string& local, const std::string& remote);
// `options`: what atftp asks for, each "name value" (blksize 1468, ...).
Command Atftp(const std::string& program, int port, bool send, const std::string& local, const std::string& remote,
              const std::vector<std::string>& options);
// What a fast atftp asks: Ostrel's block and timeout, the window, the size.
std::vector<std::string> AtftpFastOptions(int window);
// `ostrel send|receive` to the servers at `addresses`, quietly, with
// `extra` options after.
Command OstrelCli(const std::string& program, const std::vector<std::string>& addresses, bool send,
                  const std::string& local, const std::string& remote, const std::vector<std::string>& extra = {});

}  // namespace ostrel::bench::ClientCommands
