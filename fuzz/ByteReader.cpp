/*
 * Writes a value high byte first, the order TwoBytes reads.
 */
#include "fuzz/ByteReader.h"

#include <stdexcept>

namespace ostrel::fuzz {

void ByteReader::PutTwoBytes(std::string& out, int value)
{
    if (value < 0 || value > LargestTwoByteValue) {
        throw std::invalid_argument("value does not fit two bytes");
    }
    // For example, 1000 gives the bytes 3 and 232.
    out.push_back(static_cast<char>(value / ByteSpan));
    out.push_back(static_cast<char>(value % ByteSpan));
}

}  // namespace ostrel::fuzz
