#pragma once
// What every benchmark report prints the same way: the day and the system
// it ran on, whether a target was met, and a figure in a column.

#include <cstdio>
#include <string>

namespace ostrel::bench::ReportFrame {

// "YYYY-MM-DD", local time.
std::string Today();
// The kernel: "Linux 6.1.0-...".
std::string System();
int Cores();
const char* Verdict(bool met);
// `value` as `format` (a printf format of one double) says.
std::string Format(const char* format, double value);
// One decimal.
std::string Fixed(double value);
// "\nTITLE, DATE, N cores, SYSTEM, loopback, medians of RUNS runs", and
// whether the cores were kept busy.
void PrintHeading(std::FILE* out, const char* title, int runs, int loadProcesses);

}  // namespace ostrel::bench::ReportFrame
