#pragma once
// The frame of every benchmark command: running the Ostrel children,
// choosing the command, reading its options (usage on --help or a mistake),
// running it, and turning a failure or a Ctrl-C into a message and an exit
// code. A command is its options, its runner and its report (Measure).

#include "bench/CommandLine.h"
#include "bench/Kit.h"
#include "bench/OstrelChild.h"
#include "bench/OstrelLoopChild.h"
#include "bench/fast/FastChild.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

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
        if (argc >= 2 && std::strcmp(argv[1], FastChild::Argument) == 0) {
            return FastChild::Main(argc - 2, argv + 2);
        }
        return std::nullopt;
    }

    struct Command {
        const char* name;
        const char* summary;
        // argv[0] is the command's name.
        int (*run)(int argc, char** argv);
    };

    // Runs the command named by argv[1] with the rest of the arguments.
    static int RunCommand(int argc, char** argv, const std::vector<Command>& commands)
    {
        const std::string name = argc >= 2 ? argv[1] : "";
        for (const Command& command : commands) {
            if (name == command.name) {
                return command.run(argc - 1, argv + 1);
            }
        }
        const bool help = name == "--help" || name == "-h";
        std::FILE* out = help ? stdout : stderr;
        if (!help) {
            std::fprintf(out, name.empty() ? "a command is missing\n" : "unknown command %s\n", name.c_str());
        }
        std::fprintf(out, "usage: ostrel_bench COMMAND [OPTIONS]   (ostrel_bench COMMAND --help: its options)\n");
        for (const Command& command : commands) {
            std::fprintf(out, "  %-6s %s\n", command.name, command.summary);
        }
        return help ? 0 : UsageExit;
    }

    // The usual command: its options from argv, its runner's results
    // printed by its report.
    template <class Options, class Runner, class Report> static int Measure(int argc, char** argv)
    {
        int exitCode = 0;
        const auto options = ParseOptions<Options>(argc, argv, exitCode);
        if (!options) {
            return exitCode;
        }
        Interruption::Install();
        return Guarded(argv[0], [&] {
            Runner runner(*options, ChildProcess::SelfProgram());
            const auto results = runner.Run();
            Report(results, *options).Print(stdout);
            return 0;
        });
    }

    // The options from argv, each read by Options::ParseValue; when there is none, the usage has been
    // printed and `exitCode` says how to end.
    template <class Options> static std::optional<Options> ParseOptions(int argc, char** argv, int& exitCode)
    {
        std::string error;
        auto options = CommandLine::Parse<Options>(argc, argv, error, Options::ParseValue);
        if (!options) {
            std::fprintf(error.empty() ? stdout : stderr, "%s%s%s", error.c_str(), error.empty() ? "" : "\n",
                         Options::Usage());
            exitCode = error.empty() ? 0 : UsageExit;
        }
        return options;
    }

    // Runs `body` and returns its exit code, or explains why it threw.
    template <class Body> static int Guarded(const char* command, Body body)
    {
        try {
            return body();
        } catch (const BenchError& failure) {
            std::fprintf(stderr, "ostrel_bench %s: %s\n", command, failure.what());
            return failure.Interrupted() ? InterruptedExit : FailureExit;
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "ostrel_bench %s: %s\n", command, failure.what());
            return FailureExit;
        }
    }
};

}  // namespace ostrel::bench
