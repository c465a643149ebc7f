#pragma once
// Why a run of child processes (a benchmark, a load run) ended early:
// something failed (a transfer that did not succeed or did not arrive
// intact, a server that would not start), or the user stopped it. A
// measurement of a broken transfer is worthless, so a run stops at the
// first failure.

#include <stdexcept>
#include <string>

namespace ostrel::testsupport {

class RunError : public std::runtime_error {
public:
    explicit RunError(const std::string& what, bool interrupted = false)
        : std::runtime_error(what)
        , interrupted_(interrupted)
    {
    }

    bool Interrupted() const { return interrupted_; }

private:
    bool interrupted_;
};

}  // namespace ostrel::testsupport
