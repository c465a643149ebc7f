#pragma once
// The benchmark's commands. A new one is a line here and its options,
// runner and report (see BenchProgram::Measure).

#include "bench/BenchProgram.h"

#include <vector>

namespace ostrel::bench::BenchCommands {

std::vector<BenchProgram::Command> All();

}  // namespace ostrel::bench::BenchCommands
