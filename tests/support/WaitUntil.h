#pragma once
// Polls `done` until it holds or `patience` has passed: for what another
// thread or process brings about, which cannot be waited for otherwise.
// Only a failing test waits the whole patience.

#include <chrono>
#include <functional>
#include <thread>

namespace ostrel::testsupport {

inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience,
                      std::chrono::milliseconds poll = std::chrono::milliseconds(2))
{
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}

}  // namespace ostrel::testsupport
