/*
 * Turns any fuzz bytes into one transfer's settings and peer records, and writes settings back to
 * bytes that Parse reads as the same values. Parse cannot fail, because missing bytes read as 0
 * and each numeric header field is brought into range. Only Encode rejects values.
 */
#include "fuzz/FuzzInput.h"

#include "fuzz/ByteReader.h"
#include "fuzz/InputRecords.h"

#include <algorithm>
#include <stdexcept>

namespace ostrel::fuzz {

namespace {

constexpr std::uint8_t ReceiveFlag = 1;
constexpr std::uint8_t TextModeFlag = 2;
constexpr std::uint8_t ExistingTargetFlag = 4;
constexpr int BlockSizeChoices = FuzzInput::LargestBlockSize - FuzzInput::SmallestBlockSize + 1;
constexpr int KindCount = 4;
constexpr int ByteSpan = ByteReader::ByteSpan;

}  // namespace

FuzzInput FuzzInput::Parse(const std::uint8_t* bytes, std::size_t size)
{
    ByteReader in(bytes, size);
    FuzzInput input;
    const int flags = in.Byte();
    input.receive = (flags & ReceiveFlag) != 0;
    input.textMode = (flags & TextModeFlag) != 0;
    input.existingTarget = (flags & ExistingTargetFlag) != 0;
    input.server = (flags & FuzzInput::ServerFlag) != 0;
    input.options = (flags & FuzzInput::OptionsFlag) != 0;
    const int blocks = in.Byte() % BlockChoices;
    // The byte is read as signed, so 255 gives -1. With byte 1 at 2, the size is 2*512-1 = 1023.
    const int offset = static_cast<std::int8_t>(static_cast<std::uint8_t>(in.Byte()));
    input.fileSize = static_cast<std::size_t>(std::max(0, blocks * static_cast<int>(BlockSize) + offset));
    if (input.server) {
        input.allowedBlockSize = SmallestBlockSize + in.TwoBytes() % BlockSizeChoices;
        input.allowedWindowSize = 1 + in.Byte() % WindowChoices;
        if (input.options) {
            input.requestFields = in.Bytes(static_cast<std::size_t>(in.Byte()));
        }
    }

    // Everything after the header is read as records of four kinds.
    input.records = ReadRecords<Record>(in, KindCount);
    return input;
}

std::string FuzzInput::Encode() const
{
    const int blocks = static_cast<int>(fileSize / BlockSize);
    const int offset = static_cast<int>(fileSize % BlockSize);
    // Prefer a small positive offset; sizes just under a block use a negative one.
    const bool under = offset > INT8_MAX;
    // For 1023 the remainder 511 exceeds 127, so the header holds 2 blocks and -1, which Parse
    // reads back as 1023.
    const int wholeBlocks = under ? blocks + 1 : blocks;
    const int signedOffset = under ? offset - static_cast<int>(BlockSize) : offset;
    // Fails when the whole blocks reach 9, or when the remainder lies in 128..383. For example,
    // 300 bytes would need 300 or -212, and neither fits a signed byte.
    if (wholeBlocks >= BlockChoices || signedOffset < INT8_MIN) {
        throw std::invalid_argument("file size the header cannot express");
    }

    std::string out;
    out.push_back(static_cast<char>((receive ? ReceiveFlag : 0) | (textMode ? TextModeFlag : 0) |
                                    (existingTarget ? ExistingTargetFlag : 0) | (server ? ServerFlag : 0) |
                                    (options ? OptionsFlag : 0)));
    out.push_back(static_cast<char>(wholeBlocks));
    out.push_back(static_cast<char>(static_cast<std::int8_t>(signedOffset)));
    if (server) {
        // Each limit must come through Parse's modulo unchanged, and the single length byte caps
        // the fields at 255 bytes.
        if (allowedBlockSize < SmallestBlockSize || allowedBlockSize > LargestBlockSize || allowedWindowSize < 1 ||
            allowedWindowSize > WindowChoices || requestFields.size() >= static_cast<std::size_t>(ByteSpan)) {
            throw std::invalid_argument("server limits or request fields the header cannot express");
        }
        // Stored as an offset from SmallestBlockSize. The largest offset, 65456, is below Parse's
        // modulus of 65457.
        ByteReader::PutTwoBytes(out, allowedBlockSize - SmallestBlockSize);
        out.push_back(static_cast<char>(allowedWindowSize - 1));
        if (options) {
            out.push_back(static_cast<char>(requestFields.size()));
            out += requestFields;
        }
    }
    PutRecords(out, records);
    return out;
}

}  // namespace ostrel::fuzz
