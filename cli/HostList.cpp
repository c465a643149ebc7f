/*
 * Reads --hosts-from lines one at a time. It skips blank and comment lines, trims blanks at both
 * ends, and checks each server with HostText::Problem. The first bad line ends the read with an
 * error that names the source and the line.
 */
#include "cli/HostList.h"

#include "cli/HostText.h"

#include <istream>

namespace ostrel {

namespace {

constexpr char CommentMark = '#';
constexpr const char* Blanks = " \t\r";

}  // namespace

HostList::Outcome HostList::Read(std::istream& lines, const std::string& sourceName)
{
    Outcome outcome;
    std::string line;
    // Blank and comment lines are counted too, so an error points at the line as the file shows
    // it.
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::size_t first = line.find_first_not_of(Blanks);
        if (first == std::string::npos || line[first] == CommentMark)
            continue;
        // For "  h:69 \r", first is 2 and the last non-blank is 5, so the length is 4 and the host
        // is "h:69". A '#' after a server stays part of the checked text.
        const std::string host = line.substr(first, line.find_last_not_of(Blanks) - first + 1);
        const std::string problem = HostText::Problem(host);
        if (!problem.empty()) {
            outcome.error = sourceName + " line " + std::to_string(number) + ": " + problem;
            return outcome;
        }
        outcome.hosts.push_back(host);
    }
    return outcome;
}

}  // namespace ostrel
