#include "cli/Interruption.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ostrel {

namespace {

constexpr int Signals[] = {SIGINT, SIGTERM};

// The pipe's ends, for the handler; -1 while no Interruption exists.
std::atomic<int> gWriteEnd{-1};
int gReadEnd = -1;
std::atomic<int> gSignalsTaken{0};

}  // namespace

Interruption::Interruption(std::function<void()> onFirst)
    : onFirst_(std::move(onFirst))
{
    int ends[2];
    if (pipe(ends) != 0)
        return;  // without the pipe the default action stays: the program ends at once
    for (int end : ends)
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    gReadEnd = ends[0];
    gWriteEnd = ends[1];
    gSignalsTaken = 0;
    notifier_ = std::make_unique<QSocketNotifier>(gReadEnd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Take(); });
    struct sigaction action = {};
    action.sa_handler = &Interruption::Handle;
    sigemptyset(&action.sa_mask);
    for (int signal : Signals)
        sigaction(signal, &action, nullptr);
}

Interruption::~Interruption()
{
    for (int signal : Signals)
        std::signal(signal, SIG_DFL);
    notifier_.reset();
    const int writeEnd = gWriteEnd.exchange(-1);
    if (writeEnd >= 0) {
        close(writeEnd);
        close(gReadEnd);
        gReadEnd = -1;
    }
}

void Interruption::Handle(int)
{
    // Only async-signal-safe calls here.
    if (gSignalsTaken.fetch_add(1) > 0)
        _exit(ExitCode);
    const int writeEnd = gWriteEnd.load();
    const char byte = 1;
    if (writeEnd >= 0 && write(writeEnd, &byte, 1) < 0) {
        _exit(ExitCode);  // the loop cannot be told: end as the default action would
    }
}

void Interruption::Take()
{
    char bytes[16];
    while (read(gReadEnd, bytes, sizeof bytes) > 0) { }
    if (onFirst_)
        onFirst_();
}

}  // namespace ostrel
