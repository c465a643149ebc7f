#include "helper/Privileges.h"

#include <cstdlib>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace ostrel {

bool Privileges::KeepOnlyBindService()
{
#ifdef __linux__
    // Nothing it might execute gains a privilege (it executes nothing).
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return false;
    }
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    // Straight to the kernel: the helper links no capability library.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, sets) != 0) {
        return false;
    }
    constexpr unsigned BindBit = 1U << CAP_NET_BIND_SERVICE;  // in the first word
    const unsigned kept = sets[0].permitted & BindBit;
    sets[0] = {kept, kept, 0};
    for (unsigned word = 1; word < _LINUX_CAPABILITY_U32S_3; ++word) {
        sets[word] = {0, 0, 0};
    }
    return ::syscall(SYS_capset, &header, sets) == 0;
#else
    // Elsewhere the helper holds no capabilities to drop.
    return true;
#endif
}

void Privileges::ClearEnvironment()
{
#ifdef __linux__
    ::clearenv();
#else
    extern char** environ;
    environ = nullptr;
#endif
}

}  // namespace ostrel
