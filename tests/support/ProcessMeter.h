#pragma once
// What a running process (a server on loopback) costs while it serves: the
// CPU seconds of the process and of the processes it forks (tftpd-hpa forks
// one per request), and the peak resident memory of them all at once. A thread
// of its own reads /proc every few milliseconds between Begin and End; the
// server's own figures are exact (its peak, VmHWM, is reset at Begin),
// those of its short-lived children as last sampled (a child's last few
// milliseconds may be missed; a server that lets the system reap them
// never sees their time added to its own).

#include <sys/types.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace ostrel::testsupport {

class ProcessMeter {
public:
    struct Cost {
        double cpuSeconds = 0;
        long peakRssKiB = 0;
    };

    explicit ProcessMeter(pid_t server);
    ~ProcessMeter();
    ProcessMeter(const ProcessMeter&) = delete;
    ProcessMeter& operator=(const ProcessMeter&) = delete;

    void Begin();
    Cost End();
    // The server's resident memory now.
    long RssKiB() const;

private:
    struct Usage {
        double cpuSeconds = 0;        // the server's own
        double reapedCpuSeconds = 0;  // of the children it reaped
        long rssKiB = 0;              // the server and its running children
        std::map<pid_t, double> childCpuSeconds;
    };

    Usage Read() const;
    void Sample();

    pid_t server_;
    Usage begin_;
    std::mutex mutex_;
    long peakRssKiB_ = 0;
    // Every child seen since Begin, with its CPU seconds when last seen.
    std::map<pid_t, double> children_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace ostrel::testsupport
