#pragma once
// The seed writers' command line: writes each named input, encoded, as
// NAME.bin into the folder named on the command line. `Input` has Encode().

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::fuzz {

template <class Input>
int WriteSeedFiles(int argc, char** argv, const std::vector<std::pair<std::string, Input>>& seeds)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const auto& [name, input] : seeds) {
        const std::string bytes = input.Encode();
        std::ofstream(folder / (name + ".bin"), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::printf("%s.bin: %zu bytes\n", name.c_str(), bytes.size());
    }
    return 0;
}

}  // namespace ostrel::fuzz
