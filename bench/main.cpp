// ostrel_bench: Ostrel's measurements, one command each, every one against
// servers and clients it starts itself on loopback. Run
// `ostrel_bench COMMAND --help` for a command's options. The internal
// arguments --ostrel-child, --ostrel-loop and --fast-child run Ostrel
// transfers in child processes.

#include "bench/BenchCommands.h"
#include "bench/BenchProgram.h"

int main(int argc, char** argv)
{
    using namespace ostrel::bench;
    if (const auto childExit = BenchProgram::RunOstrelChild(argc, argv)) {
        return *childExit;
    }
    return BenchProgram::RunCommand(argc, argv, BenchCommands::All());
}
