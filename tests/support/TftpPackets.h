#pragma once
// TFTP packets spelled out byte by byte for tests that play the server, built
// independently of the engine's own builders.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace ostrel::testsupport::packets {

inline constexpr int OpReadRequest = 1;
inline constexpr int OpWriteRequest = 2;
inline constexpr int OpData = 3;
inline constexpr int OpAck = 4;
inline constexpr int OpError = 5;
inline constexpr int OpOptionAck = 6;
// The opcode and the block number or error code.
inline constexpr std::size_t HeaderSize = 4;
// Block numbers wrap at this.
inline constexpr std::int64_t BlockNumberSpan = 65536;

inline std::string Header(int opcode, std::int64_t number)
{
    const auto wire = static_cast<int>(number % BlockNumberSpan);
    return {'\0', static_cast<char>(opcode), static_cast<char>(wire / 256), static_cast<char>(wire % 256)};
}

inline std::string Data(std::int64_t block, const std::string& payload = {})
{
    return Header(OpData, block) + payload;
}

inline std::string Ack(std::int64_t block)
{
    return Header(OpAck, block);
}

inline std::string Error(int code, const std::string& text)
{
    return Header(OpError, code) + text + std::string(1, '\0');
}

inline std::string Request(int opcode, const std::string& name, const std::string& mode,
                           const std::string& password = {})
{
    std::string packet{'\0', static_cast<char>(opcode)};
    packet += name + std::string(1, '\0') + mode + std::string(1, '\0');
    if (!password.empty()) {
        packet += password + std::string(1, '\0');
    }
    return packet;
}

// Option fields (RFC 2347): each name and value, zero-terminated.
inline std::string Fields(std::initializer_list<std::pair<const char*, const char*>> fields)
{
    std::string out;
    for (const auto& [name, value] : fields) {
        out += std::string(name) + std::string(1, '\0') + value + std::string(1, '\0');
    }
    return out;
}

inline std::string OptionAck(std::initializer_list<std::pair<const char*, const char*>> fields)
{
    return std::string{'\0', static_cast<char>(OpOptionAck)} + Fields(fields);
}

// Deterministic test content of any size, every byte value included.
inline std::string Pattern(std::size_t size, unsigned seed = 7)
{
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1u;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

}  // namespace ostrel::testsupport::packets
