#pragma once
// What every benchmark report prints the same way: the day and the system
// it ran on, whether a target was met, and a figure in a column.

#include <string>

namespace ostrel::bench::ReportFrame {

// "YYYY-MM-DD", local time.
std::string Today();
// The kernel: "Linux 6.1.0-...".
std::string System();
int Cores();
const char* Verdict(bool met);
// One decimal.
std::string Fixed(double value);

}  // namespace ostrel::bench::ReportFrame
