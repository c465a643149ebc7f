#pragma once
// Whether the I/O loop looks for the next datagram a little longer before
// it sleeps. In a lock-step exchange on a fast link the answer to what a
// transfer has just sent comes within tens of microseconds; a thread that
// sleeps for it waits for a core to wake as well, which halves a
// transfer's pace on an idle machine. A look holds a core for at most
// LookLimit, so the loop looks only after a batch that had datagrams on
// one socket, and only while looking pays. A batch with datagrams on
// several sockets shows a loop busy with many transfers (a server's
// clients): their next datagrams come in a stream, a wake-up finds several
// at once, and a look would only spin through the gaps (a fifth of a
// server's CPU time with fifty lock-step clients, for no more speed).
// Nor does a loop look while more of the process's loops carry transfers
// than half the cores: each look holds a core, each lock-step peer needs a
// core half the time, and twenty transfers on threads of their own that
// looked in turn would take the very cores their peers need (on two cores
// they ran about a tenth slower than without looking).
// Looking also stops after a look that ends with nothing, for a number of
// batches that doubles with each miss (a busy machine, where the answer
// comes late or the look takes the very core the peer needs); a look that
// finds a datagram brings it back at once.

#include <chrono>

namespace ostrel {

class AnswerLook {
public:
    // How many of the process's loops may carry transfers while they look:
    // half the cores, at least one.
    static int MostBusyLoops();

    explicit AnswerLook(int mostBusyLoops);

    static constexpr std::chrono::microseconds LookLimit{200};
    static constexpr int FirstPause = 16;
    static constexpr int LongestPause = 4096;

    // Before the loop sleeps: whether to look first, after a batch in
    // which that many sockets had datagrams, while that many of the
    // process's loops carry sockets.
    bool ShouldLook(int socketsWithDatagrams, int busyLoops);
    void Found();
    void Missed();

private:
    const int mostBusyLoops_;
    int pause_ = 0;  // batches left without a look
    int nextPause_ = FirstPause;
};

}  // namespace ostrel
