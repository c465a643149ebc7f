// Ostrel's entry point. A first argument that is a command word (send,
// receive, --help, --version) runs the command line, before anything needs a
// display; otherwise the application object does all of it: start-up check,
// menu bar, single-instance hand-over, windows, event loop.

#include "app/App.h"
#include "cli/CommandLine.h"

int main(int argc, char** argv)
{
    if (ostrel::CommandLine::Handles(argc, argv))
        return ostrel::CommandLine::Main(argc, argv);
    return ostrel::App::Main(argc, argv);
}
