// libFuzzer's entry for the server: each input sets a TFTPServer up over
// the simulated network and plays its clients (see ServerFuzzInput.h),
// judged by ServerOracle.

#include "fuzz/ScratchFolder.h"
#include "fuzz/ServerFuzzInput.h"
#include "fuzz/ServerFuzzRun.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path& folder = ostrel::fuzz::ScratchFolder::ForProcess();
    const auto input = ostrel::fuzz::ServerFuzzInput::Parse(data, size);
    ostrel::fuzz::ServerFuzzRun(input, folder).Play();
    return 0;
}
