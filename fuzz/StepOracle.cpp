#include "fuzz/StepOracle.h"

#include "fuzz/TftpWire.h"

#include <cstdio>
#include <cstdlib>

namespace ostrel::fuzz {

// The packets of a step, as "DATA 5, ACK 2, ...".
std::string Listed(const std::vector<sim::SentDatagram>& sent)
{
    static const char* const names[] = {"?", "RRQ", "WRQ", "DATA", "ACK", "ERROR", "OACK"};
    std::string text;
    for (const auto& datagram : sent) {
        const int opcode = datagram.data.size() >= 2 && datagram.data[0] == '\0' ? wire::ByteAt(datagram.data, 1) : 0;
        text += text.empty() ? "" : ", ";
        text += names[opcode >= 1 && opcode <= wire::OpOptionAck ? opcode : 0];
        if (opcode >= wire::OpData && opcode <= wire::OpError && datagram.data.size() >= wire::HeaderSize) {
            text.push_back(' ');
            text.append(std::to_string(wire::NumberOf(datagram.data)));
        }
    }
    return text;
}

void StepOracle::Broken(const std::string& rule) const
{
    std::fprintf(stderr, "\n*** Ostrel engine fuzz: rule broken: %s\n    at %s\n", rule.c_str(),
                 describe_ ? describe_().c_str() : "?");
    std::abort();
}

}  // namespace ostrel::fuzz
