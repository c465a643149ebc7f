#pragma once
// The texts of `ostrel --help`, `ostrel COMMAND --help` and `ostrel
// --version`. The manual page (cli/ostrel.1) says the same at length.

#include "cli/Invocation.h"

#include <string>

namespace ostrel {

class HelpText {
public:
    // The help for one command, or the overview for Invocation::Command::Help.
    static std::string For(Invocation::Command command);
    static std::string Version();
    // The line after a usage error: where the help is.
    static std::string SeeHelp(Invocation::Command command);
};

}  // namespace ostrel
