#pragma once
// What the measuring programs' main() functions share: running their Ostrel
// children, reading the options (usage on --help or a mistake), and turning
// a failure or a Ctrl-C into a message and an exit code.

#include "bench/Kit.h"
#include "bench/OstrelChild.h"
#include "bench/OstrelLoopChild.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

namespace ostrel::bench {

class BenchProgram {
public:
    static constexpr int FailureExit = 1;
    static constexpr int UsageExit = 2;
    static constexpr int InterruptedExit = 130;

    // When the program was started as one of its Ostrel children (one
    // transfer, or several in one event loop), runs it: its exit code.
    static std::optional<int> RunOstrelChild(int argc, char** argv)
    {
        if (argc >= 2 && std::strcmp(argv[1], OstrelChild::Argument) == 0) {
            return OstrelChild::Main(argc - 2, argv + 2);
        }
        if (argc >= 2 && std::strcmp(argv[1], OstrelLoopChild::Argument) == 0) {
            return OstrelLoopChild::Main(argc - 2, argv + 2);
        }
        return std::nullopt;
    }

    // Options::Parse's result; when there is none, the usage has been
    // printed and `exitCode` says how to end.
    template <class Options> static std::optional<Options> ParseOptions(int argc, char** argv, int& exitCode)
    {
        std::string error;
        auto options = Options::Parse(argc, argv, error);
        if (!options) {
            std::fprintf(error.empty() ? stdout : stderr, "%s%s%s", error.c_str(), error.empty() ? "" : "\n",
                         Options::Usage());
            exitCode = error.empty() ? 0 : UsageExit;
        }
        return options;
    }

    // Runs `body` and returns its exit code, or explains why it threw.
    template <class Body> static int Guarded(const char* program, Body body)
    {
        try {
            return body();
        } catch (const BenchError& failure) {
            std::fprintf(stderr, "%s: %s\n", program, failure.what());
            return failure.Interrupted() ? InterruptedExit : FailureExit;
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "%s: %s\n", program, failure.what());
            return FailureExit;
        }
    }
};

}  // namespace ostrel::bench
