#include "bench/CpuLoad.h"

#include "support/Interruption.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace ostrel::bench {

namespace {
// A process that only spins, from a program every system has.
const std::vector<std::string> Spinner = {"/bin/sh", "-c", "while :; do :; done"};

int Cores()
{
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace

CpuLoad::CpuLoad(bool busy)
    : processes_(busy ? Cores() : 0)
    , spinners_(std::make_unique<testsupport::ChildGroup>(std::filesystem::path()))
{
    for (int i = 0; i < processes_; ++i) {
        spinners_->Start(Spinner);
    }
    testsupport::Interruption::SetLoadGroup(spinners_->Group());
}

CpuLoad::~CpuLoad()
{
    testsupport::Interruption::SetLoadGroup(-1);
    spinners_.reset();  // kills and reaps every spinner by its pid
}

}  // namespace ostrel::bench
