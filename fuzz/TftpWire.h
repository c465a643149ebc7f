#pragma once
// TFTP packets as the fuzz target reads and writes them, spelled out byte by
// byte and kept apart from the engine's own builders and readers, so that the
// engine is judged against an independent reading of the wire.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::fuzz::wire {

inline constexpr int OpReadRequest = 1;
inline constexpr int OpWriteRequest = 2;
inline constexpr int OpData = 3;
inline constexpr int OpAck = 4;
inline constexpr int OpError = 5;

inline constexpr std::size_t HeaderSize = 4;
inline constexpr std::size_t BlockSize = 512;
inline constexpr std::size_t FullDataSize = HeaderSize + BlockSize;  // 516
inline constexpr std::int64_t BlockNumberSpan = 65536;

inline constexpr int ErrorIllegalOperation = 4;
inline constexpr int ErrorUnknownTransferID = 5;

inline std::string Header(int opcode, std::int64_t number)
{
    const auto wire = static_cast<int>(number % BlockNumberSpan);
    return {'\0', static_cast<char>(opcode), static_cast<char>(wire / 256), static_cast<char>(wire % 256)};
}

inline std::string Data(std::int64_t block, std::string_view payload = {})
{
    return Header(OpData, block).append(payload);
}

inline std::string Ack(std::int64_t block)
{
    return Header(OpAck, block);
}

inline std::string Error(int code, std::string_view text)
{
    return Header(OpError, code).append(text).append(1, '\0');
}

inline std::string Request(int opcode, std::string_view name, std::string_view mode)
{
    std::string packet{'\0', static_cast<char>(opcode)};
    return packet.append(name).append(1, '\0').append(mode).append(1, '\0');
}

inline int ByteAt(std::string_view packet, std::size_t offset)
{
    return static_cast<unsigned char>(packet[offset]);
}

// The opcode when the packet has a whole header of this kind: two opcode
// bytes with a zero high byte and the two number bytes. -1 otherwise.
inline int OpcodeOf(std::string_view packet)
{
    return packet.size() >= HeaderSize && packet[0] == '\0' ? ByteAt(packet, 1) : -1;
}

// The block number or error code; only meaningful when OpcodeOf is not -1.
inline int NumberOf(std::string_view packet)
{
    return ByteAt(packet, 2) * 256 + ByteAt(packet, 3);
}

// The three packets a transfer acts on, as strictly as the engine must read them.
inline bool IsData(std::string_view packet)
{
    return OpcodeOf(packet) == OpData && packet.size() <= FullDataSize;
}

inline bool IsOversizeData(std::string_view packet)
{
    return OpcodeOf(packet) == OpData && packet.size() > FullDataSize;
}

inline bool IsAck(std::string_view packet)
{
    return OpcodeOf(packet) == OpAck && packet.size() == HeaderSize;
}

inline bool IsError(std::string_view packet)
{
    return OpcodeOf(packet) == OpError;
}

inline std::string_view PayloadOf(std::string_view packet)
{
    return packet.substr(HeaderSize);
}

// An ERROR's text: up to its first zero byte or the end of the packet.
inline std::string ErrorTextOf(std::string_view packet)
{
    const std::string_view text = packet.substr(HeaderSize);
    return std::string(text.substr(0, text.find('\0')));
}

// Deterministic file content: every block differs from its neighbours.
inline std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t state = 2654435761u;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

}  // namespace ostrel::fuzz::wire
