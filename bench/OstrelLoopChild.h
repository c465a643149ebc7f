#pragma once
// Many Ostrel transfers in one process, on one QCoreApplication event loop,
// as a window full of transfers would run them
// (`ostrel_bench --ostrel-loop ADDRESS send|receive FILE [send|receive FILE]...`):
// all start at once, and once the last has ended the process prints each
// one's report, its keys preceded by KeyPrefix(index), and exits 0 only
// when every transfer succeeded.

#include <cstddef>
#include <string>

namespace ostrel::bench {

class OstrelLoopChild {
public:
    static constexpr const char* Argument = "--ostrel-loop";

    // argv after the internal argument.
    static int Main(int argc, char** argv);
    static std::string KeyPrefix(std::size_t index);
};

}  // namespace ostrel::bench
