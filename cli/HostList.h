#pragma once
// Reads the servers of --hosts-from: one HOST or HOST:PORT a line, blank
// lines and lines starting with '#' left out, spaces around a server
// ignored. Every server is checked as one on the command line is.

#include <iosfwd>
#include <string>
#include <vector>

namespace ostrel {

class HostList {
public:
    struct Outcome {
        std::vector<std::string> hosts;
        // Empty when every line was read; otherwise which line is wrong.
        std::string error;
    };
    // `sourceName` names the source in an error ("hosts.txt", "standard
    // input").
    static Outcome Read(std::istream& lines, const std::string& sourceName);
};

}  // namespace ostrel
