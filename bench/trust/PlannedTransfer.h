#pragma once
// One transfer of a run: its direction, a file name that no other transfer
// of the whole program uses (so the server never refuses to replace a file,
// the relay's counts are found by it, and a mix-up between transfers shows
// as wrong bytes), and where its bytes come from and must arrive.

#include <filesystem>
#include <string>

namespace ostrel::bench {

struct PlannedTransfer {
    bool send = true;
    std::string name;
    std::filesystem::path payload;  // the bytes that must arrive
    std::filesystem::path local;    // Ostrel's side: named `name`
    std::filesystem::path remote;   // the server's side: named `name`

    const char* Direction() const { return send ? "send" : "receive"; }
    const std::filesystem::path& Arrived() const { return send ? remote : local; }
};

}  // namespace ostrel::bench
