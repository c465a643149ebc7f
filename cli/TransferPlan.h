#pragma once
// Turns what a command line asks for into its transfers, one per server,
// after the checks that need no server: the servers of --hosts-from, the
// file to send, where each received file goes. A problem here ends the
// command before anything is sent, with a usage error or, for the local
// file, its own exit code.

#include "cli/Invocation.h"
#include "cli/TransferSpec.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace ostrel {

class TransferPlan {
public:
    struct Outcome {
        std::vector<TransferSpec> specs;
        // Empty when the plan holds; otherwise why not, and the exit code.
        std::string error;
        int exitCode = 0;
    };

    // `standardInput` is read for "--hosts-from -".
    static Outcome Make(const Invocation& invocation, std::istream& standardInput);

private:
    static std::string ReadHosts(const Invocation& invocation, std::istream& standardInput,
                                 std::vector<std::string>& hosts, int& exitCode);
    static std::string CheckFileToSend(const std::string& path);
    static std::string CheckNameToSend(const Invocation& invocation);
    // Where each server's file goes, in the servers' order.
    static std::string OutputPaths(const Invocation& invocation, const std::vector<std::string>& hosts,
                                   std::vector<std::string>& paths);
};

}  // namespace ostrel
