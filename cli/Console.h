#pragma once
// Where the command line writes and reads: standard output, standard error
// and standard input in a program, string streams in tests. Whether standard
// error is a terminal decides whether progress is shown.

#include <iosfwd>

namespace ostrel {

struct Console {
    // Columns assumed when a terminal does not tell its width.
    static constexpr int DefaultWidth = 80;

    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool errIsTerminal = false;
    int width = DefaultWidth;
};

}  // namespace ostrel
