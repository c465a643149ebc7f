#include "bench/ReportFrame.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace ostrel::bench::ReportFrame {

std::string Today()
{
    const std::time_t now = std::time(nullptr);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
    return date;
}

std::string System()
{
    utsname host{};
    ::uname(&host);
    return std::string(host.sysname) + " " + host.release;
}

int Cores()
{
    return static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
}

const char* Verdict(bool met)
{
    return met ? "met" : "NOT met";
}

std::string Fixed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace ostrel::bench::ReportFrame
