/*
 * Catches SIGINT, SIGTERM and SIGHUP with a handler that records the signal and at once ends the
 * registered processes, while the main flow polls Requested or calls ThrowIfRequested to unwind.
 * The Set calls store a child pid or process-group ids in plain globals that the handler reads;
 * -1, or any value not above zero, means nothing to end.
 */
#include "support/Interruption.h"

#include "support/RunError.h"

#include <csignal>
#include <string>

namespace ostrel::testsupport {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;
volatile pid_t gCurrentChild = -1;
volatile pid_t gServerGroup = -1;
volatile pid_t gClientGroup = -1;
volatile pid_t gLoadGroup = -1;

// A negative pid sends the signal to the whole process group. The measured child, the clients and
// the load get SIGKILL, while the server's group gets SIGTERM.
extern "C" void OnStopSignal(int signal)
{
    gStopSignal = signal;
    // Only async-signal-safe calls here.
    if (gCurrentChild > 0) {
        ::kill(gCurrentChild, SIGKILL);
    }
    if (gClientGroup > 0) {
        ::kill(-gClientGroup, SIGKILL);
    }
    if (gLoadGroup > 0) {
        ::kill(-gLoadGroup, SIGKILL);
    }
    if (gServerGroup > 0) {
        ::kill(-gServerGroup, SIGTERM);
    }
}

}  // namespace

void Interruption::Install()
{
    struct sigaction action { };
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked wait returns and looks at the flag
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

bool Interruption::Requested()
{
    return gStopSignal != 0;
}

int Interruption::Signal()
{
    return gStopSignal;
}

void Interruption::ThrowIfRequested()
{
    if (Requested()) {
        throw RunError("interrupted by signal " + std::to_string(Signal()), true);
    }
}

void Interruption::SetCurrentChild(pid_t pid)
{
    gCurrentChild = pid;
}

void Interruption::SetServerGroup(pid_t group)
{
    gServerGroup = group;
}

void Interruption::SetClientGroup(pid_t group)
{
    gClientGroup = group;
}

void Interruption::SetLoadGroup(pid_t group)
{
    gLoadGroup = group;
}

}  // namespace ostrel::testsupport
