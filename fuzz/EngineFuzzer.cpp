// libFuzzer's entry: each input is one transfer against a server that sends
// whatever the input says (see FuzzInput.h), judged by TransferOracle.

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRun.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace {

std::filesystem::path& ScratchFolder()
{
    static std::filesystem::path folder;
    return folder;
}

void RemoveScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(ScratchFolder(), ignored);
}

// One folder for the process's runs, each emptying it first; removed at exit.
const std::filesystem::path& MakeScratchFolder()
{
    std::string name = (std::filesystem::temp_directory_path() / "ostrel-fuzz-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) {
        std::abort();
    }
    ScratchFolder() = name;
    std::atexit(RemoveScratchFolder);
    return ScratchFolder();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path& folder = MakeScratchFolder();
    const auto input = ostrel::fuzz::FuzzInput::Parse(data, size);
    ostrel::fuzz::FuzzRun(input, folder).Play();
    return 0;
}
