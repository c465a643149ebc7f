#pragma once
// Reads a fuzz input front to back; a missing byte reads as 0, so that any
// bytes make an input. PutTwoBytes writes what TwoBytes reads back.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrel::fuzz {

class ByteReader {
public:
    static constexpr int ByteSpan = 256;
    static constexpr int LargestTwoByteValue = 65535;

    ByteReader(const std::uint8_t* bytes, std::size_t size)
        : bytes_(bytes)
        , size_(size)
    {
    }

    bool AtEnd() const { return offset_ >= size_; }
    int Byte() { return AtEnd() ? 0 : bytes_[offset_++]; }
    int TwoBytes()
    {
        const int high = Byte();
        return high * ByteSpan + Byte();
    }
    std::string Bytes(std::size_t count)
    {
        count = std::min(count, size_ - std::min(offset_, size_));
        std::string taken(reinterpret_cast<const char*>(bytes_) + offset_, count);
        offset_ += count;
        return taken;
    }

    // Appends `value` (0 to 65535, else std::invalid_argument) as two bytes.
    static void PutTwoBytes(std::string& out, int value);

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

}  // namespace ostrel::fuzz
