/*
 * Checks the --fast-child arguments and runs one OstrelChild transfer. Option negotiation is
 * turned on only in "fast" mode, and the granted block and window sizes are printed afterwards.
 */
#include "bench/fast/FastChild.h"

#include "bench/OstrelChild.h"
#include "engine/TFTP_Base.h"

#include <cstdio>
#include <string>

namespace ostrel::bench {

namespace {

constexpr int UsageExit = 2;

}  // namespace

int FastChild::Main(int argc, char** argv)
{
    // Exactly four arguments are accepted: mode, direction, address and file.
    const bool known = argc == 4 && (std::string(argv[0]) == Plain || std::string(argv[0]) == Fast) &&
        OstrelChild::IsDirection(argv[1]);
    if (!known) {
        std::fprintf(stderr, "usage: ostrel_bench %s plain|fast send|receive ADDRESS FILE\n", Argument);
        return UsageExit;
    }
    const bool fast = std::string(argv[0]) == Fast;
    return OstrelChild::RunOne(
        argv[1], argv[2], argv[3], [fast](TFTP_Base& transfer) { transfer.SetNegotiateOptions(fast); },
        [](const TFTP_Base& transfer) {
            // Printed after the transfer as two "key value" lines, for the fast benchmark to read
            // back.
            std::printf("%s %d\n%s %d\n", BlockSizeKey, transfer.BlockSize(), WindowSizeKey, transfer.WindowSize());
        });
}

}  // namespace ostrel::bench
