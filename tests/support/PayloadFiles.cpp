/*
 * Writes random test files and compares two files, both in 64 KiB chunks, so memory stays small
 * whatever the size.
 */
#include "support/PayloadFiles.h"

#include "support/RunError.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

namespace ostrel::testsupport::PayloadFiles {

namespace {
constexpr std::size_t ChunkSize = 64 * 1024;
}

void MakeRandomFile(const std::filesystem::path& file, std::uint64_t size)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Seeded from random_device, so each call writes different bytes.
    std::mt19937_64 generator{std::random_device{}()};
    std::vector<std::uint64_t> words(ChunkSize / sizeof(std::uint64_t));
    std::uint64_t left = size;
    while (left > 0 && out) {
        std::generate(words.begin(), words.end(), std::ref(generator));
        // The last chunk is cut to what is left: 100000 bytes become 65536, then 34464. A size of
        // 0 leaves an empty file.
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, ChunkSize));
        out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(count));
        left -= count;
    }
    out.close();
    // Checked after close, so a failed flush also throws; a failed write ends the loop early
    // through the stream's state.
    if (!out) {
        throw RunError("cannot write " + file.string());
    }
    using std::filesystem::perms;
    // Mode 0644: the owner reads and writes, everyone else reads.
    std::filesystem::permissions(file, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
}

bool SameContents(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    const auto sizeA = std::filesystem::file_size(a, error);
    if (error) {
        return false;
    }
    const auto sizeB = std::filesystem::file_size(b, error);
    // Different sizes, or a file whose size cannot be read, give false before any byte is read.
    if (error || sizeA != sizeB) {
        return false;
    }
    std::ifstream inA(a, std::ios::binary);
    std::ifstream inB(b, std::ios::binary);
    std::vector<char> bufferA(ChunkSize);
    std::vector<char> bufferB(ChunkSize);
    while (inA && inB) {
        inA.read(bufferA.data(), static_cast<std::streamsize>(bufferA.size()));
        inB.read(bufferB.data(), static_cast<std::streamsize>(bufferB.size()));
        if (inA.gcount() != inB.gcount() ||
            std::memcmp(bufferA.data(), bufferB.data(), static_cast<std::size_t>(inA.gcount())) != 0) {
            return false;
        }
    }
    // Both streams must reach end of file together, so two empty files match.
    return inA.eof() && inB.eof();
}

}  // namespace ostrel::testsupport::PayloadFiles
