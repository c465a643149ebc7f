#pragma once
// What the helper gives up before it reads its request: every capability
// but the one that binds low ports (it may run as root through pkexec),
// the right to gain any by executing something, and the environment it
// was started with.

namespace ostrel {

class Privileges {
public:
    // False when the system refused to lower them: the helper then stops.
    static bool KeepOnlyBindService();
    static void ClearEnvironment();
};

}  // namespace ostrel
