#include "bench/CpuLoad.h"

#include "bench/BenchError.h"
#include "bench/Interruption.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace ostrel::bench {

CpuLoad::CpuLoad(int processes)
{
    const pid_t parent = ::getpid();
    pid_t group = 0;
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = ::fork();
        if (pid < 0) {
            Stop();
            throw BenchError("fork failed while starting the CPU load");
        }
        if (pid == 0) {
            Spin(group, parent);
        }
        ::setpgid(pid, group == 0 ? pid : group);
        if (group == 0) {
            group = pid;
            Interruption::SetLoadGroup(group);
        }
        pids_.push_back(pid);
    }
}

CpuLoad::~CpuLoad()
{
    Stop();
}

void CpuLoad::Stop()
{
    for (const pid_t pid : pids_) {
        ::kill(pid, SIGKILL);
    }
    for (const pid_t pid : pids_) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }
    pids_.clear();
    Interruption::SetLoadGroup(-1);
}

int CpuLoad::Cores()
{
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

void CpuLoad::Spin(pid_t group, pid_t parent)
{
    // Not this program's stop handler: a spinner only spins.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGALRM}) {
        std::signal(signal, SIG_DFL);
    }
    ::setpgid(0, group);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) {
        ::_exit(0);  // the parent is already gone
    }
    volatile unsigned long turns = 0;
    for (;;) {
        turns = turns + 1;
    }
}

}  // namespace ostrel::bench
