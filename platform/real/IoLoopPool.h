#pragma once
// The process's I/O threads, and which one takes a new transfer: a loop
// that carries nothing, else a new loop while there are fewer than
// MostLoops, else the least busy. Transfers that run at once so each get a
// thread, and with it the scheduler's share of the cores that the same
// transfers in processes of their own would get: a thread that carries ten
// lock-step transfers is given the time of one, while the ten peers it
// answers are given ten, and on a machine with every core busy its
// transfers then wait for it. Transfers run one after another reuse one
// thread. Loops start on first use and are never freed: objects made on
// them may be let go of as the program ends; each stops at exit, and what
// it still holds is then released on it.

#include <cstddef>
#include <mutex>
#include <vector>

namespace ostrel {

class IoLoop;

class IoLoopPool {
public:
    static constexpr std::size_t MostLoops = 32;

    static IoLoopPool& ForProcess();

    // The loop for a transfer about to be made; it counts as busier from
    // now on, until the claim is settled (IoLoop::Claim, SettleClaim).
    IoLoop& ForNextTransfer();

    // Which loop takes the next transfer, given each loop's load: its
    // index, or loads.size() to start a new loop.
    static std::size_t Choose(const std::vector<int>& loads, std::size_t mostLoops);

    ~IoLoopPool();

private:
    IoLoopPool() = default;

    std::mutex mutex_;  // guards loops_
    std::vector<IoLoop*> loops_;
};

}  // namespace ostrel
