#pragma once
// The Ostrel side of one fast-transfer measurement, in a child process of its
// own (`ostrel_bench --fast-child plain|fast send|receive ADDRESS FILE`):
// OstrelChild's transfer, asking for the options with "fast". Besides
// OstrelChild's report it prints what the server granted.

namespace ostrel::bench {

class FastChild {
public:
    static constexpr const char* Argument = "--fast-child";
    static constexpr const char* Plain = "plain";
    static constexpr const char* Fast = "fast";

    // Report keys, besides OstrelChild's.
    static constexpr const char* BlockSizeKey = "block-size";
    static constexpr const char* WindowSizeKey = "window-size";

    // argv after the internal argument: plain|fast, direction, address, file.
    static int Main(int argc, char** argv);
};

}  // namespace ostrel::bench
