/*
 * Renders a step's datagrams as a comma-separated list of TFTP packet names for oracle messages
 * and traces. A DATA, ACK or ERROR is followed by its block number or error code.
 */
#include "fuzz/StepOracle.h"

#include "fuzz/TftpWire.h"

namespace ostrel::fuzz {

// The packets of a step, as "DATA 5, ACK 2, ...".
std::string Listed(const std::vector<sim::SentDatagram>& sent)
{
    // Indexed by opcode. Index 0 stands for any datagram whose opcode is out of range or
    // unreadable.
    static const char* const names[] = {"?", "RRQ", "WRQ", "DATA", "ACK", "ERROR", "OACK"};
    std::string text;
    for (const auto& datagram : sent) {
        // A datagram shorter than two bytes, or with a nonzero high opcode byte, counts as opcode
        // 0 and shows as "?".
        const int opcode = datagram.data.size() >= 2 && datagram.data[0] == '\0' ? wire::ByteAt(datagram.data, 1) : 0;
        text += text.empty() ? "" : ", ";
        text += names[opcode >= 1 && opcode <= wire::OpOptionAck ? opcode : 0];
        // The number is added only when all four header bytes are present, so a two-byte ACK shows
        // as plain "ACK".
        if (opcode >= wire::OpData && opcode <= wire::OpError && datagram.data.size() >= wire::HeaderSize) {
            text.push_back(' ');
            text.append(std::to_string(wire::NumberOf(datagram.data)));
        }
    }
    return text;
}

}  // namespace ostrel::fuzz
