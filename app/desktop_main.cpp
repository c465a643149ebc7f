// The desktop application's entry point (ostrel-desktop, started by
// `ostrel` in its place when no command word is given): the start-up check,
// menu bar, single-instance hand-over, windows, event loop.

#include "app/App.h"

int main(int argc, char** argv)
{
    return ostrel::App::Main(argc, argv);
}
