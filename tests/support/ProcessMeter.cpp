/*
 * Measures a server process's CPU time and memory between Begin and End. A background thread
 * samples /proc every 5 ms for the object's lifetime. It keeps the peak of the server's plus its
 * unreaped children's resident memory, and each child's highest CPU time, under the mutex that
 * Begin and End also take. End reports the CPU spent since Begin, children included, and a peak
 * memory.
 */
#include "support/ProcessMeter.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ostrel::testsupport {

namespace {

constexpr std::chrono::milliseconds SampleInterval{5};
// Fields of /proc/PID/stat after the command's closing parenthesis,
// counted from 1 at the state: utime, stime, cutime, cstime, rss (pages).
constexpr int UserTimeField = 12;
// With the state counted as 1, utime, stime, cutime and cstime are 12 to 15 and rss is 22, so each
// one sits at its number minus one in the parsed values.
constexpr int RssField = 22;
// Writing this to clear_refs resets the process's peak resident memory mark, VmHWM.
constexpr const char* ResetPeakRss = "5";

struct ProcessStat {
    double cpuSeconds = 0;        // its own
    double reapedCpuSeconds = 0;  // of the children it has reaped
    long rssKiB = 0;
};

// The process's CPU, its reaped children's and its resident memory; zero
// when it is gone.
ProcessStat ReadStat(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The last ')' is used because the command name inside the parentheses may itself contain one.
    // The fields start two characters after it.
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return {};
    }
    std::istringstream fields(text.substr(close + 2));
    std::vector<long long> values;
    std::string field;
    while (fields >> field && values.size() < RssField) {
        values.push_back(std::atoll(field.c_str()));
    }
    if (values.size() < RssField) {
        return {};
    }
    // Times come in clock ticks and rss in pages, so both are converted to seconds and KiB.
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    const long long own = values[UserTimeField - 1] + values[UserTimeField];
    const long long reaped = values[UserTimeField + 1] + values[UserTimeField + 2];
    const long pageKiB = ::sysconf(_SC_PAGESIZE) / 1024;
    return {static_cast<double>(own) / tick, static_cast<double>(reaped) / tick,
            static_cast<long>(values[RssField - 1]) * pageKiB};
}

// The processes the server forked and has not reaped.
std::vector<pid_t> ChildrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    std::error_code error;
    // Each thread's children file lists the children it forked. With the error code, a process
    // that is gone gives an empty list.
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream list(task.path() / "children");
        pid_t child = 0;
        while (list >> child) {
            children.push_back(child);
        }
    }
    return children;
}

long PeakRssKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

}  // namespace

ProcessMeter::ProcessMeter(pid_t server)
    : server_(server)
    , thread_([this] {
        while (!stop_) {
            Sample();
            std::this_thread::sleep_for(SampleInterval);
        }
    })
{
}

ProcessMeter::~ProcessMeter()
{
    stop_ = true;
    thread_.join();
}

ProcessMeter::Usage ProcessMeter::Read() const
{
    const ProcessStat own = ReadStat(server_);
    Usage usage{own.cpuSeconds, own.reapedCpuSeconds, own.rssKiB, {}};
    for (const pid_t child : ChildrenOf(server_)) {
        const ProcessStat stat = ReadStat(child);
        usage.rssKiB += stat.rssKiB;
        usage.childCpuSeconds[child] = stat.cpuSeconds;
    }
    return usage;
}

void ProcessMeter::Sample()
{
    const Usage now = Read();
    const std::lock_guard lock(mutex_);
    peakRssKiB_ = std::max(peakRssKiB_, now.rssKiB);
    for (const auto& [child, seconds] : now.childCpuSeconds) {
        // Keeps each child's highest CPU time seen, because a child's /proc entry is gone once it
        // is reaped.
        children_[child] = std::max(children_[child], seconds);
    }
}

void ProcessMeter::Begin()
{
    std::ofstream("/proc/" + std::to_string(server_) + "/clear_refs") << ResetPeakRss;
    const std::lock_guard lock(mutex_);
    begin_ = Read();
    // The baseline seeds the peak, and the children map restarts, so only children sampled after
    // Begin count.
    peakRssKiB_ = begin_.rssKiB;
    children_.clear();
}

ProcessMeter::Cost ProcessMeter::End()
{
    Sample();
    const Usage end = Read();
    const std::lock_guard lock(mutex_);
    double sampled = 0;
    for (const auto& [child, seconds] : children_) {
        // A child that ran before Begin counts from there.
        const auto before = begin_.childCpuSeconds.find(child);
        sampled += seconds - (before == begin_.childCpuSeconds.end() ? 0 : before->second);
    }
    // Children the server reaped are counted exactly; those the system
    // reaped for it only as sampled.
    const double children = std::max(end.reapedCpuSeconds - begin_.reapedCpuSeconds, sampled);
    // Takes the higher of the sampled sum of server and children and the server's own kernel mark
    // since Begin.
    return {end.cpuSeconds - begin_.cpuSeconds + children, std::max(peakRssKiB_, PeakRssKiB(server_))};
}

long ProcessMeter::RssKiB() const
{
    return Read().rssKiB;
}

}  // namespace ostrel::testsupport
