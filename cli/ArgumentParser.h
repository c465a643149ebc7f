#pragma once
// Reads a command line strictly, from a table of options: every option
// belongs to the commands it names, takes a value or not, and may be given
// once; anything else is a usage error that says what was wrong. Options
// and operands may come in any order, "--" ends the options, and values come
// as "--as NAME", "--as=NAME" or, for short options, "-o FILE".

#include "cli/Invocation.h"

#include <string>
#include <vector>

namespace ostrel {

class ArgumentParser {
public:
    // The placeholder that -o replaces with each server's name when a file
    // is received from several servers.
    static constexpr const char* HostPlaceholder = "{host}";
    static constexpr int MostParallel = 256;

    struct Outcome {
        Invocation invocation;
        // Empty when the line is sound; otherwise the usage error, without
        // the program's name.
        std::string error;
    };

    // `arguments` are the program's arguments after its name.
    static Outcome Parse(const std::vector<std::string>& arguments);
    // The command's word as typed ("send"); empty for Help and Version.
    static const char* CommandWord(Invocation::Command command);
    // Whether a first argument is one of the command line's words (a
    // command, help or the version), rather than a file to open.
    static bool IsCommandWord(const std::string& argument);
};

}  // namespace ostrel
