// Ostrel's entry point. A first argument that is a command word (send,
// receive, serve, --help, --version) runs the command line, with no display
// needed; otherwise the desktop application does all of it: start-up check,
// menu bar, single-instance hand-over, windows, event loop. On Linux that is
// a program of its own, started in this one's place (DesktopProgram).

#include "cli/CommandLine.h"

#ifdef OSTREL_DESKTOP_APART
#include "app/DesktopProgram.h"
#else
#include "app/App.h"
#endif

int main(int argc, char** argv)
{
    if (ostrel::CommandLine::Handles(argc, argv))
        return ostrel::CommandLine::Main(argc, argv);
#ifdef OSTREL_DESKTOP_APART
    return ostrel::DesktopProgram::Exec(argv);
#else
    return ostrel::App::Main(argc, argv);
#endif
}
