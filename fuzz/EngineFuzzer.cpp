// libFuzzer's entry: each input is one transfer against a peer that sends
// whatever the input says (see FuzzInput.h), judged by the oracles.
// OSTREL_FUZZ_ONLY=client-plain, client-options, server-plain or
// server-options holds every input to that role and mode (the flag bits of
// its first byte are set so), for fuzzing one of them at a time.

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRun.h"
#include "fuzz/ScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The flag bits (FuzzInput.h) that OSTREL_FUZZ_ONLY sets, or -1 for none.
int PinnedRoleAndMode()
{
    using ostrel::fuzz::FuzzInput;
    constexpr int Server = FuzzInput::ServerFlag;
    constexpr int Options = FuzzInput::OptionsFlag;
    const char* only = std::getenv("OSTREL_FUZZ_ONLY");
    const std::string name = only != nullptr ? only : "";
    if (name.empty()) {
        return -1;
    }
    if (name == "client-plain") {
        return 0;
    }
    if (name == "client-options") {
        return Options;
    }
    if (name == "server-plain") {
        return Server;
    }
    if (name == "server-options") {
        return Server | Options;
    }
    std::fprintf(stderr, "OSTREL_FUZZ_ONLY: unknown role and mode \"%s\"\n", name.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path& folder = ostrel::fuzz::ScratchFolder::ForProcess();
    static const int pinned = PinnedRoleAndMode();
    std::vector<std::uint8_t> bytes(data, data + size);
    if (pinned >= 0 && !bytes.empty()) {
        constexpr auto RoleAndMode = ostrel::fuzz::FuzzInput::ServerFlag | ostrel::fuzz::FuzzInput::OptionsFlag;
        bytes[0] = static_cast<std::uint8_t>((bytes[0] & ~RoleAndMode) | pinned);
    }
    const auto input = ostrel::fuzz::FuzzInput::Parse(bytes.data(), bytes.size());
    ostrel::fuzz::FuzzRun(input, folder).Play();
    return 0;
}
