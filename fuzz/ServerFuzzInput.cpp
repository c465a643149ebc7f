/*
 * Turns the fuzzer's bytes into a ServerFuzzInput and back. Parse maps any byte value into a legal
 * setting by taking it modulo the number of choices and adding the smallest choice, then reads
 * records until the input ends. Encode subtracts the same offsets, so Parse gives back the same
 * settings.
 */
#include "fuzz/ServerFuzzInput.h"

#include "fuzz/ByteReader.h"
#include "fuzz/InputRecords.h"

#include <stdexcept>

namespace ostrel::fuzz {

namespace {
constexpr int PolicyBits = 3;
constexpr int FromListeningPortFlag = 4;
constexpr int OnlyFirstAddressFlag = 8;
constexpr int KindCount = 3;
// 65464 - 8 + 1 = 65457 choices, so the block size runs from 8 to 65464.
constexpr int BlockSizeChoices = ServerFuzzInput::LargestBlockSize - ServerFuzzInput::SmallestBlockSize + 1;
}  // namespace

ServerFuzzInput ServerFuzzInput::Parse(const std::uint8_t* bytes, std::size_t size)
{
    ByteReader in(bytes, size);
    ServerFuzzInput input;
    const int flags = in.Byte();
    // Flags 13 (8 + 4 + 1) give policy value 1 with both flags set; bits above 3 are ignored.
    input.uploads = static_cast<UploadPolicy>(flags & PolicyBits);
    input.fromListeningPort = (flags & FromListeningPortFlag) != 0;
    input.onlyFirstAddress = (flags & OnlyFirstAddressFlag) != 0;
    input.maxTransfers = 1 + in.Byte() % MostTransfersChoices;
    input.maxPerClient = 1 + in.Byte() % MostPerClientChoices;
    // A value of 65500 gives 8 + 65500 % 65457 = 51.
    input.allowedBlockSize = SmallestBlockSize + in.TwoBytes() % BlockSizeChoices;
    input.allowedWindowSize = 1 + in.Byte() % WindowChoices;
    input.records = ReadRecords<Record>(in, KindCount);
    for (Record& record : input.records) {
        // Folds any `which` into the six clients, so index 7 becomes client 1.
        record.which %= ClientCount;
    }
    return input;
}

std::string ServerFuzzInput::Encode() const
{
    // A value outside the range Parse can produce would wrap in the byte and read back as another
    // setting, so it is refused.
    if (maxTransfers < 1 || maxTransfers > MostTransfersChoices || maxPerClient < 1 ||
        maxPerClient > MostPerClientChoices || allowedBlockSize < SmallestBlockSize ||
        allowedBlockSize > LargestBlockSize || allowedWindowSize < 1 || allowedWindowSize > WindowChoices) {
        throw std::invalid_argument("server settings the header cannot express");
    }
    std::string out;
    out.push_back(static_cast<char>(static_cast<int>(uploads) | (fromListeningPort ? FromListeningPortFlag : 0) |
                                    (onlyFirstAddress ? OnlyFirstAddressFlag : 0)));
    out.push_back(static_cast<char>(maxTransfers - 1));
    out.push_back(static_cast<char>(maxPerClient - 1));
    ByteReader::PutTwoBytes(out, allowedBlockSize - SmallestBlockSize);
    out.push_back(static_cast<char>(allowedWindowSize - 1));
    PutRecords(out, records);
    return out;
}

}  // namespace ostrel::fuzz
