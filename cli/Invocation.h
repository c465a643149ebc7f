#pragma once
// What one command line asks for, as the argument parser read it: the
// command, its operands and its options, checked and nothing more. Nothing
// has been opened or looked up yet.

#include "server/ServeSettings.h"
#include "server/UploadPolicy.h"

#include <optional>
#include <string>
#include <vector>

namespace ostrel {

struct Invocation {
    enum class Command { Help, Version, Send, Receive, Serve };
    enum class Verbosity { Normal, Quiet, Verbose };

    static constexpr int DefaultParallel = 8;

    Command command = Command::Help;
    // With Help: the command whose help is asked for (Help itself: the
    // overview).
    Command helpFor = Command::Help;

    // Send: the local file. Receive: the file's name on the server. Serve:
    // the folder served.
    std::string file;
    // The servers as typed (HOST or HOST:PORT), in order: the operands first,
    // then those read from --hosts-from.
    std::vector<std::string> hosts;
    // "-" for standard input; empty when not given.
    std::string hostsFrom;

    // Send: the name on the server (empty: the local file's name).
    std::string remoteName;
    // Receive: the local file (empty: the last part of the name, here); may
    // hold HostPlaceholder.
    std::string output;

    bool fast = false;
    // Sizes asked instead of --fast's (they imply it).
    std::optional<int> blockSize;
    std::optional<int> windowSize;
    bool text = false;
    std::optional<std::string> password;
    int parallel = DefaultParallel;
    Verbosity verbosity = Verbosity::Normal;
    bool json = false;

    // Serve: the address to listen on (numeric, canonical), the port, what
    // uploads may do, the networks allowed (none: everyone) and how many
    // transfers may run at once.
    std::string address = ServeSettings::AllAddresses;
    int port = ServeSettings::DefaultPort;
    UploadPolicy uploads = UploadPolicy::Off;
    std::vector<std::string> allow;
    int maxTransfers = ServeSettings::DefaultMaxTransfers;
    // Serve: a port below 1024 that neither this program nor its helper may
    // bind is asked for once through pkexec (which asks for a password).
    bool elevate = false;

    bool Sending() const { return command == Command::Send; }
    // The mode as a request names it.
    static constexpr const char* ModeName(bool text) { return text ? "netascii" : "octet"; }
};

}  // namespace ostrel
