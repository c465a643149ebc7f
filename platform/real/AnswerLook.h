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
// Looking also stops after a look that ends with nothing, for a number of
// batches that doubles with each miss (a busy machine, where the answer
// comes late or the look takes the very core the peer needs); a look that
// finds a datagram brings it back at once.

#include <chrono>

namespace ostrel {

class AnswerLook {
public:
    static constexpr std::chrono::microseconds LookLimit{200};
    static constexpr int FirstPause = 16;
    static constexpr int LongestPause = 4096;

    // Before the loop sleeps: whether to look first, after a batch in
    // which that many sockets had datagrams.
    bool ShouldLook(int socketsWithDatagrams);
    void Found();
    void Missed();

private:
    int pause_ = 0;  // batches left without a look
    int nextPause_ = FirstPause;
};

}  // namespace ostrel
