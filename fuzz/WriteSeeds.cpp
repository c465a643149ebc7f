// Writes the seed inputs of the engine fuzzer into the folder named on the
// command line (fuzz/corpus in the tree):
//   ostrel_fuzz_seeds fuzz/corpus

#include "fuzz/FuzzInput.h"
#include "fuzz/TftpWire.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using ostrel::fuzz::FuzzInput;
namespace wire = ostrel::fuzz::wire;

constexpr std::size_t Block = wire::BlockSize;
constexpr int Period = 3000;

FuzzInput Send(std::size_t size)
{
    FuzzInput input;
    input.fileSize = size;
    return input;
}

FuzzInput Receive()
{
    FuzzInput input;
    input.receive = true;
    return input;
}

// The server's blocks of `content`, 1 to the short one.
std::vector<std::string> Blocks(const std::string& content)
{
    std::vector<std::string> blocks;
    for (std::size_t block = 1; block <= content.size() / Block + 1; ++block) {
        blocks.push_back(wire::Data(static_cast<std::int64_t>(block), content.substr((block - 1) * Block, Block)));
    }
    return blocks;
}

std::vector<std::pair<std::string, FuzzInput>> Seeds()
{
    std::vector<std::pair<std::string, FuzzInput>> seeds;

    // Three blocks acknowledged in turn.
    FuzzInput send = Send(2 * Block + 76);
    for (int block = 0; block <= 3; ++block) {
        send.Server(wire::Ack(block));
    }
    seeds.emplace_back("send-clean", send);

    // Two blocks, then the final wait runs out.
    const std::string content = wire::Pattern(Block + 100);
    FuzzInput receive = Receive();
    for (const auto& data : Blocks(content)) {
        receive.Server(data);
    }
    receive.Wait(Period);
    seeds.emplace_back("receive-clean", receive);

    // Repeated ACKs, an ACK from a stranger port, a lost ACK made up by the
    // timer, in text mode over a file of exactly two blocks.
    FuzzInput sendRepeats = Send(2 * Block);
    sendRepeats.textMode = true;
    sendRepeats.Server(wire::Ack(0)).Server(wire::Ack(0)).Stranger(0, wire::Ack(1)).Wait(Period);
    sendRepeats.Server(wire::Ack(1)).Server(wire::Ack(1)).Server(wire::Ack(2)).Server(wire::Ack(3));
    seeds.emplace_back("send-duplicates", sendRepeats);

    // Repeated blocks, one ahead, one from another address, and the final
    // block again during the wait, over an existing file.
    const std::string twoBlocks = wire::Pattern(2 * Block);
    const auto blocks = Blocks(twoBlocks);
    FuzzInput receiveRepeats = Receive();
    receiveRepeats.existingTarget = true;
    receiveRepeats.fileSize = 10;
    receiveRepeats.Server(blocks[0]).Server(blocks[0]).Server(blocks[2]).Other(0, blocks[1]);
    receiveRepeats.Server(blocks[1]).Wait(Period + 1).Server(blocks[2]).Wait(1000).Server(blocks[2]).Wait(Period);
    seeds.emplace_back("receive-duplicates", receiveRepeats);

    // The server gives up with an ERROR after the first block.
    FuzzInput receiveError = Receive();
    receiveError.Server(wire::Data(1, wire::Pattern(Block))).Stranger(1, wire::Error(0, "not yours"));
    receiveError.Server(wire::Error(1, "File not found"));
    seeds.emplace_back("receive-error", receiveError);

    // A server that never answers.
    FuzzInput silent = Send(100);
    silent.Wait(20 * 1000);
    seeds.emplace_back("send-timeout", silent);

    // Short, long and foreign packets around the real ones.
    FuzzInput malformed = Send(Block + 88);
    malformed.Server(std::string("\0\4", 2)).Server(std::string("\0\4\0\0\0", 5)).Server(wire::Ack(0));
    malformed.Server(std::string("\1\4\0\1", 4)).Server(std::string("\0\4\1", 3)).Server(wire::Data(1, "?"));
    malformed.Server(std::string("\0\5\0", 3)).Server(wire::Ack(1)).Server(wire::Data(9, std::string(600, 'x')));
    seeds.emplace_back("send-malformed", malformed);

    return seeds;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const auto& [name, input] : Seeds()) {
        const std::string bytes = input.Encode();
        std::ofstream(folder / (name + ".bin"), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::printf("%s.bin: %zu bytes\n", name.c_str(), bytes.size());
    }
    return 0;
}
