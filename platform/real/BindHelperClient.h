#pragma once
// Has ostrel-bind-helper bind a UDP port below 1024 for this program, which
// may not: runs the helper (beside this program, or where it is installed)
// with one end of a Unix socket pair as its standard input, receives the
// bound socket over it (SCM_RIGHTS), and reaps the helper. The second way
// runs the same helper once through pkexec, which asks the user for an
// administrator's password. Neither changes any system setting, and no
// shell runs. Both block until the helper has answered: pkexec may wait
// for the user, so a program with a window runs it off its event loop.

#include "platform/BindAnswer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel {

class BindHelperClient {
public:
    enum class Failure {
        None,
        HelperMissing,       // no helper beside this program or where it is installed
        LacksCapability,     // the helper ran but may not bind the port either
        Refused,             // the helper refused the request as malformed
        AddressInUse,        // another program holds the port
        NotThisComputer,     // the address is not one of this computer's
        SystemError,         // the helper could not bind for another reason, or gave no answer
        ElevatorMissing,     // pkexec is not installed
        ElevationCancelled,  // the user dismissed pkexec's password dialog
        ElevationRefused,    // pkexec did not authorise it
    };
    struct Outcome {
        int socket = -1;  // bound, owned by the caller
        Failure failure = Failure::None;
        bool Bound() const { return socket >= 0; }
    };

    // The helper installed with this program.
    BindHelperClient();
    explicit BindHelperClient(std::filesystem::path helper);

    const std::filesystem::path& Helper() const { return helper_; }
    // Runs the helper as this user: it binds when it holds its capability.
    Outcome Bind(const std::string& address, int port) const;
    // Runs it once through pkexec, as an administrator.
    Outcome BindElevated(const std::string& address, int port) const;

    // Beside the running program if there, else where it is installed.
    static std::filesystem::path InstalledHelper();

private:
    // Runs arguments[0] with the rest, the helper's channel as its input.
    Outcome Run(const std::vector<std::string>& arguments, bool elevated) const;
    static std::filesystem::path FindElevator();

    std::filesystem::path helper_;
};

}  // namespace ostrel
