/*
 * Builds the text shared by report headings: today's date, the kernel name and release, the core
 * count, a met or not-met verdict, and numbers formatted to a given printf format.
 */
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
    // "%Y-%m-%d" needs 10 characters plus the terminator, well within 32.
    std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
    return date;
}

std::string System()
{
    // Zero-initialized, so the name fields are empty strings if uname fills nothing in.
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

std::string Format(const char* format, double value)
{
    char text[64];
    // Text longer than 63 characters is cut off.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Fixed(double value)
{
    return Format("%.1f", value);
}

void PrintHeading(std::FILE* out, const char* title, int runs, int loadProcesses)
{
    std::fprintf(out, "\n%s, %s, %d cores, %s, loopback, medians of %d runs\n", title, Today().c_str(), Cores(),
                 System().c_str(), runs);
    // The busy line appears only when spinners ran.
    if (loadProcesses > 0) {
        std::fprintf(out, "BUSY: %d processes spinning (one per core) for the whole run.\n", loadProcesses);
    }
}

}  // namespace ostrel::bench::ReportFrame
